// The one dispatch of an executed order on its kind.
#include "battle/battle_orders.h"

#include "battle/scenario.h"
#include "simulation/full_group.h"
#include "simulation/order_dispatch.h"
#include "simulation/order_record.h"

// A kind added to order_kind and missed in the dispatch below fails the
// build rather than dropping its orders.
#pragma GCC diagnostic error "-Wswitch"

namespace {

uint8_t request_support(scenario& battle, const order_record& order) {
    if (!battle.started) return 1;
    switch (order.mode) {
        case 0: return battle.request_artillery_support(order) ? 1 : 0;
        case 1: return battle.request_air_support(order) ? 1 : 0;
        case 2: return battle.request_naval_support(order) ? 1 : 0;
        default: return 0;
    }
}

uint8_t for_groups(const order_record& order, bool (*apply)(const order_record&)) {
    return order_reaches_groups(order) && apply(order) ? 1 : 0;
}

}  // namespace

uint8_t execute_battle_order(const order_record& order) {
    if (!TheScenario || TheScenario->stopped) return 0;
    switch (order.kind) {
        case order_kind::move: return for_groups(order, full_group::apply_move_order);
        case order_kind::defend: return for_groups(order, full_group::apply_defend_order);
        case order_kind::attack_location: return for_groups(order, full_group::apply_attack_location_order);
        case order_kind::attack_group: return for_groups(order, full_group::apply_attack_group_order);
        case order_kind::support: return request_support(*TheScenario, order);
    }
    return 0;
}
