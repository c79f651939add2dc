#pragma once
// A unit's or a vehicle mount's binding to a weapon row, held in the
// battle's weapon-slot table.
#include <cstdint>

struct weapon_slot {
    int32_t record_index = 0;  // its own slot, set when the record is reset
    int32_t weapon = -1;       // weapon row, -1 none
};
