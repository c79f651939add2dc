// A unit's mind carrying out orders: its think step, the order state
// machine, what happens when a path or leg ends, crowding, and the reaction
// to a unit standing in its path.
#include <algorithm>
#include <cmath>

#include "battlefield/data_base.h"
#include "battlefield/sector_map.h"
#include "battlefield/terrain_map.h"
#include "core/angles.h"
#include "core/stopwatch.h"
#include "simulation/anim_rows.h"
#include "simulation/battle_tables.h"
#include "simulation/distances.h"
#include "simulation/full_group.h"
#include "simulation/movement_grid.h"
#include "simulation/net_turns.h"
#include "simulation/soldier.h"
#include "simulation/team.h"
#include "simulation/unit_fire.h"
#include "simulation/unit_think.h"
#include "simulation/vehicle.h"
#include "simulation/weapon_rows.h"

namespace {

// A man stands on a cell he is never sent to stand on: water (a river's,
// a ford's) or ground closed to him.
bool in_water_or_closed_ground(const soldier& u) {
    const terrain_map* map = TheTerrainMap;
    if (u.is_vehicle_unit() || u.aboard_vehicle == 1 || !map || !map->cells || !elements_data_base) return false;
    const int32_t cell = terrain_cell_index_at(u.position);
    if (cell < 0 || cell >= map->cell_count) return false;
    const ElementRecord& e = elements_data_base[map->cells[cell] & kCellElementMask];
    return (e[ElementFlagsColumn] & (1 << 2)) || e[24 + std::clamp(u.anim.stance, 0, 3)] == 0;
}

constexpr int32_t ArrivedEvent = 0;
constexpr int32_t FireOrderDoneEvent = 9;
constexpr int32_t IncomingFireMs = 120000;
constexpr int32_t ResumeAfterTurns = 150;
constexpr int32_t StopAndGoIdle = 2;
// Farther than a cell from where its path was to end, a unit's leg ended
// where its search gave up, not where it was sent.
constexpr float LegEndReach = 2.5f;

bool is_fire_kind(int32_t k) { return k == OrderSmoke || k == OrderAttackGroup || k == OrderAttackLocation; }

// Indirect-fire weapons whose order the whole group counts as carried out.
bool indirect_class(int32_t c) { return c == 1018 || c == 1019 || c == 12031 || c == 12032; }

// The truncated distance to the point, at least 150.
int32_t engagement_range_to(const Vec3& from, const Vec3& to) {
    const float d = order_rules::straight_distance(from, to);
    return d >= 150.0f ? static_cast<int32_t>(std::min(d, 2.0e9f)) : 150;
}

bool near_obstacle(int32_t cell) {
    const terrain_map* map = TheTerrainMap;
    if (!map || !map->cells || cell < 0 || cell >= map->cell_count) return false;
    return (map->cells[cell] & kCellNearObstacle) != 0;
}

float animation_speed(const soldier& u) {
    const int32_t id = u.anim.animation_id;
    return anim_row::stride(id);
}

// Marks every unit of the group arrived.
void mark_group_arrived(full_group* g) {
    if (!g) return;
    int32_t guard = 0;
    for (soldier* m = g->first_unit; m && guard < MaxUnits; m = m->next_in_group, ++guard)
        m->orders.arrived = Arrival::Arrived;
}

// Not firing, the pause after his last burst run out, no burst queued.
bool free_to_fire(const soldier& u) {
    return fit_or_wounded(u) && !u.fire.firing && u.fire.cooldown_ms < 0 && u.find_action(UNIT_ACT_FIRE) < 0;
}

// The man's fire for the order: at its point, smoke there, or on its
// target group while that is in play.
void retry_fire(soldier& u, int32_t kind, const AIGroupOrder& order) {
    if (kind != OrderAttackGroup) {
        u.fire_at_location(order.destination, kind == OrderSmoke);
    } else if (full_group* tg = group_at(order.target_group); tg && tg->status == GroupInPlay) {
        order_rules::fire_on_group(u, *tg);
    }
}

// The vehicle's order carried out by its crew: each free crewman fires as
// a man would; smoke only until one round of it has gone.
void crew_retry_fire(soldier& v, int32_t kind, const AIGroupOrder& order) {
    const team* t = team_at(v.team);
    const vehicle* own = vehicle_at(v.own_vehicle);
    if (!t || (own && own->knocked_out_or_destroyed())) return;
    if (kind == OrderSmoke)
        for (const soldier* c = t->first_member; c; c = c->next_in_team)
            if (c->aboard_vehicle == 1 && (c->fire.firing || c->orders.arrived != Arrival::None)) return;
    for (soldier* c = t->first_member; c; c = c->next_in_team) {
        if (c->aboard_vehicle != 1 || !free_to_fire(*c)) continue;
        retry_fire(*c, kind, order);
        if (kind == OrderSmoke && c->fire.firing) return;
    }
}

}  // namespace

namespace order_rules {

soldier* live_unit(const soldier* unit) {
    if (!unit) return nullptr;
    soldier* u = unit_at(unit->index);
    return u == unit ? u : nullptr;
}

full_group* live_group(const full_group* group) {
    if (!group) return nullptr;
    full_group* g = group_at(group->index);
    return g == group ? g : nullptr;
}

full_group* group_of_unit(const soldier& unit) { return group_at(unit.group); }

bool is_move_kind(int32_t kind) { return kind >= OrderAssault && kind <= OrderCautiousMove; }

int32_t pace_of_kind(int32_t kind) { return kind == OrderAssault ? 0 : kind == OrderCautiousMove ? 2 : 1; }

bool timer_run(const unit_timer& timer) { return timer.watch.GetElapsed() >= static_cast<uint32_t>(timer.period); }

bool has_path(const soldier& unit) { return unit.path != nullptr || unit.path_spline != nullptr; }

void clear_order_slots(AIGroupOrderList& list) {
    if (list.count <= 0) return;
    for (AIGroupOrder& slot : list.slots) slot.Clear();
    list.count = 0;
    list.current = -1;
}

bool fire_on_group(soldier& u, full_group& target) {
    const int32_t c = target.category();
    const bool hard = c >= 8 && c != 17;
    bool special = false;
    soldier* chosen = u.pick_target(target.index);
    if (chosen && u.fire_at_unit(*chosen, hard, special)) return true;
    for (soldier* t = target.first_unit; t; t = t->next_in_group)
        if (t != chosen && !t->surrendered && unit_fire::can_fire_at_unit(u, *t)) return u.fire_at_unit(*t, hard, special);
    return false;
}

}  // namespace order_rules

using namespace order_rules;

int32_t soldier::current_kind() const {
    if (orders.follow_player_orders && orders.IsCurrentValid()) return orders.slots[orders.current].kind;
    return orders.own_order.valid ? orders.own_order.kind : OrderDefend;
}

void soldier::think() {
    if (fit_or_wounded(*this)) housekeeping();
    if (fit_or_wounded(*this) && !surrendered) {
        if (orders.morale.check_watch.GetElapsed() >= static_cast<uint32_t>(orders.morale.check_interval))
            morale_check();
        follow_current_order();
        behaviour_step();
    }
    if (make_room) {
        if (fit_or_wounded(*this) && aboard_vehicle == 0) make_room_move();
        make_room = 0;
    }
}

void soldier::housekeeping() {
    if (!fit_or_wounded(*this)) return;
    if (TheSectorMap && side >= 0 && side < kDangerSlots)
        if (const grid_cell* c = TheSectorMap->cell(TheSectorMap->sector_of_cell(cell))) cell_danger = c->current[side];
    check_ammunition();
    if (timer_run(incoming_fire_timer)) {
        incoming_fire = 0;
        incoming_fire_timer.restart(IncomingFireMs);
    }
    if (full_group* g = group_of_unit(*this); g && g->under_fire_watch.GetElapsed() >= static_cast<uint32_t>(g->under_fire_period))
        g->under_fire = 0;
}

void soldier::follow_current_order() {
    if (aboard_vehicle == 1) return;
    full_group* g = group_of_unit(*this);

    // Joining the group's move.
    if (!is_move_kind(current_kind()) && g && is_move_kind(g->current_order_kind()) &&
        orders.arrived == Arrival::None) {
        AIGroupOrder move;
        if (!orders.follow_player_orders || !g->get_current_order(move)) {
            orders.arrived = Arrival::Arrived;
        } else if (chebyshev_distance(position, move.destination) < 5.0f) {
            // Judged by the move's destination, where the group was sent; its
            // start point holds where the men stood when it last started.
            orders.arrived = Arrival::Arrived;
        } else {
            add_move_order(false, move.kind, static_cast<int32_t>(net_current_turn()), move.destination - position);
            start_move(get_current_order().destination, pace_of_kind(move.kind), 0, 0);
        }
    }

    // Resuming its own move, judged by the slot's destination (its start
    // point holds where the unit stood when the move started). A unit on its
    // way, with a path or a move queued, is judged by where that path ends:
    // the group may have sent it on from a slot it stands at.
    if (const int32_t k = current_kind(); is_move_kind(k) && orders.arrived == Arrival::None) {
        const AIGroupOrder move = get_current_order();
        const bool on_its_way = has_path(*this) || turning_or_moving(action) || find_action(UNIT_ACT_MOVE_AVG) >= 0;
        if (!on_its_way && chebyshev_distance(position, move.destination) < 2.5f) {
            orders.arrived = Arrival::Arrived;
        } else if (!on_its_way && net_next_frame_turn() > int64_t{move.value} + ResumeAfterTurns &&
                   !(g && (g->engaged_lately() || g->orders.contact))) {
            start_move(move.destination, pace_of_kind(k), 0, 0);
        }
    }

    if (orders.arrived != Arrival::None) {
        finish_order(*this, g);
    } else if (const int32_t k = current_kind(); is_fire_kind(k)) {
        // A man whose first burst at the point, smoke round or burst at the
        // group did not start (his last one's pause still ran, or nothing of
        // the group was his to fire on) tries again, as he does after each
        // burst; a vehicle's crew fire for it so, each as soon as he can.
        const AIGroupOrder order = get_current_order();
        if (!is_vehicle_unit()) {
            if (free_to_fire(*this)) retry_fire(*this, k, order);
        } else {
            crew_retry_fire(*this, k, order);
        }
    }

    if (orders.arrived != Arrival::None && is_vehicle_unit() && g && g->orders.morale.state == group_morale::Steady)
        g->orders.arrived = Arrival::Arrived;
    if (!orders.own_order.valid) take_default_defence();
    engagement_step();
}

void order_rules::finish_order(soldier& u, full_group* g) {
    AIGroupOrderList& list = u.orders;
    if (!list.follow_player_orders) list.own_order.Clear();
    if (!list.IsCurrentValid() || !is_fire_kind(list.slots[list.current].kind)) {
        clear_order_slots(list);
        return;
    }
    if (u.fire.cooldown_ms >= 0) return;
    const AIGroupOrder order = list.slots[list.current];
    bool special = false;

    if (order.kind == OrderAttackGroup) {
        soldier* target = unit_at(u.fire.target_unit);
        if (target && fit_or_wounded(*target) && u.can_see(*target) &&
            u.fire_at_unit(*target, target->is_vehicle_unit() || target->aboard_vehicle == 1, special)) {
            list.arrived = Arrival::None;
            return;
        }
        full_group* tg = group_at(order.target_group);
        if (tg && tg->status != GroupInPlay) tg = nullptr;
        if (tg) {
            if (fire_on_group(u, *tg)) {
                list.arrived = Arrival::None;
                return;
            }
            u.turn_toward(tg->centre, 0);
            u.engagement_range = engagement_range_to(u.position, tg->centre);
            u.queue_action(UNIT_ACT_REST_AIM, -1, 0, 0);
        } else {
            clear_order_slots(list);
        }
        return;
    }

    const WeaponRow* row = weapon_table_row(u.weapon_in_slot(u.fire.fire_slot));
    const bool indirect = row && indirect_class(weapon_stats(*row).class_code()) && u.fire.indirect == 1;
    if (order.kind == OrderAttackLocation) {
        if (indirect) {
            mark_group_arrived(g);
            return;
        }
        if (u.fire_at_location(order.destination, false)) list.arrived = Arrival::None;
        return;
    }
    // Smoke.
    if (indirect) mark_group_arrived(g);
    u.turn_toward(order.destination, 0);
    u.engagement_range = engagement_range_to(u.position, order.destination);
    u.queue_action(UNIT_ACT_REST_AIM, -1, 0, 0);
}

void soldier::on_leg_done(int32_t event) {
    if (event == 1) {
        // Every burst ends so, but only a fire order is finished by one: a
        // man who fired on his way is not where his move sends him.
        if (is_move_kind(current_kind())) return;
        orders.arrived = Arrival::Arrived;
        if (aboard_vehicle == 1) {
            const int32_t k = weapon_slots[0];
            const weapon_slot* r = weapon_slot_at(k);
            const vehicle* v = vehicle_at(team_vehicle);
            if (r && v && r->mount_position == 0 && r->mount_group == v->current_set())
                if (soldier* vu = live_unit(vehicle_unit)) vu->orders.arrived = Arrival::Arrived;
        }
        report_event(FireOrderDoneEvent);
        return;
    }
    if (event != 0) return;
    if (waypoint_index >= 0 && waypoint_index < waypoint_count && waypoint_index < MaxWaypoints) {
        const unit_waypoint& w = waypoints[waypoint_index];
        start_move(w.point, w.pace, 0, 0);
        ++waypoint_index;
        return;
    }
    waypoint_index = waypoint_count = 0;
    if (action == UNIT_ACT_H2H) return;
    if (closing_in[0]) {
        if (fire.firing && close_assault(true)) return;
        closing_in[0] = 0;
    } else if (idle_kind == StopAndGoIdle) {
        queue_action(UNIT_ACT_REST, -1, 0, 0);
    } else {
        adjust_stance_for_cell();
    }
    const full_group* g = group_of_unit(*this);
    if (stopped_short || (g && g->orders.contact)) return;
    // A unit that could get no nearer is done with the move, but is not at
    // its place: its group is not told it arrived.
    const int32_t place = terrain_cell_index_at(path_destination);
    if ((place < 0 || terrain_cell_index_at(position) != place) &&
        std::hypot(position.x - path_destination.x, position.z - path_destination.z) > LegEndReach) {
        // A man whose way ended in the water (the men about him left him
        // none out) tries again: ended there, he would stand in it for good.
        if (in_water_or_closed_ground(*this)) {
            retry_move();
            return;
        }
        orders.arrived = Arrival::EndedShort;
        return;
    }
    orders.arrived = Arrival::Arrived;
    report_event(ArrivedEvent);
}

bool soldier::make_room_move() {
    const terrain_map* map = TheTerrainMap;
    if (!map || !map->cells || cell < 0 || cell >= map->cell_count) return false;
    if (!(map->cells[cell] & kCellOccupied)) return false;
    const soldier* other = unit_at(TheMovementGrid.occupant(cell));
    if (!other || other == this) return false;
    if (turning_or_moving(action) || find_action(UNIT_ACT_MOVE_AVG) >= 0) return false;
    for (const int32_t busy : {UNIT_ACT_AIM, UNIT_ACT_FIRE, UNIT_ACT_H2H})
        if (action == busy || find_action(busy) >= 0) return false;
    stopped_short = 1;
    start_move(position, anim.stance == 0 ? 2 : anim.stance == 2 ? 0 : 1, 0, 0);
    return true;
}

int32_t soldier::react_to_path_blocker(int32_t at) {
    soldier* b = unit_at(TheMovementGrid.occupant(at));
    if (!b || b == this) return 0;
    const int32_t blocker_class =
        (is_vehicle_unit() ? 16 : 0) + (b->is_vehicle_unit() ? 8 : 0) + (b->side != side ? 4 : 0);
    const auto replan = [this] {
        plan_move(position, reserved_position);
        if (!path_spline) retry_move();
    };

    float turn = std::fmod(std::fabs(facing - b->facing), 2 * Pi);
    if (turn > Pi) turn = 2 * Pi - turn;
    if (turn > Pi / 2) {
        if (!near_obstacle(at)) replan();
        return blocker_class;
    }

    if (animation_speed(*b) < 0.1f) {
        if (near_obstacle(at)) return 0;
        if (std::fabs(reserved_position.x - b->position.x) < 2.6f && std::fabs(reserved_position.z - b->position.z) < 2.6f)
            choose_cover_cell(reserved_position, 3, facing, anim.stance, 0);
        replan();
        return 0;
    }

    b->speed_boost = std::min(b->speed_boost * 1.4f, b->speed_limit);
    speed_boost *= 0.5f;
    if (speed_boost < 0.3f) {
        if ((!is_vehicle_unit() || b->is_vehicle_unit()) && !near_obstacle(at)) replan();
        speed_boost = speed_limit;
    }
    return animation_speed(*this) >= animation_speed(*b) ? 1 : 0;
}

void soldier::abort_fire() {
    if (soldier* t = unit_at(fire.target_unit); t && t->incoming_fire > 0) --t->incoming_fire;
    fire.target_unit = -1;
    if (live_unit(last_attacker)) end_fire_at_unit();
    last_attacker = nullptr;
    std::fill(std::begin(closing_in), std::end(closing_in), 0);
}

void soldier::end_leg_where_standing() {
    clear_actions();
    queue_action(UNIT_ACT_REST, -1, 0, 0);
    action = UNIT_ACT_REST;
    // As a walked path ends; its end is still the place the unit was sent.
    on_path_finished();
}

void soldier::retry_move() {
    clear_actions();
    queue_action(UNIT_ACT_REST, -1, 0, 0);
    queue_action(UNIT_ACT_MOVE_AVG, -1, 3000, 0);
    action = UNIT_ACT_REST;
}
