// The running battle: its slot allocators, removal, archive form and the
// queries over its tables.
#include "battle/scenario.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "battle/campaign.h"
#include "battle/life_cycle.h"
#include "battle/state_hash.h"
#include "battlefield/data_base.h"
#include "battlefield/line_of_sight.h"
#include "battlefield/terrain_map.h"
#include "battlefield/victory_flags.h"
#include "core/archive.h"
#include "simulation/animation_lengths.h"
#include "simulation/battle_tables.h"
#include "simulation/countdown_timer_pool.h"
#include "simulation/display_seam.h"
#include "simulation/full_group.h"
#include "simulation/movement_grid.h"
#include "simulation/rounds_in_flight.h"
#include "simulation/soldier.h"
#include "simulation/team.h"
#include "simulation/vehicle.h"
#include "simulation/weapon_slot.h"

scenario* TheScenario = nullptr;
side_unit_list SideUnitLists[2] = {{nullptr, 0}, {nullptr, 1}};
uint64_t UnitSideChanges = 0;

bool side_lists_hold(const scenario& battle) {
    const side_unit_list& a = SideUnitLists[0];
    const side_unit_list& b = SideUnitLists[1];
    return a.built_for == &battle && b.built_for == &battle && a.built_at == UnitSideChanges &&
           b.built_at == UnitSideChanges && a.count + b.count == battle.unit_count;
}

void track_side_positions(bool on) {
    const bool hold = on && TheScenario && side_lists_hold(*TheScenario);
    for (side_unit_list& list : SideUnitLists) {
        list.tracking = hold;
        if (!hold) continue;
        for (int32_t i = 0; i < list.count; ++i) {
            const Vec3& p = list.units[i]->position;
            list.xs[i] = p.x, list.ys[i] = p.y, list.zs[i] = p.z;
        }
    }
}

void note_unit_position(const soldier& unit) {
    if ((unit.side != 0 && unit.side != 1) || unit.index < 0 || unit.index >= MaxUnits) return;
    side_unit_list& list = SideUnitLists[unit.side];
    if (!list.tracking) return;
    const int32_t i = list.slot_of[unit.index];
    if (i < 0 || i >= list.count || list.units[i] != &unit) return;
    list.xs[i] = unit.position.x, list.ys[i] = unit.position.y, list.zs[i] = unit.position.z;
}

const side_unit_list* tracked_side_list(int32_t side) {
    if ((side != 0 && side != 1) || !SideUnitLists[side].tracking || !TheScenario || !side_lists_hold(*TheScenario))
        return nullptr;
#ifndef NDEBUG
    // A position written without note_unit_position would change results.
    const side_unit_list& list = SideUnitLists[side];
    for (int32_t i = 0; i < list.count; ++i) {
        const float at[3] = {list.xs[i], list.ys[i], list.zs[i]};
        if (std::memcmp(at, &list.units[i]->position, sizeof at) != 0) {
            std::fprintf(stderr, "side list %d: unit %d moved untracked\n", side, list.units[i]->index);
            std::abort();
        }
    }
#endif
    return &SideUnitLists[side];
}

QV_DEFINE_FACTORY_CLASS(scenario, "scenario", QV_Util::Object)

namespace {

constexpr int32_t HighIdUnits = 12000;

template <class Record, int N>
int32_t lowest_empty_slot(Record* (&table)[N]) {
    for (int32_t slot = 0; slot < N; ++slot)
        if (!table[slot]) return slot;
    return -1;
}

// A new record in the lowest empty slot of its table, counted; null (and
// nothing counted) when the table is full.
template <class Record, int N>
Record* place_new(Record* (&table)[N], int32_t& count, int32_t& slot) {
    slot = lowest_empty_slot(table);
    if (slot < 0) return nullptr;
    table[slot] = new Record();
    ++count;
    return table[slot];
}

// Frees the record of a slot and empties it; nothing for an empty slot or
// one outside the table.
template <class Record, int N>
void free_slot(Record* (&table)[N], int32_t slot) {
    if (!record_at(table, slot)) return;
    delete table[slot];
    table[slot] = nullptr;
}

// A high-water count can pass the table's size after records are freed and
// made again; loops stop at the table's end.
template <class Record, int N>
void free_table_up_to(Record* (&table)[N], int32_t count) {
    for (int32_t slot = 0; slot < std::min(count, N); ++slot) free_slot(table, slot);
}

// The container's look-ups measure the plain planar distance; the
// simulation's chebyshev_distance (simulation/distances.h) truncates z.
float chebyshev_distance(const Vec3& a, const Vec3& b) {
    return std::max(std::fabs(a.x - b.x), std::fabs(a.z - b.z));
}

// Puts record at the tail of the chain through `next`; the cursor walks the
// chain and is left on the former tail (an empty chain leaves it alone).
template <class Record>
void append(Record*& head, Record*& cursor, Record* record, Record* Record::*next) {
    record->*next = nullptr;
    if (!head) {
        head = record;
        return;
    }
    for (cursor = head; cursor->*next;) cursor = cursor->*next;
    cursor->*next = record;
}

// Takes record out of the chain through `next`.
template <class Record>
void unlink(Record*& head, Record* record, Record* Record::*next) {
    Record** link = &head;
    while (*link && *link != record) link = &((*link)->*next);
    if (*link) *link = record->*next;
}

// Removes, by slot, every record of a chain through `next` that still sits
// in its table slot.
template <class Record, int N, class Remove>
void remove_chain(Record* first, Record* Record::*next, Record* (&table)[N], Remove remove) {
    for (Record* record = first; record;) {
        Record* following = record->*next;
        if (record_at(table, record->index) == record) remove(record->index);
        record = following;
    }
}

// Frees every record of a chain through `next`, emptying the table slots
// that still hold them; the number freed.
template <class Record, int N>
int32_t free_chain(Record* first, Record* Record::*next, Record* (&table)[N]) {
    int32_t freed = 0;
    for (Record* record = first; record; ++freed) {
        Record* following = record->*next;
        if (record_at(table, record->index) == record) table[record->index] = nullptr;
        delete record;
        record = following;
    }
    return freed;
}

}  // namespace

// A battle made or gone changes whom the side lists may hold, even where a
// new battle takes the old one's address.
scenario::scenario() { ++UnitSideChanges; }

scenario::~scenario() {
    ++UnitSideChanges;
    for (side_unit_list& list : SideUnitLists)
        if (list.built_for == this) list.built_for = nullptr;
    release_saved_groups(first_saved_group);
    free_chain(first_group, &full_group::next_group, group_table);
    free_chain(first_team, &team::next_team, team_table);
    if (owns_battle_tables) free_table_up_to(vehicle_table, MaxVehicles);
    messages.clear_messages();
    messages.clear_cues();
    support_fire.Clear();
}

void scenario::Read(QV_Util::Archive& archive) {
    Object::Read(archive);
    archive_word = archive.ReadInt32();
    int32_t groups = archive.ReadInt32();
    if (groups < 0 || groups > MaxGroups) {
        archive.Fail();
        return;
    }
    group_count = groups;
}

void scenario::Write(QV_Util::Archive& archive) const {
    Object::Write(archive);
    archive.WriteInt32(0);
    // Nothing is written that Read would refuse: the count of a scenario no
    // battle has reset yet (-1) goes out as 0.
    archive.WriteInt32(std::clamp(group_count, 0, static_cast<int32_t>(MaxGroups)));
}

int32_t scenario::GetMemorySize() const {
    return Object::GetMemorySize() + static_cast<int32_t>(sizeof(scenario) - sizeof(QV_Util::Object));
}

int32_t scenario::GetStreamSize() const { return Object::GetStreamSize() + 8; }

int32_t scenario::new_group() {
    int32_t slot;
    full_group* group = place_new(group_table, group_count, slot);
    if (!group) return -1;
    group->index = slot;
    full_group* tail = nullptr;
    append(first_group, tail, group, &full_group::next_group);
    return slot;
}

int32_t scenario::new_team() {
    int32_t slot;
    team* record = place_new(team_table, team_count, slot);
    if (!record) return -1;
    append(first_team, team_cursor, record, &team::next_team);
    record->reset_for_group(slot);
    record->next_team = nullptr;
    return slot;
}

int32_t scenario::new_unit(int32_t type_id, bool vehicle_flag) {
    int32_t slot;
    soldier* unit = place_new(unit_table, unit_count, slot);
    if (!unit) return -1;
    unit->index = slot;
    append(first_unit, unit_cursor, unit, &soldier::next_in_battle);
    ++UnitSideChanges;

    // An id the data bases lack leaves the type blocks at their defaults and
    // the type index -1, which the unit code never uses as an index.
    if (!vehicle_flag) {
        int32_t row = Unit_data_base ? find_unit_type(type_id) : -1;
        if (row >= 0) {
            unit->unit_record = Unit_data_base->rows[row];
            unit->facts = Unit_data_base->facts[row];
        }
        unit->facts.unit_class = row;
        unit->facts.unit_code = type_id;
        unit->vehicle_kind = 0;
        unit->facts.side1_type = type_id >= HighIdUnits ? 1 : 0;
    } else {
        if (Unit_data_base) {
            unit->unit_record = Unit_data_base->rows[0];
            unit->facts = Unit_data_base->facts[0];
        }
        int32_t row = Vehicle_data_base ? unit_db_find_vehicle_type(type_id) : -1;
        unit->facts.unit_class = row;
        unit->facts.unit_code = type_id;
        unit->vehicle_kind = row >= 0 && Vehicle_data_base->rows[row][24] > 3 ? 1 : 2;
    }
    std::copy(std::begin(posture_heights), std::end(posture_heights), unit->eye_height);
    return slot;
}

int32_t scenario::new_vehicle() {
    int32_t slot;
    return place_new(vehicle_table, vehicle_count, slot) ? slot : -1;
}

int32_t scenario::new_weapon_slots() {
    int32_t slot;
    weapon_slot* record = place_new(weapon_slot_table, weapon_slot_count, slot);
    if (!record) return -1;
    record->weapon = -1;
    return slot;
}

void scenario::delete_unit(int32_t slot) {
    soldier* unit = record_at(unit_table, slot);
    if (!unit) return;
    if (unit->vehicle_kind == 0)
        for (int i = 0; i < 3; ++i)
            if (unit->weapon_slots[i] != -1) delete_weapon_slots(unit->weapon_slots[i]);
    unlink(first_unit, unit, &soldier::next_in_battle);
    ++UnitSideChanges;
    unit_cursor = nullptr;
    delete unit;
    unit_table[slot] = nullptr;
    --unit_count;
}

void scenario::delete_team(int32_t slot) {
    team* record = record_at(team_table, slot);
    if (!record) return;
    remove_chain(record->first_member, &soldier::next_in_team, unit_table, [this](int32_t s) { delete_unit(s); });
    record->first_member = nullptr;
    if (record->vehicle_index != -1) delete_vehicle(record->vehicle_index);
    unlink(first_team, record, &team::next_team);
    team_cursor = nullptr;
    team_table[slot] = nullptr;
    delete record;
    --team_count;
}

void scenario::delete_group(int32_t slot) {
    full_group* group = record_at(group_table, slot);
    if (!group) return;
    remove_chain(group->first_team, &team::next_in_group, team_table, [this](int32_t s) { delete_team(s); });
    group->first_team = nullptr;
    unlink(first_group, group, &full_group::next_group);
    delete group;
    group_table[slot] = nullptr;
    --group_count;
}

void scenario::delete_vehicle(int32_t slot) { free_slot(vehicle_table, slot); }

void scenario::delete_weapon_slots(int32_t slot) { free_slot(weapon_slot_table, slot); }

void scenario::delete_all_weapon_slots() {
    free_table_up_to(weapon_slot_table, weapon_slot_count);
    weapon_slot_count = 0;
}

void scenario::delete_all_vehicles() {
    free_table_up_to(vehicle_table, vehicle_count);
    vehicle_count = 0;
}

void scenario::delete_all_units() {
    unit_count -= free_chain(first_unit, &soldier::next_in_battle, unit_table);
    ++UnitSideChanges;
    first_unit = nullptr;
    unit_cursor = nullptr;
    first_marker = nullptr;
    // The per-side lists would point at freed units until the next battle
    // start rebuilds them.
    for (side_unit_list& list : SideUnitLists) list.first = nullptr, list.count = 0;
}

void scenario::build_marker_list() {
    first_marker = nullptr;
    for (soldier* unit = first_unit; unit; unit = unit->next_in_battle) {
        if (!unit->visible || unit->aboard_vehicle) continue;
        soldier** link = &first_marker;
        while (*link && (*link)->anim.camera_distance >= unit->anim.camera_distance) link = &(*link)->next_marker;
        unit->next_marker = *link;
        *link = unit;
    }
}

void scenario::build_side_unit_list(int32_t side) {
    if (side != 0 && side != 1) return;
    side_unit_list& list = SideUnitLists[side];
    list = {nullptr, side};
    std::fill(std::begin(list.slot_of), std::end(list.slot_of), int16_t(-1));
    soldier** tail = &list.first;
    for (soldier* unit = first_unit; unit; unit = unit->next_in_battle) {
        if (unit->side != side) continue;
        unit->side_list_links[side] = nullptr;
        *tail = unit;
        tail = &unit->side_list_links[side];
        if (list.count >= MaxUnits) continue;
        if (unit->index >= 0 && unit->index < MaxUnits) list.slot_of[unit->index] = int16_t(list.count);
        list.units[list.count++] = unit;
    }
    list.built_for = this;
    list.built_at = UnitSideChanges;
}

soldier* scenario::unit_near_point(const Vec3& point, float r) const {
    soldier* man = nullptr;
    float manDistance = r;
    soldier* vehicleUnit = nullptr;
    float vehicleDistance = 2 * r;
    for (soldier* unit = first_unit; unit; unit = unit->next_in_battle) {
        if (!not_dead(*unit) || unit->aboard_vehicle) continue;
        float d = chebyshev_distance(unit->position, point);
        if (unit->vehicle_kind == 0) {
            if (d < manDistance) man = unit, manDistance = d;
        } else if (unit->is_vehicle_unit()) {
            if (d < vehicleDistance) vehicleUnit = unit, vehicleDistance = d;
        }
    }
    if (vehicleUnit && (!man || vehicleDistance <= manDistance)) return vehicleUnit;
    return man;
}

soldier* scenario::unit_near_camera(const Vec3& point) const {
    // Without a camera the eye is taken at the point asked about.
    Vec3 eye = point;
    BattleDisplay().CameraEye(&eye);
    return unit_near_point(point, chebyshev_distance(point, eye) / 50 + 1);
}

void scenario::place_teams() {
    for (team* t = first_team; t; t = t->next_team) {
        Vec3 point = t->start_position;
        if (point.x == -1.0f) {
            const float d = 50.0f + 50.0f * static_cast<float>(t->index);
            point = {d, point.y, d};
        }
        BattleSeam().SnapToGround(&point);
        t->destination = point;
        t->deploy_in_formation();
        t->update_centre();
    }
}

void scenario::reset_unit_cycling() {
    for (int32_t* cursor : {&cycle_unit, &cycle_team, &cycle_group}) {
        if (*cursor != -2) {
            *cursor = -1;
            return;
        }
    }
}

namespace {

// The victory flags' link to the running battle.
class FlagsBattle final : public VictoryFlagsBattle {
public:
    bool CampaignCurrent() override { return QV_GameSystem::TheCampaign != nullptr; }
    int32_t LocationCount() override {
        return QV_GameSystem::TheCampaign ? QV_GameSystem::TheCampaign->GetVictoryLocationCount() : 0;
    }
    // The value that picks the flag's model is the location's points.
    Location GetLocation(int32_t i) override {
        const QV_GameSystem::Campaign* campaign = QV_GameSystem::TheCampaign;
        if (!campaign) return {};
        const QV_GameSystem::LocationPosition p = campaign->GetVictoryLocation(i);
        return {p.x, p.y, campaign->GetVictoryLocationValue(i).points};
    }
    void MarkCell(int32_t x, int32_t z, uint8_t flags) override {
        movement_grid& grid = TheMovementGrid;
        if (x < 0 || z < 0 || x >= grid.width || z >= grid.height) return;
        const int32_t cell = x * grid.width + z;
        if (grid.inside(cell)) grid.cells[size_t(cell)].flags |= flags;
    }
    bool BattleRunning() override { return TheScenario && TheScenario->running; }
    void PostBattleEvent(int32_t type, int32_t side) override {
        if (TheScenario) TheScenario->messages.post_battle_event(type, side);
    }
};

FlagsBattle g_flags_battle;

// The hooks of the layers below that act on the running battle: made with
// it and undone with it, here only, so that a battle built by the game, a
// tool or a test is the same battle.
void wire_battle(scenario& battle) {
    // The line of fire adds the running battle's eye heights by stance.
    LineOfFireEyeHeights = battle.posture_heights;
    CraterRoundLauncher = launch_crater_round;
    SetVictoryFlagsBattle(&g_flags_battle);
    // The countdowns are the battle's: one left running by a map preview or
    // an earlier battle would make this battle depend on what the player did
    // before it, and the other machine never did that.
    CountdownTimers = countdown_timer_pool();
}

void unwire_battle() {
    LineOfFireEyeHeights = nullptr;
    SightWalks = nullptr;
    AnimationLengths = nullptr;
    CraterRoundLauncher = nullptr;
    SetVictoryFlagsBattle(nullptr);
    CountdownTimers = countdown_timer_pool();
}

}  // namespace

scenario* create_battle_scenario() {
    scenario* battle = new scenario();
    battle->owns_battle_tables = true;
    battle->sight_walks_ = std::make_unique<SightWalkMemo>();
    SightWalks = battle->sight_walks_.get();
    battle->animation_lengths_ = std::make_unique<animation_lengths>();
    AnimationLengths = battle->animation_lengths_.get();
    battle->AddRef();
    scenario* previous = TheScenario;
    TheScenario = battle;
    wire_battle(*battle);
    if (previous) previous->Release();
    return battle;
}

void release_battle_scenario() {
    scenario* battle = TheScenario;
    TheScenario = nullptr;
    unwire_battle();
    clear_battle_state_parts();
    if (battle) battle->Release();
}

void clear_battle_tables() {
    std::fill(std::begin(unit_table), std::end(unit_table), nullptr);
    std::fill(std::begin(team_table), std::end(team_table), nullptr);
    std::fill(std::begin(group_table), std::end(group_table), nullptr);
    std::fill(std::begin(weapon_slot_table), std::end(weapon_slot_table), nullptr);
    std::fill(std::begin(vehicle_table), std::end(vehicle_table), nullptr);
}
