// Units.
#include "simulation/soldier.h"

soldier::soldier() { facts[FactsUnitClass] = -1; }

soldier::~soldier() = default;

AIGroupOrder soldier::get_current_order() const {
    if (orders.follow_player_orders && orders.IsCurrentValid()) return orders.slots[orders.current];
    return orders.own_order;
}

void soldier::spot_enemies() {
    // stand-in: units have no field of view yet, so nobody is spotted.
}

void soldier::update() {
    // stand-in: the unit tick (orders, moves, fire) is not built.
}

void soldier::update_follow_camera() {
    // stand-in: no follow camera is attached to any unit.
}

soldier* UnitOfModel(Collideable*) {
    // stand-in: units have no models, so no model belongs to a unit.
    return nullptr;
}
