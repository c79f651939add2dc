// A unit's share of its group's orders: the order records the dispatcher
// writes into the unit's own list.
#include "simulation/soldier.h"

// With the unit at x 10, the last destination at x 50 and an offset of 5, an appended move goes to
// x 55 and a fresh one to x 15.
bool soldier::add_move_order(bool append, int32_t kind, int32_t value, const Vec3& offset) {
    const bool adding = append && orders.EndsInMove();
    const Vec3 from = adding ? orders.slots[orders.count - 1].destination : position;
    return orders.AddMove(adding, kind, value, from + offset);
}

// Appending is granted just when the list ends in a move; otherwise AddDefend is told not to
// append, whatever the caller asked.
bool soldier::add_defend_order(bool append, int32_t kind, int32_t value, int32_t facing_deg, int32_t range,
                               int32_t arc) {
    return orders.AddDefend(append && orders.EndsInMove(), kind, value, facing_deg, range, arc);
}

bool soldier::add_point_fire_order(bool append, int32_t kind, int32_t value, const Vec3& point) {
    return orders.AddPointFire(append && orders.EndsInMove(), kind, value, point);
}

bool soldier::add_group_fire_order(bool append, int32_t kind, int32_t value, int32_t target_group) {
    return orders.AddGroupFire(append && orders.EndsInMove(), kind, value, target_group);
}
