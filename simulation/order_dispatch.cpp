// The order dispatcher: an executed order becomes order records in the
// selected groups, their teams and their active units, keeping the
// selection's formation; deployment before the start places groups at once.
// Support orders never reach it: the battle takes them (battle/battle_orders.h).
#include "simulation/order_dispatch.h"

#include <algorithm>
#include <type_traits>

#include "battlefield/battle_lock_step.h"
#include "core/angles.h"
#include "simulation/battle_record.h"
#include "simulation/battle_tables.h"
#include "simulation/full_group.h"
#include "simulation/net_turns.h"
#include "simulation/order_record.h"
#include "simulation/soldier.h"
#include "simulation/team.h"


bool order_network_game() { return LockStep().NetworkGame(); }

int32_t order_current_turn() {
    const int64_t turn = net_current_turn();
    return static_cast<int32_t>(static_cast<uint32_t>(turn));
}

namespace {

constexpr int32_t DefendArc = 90;
constexpr int32_t DefendingMessage = 23;


// A group of the running battle's table, counted by its group count.
full_group* counted_group(int32_t i) {
    const int32_t count = std::min<int32_t>(TheBattleRecord->group_count, MaxGroups);
    return i < count ? group_at(i) : nullptr;
}

// What every dispatcher starts from.
struct dispatch {
    QV_AI::SelectList selection;
    full_group* primary = nullptr;
    int32_t player = -1;
    int32_t turn = -1;  // the order's turn, low 32 bits
    bool append = false;
    Vec3 reference = {0, 0, 0};
};

bool begin(const order_record& order, bool deployment, dispatch& d) {
    d.selection = order.selection;
    d.primary = d.selection.GetCount() > 0 ? d.selection.GetPrimaryGroup() : nullptr;
    if (!d.primary) return false;
    d.player = order.player;
    d.turn = static_cast<int32_t>(static_cast<uint32_t>(order.turn));
    const AIGroupOrderList& orders = d.primary->orders;
    d.append = !deployment && order.append && orders.EndsInMove();
    d.reference = d.append ? orders.slots[orders.count - 1].destination : d.primary->centre;
    return true;
}

// The selected groups in play in ascending order. In a two-player game a
// group of another player is passed over like a missing one: a peer orders
// only its own groups.
template <class Each>
void for_each_group(const dispatch& d, Each each) {
    const bool two_players = order_network_game();
    for (int32_t n = 0; n < d.selection.GetCount(); ++n) {
        const int32_t i = d.selection.GetAt(n);
        full_group* g = group_at(i);
        if (!g || g->status != GroupInPlay) continue;
        if (two_players && g->owning_player != d.player) continue;
        each(*g);
    }
}

// The follow flag after an order was (or was not) stored, and the start of
// a new order the group follows. False when it was not stored or its start
// failed.
bool follow_and_start(full_group& g, bool stored, bool append, bool start_before_battle) {
    // A list that refused the order (a full one refuses a 21st appended)
    // leaves the player's orders it held for the group's own: the trace is
    // told that they ended.
    if (!stored) g.trace_player_order_end("refused");
    g.set_follow_player_orders(stored && g.orders.morale.state == group_morale::Steady ? 1 : 0);
    if (!stored) return false;
    const bool may_start = TheBattleRecord->started || start_before_battle;
    if (may_start && !append && g.orders.follow_player_orders) return g.start_current_order(true);
    return true;
}

Vec3 last_move_point(const AIGroupOrderList& orders) { return orders.slots[orders.count - 1].destination; }

// An order that is not appended empties the list first: the trace is
// told the player's order it replaces.
void trace_if_replacing(const full_group& g, bool append) {
    if (!append) g.trace_player_order_end("replaced");
}

}  // namespace

bool order_reaches_groups(const order_record& order) {
    if (!TheBattleRecord || TheBattleRecord->stopped) return false;
    const full_group* primary = counted_group(order.selection.GetPrimaryIndex());
    return primary && (!order_network_game() || primary->owning_player == order.player);
}

bool full_group::apply_move_order(const order_record& order) {
    const int32_t mode = order.mode;
    if (mode < OrderAssault || mode > DeployPace) return false;
    const bool deployment = mode == DeployPace;
    dispatch d;
    if (!begin(order, deployment, d)) return false;
    const Vec3 offset = order.point - d.reference;
    bool ok = true;
    for_each_group(d, [&](full_group& g) {
        if (deployment) {
            if (TheBattleRecord->started) {
                ok = false;
                return;
            }
            const Vec3 place = on_ground(clamp_to_battlefield(g.centre + offset));
            g.destination = place;
            for (team* t = g.first_team; t; t = t->next_in_group) {
                t->destination = place;
                t->deploy_in_formation();
                t->update_centre();
            }
            g.update_centre();
            if (g.set_default_order()) g.start_own_order();
            return;
        }
        if (!g.may_move) {
            ok = false;
            return;
        }
        g.update_centre();
        const Vec3 from = d.append && g.orders.EndsInMove() ? last_move_point(g.orders) : g.centre;
        const Vec3 target = on_ground(clamp_to_battlefield(from + offset));
        trace_if_replacing(g, d.append);
        const bool stored = g.orders.AddMove(d.append, mode, d.turn, target) &&
                            g.pass_move_order(d.append, mode, d.turn, target, target - from);
        ok &= follow_and_start(g, stored, d.append, false);
    });
    return ok;
}

bool full_group::apply_defend_order(const order_record& order) {
    dispatch d;
    if (!begin(order, false, d)) return false;
    const Vec3 v = order.point - d.reference;
    const int32_t facing = static_cast<int32_t>(VectorHeading(v) * DegreesPerRadianLow);
    int32_t kind = OrderDefend;
    int32_t range = static_cast<int32_t>(Length(v));
    if (order.mode == 1) {
        kind = OrderAmbush;
        range = 50;
    } else if (order.mode == 2) {
        kind = OrderHide;
        range = 25;
    }
    bool ok = true;
    for_each_group(d, [&](full_group& g) {
        g.update_centre();
        trace_if_replacing(g, d.append);
        const bool stored = g.orders.AddDefend(d.append, kind, d.turn, facing, range, DefendArc) &&
                            g.pass_defend_order(d.append, kind, d.turn, facing, range, DefendArc);
        const bool done = follow_and_start(g, stored, d.append, true);
        if (done) TheBattleRecord->messages.post_group_event(DefendingMessage, g.index);
        ok &= done;
    });
    return ok;
}

namespace {

// The kind of attack mode 0 or smoke mode 1; -1 for any other mode.
int32_t fire_kind(int32_t mode, int32_t attack_kind) { return mode == 0 ? attack_kind : mode == 1 ? OrderSmoke : -1; }

// A fire order to every selected group with the permission for its kind;
// `store` writes it into one group's lists.
template <class Store>
bool apply_fire_order(const dispatch& d, int32_t kind, Store store) {
    bool ok = true;
    for_each_group(d, [&](full_group& g) {
        if (!(kind == OrderSmoke ? g.may_smoke : g.may_attack)) {
            ok = false;
            return;
        }
        g.update_centre();
        trace_if_replacing(g, d.append);
        ok &= follow_and_start(g, store(g), d.append, false);
    });
    return ok;
}

}  // namespace

bool full_group::apply_attack_location_order(const order_record& order) {
    const int32_t kind = fire_kind(order.mode, OrderAttackLocation);
    dispatch d;
    if (kind < 0 || !begin(order, false, d)) return false;
    const Vec3 point = clamp_to_battlefield(order.point);
    return apply_fire_order(d, kind, [&](full_group& g) {
        return g.orders.AddPointFire(d.append, kind, d.turn, point) &&
               g.pass_point_fire_order(d.append, kind, d.turn, point);
    });
}

bool full_group::apply_attack_group_order(const order_record& order) {
    const int32_t kind = fire_kind(order.mode, OrderAttackGroup);
    dispatch d;
    if (kind < 0 || !begin(order, false, d)) return false;
    const int32_t target_index = order.target_group;
    const full_group* target = counted_group(target_index);
    if (!target || target->side == d.primary->side) return false;
    const Vec3 point = clamp_to_battlefield(target->centre);
    return apply_fire_order(d, kind, [&](full_group& g) {
        if (kind == OrderSmoke)
            return g.orders.AddPointFire(d.append, kind, d.turn, point) &&
                   g.pass_point_fire_order(d.append, kind, d.turn, point);
        return g.orders.AddGroupFire(d.append, kind, d.turn, target_index) &&
               g.pass_group_fire_order(d.append, kind, d.turn, target_index);
    });
}

namespace {

// Gives one order to every team and every active unit of the group; true
// when all took it. Each is asked even after a refusal.
template <class Give>
bool give_to_all(team* teams, soldier* units, Give give) {
    bool all = true;
    for (team* t = teams; t; t = t->next_in_group) all &= give(*t);
    for (soldier* u = units; u; u = u->next_in_group)
        if (fit_or_wounded(*u)) all &= give(*u);
    return all;
}

}  // namespace

bool full_group::pass_move_order(bool append, int32_t kind, int32_t value, const Vec3&, const Vec3& offset) {
    return give_to_all(first_team, first_unit,
                       [&](auto& receiver) { return receiver.add_move_order(append, kind, value, offset); });
}

bool full_group::pass_defend_order(bool append, int32_t kind, int32_t value, int32_t facing, int32_t range,
                                   int32_t arc) {
    int32_t i = 0;
    return give_to_all(first_team, first_unit, [&](auto& receiver) {
        // Teams face the order's way; the men spread around it.
        int32_t own = facing;
        if constexpr (std::is_same_v<std::decay_t<decltype(receiver)>, soldier>) own += UnitFacingOffsets[i++ % 12];
        return receiver.add_defend_order(append, kind, value, own, range, arc);
    });
}

bool full_group::pass_point_fire_order(bool append, int32_t kind, int32_t value, const Vec3& point) {
    return give_to_all(first_team, first_unit,
                       [&](auto& receiver) { return receiver.add_point_fire_order(append, kind, value, point); });
}

bool full_group::pass_group_fire_order(bool append, int32_t kind, int32_t value, int32_t target_group) {
    return give_to_all(first_team, first_unit, [&](auto& receiver) {
        return receiver.add_group_fire_order(append, kind, value, target_group);
    });
}
