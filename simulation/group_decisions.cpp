// The group decision step: whom a group fights, its morale, the orders it
// chooses for itself, its progress through the player's queued orders, and
// what it makes of its members' reports.
#include <algorithm>
#include <cmath>

#include "battle/options.h"
#include "battlefield/battle_lock_step.h"
#include "battlefield/sector_map.h"
#include "battlefield/terrain_map.h"
#include "core/angles.h"
#include "core/random.h"
#include "core/stopwatch.h"
#include "simulation/battle_record.h"
#include "simulation/battle_tables.h"
#include "simulation/distances.h"
#include "simulation/full_group.h"
#include "simulation/order_dispatch.h"
#include "simulation/soldier.h"
#include "simulation/team.h"
#include "simulation/unit_fire.h"
#include "simulation/unit_think.h"
#include "simulation/vehicle.h"

namespace {

constexpr int32_t EngagementMemoryMs = 30000;
constexpr int32_t RallyAfterMs = 60000;
constexpr int32_t MoraleCheckMs = 15000;
constexpr int32_t EliminatedCheckMs = 3600000;
constexpr int32_t TeamMoveStaggerMs = 2000;
constexpr float EnemyCloseDistance = 20.0f;
constexpr float ArrivedDistance = 3.0f;
constexpr float MoveInProgressDistance = 5.0f;
// A group is at its objective only with its centre this near where it was
// sent.
constexpr float ObjectiveReach = 10.0f;
constexpr float MoraleMoveDistance = 20.0f;

// Group morale states.
using namespace group_morale;

// Reports of the units and the reaction that stops a marching group.
constexpr int32_t ReportArrived = 0;
constexpr int32_t ReportUnderFire = 1;
constexpr int32_t ReportWounded = 4;
constexpr int32_t ReportFireDone = 9;
constexpr int32_t ReactionTakeCover = 12;
constexpr int IgnoringOrderText = 237;    // "  Ignoring order."
constexpr int32_t OrderReplyPriority = 1;

// Group messages.
constexpr int32_t BrokenMessage = 11;
constexpr int32_t RoutedMessage = 12;
constexpr int32_t RalliedMessage = 13;
constexpr int32_t SurrenderedMessage = 14;
constexpr int32_t BerserkMessage = 15;
constexpr int32_t NoLongerBerserkMessage = 16;
constexpr int32_t UnderFireMessage = 19;
constexpr int32_t AtObjectiveMessage = 22;

bool is_move(int32_t kind) { return kind >= OrderAssault && kind <= OrderCautiousMove; }
bool is_defend(int32_t kind) { return kind >= OrderDefend && kind <= OrderHide; }

full_group* group_in_play(int32_t i) {
    full_group* g = group_at(i);
    return g && g->status == GroupInPlay ? g : nullptr;
}

int32_t now_ms() { return static_cast<int32_t>(GetGameClock()); }

void post(int32_t type, int32_t group) {
    if (TheBattleRecord) TheBattleRecord->messages.post_group_event(type, group);
}

// Why a player's fire order ends before anything would come of it.
constexpr const char* CannotFire = "cannot fire";
constexpr const char* TargetOutOfPlay = "target out of play";
// An attack on a group rests its men aiming while the target is hidden;
// hidden so long from every man, it ends.
constexpr int32_t UnableToFireMs = 30000;

// A fit or wounded man of the group who has not surrendered.
bool has_man_in_play(const full_group& g) {
    for (const soldier* u = g.first_unit; u; u = u->next_in_group)
        if (fit_or_wounded(*u) && !u->surrendered) return true;
    return false;
}

// Some weapon of the man reaches, and where it must sees, a man of the
// target group or its vehicle, as his attack fires on it: one hidden or in
// a building at his place.
bool can_fire_on_group(soldier& u, const full_group& target) {
    for (soldier* t = target.first_unit; t; t = t->next_in_group)
        if (!t->surrendered && unit_fire::can_fire_at_unit(u, *t)) return true;
    return false;
}

// A player's fire order (at a point, smoke, at a group) that is over
// before it is carried out, and why: its target group has left play, no
// man fires at the point or could (no weapon with rounds reaches it, or
// none that must see it does), or none could fire on the target group
// for the last 30 s. Null while it stands.
const char* fire_order_over(full_group& g) {
    const bool held = g.orders.follow_player_orders && g.orders.IsCurrentValid();
    const AIGroupOrder order = held ? g.orders.GetCurrent() : AIGroupOrder{};
    if (order.kind != OrderAttackGroup) g.fire_unable_since_ms = -1;
    if (order.kind == OrderAttackLocation || order.kind == OrderSmoke) {
        for (soldier* u = g.first_unit; u; u = u->next_in_group) {
            if (!fit_or_wounded(*u)) continue;
            if (u->fire.firing || u->orders.arrived != Arrival::None ||
                unit_fire::can_fire_at_location(*u, order.destination, order.kind == OrderSmoke))
                return nullptr;
        }
        return CannotFire;
    }
    if (order.kind != OrderAttackGroup) return nullptr;
    const full_group* target = group_in_play(order.target_group);
    if (!target || !has_man_in_play(*target)) return TargetOutOfPlay;
    for (soldier* u = g.first_unit; u; u = u->next_in_group) {
        if (fit_or_wounded(*u) && can_fire_on_group(*u, *target)) {
            g.fire_unable_since_ms = -1;
            return nullptr;
        }
    }
    const int32_t now = now_ms();
    if (g.fire_unable_since_ms < 0) g.fire_unable_since_ms = now;
    return int64_t{now} - g.fire_unable_since_ms >= UnableToFireMs ? CannotFire : nullptr;
}

// The group's player reads its name and "  Ignoring order." (no cue).
void tell_order_refused(const full_group& g) {
    if (!TheBattleRecord || g.side != local_side()) return;
    char name[28];
    g.get_type_name(name);
    TheBattleRecord->messages.queue_message(QV_Util::String(name) + battle_text(IgnoringOrderText), g.index,
                                            OrderReplyPriority);
}

Vec3 unit_vector(const Vec3& v) {
    const float length = Length(v);
    return length > 0 ? v * (1.0f / length) : Vec3{0, 0, 0};
}

// The point r units from the centre along facing f (whole degrees).
Vec3 point_along(const Vec3& centre, int32_t facing, int32_t range) {
    const float f = static_cast<float>(facing) * RadiansPerDegree;
    const float r = static_cast<float>(range);
    return on_ground(clamp_to_battlefield(centre + Vec3{std::sin(f) * r, 0, -std::cos(f) * r}));
}

// The centre's sector lies in the first or last row or column.
bool in_border_sector(const Vec3& p) {
    const terrain_map* map = TheTerrainMap;
    const sector_map* sectors = TheSectorMap;
    if (!map || !sectors || sectors->width <= 0 || sectors->height <= 0) return false;
    const int32_t r = map->cell_x(p.x) / 4;
    const int32_t c = map->cell_z(p.z) / 4;
    return r <= 0 || r >= sectors->height - 1 || c <= 0 || c >= sectors->width - 1;
}

// The mean x and z of the positions of the group's active units outside a
// vehicle, each of which first takes its position as the start of `order`.
template <class OrderOf>
bool mark_move_start(soldier* first, OrderOf order_of, Vec3& mean) {
    Vec3 sum = {0, 0, 0};
    int32_t n = 0;
    for (soldier* u = first; u; u = u->next_in_group) {
        if (!fit_or_wounded(*u) || u->aboard_vehicle) continue;
        if (AIGroupOrder* order = order_of(*u)) order->start_point = u->position;
        sum = sum + u->position;
        ++n;
    }
    if (n == 0) return false;
    mean.x = sum.x / static_cast<float>(n);
    mean.z = sum.z / static_cast<float>(n);
    mean = on_ground(clamp_to_battlefield(mean));
    return true;
}

// The nearest and the farthest distance from the point of the group's fit
// units on the ground (its men, or its vehicle; not a crew aboard); both 0
// without one.
void men_about(const full_group& g, const Vec3& point, float& nearest, float& farthest) {
    nearest = farthest = 0.0f;
    bool first = true;
    for (const soldier* u = g.first_unit; u; u = u->next_in_group) {
        if (!fit_or_wounded(*u) || u->aboard_vehicle) continue;
        const float d = chebyshev_distance(u->position, point);
        nearest = first ? d : std::min(nearest, d);
        farthest = first ? d : std::max(farthest, d);
        first = false;
    }
}

// A man still on his way and farther from the point than the objective
// reaches: the group's centre may lie on the point while he is not there.
bool man_on_his_way_off(const full_group& g, const Vec3& point) {
    for (const soldier* u = g.first_unit; u; u = u->next_in_group) {
        if (!fit_or_wounded(*u) || u->aboard_vehicle || u->orders.arrived != Arrival::None) continue;
        const bool on_its_way =
            order_rules::has_path(*u) || turning_or_moving(u->action) || u->find_action(UNIT_ACT_MOVE_AVG) >= 0;
        if (on_its_way && chebyshev_distance(u->position, point) > ObjectiveReach) return true;
    }
    return false;
}

// Empties the player's order slots of the group's men.
void clear_mens_orders(full_group& g) {
    for (soldier* u = g.first_unit; u; u = u->next_in_group)
        if (fit_or_wounded(*u)) order_rules::clear_order_slots(u->orders);
}

}  // namespace

void (*PlayerOrderEndTrace)(const full_group& group, const AIGroupOrder& order, const char* why) = nullptr;

void full_group::trace_player_order_end(const char* why) const {
    if (PlayerOrderEndTrace && orders.follow_player_orders && orders.IsCurrentValid())
        PlayerOrderEndTrace(*this, orders.GetCurrent(), why);
}

void full_group::leave_play(int32_t new_status, const char* why) {
    if (status == GroupInPlay) trace_player_order_end(why);
    status = new_status;
}

void full_group::think() {
    for (team* t = first_team; t; t = t->next_in_group) t->update();
    update_centre();
    if (engaged && int64_t{now_ms()} >= int64_t{last_engagement_ms} + EngagementMemoryMs) engaged = 0;

    // The strongest group among those its men fight and are fought by.
    full_group* focus = nullptr;
    for (const soldier* u = first_unit; u; u = u->next_in_group) {
        if (!fit_or_wounded(*u) || !u->last_attacker || !u->chosen_target) continue;
        for (const soldier* other : {u->last_attacker, u->chosen_target}) {
            full_group* candidate = group_in_play(other->group);
            if (candidate && (!focus || candidate->strength > focus->strength)) focus = candidate;
        }
    }
    focus_group = focus;
    if (focus || attacker_team) {
        enemy_point = focus ? focus->centre : attacker_team->centre;
        enemy_bearing = VectorHeading(enemy_point - centre);
    }

    update_counts();
    MoraleRecord& morale = orders.morale;
    if (morale.check_watch.GetElapsed() >= static_cast<uint32_t>(morale.check_interval)) morale_step();
    if (status != GroupInPlay && status != GroupSurrendered) return;
    react();
}

void full_group::morale_step() {
    MoraleRecord& morale = orders.morale;
    int32_t proposed = -1;
    if (decide_morale(proposed)) {
        if (morale.CanChangeTo(proposed)) {
            morale.previous_state = morale.state;
            morale.state = proposed;
        }
        // A refused proposal renews the state that stands: a berserk crew
        // whose vehicle is knocked out is told and pushed on as berserk.
        choose_morale_target();
        update_status_from_morale();
        push_member_morale();
        orders.replan = 1;
        post_morale_message(morale.state, morale.previous_state);
    }
    morale.check_interval = morale.state >= Steady && morale.state <= Surrendering ? MoraleCheckMs
                            : morale.state == Eliminated                          ? EliminatedCheckMs
                                                                                  : 0;
    morale.check_watch.Start();
}

bool full_group::decide_morale(int32_t& proposed) {
    const int32_t s = orders.morale.state;
    if (s == Eliminated) return false;
    if (status == GroupEliminated) {
        proposed = Eliminated;
        return true;
    }
    if (status == GroupVehicleKnockedOut && s != Routed && s != Surrendering) {
        proposed = enemy_close() ? Surrendering : Routed;
        return true;
    }
    if ((TheOptions && TheOptions->no_morale) || (TheBattleRecord && TheBattleRecord->basic_training)) return false;
    switch (s) {
        case Steady:
            if (!wants_to_break()) return false;
            proposed = goes_berserk() ? Berserk : Broken;
            return true;
        case Broken:
            if (all_broken()) {
                proposed = enemy_close() ? Surrendering : Routed;
                return true;
            }
            if (!can_rally()) return false;
            proposed = Steady;
            return true;
        case Berserk: {
            const full_group* target = orders.morale.GetTargetGroup();
            if (target && target->status == GroupInPlay) return false;
            proposed = can_rally() ? Steady : Broken;
            return true;
        }
        case Routed:
            if (!enemy_close()) return false;
            proposed = Surrendering;
            return true;
        default:
            return false;
    }
}

bool full_group::wants_to_break() {
    if (!engaged) return false;
    int32_t at_worst = 0;
    int32_t best = WorstMorale;
    for (const soldier* u = first_unit; u; u = u->next_in_group) {
        if (u->vehicle_kind != 0) continue;
        if (u->morale_state == WorstMorale)
            ++at_worst;
        else
            best = std::min(best, u->morale_state);
    }
    if (best <= 3 && at_worst < strength_count / 2) return false;
    return DrawCrtRand() % 1000 < 250;
}

bool full_group::goes_berserk() { return DrawCrtRand() % 1000 < 50; }

bool full_group::all_broken() const {
    if (!engaged) return false;
    for (const soldier* u = first_unit; u; u = u->next_in_group)
        if (u->vehicle_kind == 0 && fit_or_wounded(*u) && u->morale_state < WorstMorale) return false;
    return true;
}

bool full_group::can_rally() const {
    if (engaged || int64_t{now_ms()} - last_engagement_ms <= RallyAfterMs) return false;
    for (const soldier* u = first_unit; u; u = u->next_in_group)
        if (u->vehicle_kind == 0 && u->morale_state <= 3) return true;
    return false;
}

bool full_group::enemy_close() const {
    bool enemy = false;
    for (const full_group* g : group_table) {
        if (!g || g == this || g->status != GroupInPlay) continue;
        if (chebyshev_distance(centre, g->centre) >= EnemyCloseDistance) continue;
        if (g->side == side) return false;
        enemy = true;
    }
    return enemy;
}

void full_group::choose_morale_target() {
    MoraleRecord& morale = orders.morale;
    morale.target_group = -1;
    if (morale.state == Steady) return;
    if (focus_group && focus_group->status == GroupInPlay) {
        morale.target_group = focus_group->index;
    } else if (attacker_team && attacker_team->status == GroupInPlay) {
        morale.target_group = attacker_team->group;
    } else {
        for (const soldier* u = first_unit; u; u = u->next_in_group)
            if (fit_or_wounded(*u) && u->chosen_target && fit_or_wounded(*u->chosen_target)) {
                morale.target_group = u->chosen_target->group;
                break;
            }
    }
}

void full_group::update_status_from_morale() {
    // Knocked out and eliminated stay; so does the unused status 4.
    if (status == GroupVehicleKnockedOut || status == 4 || status == GroupEliminated) return;
    status = orders.morale.state == Surrendering ? GroupSurrendered : GroupInPlay;
}

void full_group::push_member_morale() {
    const MoraleRecord& morale = orders.morale;
    int32_t c = WorstMorale;
    switch (morale.state) {
        case Steady: c = morale.previous_state == Berserk ? 1 : 2; break;
        case Broken: c = 4; break;
        case Berserk: c = 0; break;
        default: break;
    }
    for (soldier* u = first_unit; u; u = u->next_in_group) {
        if (!fit_or_wounded(*u)) continue;
        if (morale.state == Broken && u->morale_state >= 4) continue;
        u->set_morale_state(c);
    }
    if (morale.state == Surrendering) surrender();
}

void full_group::post_morale_message(int32_t state, int32_t previous) {
    switch (state) {
        case Steady: post(previous == Berserk ? NoLongerBerserkMessage : RalliedMessage, index); break;
        case Broken: post(BrokenMessage, index); break;
        case Berserk: post(BerserkMessage, index); break;
        case Routed: post(RoutedMessage, index); break;
        case Surrendering: post(SurrenderedMessage, index); break;
        default: break;
    }
}

void full_group::react() {
    if (orders.replan) {
        if (orders.morale.state != Steady) {
            trace_player_order_end("morale");
            if (status != GroupSurrendered && set_morale_order()) start_own_order();
            set_follow_player_orders(0);
        } else if (orders.count > 0 || orders.own_order.valid) {
            if (set_default_order()) start_own_order();
        }
        orders.replan = 0;
        return;
    }
    // Nothing would come of it: the order ends; one nobody can carry out
    // is told to the player.
    if (const char* why = fire_order_over(*this)) {
        trace_player_order_end(why);
        if (why == CannotFire) tell_order_refused(*this);
        orders.slots[orders.current].Clear();
        next_order();
        return;
    }
    if (order_finished()) next_order();
}

bool full_group::order_finished() {
    if (orders.arrived != Arrival::None) return true;
    bool all_arrived = true;
    for (const soldier* u = first_unit; u && all_arrived; u = u->next_in_group)
        if (fit_or_wounded(*u) && u->orders.arrived == Arrival::None) all_arrived = false;
    if (all_arrived) {
        orders.arrived = Arrival::Arrived;
        return true;
    }
    // A move is judged by its destination, where it was sent; its start
    // point holds where the men stood when it last started.
    AIGroupOrder order;
    const bool move = get_current_order(order, true) && is_move(order.kind);
    // A vehicle that can no longer move gets no nearer, halted or engaged
    // as it may be: its player's move is over.
    if (move && group_vehicle && group_vehicle->immobilised && orders.follow_player_orders && orders.IsCurrentValid()) {
        stop_members();
        orders.arrived = Arrival::Arrived;
        return true;
    }
    if (move && chebyshev_distance(centre, order.destination) < ArrivedDistance &&
        !man_on_his_way_off(*this, order.destination)) {
        stop_members();
        orders.arrived = Arrival::Arrived;
        return true;
    }
    if (!orders.contact || engaged) return false;
    for (const soldier* u = first_unit; u; u = u->next_in_group) {
        if (!fit_or_wounded(*u)) continue;
        for (int32_t busy : {UNIT_ACT_AIM, UNIT_ACT_FIRE, UNIT_ACT_H2H})
            if (u->action == busy || u->find_action(busy) >= 0) return false;
    }
    orders.arrived = Arrival::Arrived;
    return true;
}

void full_group::next_order() {
    if (orders.morale.state == Steady) {
        LockStep().GroupIdle(index);
        bool started = false;
        if (order_in_progress())
            started = restart_current_order();
        else if (has_next_order())
            started = advance_order();
        if (started) return;
        // A finished move has arrived, or got as near as its men could; a
        // fire or attack order is over.
        const bool move = orders.IsCurrentValid() && is_move(orders.GetCurrent().kind);
        trace_player_order_end(!move ? "cleared" : short_of_objective() ? "no nearer" : "arrived");
    } else {
        trace_player_order_end("morale");
    }
    orders.Clear();
    // The teams and men hold the same orders: they are over for them too. A
    // man left holding a chain's first leg would walk back to it.
    for (team* t = first_team; t; t = t->next_in_group) order_rules::clear_order_slots(t->orders);
    clear_mens_orders(*this);
    const bool chosen = orders.morale.state == Steady ? set_default_order() : set_morale_order();
    if (chosen) start_own_order();
}

// A group whose men stand where they were sent is short of its objective
// where its centre is farther from the point than the objective reaches
// (the cells chosen about a point no man can stand on lie off it); a man
// who got no nearer than short of his place leaves it short where it is
// short by the measure of a move going on.
bool full_group::short_of_objective() {
    AIGroupOrder order;
    if (!peek_current_order(order) || !is_move(order.kind)) return member_ended_short();
    const float off = chebyshev_distance(centre, order.destination);
    // The men are there: one of them on the point's ground, none far from
    // it. A centre between men on two banks lies in the river.
    float nearest = 0.0f, farthest = 0.0f;
    men_about(*this, order.destination, nearest, farthest);
    return off > ObjectiveReach || nearest > ObjectiveReach || farthest > 2.0f * ObjectiveReach ||
           (member_ended_short() && off > MoveInProgressDistance);
}

bool full_group::order_in_progress() {
    if (orders.contact) {
        orders.contact = 0;
        return true;
    }
    if (!orders.follow_player_orders || !orders.IsCurrentValid()) return false;
    const AIGroupOrder order = orders.GetCurrent();
    // A move goes on while the group is short of where it was sent and was
    // under fire lately, or a man's way ended short of his place and the
    // group has got somewhere since it last started. One that brought the
    // men no farther, unhindered, ends; so does one whose men all stand on
    // the cells they were sent to: a restart would send them to the same
    // ground.
    // A vehicle that can no longer move gets no nearer.
    if (is_move(order.kind) && group_vehicle && group_vehicle->immobilised) return false;
    if (is_move(order.kind)) {
        const float off = chebyshev_distance(centre, order.destination);
        if (off <= MoveInProgressDistance) return false;
        if (engaged_lately()) return true;
        if (!member_ended_short()) return false;
        // A gun or vehicle goes on only where its last start brought it
        // nearer: one whose way ends on a bank it cannot leave is sent, start
        // after start, to and fro along it. Until its first restart the
        // order's start point is its destination.
        if (group_vehicle && chebyshev_distance(order.start_point, order.destination) > 0.0f)
            return chebyshev_distance(order.start_point, order.destination) - off > MoveInProgressDistance;
        return chebyshev_distance(centre, order.start_point) > MoveInProgressDistance;
    }
    if (order.kind == OrderAttackGroup) return group_in_play(order.target_group) != nullptr;
    return is_defend(order.kind);
}

bool full_group::has_next_order() const {
    return orders.follow_player_orders && orders.current + 1 < orders.count && orders.IsValidSlot(orders.current + 1);
}

bool full_group::restart_current_order() {
    if (!start_current_order(false)) return false;
    set_arrived(Arrival::None);
    return true;
}

bool full_group::advance_order() {
    ++orders.current;
    // The legs before this one are over for the men: one still holding an
    // earlier leg would walk back to it once he got off his way. They join
    // this leg as men who arrived at the last one do.
    clear_mens_orders(*this);
    if (!start_current_order(true)) return false;
    set_arrived(Arrival::None);
    return true;
}

int32_t full_group::current_order_kind(bool allow_decision) {
    AIGroupOrder order;
    if (!get_current_order(order, allow_decision)) return -1;
    // A default order that could not be made still reads as a defence.
    return order.valid ? order.kind : OrderDefend;
}

bool full_group::peek_current_order(AIGroupOrder& out) const {
    if (status != GroupInPlay) return false;
    if (orders.follow_player_orders && orders.IsCurrentValid()) {
        out = orders.GetCurrent();
        if (orders.current >= orders.count) out.kind = OrderDefend;
        return true;
    }
    if (!orders.own_order.valid) return false;
    out = orders.own_order;
    return true;
}

bool full_group::get_current_order(AIGroupOrder& out, bool allow_decision) {
    if (status != GroupInPlay) return false;
    if (orders.follow_player_orders) {
        if (orders.IsCurrentValid()) {
            out = orders.GetCurrent();
            // A current index past the count reads as a defence.
            if (orders.current >= orders.count) out.kind = OrderDefend;
            return true;
        }
        orders.follow_player_orders = 0;
    }
    if (orders.own_order.valid) {
        out = orders.own_order;
        return true;
    }
    if (!allow_decision) return false;
    if (set_default_order()) start_own_order();
    out = orders.own_order;
    return true;
}

bool full_group::start_current_order(bool fresh) {
    AIGroupOrder order = orders.GetCurrent();
    stop_members();
    // A new order's men have not yet been unable to carry it out.
    if (fresh) fire_unable_since_ms = -1;
    if (!order.valid) return false;
    const int32_t kind = order.kind;
    if (is_defend(kind)) {
        const Vec3 point = point_along(centre, order.facing, order.range);
        for (team* t = first_team; t; t = t->next_in_group) t->defend_at(point, order.range);
    } else if (kind == OrderSmoke) {
        for (team* t = first_team; t; t = t->next_in_group) t->fire_smoke_at(order.destination);
    } else if (kind == OrderAttackLocation) {
        for (team* t = first_team; t; t = t->next_in_group) t->attack(&order.destination, nullptr);
    } else if (kind == OrderAttackGroup) {
        const full_group* target = group_in_play(order.target_group);
        if (!target || !target->first_unit) return false;
        for (team* t = first_team; t; t = t->next_in_group) t->attack(nullptr, target->first_unit);
    } else if (is_move(kind)) {
        waypoint_count = 1;
        waypoints[0] = group_waypoint{};
        waypoints[0].point = order.destination;
        waypoints[0].move_kind = kind;
        copy_waypoints_to_teams();
        destination = order.destination;
        start_teams_moving(kind);
        Vec3 mean = order.start_point;
        const bool counted = mark_move_start(
            first_unit,
            [](soldier& u) {
                AIGroupOrderList& l = u.orders;
                return l.current >= 0 && l.current < AIGroupOrderList::MaxSlots ? &l.slots[l.current] : nullptr;
            },
            mean);
        if (!fresh && counted && orders.current >= 0 && orders.current < AIGroupOrderList::MaxSlots)
            orders.slots[orders.current].start_point = mean;
    }
    set_arrived(Arrival::None);
    return true;
}

bool full_group::set_default_order() {
    orders.own_order.Clear();
    if (enemy_bearing < 0) enemy_bearing = VectorHeading(front_direction(side));
    return set_own_defend(OrderDefend, order_current_turn(), static_cast<int32_t>(enemy_bearing * DegreesPerRadianLow),
                          150, 90);
}

bool full_group::set_own_defend(int32_t kind, int32_t value, int32_t facing, int32_t range, int32_t arc) {
    const int32_t state = orders.morale.state;
    if (state == Broken) {
        kind = OrderAmbush;
        range = 50;
    } else if (state >= Routed && state <= Eliminated) {
        kind = OrderHide;
        range = 25;
    }
    return orders.own_order.SetDefend(kind, value, facing, range, arc);
}

bool full_group::set_morale_order() {
    orders.own_order.Clear();
    const int32_t value = order_current_turn();
    const int32_t state = orders.morale.state;
    const full_group* target = orders.morale.GetTargetGroup();
    const bool target_in_play = target && target->status == GroupInPlay;
    switch (state) {
        case Broken:
        case Berserk: {
            if (state == Broken && in_border_sector(centre)) return set_default_order();
            if (!target_in_play)
                return set_own_defend(OrderDefend, value, static_cast<int32_t>(enemy_bearing * DegreesPerRadianLow), 150,
                                      90);
            if (state == Berserk) return orders.own_order.SetMove(OrderAssault, value, target->centre);
            const Vec3 away = unit_vector(centre - target->centre);
            return orders.own_order.SetMove(OrderAssault, value,
                                            on_ground(clamp_to_battlefield(centre + away * MoraleMoveDistance)));
        }
        case Routed: {
            if (in_border_sector(centre)) return set_default_order();
            const int32_t enemy_side = target ? target->side : OpposingSide(side);
            const Vec3 along = unit_vector(front_direction(enemy_side));
            return orders.own_order.SetMove(OrderAssault, value,
                                            on_ground(clamp_to_battlefield(centre + along * MoraleMoveDistance)));
        }
        case Surrendering:
        case Eliminated:
            return true;
        default:
            return set_default_order();
    }
}

bool full_group::start_own_order() {
    stop_members();
    const AIGroupOrder own = orders.own_order;
    const int32_t kind = own.valid ? own.kind : OrderDefend;
    if (kind > OrderHide) {
        set_arrived(Arrival::None);
        return false;
    }
    const bool move = is_move(kind);
    const Vec3 offset = move ? own.destination - centre : Vec3{0, 0, 0};
    bool all = true;
    for (team* t = first_team; t; t = t->next_in_group)
        all &= move ? t->orders.own_order.SetMove(kind, own.value, own.destination)
                    : t->orders.own_order.SetDefend(kind, own.value, own.facing, own.range, own.arc);
    int32_t i = 0;
    for (soldier* u = first_unit; u; u = u->next_in_group, ++i) {
        if (!fit_or_wounded(*u)) continue;
        if (move) {
            all &= u->orders.own_order.SetMove(kind, own.value, clamp_to_battlefield(u->position + offset));
            continue;
        }
        if (i >= 12) i = 0;
        all &= u->orders.own_order.SetDefend(kind, own.value, own.facing + UnitFacingOffsets[i], own.range, own.arc);
    }

    if (!move) {
        const full_group* target = orders.morale.GetTargetGroup();
        if (!target || (own.valid && own.kind != OrderDefend)) {
            const Vec3 point = point_along(centre, own.facing, own.range);
            for (team* t = first_team; t; t = t->next_in_group) t->defend_at(point, own.range);
        } else {
            // Measured from the group, as every other defence is.
            const int32_t range = static_cast<int32_t>(Length(target->centre - centre));
            for (team* t = first_team; t; t = t->next_in_group) t->defend_at(target->centre, range);
        }
    } else {
        destination = clamp_to_battlefield(own.destination);
        waypoint_count = 1;
        waypoints[0] = group_waypoint{};
        waypoints[0].point = destination;
        waypoints[0].move_kind = kind;
        copy_waypoints_to_teams();
        start_teams_moving(kind);
        Vec3 mean = orders.own_order.start_point;
        if (mark_move_start(first_unit, [](soldier& u) { return &u.orders.own_order; }, mean))
            orders.own_order.start_point = mean;
    }
    set_arrived(Arrival::None);
    return all;
}

void full_group::copy_waypoints_to_teams() {
    for (team* t = first_team; t; t = t->next_in_group) {
        t->waypoint_count = waypoint_count;
        std::copy(std::begin(waypoints), std::end(waypoints), t->waypoints);
        t->copy_waypoints_to_units();
    }
}

void full_group::start_teams_moving(int32_t kind) {
    int32_t k = 0;
    for (team* t = first_team; t; t = t->next_in_group, ++k) {
        t->destination = destination;
        t->start_move(kind, k * TeamMoveStaggerMs);
    }
}

int32_t full_group::on_member_report(soldier* unit, int32_t event) {
    switch (event) {
        case ReportArrived: {
            bool arrived;
            if (is_infantry()) {
                arrived = true;
                for (const soldier* u = first_unit; u && arrived; u = u->next_in_group)
                    if (fit_or_wounded(*u) && u->orders.arrived == Arrival::None) arrived = false;
            } else {
                arrived = unit && unit->is_vehicle_unit();
            }
            if (arrived) {
                orders.arrived = Arrival::Arrived;
                // Judged where the men stand now, not where they stood at
                // the group's last step.
                for (team* t = first_team; t; t = t->next_in_group) t->update_centre();
                update_centre();
                if (!short_of_objective()) post(AtObjectiveMessage, index);
            }
            return engaged ? 2 : 1;
        }
        case ReportUnderFire: {
            note_under_fire(unit);
            const int32_t kind = current_order_kind(true);
            if (kind < OrderMarch || kind > OrderAmbush) return -1;
            stop_members();
            return ReactionTakeCover;
        }
        case ReportWounded:
            note_under_fire(unit);
            return -1;
        case ReportFireDone: {
            bool done = true;
            for (const soldier* u = first_unit; u && done; u = u->next_in_group)
                if (fit_or_wounded(*u) && u->vehicle_kind == 0 && u->orders.arrived == Arrival::None) done = false;
            if (done) orders.arrived = Arrival::Arrived;
            return engaged ? 2 : 1;
        }
        default:
            return -1;
    }
}

void full_group::note_under_fire(const soldier* unit) {
    if (!engaged) post(UnderFireMessage, index);
    engaged = 1;
    last_engagement_ms = now_ms();
    const soldier* attacker = unit ? unit->last_attacker : nullptr;
    if (attacker && fit_or_wounded(*attacker))
        if (team* t = team_at(attacker->team)) attacker_team = t;
}

void full_group::surrender() {
    for (team* t = first_team; t; t = t->next_in_group) t->surrender();
    leave_play(GroupSurrendered, "surrendered");
}

void full_group::eliminate() {
    for (team* t = first_team; t; t = t->next_in_group) t->eliminate();
    leave_play(GroupEliminated, "eliminated");
}

void full_group::set_arrived(Arrival flag) {
    for_each_order_list([flag](AIGroupOrderList& l) { l.arrived = flag; });
}

void full_group::set_follow_player_orders(uint8_t flag) {
    for_each_order_list([flag](AIGroupOrderList& l) { l.follow_player_orders = flag; });
}

template <class Set>
void full_group::for_each_order_list(Set set) {
    set(orders);
    for (team* t = first_team; t; t = t->next_in_group) set(t->orders);
    for (soldier* u = first_unit; u; u = u->next_in_group)
        if (fit_or_wounded(*u)) set(u->orders);
}

void full_group::stop_members() {
    for (soldier* u = first_unit; u; u = u->next_in_group)
        if (!u->aboard_vehicle) u->stop_move();
}
