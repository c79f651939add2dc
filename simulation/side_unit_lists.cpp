// The per-side unit lists and the tracking of their units' positions.
#include "simulation/side_unit_lists.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "simulation/battle_record.h"
#include "simulation/soldier.h"

// Keeps a copy of unit coordinates beside each side's unit list, so that a distance search reads
// flat arrays. track_side_positions fills the copies and opens them only if both lists match the
// current battle; note_unit_position then refreshes one entry per move, and tracked_side_list
// hands a list out only while the match still holds. The match rests on UnitSideChanges, compared
// with the count each list stored when it was built.
side_unit_list SideUnitLists[2] = {{nullptr, 0}, {nullptr, 1}};
uint64_t UnitSideChanges = 0;

bool side_lists_hold(const battle_record& battle) {
    const side_unit_list& a = SideUnitLists[0];
    const side_unit_list& b = SideUnitLists[1];
    // Lists of 12 and 9 units match a battle of 21; one unit on neither side makes the sum fall
    // short.
    return a.built_for == &battle && b.built_for == &battle && a.built_at == UnitSideChanges &&
           b.built_at == UnitSideChanges && a.count + b.count == battle.unit_count;
}

void track_side_positions(bool on) {
    const bool hold = on && TheBattleRecord && side_lists_hold(*TheBattleRecord);
    for (side_unit_list& list : SideUnitLists) {
        list.tracking = hold;
        if (!hold) continue;
        for (int32_t i = 0; i < list.count; ++i) {
            const Vec3& p = list.units[i]->position;
            list.xs[i] = p.x, list.ys[i] = p.y, list.zs[i] = p.z;
        }
    }
}

void note_unit_position(const soldier& unit) {
    if ((unit.side != 0 && unit.side != 1) || unit.index < 0 || unit.index >= MaxUnits) return;
    side_unit_list& list = SideUnitLists[unit.side];
    if (!list.tracking) return;
    const int32_t i = list.slot_of[unit.index];
    // The entry must name this very unit, or a stale slot would overwrite another unit's
    // coordinates.
    if (i < 0 || i >= list.count || list.units[i] != &unit) return;
    list.xs[i] = unit.position.x, list.ys[i] = unit.position.y, list.zs[i] = unit.position.z;
}

const side_unit_list* tracked_side_list(int32_t side) {
    if ((side != 0 && side != 1) || !SideUnitLists[side].tracking || !TheBattleRecord ||
        !side_lists_hold(*TheBattleRecord))
        return nullptr;
#ifndef NDEBUG
    // A position written without note_unit_position would change results.
    const side_unit_list& list = SideUnitLists[side];
    for (int32_t i = 0; i < list.count; ++i) {
        const float at[3] = {list.xs[i], list.ys[i], list.zs[i]};
        if (std::memcmp(at, &list.units[i]->position, sizeof at) != 0) {
            std::fprintf(stderr, "side list %d: unit %d moved untracked\n", side, list.units[i]->index);
            std::abort();
        }
    }
#endif
    return &SideUnitLists[side];
}
