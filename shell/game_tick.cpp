// The fixed-step game tick.
#include "shell/game_tick.h"

#include "ai/map_manager.h"
#include "ai/player_manager.h"
#include "battle/battle_world.h"
#include "battle/life_cycle.h"
#include "battle/options.h"
#include "battle/scenario.h"
#include "battlefield/buildings.h"
#include "environment/environment.h"
#include "environment/update_list.h"
#include "network/net_manager.h"
#include "simulation/debug_cell_markers.h"
#include "simulation/soldier.h"
#include "view/camera.h"
#include "win/clock.h"

// Advances the game by one fixed step, publishing the step's length in globals before anything
// else in the tick uses it. BattleTickInput is the gate shared by the full tick and the tools'
// tick: an empty result means the battle stands still. The battle and display calls go through the
// TheTickCalls table, so a test can replace them without touching the order in which they run.
int32_t TickStepMs = 0;
uint8_t AISwitch = 1;
float TickStepSeconds = 0.0f;
float TickRate = 0.0f;

namespace {

// The buildings open up by the camera's view and by the local side's units
// inside them.
void UpdateBuildingsInView() {
    BuildingViewer viewer;
    Vec3 angles = CameraClass::GetViewAngles();
    viewer.view_yaw = angles.x;
    viewer.view_pitch = angles.y;
    CameraEyePosition(&viewer.eye.x, &viewer.eye.y, &viewer.eye.z);
    int side = QAI::CPlayerManager::GetLocalSide();
    // Only units of the local side open a building. The index check keeps units outside any
    // building, and indices past the table, from writing outside held.
    if (TheScenario)
        for (soldier* u = TheScenario->first_unit; u; u = u->next_in_battle)
            if (u->side == side && u->building >= 0 && u->building < kMaxBuildings) viewer.held[u->building] = true;
    UpdateBuildingVisibility(viewer);
}

}  // namespace

TickCalls DefaultTickCalls() {
    // The entries fill TickCalls by position, so they must keep the order of its fields.
    return {
        DefaultBattleTickCalls(QAI::CMapManager::Update, QAI::CPlayerManager::Update,
                               [] { return int32_t(QAI::CPlayerManager::GetLocalSide()); }),
        UpdateBuildingsInView,
        [](soldier& unit) { unit.update_follow_camera(); },
        CameraUpdate,
        SetEnvironmentCamera,
    };
}

TickCalls TheTickCalls = DefaultTickCalls();

namespace {

float g_previous_meter_reading = 0.0f;

void RunFrameMeter() {
    float now = static_cast<float>(static_cast<uint32_t>(win::GetTimeMs()));
    // Readings 20 ms apart give 1000 / 20 = 50 ticks per second. The first reading is measured
    // against 0, so the rate means something only from the second on.
    TickRate = 1000.0f / (now - g_previous_meter_reading);
    g_previous_meter_reading = now;
}

void RunSimulation(const battle_tick_input& input) {
    const bool stepsRan = RunBattleTick(TheTickCalls.battle, input);
    // The meter runs even when the battle took no steps, while the building view is refreshed only
    // after steps.
    RunFrameMeter();
    if (stepsRan) TheTickCalls.update_building_visibility();
}

void RunCamera() {
    if (BattleScene && WorldLoaded() && TheScenario)
        for (soldier* u = TheScenario->first_unit; u; u = u->next_in_battle) TheTickCalls.update_follow_camera(*u);
    TheTickCalls.camera_update(TickStepSeconds);
    float x, y, z;
    // Read after the camera update, so the environment gets this tick's eye position and not the
    // last one's.
    CameraEyePosition(&x, &y, &z);
    TheTickCalls.set_environment_camera(x, y, z);
}

}  // namespace

std::optional<battle_tick_input> BattleTickInput(int stepMs) {
    // Without a net manager nothing holds the battle, and the input is always filled.
    if (TheNetManager && (TheNetManager->IsStalled() || TheNetManager->IsPaused())) return std::nullopt;
    battle_tick_input input;
    input.step_ms = stepMs;
    input.ai_switch = AISwitch;
    input.world_loaded = WorldLoaded();
    return input;
}

void RunToolTick(int stepMs) {
    if (const std::optional<battle_tick_input> input = BattleTickInput(stepMs))
        RunBattleTick(TheTickCalls.battle, *input);
}

bool GameTick(int stepMs) {
    TickStepMs = stepMs;
    DebugCellMarkers::Clear();
    TickStepSeconds = static_cast<float>(stepMs) * 0.001f;
    // Taken before the battle runs, so the camera decision below rests on the state at the start
    // of the tick even if the battle changes it.
    bool stalled = TheNetManager && TheNetManager->IsStalled();
    bool paused = TheNetManager && TheNetManager->IsPaused();
    if (const std::optional<battle_tick_input> input = BattleTickInput(stepMs)) RunSimulation(*input);
    Updateable::UpdateAll(TickStepSeconds, 0);
    // Missing options count as allowing updates. A pause then leaves the camera running, but a
    // stall stops it whatever the option says.
    bool updateWhilePaused = !TheOptions || TheOptions->update_while_paused;
    if (!stalled && (updateWhilePaused || !paused)) RunCamera();
    Updateable::UpdateAll(TickStepSeconds, 1);
    return true;
}
