#pragma once
// Small rules the order execution and the target choice share.
#include <cmath>
#include <cstdint>

#include "environment/geometry.h"
#include "simulation/orders.h"
#include "simulation/soldier.h"

class full_group;
struct unit_timer;

namespace order_rules {

// The table's own copy of the given record; null for anything else (a stale
// or foreign pointer counts as none).
soldier* live_unit(const soldier* unit);
full_group* live_group(const full_group* group);
full_group* group_of_unit(const soldier& unit);

// Both are asked for every candidate of every target search: inline.
inline float squared_distance(const Vec3& a, const Vec3& b) {
    const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    return dx * dx + dy * dy + dz * dz;
}
// The distance in space, height included.
inline float straight_distance(const Vec3& a, const Vec3& b) { return std::sqrt(squared_distance(a, b)); }
// Kinds 0-2; the pace of a move kind for soldier::start_move.
bool is_move_kind(int32_t kind);
int32_t pace_of_kind(int32_t kind);
bool timer_run(const unit_timer& timer);
bool has_path(const soldier& unit);
// Every slot emptied, count 0, current -1 (when the count is above 0); the
// own order and the flags stay.
void clear_order_slots(AIGroupOrderList& list);
// The finished-order step of an arrived unit.
void finish_order(soldier& unit, full_group* group);
// Fires on the target group as an attack does: the best man of it in the
// unit's sight, else the first of it the unit can fire on (one hidden or in
// a building at his place). False when no burst started.
bool fire_on_group(soldier& unit, full_group& target);

}  // namespace order_rules
