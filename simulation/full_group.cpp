// Groups: the record, its archive form, building from a group type, the
// centre, the counts, strength and condition, and the order permissions.
#include "battlefield/battle_lock_step.h"
#include "simulation/full_group.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "battlefield/data_base.h"
#include "battlefield/terrain_map.h"
#include "core/archive.h"
#include "environment/environment.h"
#include "simulation/battle_record.h"
#include "simulation/battle_tables.h"
#include "simulation/distances.h"
#include "simulation/soldier.h"
#include "simulation/team.h"
#include "simulation/vehicle.h"
#include "simulation/weapon_rows.h"
#include "simulation/weapon_slot.h"

// Turns a group type's row into a running group and keeps the figures derived from it. Building
// checks the whole row against the tables first, then creates teams, vehicle and units, and ends
// by fixing the starting strength. From then on update_counts walks the unit chain, works out
// strength and condition from it and refreshes the order permissions, while update_centre does the
// same for position over the team chain. The group owns none of the teams, units or vehicle it
// points to. The copy and the archive form carry only part of this state.
QV_DEFINE_FACTORY_CLASS(full_group, "full_group", QV_Util::Object)

namespace {

constexpr int GroupTypeValue2 = 15;  // initial strength
constexpr int GroupTypeValue7 = 21;  // category
constexpr int GroupArmyCode = 181;
constexpr int GroupMemberCodes = 165;
constexpr int GroupVehicleId = 178;
constexpr int MemberEntries = 12;
constexpr int MaxTeamNumber = 8;
// Twelve member entries and one vehicle unit give at most 13.
constexpr int MaxStrengthCount = 13;

const GroupTypeRecord* type_record(int32_t row) {
    return Group_data_base && row >= 0 && row < Group_data_base->count ? &Group_data_base->rows[row] : nullptr;
}

// Taking the table by reference keeps its length N in the type, so the whole table is counted; a
// null entry is a free slot.
template <class Record, int N>
int32_t free_slots(Record* (&table)[N]) {
    return static_cast<int32_t>(std::count(std::begin(table), std::end(table), nullptr));
}

// What a group type asks of the tables; `ok` false when it cannot be built.
struct group_plan {
    bool ok = false;
    bool team_used[MaxTeamNumber + 1] = {};
    int32_t teams = 0;
    int32_t units = 0;
    int32_t vehicle_id = 0;
};

// A dry run that allocates nothing, so a refused type leaves nothing to undo. Each early return
// hands back a partly filled plan with ok still false.
group_plan plan_group(const GroupTypeRecord& row) {
    group_plan plan;
    for (int k = 0; k < MemberEntries; ++k) {
        const int32_t e = row[GroupMemberCodes + k];
        if (e == -1) continue;
        // An entry packs the team number above a five-digit unit type: 300412 is team 3, unit type
        // 412, and 412 alone is team 0.
        const int32_t number = e / 100000;
        // The sign needs its own test, because -5 / 100000 truncates to 0 and would pass as team
        // 0. The range test must also come before number indexes team_used.
        if (e < 0 || number > MaxTeamNumber || find_unit_type(e % 100000) < 0) return plan;
        plan.teams += plan.team_used[number] ? 0 : 1;
        plan.team_used[number] = true;
        ++plan.units;
    }
    plan.vehicle_id = row[GroupVehicleId];
    if (plan.units == 0) return plan;
    if (plan.vehicle_id != 0 && (!Vehicle_data_base || unit_db_find_vehicle_type(plan.vehicle_id) < 0)) return plan;
    const int32_t vehicles = plan.vehicle_id != 0 ? 1 : 0;
    // A vehicle takes a unit slot as well as a vehicle slot: ten men in two teams with a vehicle
    // need 2 team, 11 unit and 1 vehicle slots.
    plan.ok = free_slots(team_table) >= plan.teams && free_slots(unit_table) >= plan.units + vehicles &&
              free_slots(vehicle_table) >= vehicles;
    return plan;
}

// The next man of a template chain (vehicle units write nothing and lend
// nothing).
const soldier* next_template_man(const soldier* unit) {
    while (unit && unit->vehicle_kind != 0) unit = unit->next_in_group;
    return unit;
}

}  // namespace

// The slot lists are the one array without an initialiser in the class, so they are filled here
// with -1 for empty.
full_group::full_group() {
    for (auto& list : slot_lists) std::fill(std::begin(list), std::end(list), -1);
}

// Delegating first gives each field not listed below its default. The list is kept by hand: a new
// field that should leave the battle with the group needs a line here.
full_group::full_group(const full_group& o) : full_group() {
    index = o.index;
    side = o.side;
    owning_player = o.owning_player;
    group_entry = o.group_entry;
    army_code = o.army_code;
    type_index = o.type_index;
    role_index = o.role_index;
    std::copy(std::begin(o.index_tail), std::end(o.index_tail), index_tail);
    centre = o.centre;
    centre_valid = o.centre_valid;
    destination = o.destination;
    start_position = o.start_position;
    std::memcpy(type_name, o.type_name, sizeof type_name);
    type_row = o.type_row;
    type_code = o.type_code;
    std::memcpy(slot_lists, o.slot_lists, sizeof slot_lists);
    std::copy(std::begin(o.setup_values), std::end(o.setup_values), setup_values);
    // Only the pointer is copied, as with attacker_team and focus_group below: the copy refers to
    // the same battle records as the original.
    group_vehicle = o.group_vehicle;
    under_fire_watch = o.under_fire_watch;
    under_fire_period = o.under_fire_period;
    team_count = o.team_count;
    member_count = o.member_count;
    status = o.status;
    strength_count = o.strength_count;
    active_count = o.active_count;
    alive_count = o.alive_count;
    std::copy(std::begin(o.movement_values), std::end(o.movement_values), movement_values);
    highest_stance = o.highest_stance;
    average_morale = o.average_morale;
    strength = o.strength;
    initial_strength = o.initial_strength;
    condition = o.condition;
    armour_class = o.armour_class;
    may_attack = o.may_attack;
    may_smoke = o.may_smoke;
    may_move = o.may_move;
    visibility = o.visibility;
    engaged = o.engaged;
    enemy_point = o.enemy_point;
    attacker_team = o.attacker_team;
    enemy_bearing = o.enemy_bearing;
    under_fire = o.under_fire;
    focus_group = o.focus_group;
    last_engagement_ms = o.last_engagement_ms;
    fire_unable_since_ms = o.fire_unable_since_ms;
    archive_version = o.archive_version;
}

full_group::~full_group() = default;

// The values go into locals and are stored only once all have passed, so a failed read leaves the
// group's own fields as they were.
void full_group::Read(QV_Util::Archive& archive) {
    Object::Read(archive);
    const int32_t version = archive.ReadInt32();
    const int32_t code = archive.ReadInt32();
    const int32_t slot = archive.ReadInt32();
    const int32_t count = archive.ReadInt32();
    if (archive.Failed()) return;
    // The survivor reader loops on the strength count and indexes by the slot.
    if (slot < -1 || slot >= MaxGroups || count < 0 || count > MaxStrengthCount) {
        archive.Fail();
        return;
    }
    archive_version = version;
    type_code = code;
    index = slot;
    strength_count = count;
}

void full_group::Write(QV_Util::Archive& archive) const {
    Object::Write(archive);
    archive.WriteInt32(0);
    archive.WriteInt32(type_code);
    archive.WriteInt32(index);
    archive.WriteInt32(strength_count);
}

int32_t full_group::GetMemorySize() const {
    return Object::GetMemorySize() + static_cast<int32_t>(sizeof(full_group) - sizeof(QV_Util::Object));
}

// The 16 bytes are the four int32 values Write adds; the two must change together.
int32_t full_group::GetStreamSize() const { return Object::GetStreamSize() + 16; }

uint8_t full_group::GetChecksum() const {
    // A copy goes into the archive, which may delete what it holds.
    full_group* copy = new full_group(*this);
    // The copy constructor leaves the object part fresh, so the name has to be carried over
    // separately to count in the sum.
    copy->SetName(GetName());
    QV_Util::Archive archive;
    archive.Add(copy);
    std::vector<uint8_t> bytes;
    if (!archive.ToBytes(bytes)) return 0;
    uint8_t sum = 0;
    for (uint8_t b : bytes) sum ^= b;
    return sum;
}

// The chain heads are dropped, not walked: the teams and units they led to are neither freed nor
// changed.
void full_group::reset_links() {
    std::strcpy(type_name, "Unknown");
    type_row = -1;
    for (auto& list : slot_lists) std::fill(std::begin(list), std::end(list), -1);
    std::fill(std::begin(setup_values), std::end(setup_values), 0);
    status = GroupInPlay;
    first_unit = nullptr;
    first_team = nullptr;
    next_group = nullptr;
    member_count = 0;
    index_tail[0] = index_tail[1] = -1;
}

// Works in two passes. The plan has already counted the free slots, so the slots handed out below
// are used without a check. A refusal clears the type row but keeps the earlier type code.
int32_t full_group::build_from_data_base(int32_t code, const full_group* template_group) {
    const int32_t row_index = Group_data_base ? find_group_type(code) : -1;
    const GroupTypeRecord* row = type_record(row_index);
    const group_plan plan = row && TheBattleRecord ? plan_group(*row) : group_plan{};
    if (!plan.ok) {
        type_row = -1;
        return 0;
    }
    // Template men are handed out in the order units are created, which matches up only for the
    // same type. When the chain runs out, man is null and the remaining units get no template.
    const soldier* man = template_group && template_group->type_code == code
                             ? next_template_man(template_group->first_unit)
                             : nullptr;

    group_vehicle = nullptr;
    type_row = row_index;
    type_code = code;
    std::memset(type_name, 0, sizeof type_name);
    std::strncpy(type_name, row->text(0), NameChars);
    // These codes must be set before the first add_team, which copies them into the team.
    army_code = (*row)[GroupArmyCode];
    type_index = (*row)[GroupArmyCode + 1];
    role_index = (*row)[GroupArmyCode + 2];

    std::vector<team*> made;
    for (int32_t number = 0; number <= MaxTeamNumber; ++number) {
        if (!plan.team_used[number]) continue;
        const int32_t t = TheBattleRecord->new_team();
        team& crew = *team_table[t];
        add_team(t);
        // The vehicle goes to the first team made, the one with the lowest number in use, and
        // before that team's men are added.
        if (made.empty() && plan.vehicle_id != 0) {
            crew.create_vehicle(plan.vehicle_id);
            const int32_t u = TheBattleRecord->new_unit(plan.vehicle_id, true);
            soldier& unit = *unit_table[u];
            // The vehicle and its unit are tied to each other before the team takes the unit in.
            crew.team_vehicle->unit = &unit;
            crew.team_vehicle->unit_index = u;
            unit.own_vehicle = crew.vehicle_index;
            crew.add_unit(u, true, nullptr);
        }
        made.push_back(&crew);
        // The row is scanned again for each team number, so units are created by team and not in
        // row order: with entries 100412 and 412, the second is created first, for team 0.
        for (int k = 0; k < MemberEntries; ++k) {
            const int32_t e = (*row)[GroupMemberCodes + k];
            if (e == -1 || e / 100000 != number) continue;
            crew.add_unit(TheBattleRecord->new_unit(e % 100000, false), true, man);
            if (man) man = next_template_man(man->next_in_group);
        }
    }
    // Boarding and finishing wait until every team has all its units.
    for (team* crew : made) {
        if (group_vehicle) crew->board_vehicle();
        crew->finish_setup();
    }
    init_strength();
    return 1;
}

// Appends at the tail, so the chain keeps the order of adding. The team must not be in the chain
// already: adding the only team again would link it to itself and no walk would end.
void full_group::add_team(int32_t slot) {
    team* record = team_at(slot);
    if (!record) return;
    record->next_in_group = nullptr;
    team** link = &first_team;
    while (*link) link = &(*link)->next_in_group;
    *link = record;
    // The team gets a copy of the identity as it stands now; later changes to the group's fields
    // do not reach it.
    record->group = index;
    record->group_entry = group_entry;
    record->side = side;
    record->owning_player = owning_player;
    record->army_code = army_code;
    record->type_index = type_index;
    record->role_index = role_index;
    record->start_position = start_position;
    ++team_count;
}

// Appends at the tail and returns the new member count; an empty slot leaves the count unchanged.
int32_t full_group::add_unit(int32_t slot) {
    soldier* unit = unit_at(slot);
    if (!unit) return member_count;
    unit->next_in_group = nullptr;
    soldier** link = &first_unit;
    while (*link) link = &(*link)->next_in_group;
    *link = unit;
    return ++member_count;
}

// Averages the teams with a valid centre, or all teams if none has one. With x at 10, 20 and an
// invalid 60 the result is 15; with all three invalid it is 30. Both outputs stay untouched on
// false, which update_centre relies on when it passes its own centre.
bool full_group::centre_now(Vec3& out, bool& valid_teams) const {
    Vec3 valid_sum = {0, 0, 0}, all_sum = {0, 0, 0};
    int32_t valid = 0, all = 0;
    for (const team* t = first_team; t; t = t->next_in_group) {
        all_sum = all_sum + t->centre;
        ++all;
        if (t->centre_valid) {
            valid_sum = valid_sum + t->centre;
            ++valid;
        }
    }
    if (all == 0) return false;
    valid_teams = valid > 0;
    out = on_ground(valid > 0 ? valid_sum * (1.0f / static_cast<float>(valid)) : all_sum * (1.0f / static_cast<float>(all)));
    return true;
}

bool full_group::engaged_lately() const {
    constexpr int64_t kQuietAfterEngagementMs = 30000;
    // The sum is widened to 64 bits so that a late clock value cannot overflow. The starting value
    // of -60000 makes a new group read as not engaged at clock 0.
    return int64_t{last_engagement_ms} + kQuietAfterEngagementMs > int64_t{GetGameClock()};
}

bool full_group::member_ended_short() const {
    for (const soldier* u = first_unit; u; u = u->next_in_group)
        if (fit_or_wounded(*u) && u->orders.arrived == Arrival::EndedShort) return true;
    return false;
}

void full_group::update_centre() {
    bool valid = false;
    // Without teams the centre stays where it was.
    if (!centre_now(centre, valid)) return;
    centre_valid = valid ? 1 : 0;
}

void full_group::init_strength() {
    // Outside infantry one member is the vehicle's own unit and no man: a vehicle with five men
    // has 6 members and a count of 5. Later losses are measured against this figure.
    strength_count = member_count - (is_infantry() ? 0 : 1);
    const GroupTypeRecord* row = type_record(type_row);
    initial_strength = row ? (*row)[GroupTypeValue2] : 0;
    update_counts();
}

// Recomputes everything from the unit chain, and may also end the group: with no active man it
// leaves play as eliminated. Callers must therefore look at the status again afterwards, as think
// does.
void full_group::update_counts() {
    active_count = alive_count = 0;
    std::fill(std::begin(movement_values), std::end(movement_values), 0);
    highest_stance = 0;
    int64_t morale_total = 0;
    int64_t sums[2] = {0, 0};
    for (soldier* unit = first_unit; unit; unit = unit->next_in_group) {
        if (unit->is_vehicle_unit()) {
            // Assigned, not added: the vehicle's values replace what men earlier in the chain
            // gave. Men later in the chain add theirs only when outside the vehicle.
            sums[0] = unit->movement_values[0];
            sums[1] = unit->movement_values[1];
            highest_stance = 2;
            continue;
        }
        // Added before the dead and unfit are skipped, because the average divides by
        // strength_count, the starting number of men, and not by those still active.
        morale_total += unit->morale_value;
        if (not_dead(*unit)) ++alive_count;
        if (!fit_or_wounded(*unit)) continue;
        ++active_count;
        // Men aboard count as active, but the vehicle does their moving.
        if (unit->aboard_vehicle) continue;
        sums[0] += unit->movement_values[0];
        sums[1] += unit->movement_values[1];
        highest_stance = std::max(highest_stance, unit->anim.stance);
    }
    const bool infantry = is_infantry();
    for (int i = 0; i < 2; ++i)
        movement_values[i] = static_cast<int32_t>(infantry && active_count > 0 ? sums[i] / active_count : sums[i]);
    average_morale = static_cast<int32_t>(strength_count > 0 ? morale_total / strength_count : morale_total);

    int32_t start = initial_strength;
    if (!infantry && group_vehicle) {
        if (group_vehicle->knocked_out_or_destroyed())
            start = 0;
        else if (group_vehicle->immobilised)
            start = initial_strength / 2;
    }
    if (active_count > 0) {
        // Each man lost takes one point off. With initial strength 20, an immobilised vehicle and
        // 3 of 5 men active, strength is 10 + 3 - 5 = 8 and condition 8 * 1000 / 20 = 400.
        strength = std::max(0, start + active_count - strength_count);
    } else {
        strength = 0;
        leave_play(GroupEliminated, "eliminated");
    }
    // Stands before the condition, so that a surrendered group with active men gets 0 for both.
    if (status == GroupSurrendered) strength = 0;
    // A type without a positive initial strength gives condition 0.
    condition = initial_strength > 0 ? static_cast<int32_t>(int64_t{strength} * 1000 / initial_strength) : 0;
    update_permissions();
}

// Starts from nothing allowed. Infantry may always attack and move, and needs one fit or wounded
// man with smoke rounds to lay smoke; any other group depends wholly on its vehicle and may do
// nothing without one.
void full_group::update_permissions() {
    may_attack = may_smoke = may_move = 0;
    if (is_infantry()) {
        may_attack = may_move = 1;
        for (soldier* unit = first_unit; unit && !may_smoke; unit = unit->next_in_group) {
            if (!fit_or_wounded(*unit)) continue;
            for (int s = 0; s < 4; ++s)
                if (unit->ammo[s][SmokeAmmo] > 0) may_smoke = 1;
        }
        return;
    }
    const vehicle* v = group_vehicle;
    if (!v) return;
    for (int32_t set = 0; set < MountSets; ++set)
        for (int32_t m = 0; m < MountsPerSet; ++m) {
            if (!v->mount_present(set, m) || v->mount_disabled(set, m)) continue;
            for (int32_t t = 0; t < AmmoTypes; ++t)
                if (v->mount_holds_ammo(set, m, t)) {
                    // Any ammunition in a working mount allows attacking, even smoke alone.
                    may_attack = 1;
                    if (t == SmokeAmmo) may_smoke = 1;
                }
        }
    may_move = v->immobilised ? 0 : 1;
}

bool full_group::point_toward_group(int32_t target, Vec3& out) const {
    const full_group* other = group_at(target);
    if (!other || other->status != GroupInPlay) return false;
    const float d = chebyshev_distance(centre, other->centre);
    if (d < 10.0f) return false;
    const float dx = other->centre.x - centre.x;
    const float dz = other->centre.z - centre.z;
    const float length = std::sqrt(dx * dx + dz * dz);
    // Goes two thirds of the way, at most 100: a distance of 90 gives a step of about 60, while
    // 200 would give 133 and is cut to 100.
    const float along = std::min(100.0f, 0.667f * d);
    Vec3 p = centre;
    if (length > 0) {
        p.x += dx / length * along;
        p.z += dz / length * along;
    }
    // Clamped first, so that the ground height is looked up at the point finally used.
    out = on_ground(clamp_to_battlefield(p));
    return true;
}

// The shortfall is the smallest any team reports: 40 and 25 give 25. It has meaning only with
// false, since the team that is in range returns before its value is taken in.
bool full_group::smoke_in_range(const Vec3& point, int32_t& shortfall) const {
    shortfall = 10000;
    for (const team* t = first_team; t; t = t->next_in_group) {
        int32_t s = 10000;
        if (t->smoke_in_range(point, s)) return true;
        shortfall = std::min(shortfall, s);
    }
    return false;
}

bool full_group::can_see_point(int32_t& distance, const Vec3& point) const {
    distance = 10000;
    for (const team* t = first_team; t; t = t->next_in_group) {
        int32_t d = 10000;
        const bool seen = t->can_see_point(point, d);
        // Taken in before the return, so the distance includes the team that sees the point, but
        // not the teams after it, which are not asked.
        distance = std::min(distance, d);
        if (seen) return true;
    }
    return false;
}

void full_group::get_type_name(char* out) const {
    // Zeroing all 28 bytes guarantees the end of the string, as strncpy adds no terminator to a
    // name of 27 characters or more.
    std::memset(out, 0, 28);
    std::strncpy(out, group_data_base::get_name(type_row), 27);
}

Vec3 full_group::front_direction(int32_t side) {
    return LockStep().FrontDirection(side);
}

int32_t full_group::category() const {
    const GroupTypeRecord* row = type_record(type_row);
    return row ? (*row)[GroupTypeValue7] : -1;
}

bool full_group::is_infantry() const {
    const int32_t c = category();
    // The category is -1 without a type row, so a group whose build was refused reads as infantry.
    return c < 8 || c == 17;
}

Vec3 clamp_to_battlefield(const Vec3& point) {
    const terrain_map* map = TheTerrainMap;
    if (!map) return point;
    auto clamp = [](float world, float origin, int size) {
        // Grid cells are 2.5 world units wide, hence the factor 0.4. With origin 0 and size 200, a
        // coordinate of 600 is cell 240, is cut to 199 and comes back as 497.5.
        float g = (world - origin) * 0.4f;
        // Written as a negated test so that a NaN also becomes 0, which a plain g < 0 would let
        // through.
        if (!(g >= 0.0f)) g = 0.0f;
        g = std::min(g, static_cast<float>(std::max(size - 1, 0)));
        return g * 2.5f + origin;
    };
    return {clamp(point.x, map->origin_x, map->width), clamp(point.y, map->origin_y, map->vertical_extent),
            clamp(point.z, map->origin_z, map->depth)};
}

Vec3 on_ground(const Vec3& point) {
    Vec3 p = point;
    float ground;
    // The height is read only on success; elsewhere the point keeps the y it came with.
    if (GetGroundHeight(p.x, p.z, &ground)) p.y = ground;
    return p;
}
