#pragma once
// The live record of a vehicle or gun, held in the battle's vehicle table;
// its vehicle unit stands for it among the units.
#include <cstdint>

class soldier;

class vehicle {
public:
    // The values the battle's allocator hands a new record out with.
    int32_t index = -1;
    int32_t counters[2] = {0, 0};
    uint8_t flags[2] = {0, 0};
    uint8_t immobilised = 0;
    uint8_t destroyed = 0;
    uint8_t knocked_out = 0;
    uint8_t damaged = 0;
    uint8_t status[3] = {0, 0, 0};
    int32_t vehicle_kind = 2;  // 1 a gun, 2 a vehicle that drives
    int32_t spare_word = 1;
    int32_t spare_words[2] = {0, 0};
    soldier* unit = nullptr;   // its vehicle unit
    // Slot of its vehicle unit, team, group and side, then seven more.
    int32_t unit_index = -1;
    int32_t team = -1;
    int32_t group = -1;
    int32_t side = -1;
    int32_t more_indices[7] = {-1, -1, -1, -1, -1, -1, -1};
};
