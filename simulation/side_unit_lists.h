#pragma once
// A per-side unit list: its first unit, chained through the units'
// side_list_links[side], and the same units in an array, so that a search
// over them all need not hop from record to record.
#include <cstdint>

#include "simulation/battle_tables.h"

class battle_record;
class soldier;

struct side_unit_list {
    soldier* first = nullptr;
    int32_t side = 0;
    int32_t count = 0;
    soldier* units[MaxUnits] = {};
    // The battle it was built from and UnitSideChanges then.
    const battle_record* built_for = nullptr;
    uint64_t built_at = 0;
    // Where each unit stands, kept current while tracking (the units' tick
    // step), so that a search by distance reads three small arrays instead
    // of every record; and each unit's place in the list, by unit index.
    bool tracking = false;
    float xs[MaxUnits] = {}, ys[MaxUnits] = {}, zs[MaxUnits] = {};
    int16_t slot_of[MaxUnits] = {};
};
extern side_unit_list SideUnitLists[2];
// Counts the changes to which units are in a battle, in what order and on
// which side: units made or freed, a unit put on a side.
extern uint64_t UnitSideChanges;
// True while the two side lists hold the battle's units exactly, in its
// order: built from it, nothing changed since, every unit on side 0 or 1.
bool side_lists_hold(const battle_record& battle);
// Starts or ends the tracking of the units' positions in the side lists;
// it starts only while the lists hold for TheBattleRecord.
void track_side_positions(bool on);
// Every write of a unit's position calls this.
void note_unit_position(const soldier& unit);
// The side's list while its positions are tracked and it holds; else null.
const side_unit_list* tracked_side_list(int32_t side);
