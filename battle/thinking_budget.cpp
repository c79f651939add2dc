// The per-tick thinking budget, the beaten-side check and box selection.
#include "battle/thinking_budget.h"

#include <algorithm>

#include "battle/options.h"
#include "battle/scenario.h"
#include "battlefield/data_base.h"
#include "simulation/battle_tables.h"
#include "simulation/full_group.h"
#include "simulation/selection.h"
#include "simulation/soldier.h"

// Each tick's thinking goes either to the units or to the groups, followed by support fire and the
// check for a beaten side. update_ai restarts the slice, then lets the period choose the pass: a
// finished group pass restarts the period, and unit passes run until it has elapsed. The saved
// indices in the schedule say where the next pass starts. The remaining methods walk the same unit
// and group tables to refresh group visibility, look for a side's groups and select groups in a
// box.
void (*ThinkingTrace)(ThinkingPass pass, int32_t slot) = nullptr;

namespace {

constexpr uint32_t SliceMs = 10;
constexpr uint32_t PeriodMs = 1000;

void trace(ThinkingPass pass, int32_t slot) {
    if (ThinkingTrace) ThinkingTrace(pass, slot);
}

// Keeps the table walks within bounds whatever the recorded count: -1 gives 0, and a count above
// the table size gives the size.
int32_t table_count(int32_t count, int32_t size) { return std::clamp(count, 0, size); }

// A group slot outside the table counts as no group.
full_group* group_of(const soldier& unit) {
    return group_at(unit.group);
}


// The index is kept between calls. With 3 units a full pass leaves it at 3, which is out of range,
// so the next pass starts again at 0. Empty slots and units no longer fit or wounded are stepped
// over without thinking.
void unit_pass(tick_schedule& s, int32_t count) {
    if (s.unit_index < 0 || s.unit_index >= count) s.unit_index = 0;
    // The slice runs on the game clock, which stands still within a tick,
    // so it never cuts the pass short.
    while (s.slice.Elapsed() < SliceMs && s.unit_index >= 0 && s.unit_index < count) {
        soldier* unit = unit_table[s.unit_index];
        if (unit && fit_or_wounded(*unit)) {
            trace(ThinkingPass::Unit, s.unit_index);
            unit->think();
        }
        ++s.unit_index;
    }
}

void group_pass(tick_schedule& s, int32_t count) {
    if (s.group_index < 0 || s.group_index >= count) s.group_index = 0;
    while (s.slice.Elapsed() < SliceMs && s.group_index >= 0 && s.group_index < count) {
        if (full_group* group = group_table[s.group_index]) {
            trace(ThinkingPass::Group, s.group_index);
            group->think();
        }
        ++s.group_index;
    }
    // Restarted even when there was no group to think, so unit passes get the following 1000 ms.
    // At exactly 1000 ms elapsed the groups are due again.
    s.period.Restart(PeriodMs);
}

}  // namespace

void scenario::update_ai(uint8_t ai_switch, int32_t step_ms) {
    if (!ai_switch || !running || step_ms < 1) return;
    // Both passes test this slice in their loops, so it must restart before either is called.
    schedule.slice.Restart(SliceMs);
    // Unsigned: a clock reset below the period's start counts as elapsed.
    if (schedule.period.Elapsed() < schedule.period.Interval())
        unit_pass(schedule, table_count(unit_count, MaxUnits));
    else
        group_pass(schedule, table_count(group_count, MaxGroups));
    trace(ThinkingPass::SupportFire, -1);
    process_support_fire();
    check_side_beaten();
}

// The result latches: once a side is beaten the loop no longer runs and beaten_side stays. Sides
// are tested in ascending order, so if sides 0 and 1 are both finished in the same tick, side 0 is
// recorded.
bool scenario::check_side_beaten() {
    for (int32_t side = 0; side < side_count && !side_beaten; ++side) {
        if (unit_count < 1) {
            side_beaten = true;
            beaten_side = side;
            break;
        }
        bool fighting = false;
        for (int32_t slot = 0; slot < table_count(unit_count, MaxUnits) && !fighting; ++slot) {
            const soldier* unit = unit_table[slot];
            if (!unit || unit->side != side || unit->vehicle_kind != 0 || !fit_or_wounded(*unit)) continue;
            if (unit->surrendered || unit->withdrawn) continue;
            const full_group* group = group_of(*unit);
            // One man is enough to keep his side going, but only if he belongs to a group that has
            // not routed. A man without a group leaves this false and the search goes on.
            fighting = group && group->orders.morale.state != group_morale::Routed;
        }
        if (!fighting) {
            side_beaten = true;
            beaten_side = side;
        }
    }
    return side_beaten;
}

// Status is not looked at, so a group no longer in play still counts as held.
bool scenario::side_holds_no_group(int32_t side) const {
    for (int32_t slot = 0; slot < table_count(group_count, MaxGroups); ++slot)
        if (const full_group* group = group_table[slot]; group && group->side == side) return false;
    return true;
}

void scenario::update_group_status() {
    for (int32_t slot = 0; slot < table_count(group_count, MaxGroups); ++slot) {
        full_group* group = group_table[slot];
        if (!group) continue;
        // Cleared before the status test, so a group out of play ends at 0 rather than keeping its
        // last value. One visible man then raises a group in play to 3.
        group->visibility = 0;
        if (group->status != GroupInPlay) continue;
        // A crewman inside his vehicle is not seen; the vehicle unit is.
        for (const soldier* unit = group->first_unit; unit; unit = unit->next_in_group)
            if (fit_or_wounded(*unit) && !unit->aboard_vehicle && unit->visible) {
                group->visibility = 3;
                break;
            }
    }
}

bool scenario::select_units_in_box(const Vec3& corner_a, const Vec3& corner_b, QV_AI::SelectList& selection,
                                   int32_t replace) {
    // The corners may come in either order: x of 30 and 10 gives the range 10 to 30, edges
    // included. Height is ignored.
    const float min_x = std::min(corner_a.x, corner_b.x), max_x = std::max(corner_a.x, corner_b.x);
    const float min_z = std::min(corner_a.z, corner_b.z), max_z = std::max(corner_a.z, corner_b.z);
    auto inside = [&](const Vec3& p) { return p.x >= min_x && p.x <= max_x && p.z >= min_z && p.z <= max_z; };
    const int32_t local_side = TheOptions ? TheOptions->side : -1;
    bool caught[MaxGroups] = {};
    bool any = false;
    for (int32_t slot = 0; slot < table_count(group_count, MaxGroups); ++slot) {
        const full_group* group = group_table[slot];
        if (!group || group->side != local_side || group->status != GroupInPlay) continue;
        if (!replace && selection.Contains(slot)) continue;
        // Infantry is caught by any one able man inside the box, other groups only by their
        // centre.
        if (group->is_infantry()) {
            for (const soldier* unit = group->first_unit; unit && !caught[slot]; unit = unit->next_in_group)
                caught[slot] = fit_or_wounded(*unit) && !unit->surrendered && !unit->withdrawn && inside(unit->position);
        } else {
            caught[slot] = inside(group->centre);
        }
        any = any || caught[slot];
    }
    // Must come before the Clear: a box that catches nothing leaves the old selection alone, even
    // when replacing.
    if (!any) return false;
    if (replace) selection.Clear();
    for (int32_t slot = 0; slot < MaxGroups; ++slot)
        if (caught[slot]) selection.Add(slot);
    return true;
}
