// Teams: membership, boarding a vehicle, the centre, deployment, and the
// moves, facings, attacks and smoke a team's members are given.
#include "simulation/team.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/random.h"
#include "simulation/battle_record.h"
#include "simulation/battle_tables.h"
#include "simulation/distances.h"
#include "simulation/side_unit_lists.h"
#include "simulation/soldier.h"
#include "simulation/vehicle.h"
#include "simulation/weapon_rows.h"

namespace {

// Indexed by the side's supply status, 0 to 2. create_vehicle uses the middle value when the
// status is unknown or out of range.
constexpr int32_t SupplyFactors[3] = {1000, 900, 600};
constexpr int32_t ArmedPosture = 5;
// The turning mode attack passes for members who could not fire; defend_at passes 0 instead.
constexpr int32_t TurnToTarget = 101;
constexpr int32_t GroupTypeValue6 = 20;
constexpr int32_t GroupTypeValue7 = 21;

// Deployment and move formations as (x, z).
constexpr float DeployOffsets[10][2] = {{0, 0},   {3.5f, 3.5f}, {-3.5f, -3.5f}, {-3.5f, 3.5f}, {3.5f, -3.5f},
                                        {0, 7},   {0, -7},      {-7, 0},        {7, 0},        {6, 9}};
// The same pattern as the deployment offsets but drawn much closer, so that members sent to one
// destination do not all stop on the same spot.
constexpr float MoveOffsets[10][2] = {{0, 0}, {1.5f, 1.5f}, {-1.5f, -1.5f}, {-1.5f, 1.5f}, {1.5f, -1.5f},
                                      {0, 2}, {0, -2},      {-2, 0},        {2, 0},        {1, 3}};


// Looks at slot 0 only, whatever slot the unit is using at the moment. Callers must expect null,
// for a unit without a weapon row there.
const WeaponRow* primary_weapon(const soldier& u) { return weapon_table_row(u.weapon_in_slot(0)); }

// Takes the furthest reach over all ammunition types, so a weapon may owe its figure to a type the
// unit is not carrying.
int32_t largest_max_range(const WeaponRow& row) {
    const weapon_stats s(row);
    int32_t best = s.max_range(0);
    for (int32_t t = 1; t < AmmoTypes; ++t) best = std::max(best, s.max_range(t));
    return best;
}

bool holds_smoke(const soldier& u) {
    for (int s = 0; s < 4; ++s)
        if (u.ammo[s][SmokeAmmo] > 0) return true;
    return false;
}


// The run of role codes each member belongs to, -1 left out.
int32_t role_run(int32_t code) {
    // order_members goes through the runs from 0 to 3, so the grouping here sets who moves off
    // first. A code that gets -1 is never put in the ordered list and start_move does not send
    // that member.
    switch (code) {
        case 0: case 9: return 0;
        case 8: return 1;
        case 1: case 2: case 3: return 2;
        case 4: case 5: case 6: case 7: case 10: case 11: return 3;
        default: return -1;
    }
}

}  // namespace

// Team methods reach their members through this table instead of calling the soldier directly, so
// replacing an entry of MemberRequests redirects those calls for all teams at once. A new request
// needs a default here, or it is left unset.
member_requests default_member_requests() {
    member_requests r;
    r.start_move = [](soldier& u, const Vec3& p, int32_t pace, int32_t range, int32_t base) {
        u.start_move(p, pace, range, base);
    };
    r.surrender = [](soldier& u) { u.surrender(); };
    r.turn_toward = [](soldier& u, const Vec3& p, int32_t mode) { u.turn_toward(p, mode); };
    r.deploy_at = [](soldier& u, const Vec3& p, float facing) { u.deploy_at(p, facing); };
    r.fire_at_unit = [](soldier& u, soldier& t, bool allow, bool& special) { return u.fire_at_unit(t, allow, special); };
    // Passes no third argument, unlike soldier::consider_smoke, which asks for throwing by hand
    // for men on foot.
    r.fire_at_location = [](soldier& u, const Vec3& p, bool smoke) { return u.fire_at_location(p, smoke); };
    r.can_fire_smoke_at = [](const soldier& u, float d) { return u.can_fire_smoke_at(d); };
    r.best_smoke_range = [](const soldier& u) { return u.best_smoke_range(); };
    r.pick_target = [](soldier& u, full_group& g) { return u.pick_target(g); };
    r.take_hit = [](soldier& u, int32_t level) { u.take_hit(level); };
    return r;
}

// Filled by a function call during start-up, so static initialisers in other source files must not
// count on it being ready.
member_requests MemberRequests = default_member_requests();

// Empties the slot for use by a new group. Side, group, army code and centre are left alone; the
// caller has to set the first three before add_unit copies them into members.
void team::reset_for_group(int32_t slot) {
    index = slot;
    clear_setup_record();
    status = GroupInPlay;
    next_team = nullptr;
    next_in_group = nullptr;
    first_member = nullptr;
    member_count = 0;
    ordered_count = 0;
    vehicle_kind = 0;
    team_vehicle = nullptr;
    vehicle_index = -1;
    further_entry = -1;
    armed = 0;
}

// Clears the whole name buffer before writing the default, so no bytes of an earlier name remain
// behind the terminator. In the lists -1 stands for no entry, while the plain values start at 0.
void team::clear_setup_record() {
    std::memset(setup_name, 0, sizeof setup_name);
    std::strcpy(setup_name, "Unknown");
    setup_type_row = -1;
    for (auto& list : setup_lists) std::fill(std::begin(list), std::end(list), -1);
    std::fill(std::begin(setup_values), std::end(setup_values), 0);
}

full_group* team::own_group() const { return group_at(group); }

// Appends a unit to the member chain and copies the team's identity into it. Returns the new
// member count, or -1 when the slot is empty or the team is full, in which case nothing has been
// changed.
int32_t team::add_unit(int32_t slot, bool fresh, const soldier* template_unit) {
    soldier* unit = unit_at(slot);
    if (!unit || member_count >= MaxTeamMembers) return -1;
    // Cut loose first: a link left from an earlier team would tie that team's members onto this
    // one. The unit then goes to the tail, so the chain keeps the order of adding.
    unit->next_in_team = nullptr;
    soldier** link = &first_member;
    while (*link) link = &(*link)->next_in_team;
    *link = unit;
    // Runs before the fields below are written, so at this call the unit still carries its former
    // team and side.
    if (full_group* g = own_group()) g->add_unit(slot);

    unit->team = index;
    unit->group = group;
    unit->group_entry = group_entry;
    unit->team_vehicle = vehicle_index;
    unit->unit_type_code = further_entry;
    unit->side = side;
    ++UnitSideChanges;
    unit->owning_player = owning_player;
    unit->nation = army_code;
    unit->type_index = type_index;
    unit->role_index = role_index;
    // Counted from 0, while the return value is the count after adding: the first member gets
    // position 0 and the call returns 1.
    unit->team_position = member_count;

    if (fresh) {
        // Has to come before the facts are filled in below, and the vehicle kind and unit code
        // used next are read after it.
        unit->reset_for_scenario();
        // Only a non-zero kind is copied, so crewmen added after the vehicle's unit do not turn
        // the team back into a foot team.
        if (unit->vehicle_kind != 0) vehicle_kind = unit->vehicle_kind;
        unit_facts& f = unit->facts;
        // The template counts only if it has the same unit code as this unit after its reset;
        // otherwise the unit gets a fresh name and keeps the skills it has.
        if (template_unit && template_unit->facts.unit_code == f.unit_code) {
            const unit_facts& from = template_unit->facts;
            std::memcpy(f.name, from.name, sizeof f.name);
            f.rank = from.rank;
            f.skill = from.skill;
            f.experience = from.experience;
            f.marksmanship = from.marksmanship;
            f.skill_11 = from.skill_11;
            f.skill_12 = from.skill_12;
            f.close_combat_skill = from.close_combat_skill;
            f.weapon_handling = from.weapon_handling;
            std::copy(std::begin(from.statistics), std::end(from.statistics), f.statistics);
            std::copy(std::begin(from.results), std::end(from.results), f.results);
        } else if (unit->is_vehicle_unit() && team_vehicle) {
            std::memset(f.name, 0, sizeof f.name);
            // At most one byte less than the buffer is copied into cleared memory, so the name
            // always ends in a zero, even when the vehicle's name fills its own field.
            std::memcpy(f.name, team_vehicle->name, strnlen(team_vehicle->name, sizeof f.name - 1));
        } else {
            char picked[SoldierNameChars + 1] = {};
            pick_soldier_name(army_code, picked);
            std::memset(f.name, 0, sizeof f.name);
            std::strncpy(f.name, picked, sizeof f.name - 1);
        }
    }
    member_slots[member_count] = slot;
    return ++member_count;
}

// Takes a new vehicle slot, clears it and gives it its type for this team. Returns false, with
// nothing set up, when no slot is to be had.
bool team::create_vehicle(int32_t vehicle_id) {
    const int32_t slot = TheBattleRecord ? TheBattleRecord->new_vehicle() : -1;
    vehicle* v = vehicle_at(slot);
    if (!v) return false;
    // Without a running record or with an unknown side, the level is 1 and the factor 900.
    const int32_t level = TheBattleRecord && (side == 0 || side == 1) ? TheBattleRecord->supply_status[side] : 1;
    const int32_t factor = level >= 0 && level <= 2 ? SupplyFactors[level] : SupplyFactors[1];
    // The order matters: the record is wiped first, then gets its slot, then its type, since a
    // later wipe would undo the others.
    v->reset_record();
    v->init(slot);
    v->set_type(*this, Vehicle_data_base ? unit_db_find_vehicle_type(vehicle_id) : -1, factor);
    return true;
}

// Splits the members into the unit that is the vehicle and the crew riding in it, then seats the
// crew. The vehicle's unit must be first in the chain, because the crew are pointed at
// first_member.
void team::board_vehicle() {
    vehicle* v = team_vehicle;
    if (!v) return;
    for (soldier* m = first_member; m; m = m->next_in_team) {
        // The vehicle's unit is linked with the record in both directions and not marked as
        // aboard, so it stays visible and can be aimed at.
        if (m->vehicle_kind != 0) {
            v->create_mount_records();
            v->unit = m;
            v->unit_index = m->index;
            m->vehicle_unit = m;
            continue;
        }
        m->aboard_vehicle = 1;
        m->vehicle_unit = first_member;
        m->visible = 0;
        // Seats come from assign_crew_to_mounts below, not from the unit record.
        m->mount_position = -1;
        m->preferred_slot = 0;
        // The first member ends up with the highest rank in the crew: with ranks 0, 3 and 2 it
        // goes to 3.
        if (first_member && m->facts.rank > first_member->facts.rank) first_member->facts.rank = m->facts.rank;
    }
    // Comes after the loop because the mount records are created there, and by now every crewman's
    // old seat has been cleared.
    v->assign_crew_to_mounts();
}

void team::finish_setup() {
    const full_group* g = own_group();
    const int32_t row = g ? g->type_row : -1;
    if (Group_data_base && row >= 0 && row < Group_data_base->count) {
        // Both values come from the row of the group's type. Without a group or a valid row they
        // keep what they had.
        quality_class = Group_data_base->rows[row][GroupTypeValue6];
        category = Group_data_base->rows[row][GroupTypeValue7];
    }
    armed = 0;
    // One member with a weapon in slot 0 is enough to make the team armed. An unarmed foot team
    // leaves below with its posture lock untouched.
    for (soldier* m = first_member; m; m = m->next_in_team)
        if (m->weapon_in_slot(0) >= 0) armed = 1;
    if (!is_vehicle_team() && !armed) return;
    for (soldier* m = first_member; m; m = m->next_in_team) m->posture_lock = ArmedPosture;
}

void team::eliminate() {
    // The status changes only after the loop, so whatever a hit sets off still finds the team with
    // its former status. Members already dead are not hit again.
    for (soldier* m = first_member; m; m = m->next_in_team)
        if (not_dead(*m)) MemberRequests.take_hit(*m, 4);
    status = GroupEliminated;
}

void team::surrender() {
    for (soldier* m = first_member; m; m = m->next_in_team)
        if (not_dead(*m)) MemberRequests.surrender(*m);
    status = GroupSurrendered;
}

// Averages the positions of the fit and wounded members. If there are none, the average of all
// members stands in and centre_valid is set to 0, so the place is still known but marked as not
// held.
void team::update_centre() {
    Vec3 active_sum = {0, 0, 0}, all_sum = {0, 0, 0};
    int32_t n_active = 0, n_all = 0;
    for (const soldier* m = first_member; m; m = m->next_in_team) {
        all_sum = all_sum + m->position;
        ++n_all;
        if (fit_or_wounded(*m)) {
            active_sum = active_sum + m->position;
            ++n_active;
        }
    }
    // Without members the centre stays where it was.
    if (n_all == 0) return;
    centre_valid = n_active > 0 ? 1 : 0;
    centre = n_active > 0 ? active_sum * (1.0f / static_cast<float>(n_active))
                          : all_sum * (1.0f / static_cast<float>(n_all));
    // An average of heights need not lie on the terrain, so the point is put back on the ground.
    centre = on_ground(centre);
}

void team::deploy_in_formation() {
    centre = destination;
    // Worked out from the destination, as the members have not been placed yet.
    facing = update_enemy_bearing(destination);
    if (full_group* g = own_group()) g->enemy_bearing = facing;
    int32_t i = 0;
    for (soldier* m = first_member; m; m = m->next_in_team) {
        // A vehicle team is put on a single point. On foot the ten offsets are used in turn, so an
        // eleventh member gets the same place as the first.
        const float* o = is_vehicle_team() ? DeployOffsets[0] : DeployOffsets[i];
        MemberRequests.deploy_at(*m, destination + Vec3{o[0], 0, o[1]}, facing);
        i = i == 9 ? 0 : i + 1;
    }
}

// Returns the heading from the point to the mean centre of all teams of other sides, each counting
// the same whatever its size. Nothing is stored here; deploy_in_formation keeps the result. Before
// the battle runs, the side's front direction is used.
float team::update_enemy_bearing(const Vec3& point) {
    if (TheBattleRecord && TheBattleRecord->running) {
        Vec3 sum = {0, 0, 0};
        int32_t n = 0;
        for (const team* t = TheBattleRecord->first_team; t; t = t->next_team) {
            if (t->side == side) continue;
            sum = sum + t->centre;
            ++n;
        }
        // With no enemy team the side's front direction stands in.
        if (n > 0) return VectorHeading(sum * (1.0f / static_cast<float>(n)) - point);
    }
    return VectorHeading(full_group::front_direction(side));
}

// A wish to append is honoured only when the last order is a move; otherwise the order is added as
// if append had not been asked for.
bool team::appends(bool append) const { return append && orders.EndsInMove(); }

bool team::add_move_order(bool append, int32_t kind, int32_t value, const Vec3& offset) {
    const bool adding = appends(append);
    // The offset counts from where the team will be: the last move's destination when appending,
    // its present centre when not. With a last destination at x 100 and an offset of 20, the new
    // move goes to 120.
    const Vec3 from = adding ? orders.slots[orders.count - 1].destination : centre;
    return orders.AddMove(adding, kind, value, from + offset);
}

// The point is a place on the map, not an offset as in add_move_order.
bool team::add_point_fire_order(bool append, int32_t kind, int32_t value, const Vec3& point) {
    return orders.AddPointFire(appends(append), kind, value, point);
}

bool team::add_group_fire_order(bool append, int32_t kind, int32_t value, int32_t target_group) {
    return orders.AddGroupFire(appends(append), kind, value, target_group);
}

bool team::add_defend_order(bool append, int32_t kind, int32_t value, int32_t facing_deg, int32_t range, int32_t arc) {
    return orders.AddDefend(appends(append), kind, value, facing_deg, range, arc);
}

void team::start_move(int32_t kind, int32_t base_delay) {
    // Rebuilds the list read below, since members or roles may have changed since the last move.
    order_members();
    const int* shuffle = member_count > 0 ? make_random_order(member_count) : nullptr;
    const bool spread = !is_vehicle_team() && member_count >= 2;
    int32_t sent = 0;
    // Only as far as the ordered list is filled: left-out members are not sent.
    for (int32_t i = 0; i < std::min(member_count, ordered_count); ++i) {
        soldier* m = ordered_members[i];
        if (!m) continue;
        // Crew move with their vehicle and the unfit stay behind. Their firing flag is dropped all
        // the same, and they do not use up a place in the stagger or the formation.
        if (m->aboard_vehicle || !fit_or_wounded(*m)) {
            m->fire.firing = 0;
            continue;
        }
        Vec3 target = destination;
        if (spread && shuffle) {
            // The shuffled number decides which offset each member gets, so the same man does not
            // always take the same place. Numbers above 9 have no offset of their own and go to
            // the destination itself.
            const int32_t k = shuffle[sent % 10 < member_count ? sent % 10 : 0];
            const float* o = k >= 0 && k <= 9 ? MoveOffsets[k] : MoveOffsets[0];
            target = target + Vec3{o[0], 0, o[1]};
        }
        // Members set off one after the other: with a base delay of 0 the first gets 501, the
        // second 2001 and the third 3501.
        MemberRequests.start_move(*m, target, kind, 1, base_delay + 501 + 1500 * sent);
        m->waypoint_index = 1;
        ++sent;
    }
    // Set even when nobody could be sent.
    task.state = TeamTaskMoving;
}

// Turns the members toward the point and, unless the range is -1, sets how far they engage.
void team::defend_at(const Vec3& point, int32_t range) {
    for (soldier* m = first_member; m; m = m->next_in_team) {
        if (!fit_or_wounded(*m)) continue;
        const vehicle* v = vehicle_at(m->team_vehicle);
        // Those who turn are men without a vehicle and the vehicle's own unit while it still
        // works. Crew are passed over, as they face with the vehicle.
        const bool turns = m->team_vehicle == -1 || (m->is_vehicle_unit() && v && !v->knocked_out_or_destroyed());
        if (!turns) continue;
        MemberRequests.turn_toward(*m, point, 0);
        if (range != -1) m->engagement_range = range;
    }
}

// Given a target, the point is ignored; with neither, nothing happens. Members pick their own
// opponents within the target's group, while a vehicle team is always attacked through its
// vehicle.
void team::attack(const Vec3* point, soldier* target) {
    team* target_team = nullptr;
    full_group* target_group = nullptr;
    bool at_vehicle = false;
    if (target) {
        target_team = team_at(target->team);
        target_group = group_at(target->group);
        // With the group dropped, members no longer search it and fall back on the target team's
        // members in turn.
        if (target_group && target_group->status == GroupEliminated) target_group = nullptr;
        if (target_team && target_team->is_vehicle_team()) {
            at_vehicle = true;
            // A shot at someone on foot in a vehicle team is redirected to the vehicle's unit, if
            // there is one.
            if (target->vehicle_kind == 0 && target_team->team_vehicle && target_team->team_vehicle->unit)
                target = target_team->team_vehicle->unit;
        }
    } else if (!point) {
        return;
    }
    if (team_vehicle && team_vehicle->knocked_out_or_destroyed()) return;

    // About a third of a foot team, but at least one, may use the special kind of fire that
    // fire_at_unit reports: 9 members give 3, 2 give 1. A vehicle team gets none.
    int32_t allowance = is_vehicle_team() ? 0 : std::max(1, member_count / 3);
    soldier* round_robin = target_team ? target_team->first_member : nullptr;
    for (soldier* m = first_member; m; m = m->next_in_team) {
        // The vehicle's own unit does not fire here; its crew do so for it.
        if (!fit_or_wounded(*m) || m->vehicle_kind != 0) continue;
        bool fired = false, special = false;
        if (target && at_vehicle) {
            fired = MemberRequests.fire_at_unit(*m, *target, allowance > 0, special);
        } else if (target) {
            soldier* chosen = target_group ? MemberRequests.pick_target(*m, *target_group) : nullptr;
            // Members who find no target of their own take the target team's members one after
            // another, starting over at the end, so their fire is spread.
            if (!chosen && round_robin) {
                chosen = round_robin;
                round_robin = round_robin->next_in_team ? round_robin->next_in_team : target_team->first_member;
            }
            if (chosen) fired = MemberRequests.fire_at_unit(*m, *chosen, allowance > 0, special);
        } else {
            fired = MemberRequests.fire_at_location(*m, *point, false);
        }
        // Only a shot that was accepted and was of the special kind uses up the allowance.
        if (fired && special) --allowance;
        if (!fired && !is_vehicle_team()) MemberRequests.turn_toward(*m, target ? target->position : *point, TurnToTarget);
    }
    task.state = TeamTaskAttacking;
    if (target) {
        // The task records the team's centre if the target has a team, since the attack is on the
        // team and not just on one man.
        task.target_point = target_team ? target_team->centre : target->position;
        task.target_team = target_team ? target_team->index : -1;
        task.target_side = target_team ? target_team->side : -1;
    } else {
        task.target_point = *point;
        task.target_team = task.target_side = -1;
    }
}

bool team::fire_smoke_at(const Vec3& point) {
    const float d = chebyshev_distance(centre, point);
    // Passed to defend_at as the engagement range, so the team covers the ground as far again
    // behind the smoke.
    const int32_t twice = static_cast<int32_t>(2 * d);
    if (!team_vehicle) {
        defend_at(point, twice);
        // A quarter of the team, but at least one: 8 members give 2 and 3 give 1. The others only
        // turn toward the point.
        int32_t shooters = std::max(1, member_count / 4);
        bool any = false;
        for (soldier* m = first_member; m && shooters > 0; m = m->next_in_team) {
            if (!fit_or_wounded(*m) || !holds_smoke(*m) || !MemberRequests.can_fire_smoke_at(*m, d)) continue;
            // Spent before the shot is tried, so a refused shot still uses up a shooter.
            --shooters;
            any |= MemberRequests.fire_at_location(*m, point, true);
        }
        return any;
    }
    if (team_vehicle->knocked_out_or_destroyed()) return false;
    // Set 1 is tried before set 0, and within a set mount 3 before mount 0. The first mount with
    // smoke, a gunner and a fitting range fires, and its result is the answer, even if it is
    // false.
    for (int32_t set : {1, 0})
        for (int32_t mount = 3; mount >= 0; --mount) {
            if (!team_vehicle->mount_present(set, mount) || !team_vehicle->mount_has_ammo(set, mount, SmokeAmmo)) continue;
            soldier* gunner = team_vehicle->mount_unit(set, mount);
            const WeaponRow* row = gunner ? primary_weapon(*gunner) : nullptr;
            if (!row) continue;
            const weapon_stats s(*row);
            if (d < s.min_range() || d > s.max_range(SmokeAmmo)) continue;
            return MemberRequests.fire_at_location(*gunner, point, true);
        }
    // No mount can reach the point, so the vehicle only turns toward it.
    defend_at(point, twice);
    return false;
}

bool team::smoke_in_range(const Vec3& point, int32_t& shortfall) const {
    // The starting value means that nobody with smoke was found. It is lowered to the smallest
    // distance still missing and has a meaning only when the method returns false.
    shortfall = 10000;
    if (!team_vehicle) {
        for (const soldier* m = first_member; m; m = m->next_in_team) {
            if (!fit_or_wounded(*m) || !holds_smoke(*m)) continue;
            // Each man is measured from where he stands, unlike fire_smoke_at, which uses the
            // team's centre, so the two can disagree for a spread-out team.
            const float own = chebyshev_distance(m->position, point);
            if (MemberRequests.can_fire_smoke_at(*m, own)) return true;
            // The distance the team would have to close: a man at 120 whose smoke reaches 90 gives
            // 30.
            shortfall = std::min(shortfall, static_cast<int32_t>(own - MemberRequests.best_smoke_range(*m)));
        }
        return false;
    }
    if (team_vehicle->knocked_out_or_destroyed()) return false;
    const float d = chebyshev_distance(centre, point);
    for (int32_t set : {1, 0})
        for (int32_t mount = 3; mount >= 0; --mount) {
            if (!team_vehicle->mount_present(set, mount) || !team_vehicle->mount_has_ammo(set, mount, SmokeAmmo)) continue;
            const soldier* gunner = team_vehicle->mount_unit(set, mount);
            const WeaponRow* row = gunner ? primary_weapon(*gunner) : nullptr;
            if (!row) continue;
            const weapon_stats s(*row);
            if (d >= s.min_range() && d <= s.max_range(SmokeAmmo)) return true;
            shortfall = std::min(shortfall, static_cast<int32_t>(d - s.max_range(SmokeAmmo)));
        }
    return false;
}

void team::copy_waypoints_to_units() {
    for (soldier* m = first_member; m; m = m->next_in_team) {
        if (!fit_or_wounded(*m)) continue;
        m->waypoint_index = 0;
        m->waypoint_count = waypoint_count;
        // Copies every entry that fits both arrays, not just the first waypoint_count, so no old
        // waypoints of the unit remain behind the count.
        for (int32_t i = 0; i < GroupWaypoints && i < MaxWaypoints; ++i) {
            m->waypoints[i].point = waypoints[i].point;
            m->waypoints[i].pace = waypoints[i].move_kind;
            m->waypoints[i].extra[0] = waypoints[i].extra[0];
            m->waypoints[i].extra[1] = waypoints[i].extra[1];
        }
    }
}

// The group's answer is passed back unchanged; -1 means there is no group to report to.
int32_t team::report_to_group(soldier* unit, int32_t event) {
    full_group* g = own_group();
    return g ? g->on_member_report(unit, event) : -1;
}

void team::order_members() {
    ordered_count = 0;
    // Cleared in full, so no pointer to a former member is left behind a shorter list.
    std::fill(std::begin(ordered_members), std::end(ordered_members), nullptr);
    // One pass for each run, which keeps the chain's order within a run: roles 4, 0 and 1 come out
    // as 0, 1, 4. Members without a run are left out, so ordered_count may be below member_count.
    for (int32_t run = 0; run < 4; ++run)
        for (soldier* m = first_member; m && ordered_count < MaxTeamMembers; m = m->next_in_team)
            if (role_run(m->role_code) == run) ordered_members[ordered_count++] = m;
}

// Takes the ranges of the first able member whose primary weapon has fire type 1 or 3, not the
// longest of the team. On false neither output has been written.
bool team::first_fire_ranges(int32_t& minimum, int32_t& maximum) const {
    for (const soldier* m = first_member; m; m = m->next_in_team) {
        if (!fit_or_wounded(*m) || m->surrendered) continue;
        const WeaponRow* row = primary_weapon(*m);
        if (!row) continue;
        const int32_t type = weapon_stats(*row).fire_type();
        if (type != 1 && type != 3) continue;
        minimum = weapon_stats(*row).min_range();
        maximum = largest_max_range(*row);
        return true;
    }
    return false;
}

bool team::can_see_point(const Vec3& point, int32_t& distance) const {
    for (soldier* m = first_member; m; m = m->next_in_team) {
        if (!fit_or_wounded(*m)) continue;
        // clear_view_to changes the member's obscurement, which belongs to his current fire, so
        // the value is put back whatever the answer.
        const int32_t obscurement = m->fire.obscurement;
        const bool clear = m->clear_view_to(point);
        m->fire.obscurement = obscurement;
        if (!clear) continue;
        // The distance is that of the first member in the chain with a clear view, who need not be
        // the nearest, cut to whole units.
        distance = int32_t(Length(point - m->position));
        return true;
    }
    return false;
}

// Returns the slot 0 weapon with the longest reach among the able members who have not
// surrendered, or -1 with both ranges 0 when none has a weapon of fire type 1 to 3.
int32_t team::longest_range_weapon(int32_t& minimum, int32_t& maximum) const {
    int32_t best = -1;
    minimum = maximum = 0;
    for (const soldier* m = first_member; m; m = m->next_in_team) {
        if (!fit_or_wounded(*m) || m->surrendered) continue;
        const WeaponRow* row = primary_weapon(*m);
        if (!row) continue;
        const int32_t type = weapon_stats(*row).fire_type();
        if (type < 1 || type > 3) continue;
        const int32_t reach = largest_max_range(*row);
        // A later weapon must reach strictly further, so the first in the chain wins a tie. The
        // test for -1 lets the first weapon in even if its reach is 0.
        if (best != -1 && reach <= maximum) continue;
        best = m->weapon_in_slot(0);
        maximum = reach;
        minimum = weapon_stats(*row).min_range();
    }
    return best;
}
