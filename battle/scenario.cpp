// The running battle: its archive form, the queries over its tables and its
// making and release.
#include "battle/scenario.h"

#include <algorithm>
#include <cmath>

#include "battle/campaign.h"
#include "battle/life_cycle.h"
#include "battle/state_hash.h"
#include "battlefield/line_of_sight.h"
#include "battlefield/map_bounds.h"
#include "battlefield/terrain_map.h"
#include "battlefield/victory_flags.h"
#include "core/archive.h"
#include "simulation/anim_rows.h"
#include "simulation/animation_lengths.h"
#include "simulation/battle_tables.h"
#include "simulation/countdown_timer_pool.h"
#include "simulation/display_seam.h"
#include "simulation/full_group.h"
#include "simulation/movement_grid.h"
#include "simulation/rounds_in_flight.h"
#include "simulation/soldier.h"
#include "simulation/team.h"

scenario* TheScenario = nullptr;

void use_scenario(scenario* battle) {
    TheScenario = battle;
    TheBattleRecord = battle;
}

QV_DEFINE_FACTORY_CLASS(scenario, "scenario", QV_Util::Object)

namespace {

// The container's look-ups measure the plain planar distance; the
// simulation's chebyshev_distance (simulation/distances.h) truncates z.
float chebyshev_distance(const Vec3& a, const Vec3& b) {
    return std::max(std::fabs(a.x - b.x), std::fabs(a.z - b.z));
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
    free_battle_records(owns_battle_tables);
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
        SnapToGround(&point);
        t->destination = point;
        t->deploy_in_formation();
        t->update_centre();
    }
}

void StartSoldierAnimations() {
    if (!TheScenario) return;
    // The holders the first models go into (the other than the current),
    // made in one run in the order the first tick fills them: the tick's
    // placement pass walks them.
    for (soldier* unit = TheScenario->first_unit; unit; unit = unit->next_in_battle)
        if (!unit->aboard_vehicle)
            BattleDisplay().PrepareUnitModel(*unit, 1 - (unit->model_slot >= 0 && unit->model_slot < 2 ? unit->model_slot : 0));
    for (soldier* unit = TheScenario->first_unit; unit; unit = unit->next_in_battle) {
        if (unit->aboard_vehicle) continue;
        unit->anim.previous_stance = unit->anim.stance;
        unit->anim.stance = 1;
        // The animation is only requested; the presentation plays it.
        unit->animation_request = 208;
        unit->prepare_first_animations();
    }
    TheScenario->place_teams();
    for (soldier* unit = TheScenario->first_unit; unit; unit = unit->next_in_battle) unit->prepare_first_sights();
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
    CellElementChanged = movement_grid_keep_element;
    SetVictoryFlagsBattle(&g_flags_battle);
    // The countdowns are the battle's: one left running by a map preview or
    // an earlier battle would make this battle depend on what the player did
    // before it, and the other machine never did that.
    CountdownTimers = countdown_timer_pool();
    anim_row::StrideWrites = {};
}

void unwire_battle() {
    LineOfFireEyeHeights = nullptr;
    SightWalks = nullptr;
    AnimationLengths = nullptr;
    CraterRoundLauncher = nullptr;
    CellElementChanged = nullptr;
    SetVictoryFlagsBattle(nullptr);
    CountdownTimers = countdown_timer_pool();
    anim_row::StrideWrites = {};
}

}  // namespace

scenario* create_battle_scenario() {
    scenario* battle = new scenario();
    battle->owns_battle_tables = true;
    battle->sight_walks_ = std::make_unique<SightWalkMemo>(MaxUnits * MaxUnits);
    SightWalks = battle->sight_walks_.get();
    battle->animation_lengths_ = std::make_unique<animation_lengths>();
    AnimationLengths = battle->animation_lengths_.get();
    battle->AddRef();
    scenario* previous = TheScenario;
    use_scenario(battle);
    wire_battle(*battle);
    if (previous) previous->Release();
    return battle;
}

void release_battle_scenario() {
    scenario* battle = TheScenario;
    use_scenario(nullptr);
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
