// The fixed-step game tick.
#include "shell/game_tick.h"

#include "ai/map_manager.h"
#include "ai/player_manager.h"
#include "battle/life_cycle.h"
#include "battle/options.h"
#include "battle/scenario.h"
#include "battlefield/buildings.h"
#include "battlefield/debris.h"
#include "battlefield/sector_map.h"
#include "battlefield/victory_flags.h"
#include "environment/environment.h"
#include "environment/update_list.h"
#include "network/net_manager.h"
#include "shell/camera.h"
#include "shell/world_load.h"
#include "simulation/countdown_timer_pool.h"
#include "simulation/debug_cell_markers.h"
#include "simulation/movement_grid.h"
#include "simulation/rounds_in_flight.h"
#include "simulation/soldier.h"
#include "win/clock.h"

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
    if (TheScenario)
        for (soldier* u = TheScenario->first_unit; u; u = u->next_in_battle)
            if (u->side == side && u->building >= 0 && u->building < kMaxBuildings) viewer.held[u->building] = true;
    UpdateBuildingVisibility(viewer);
}

}  // namespace

TickCalls DefaultTickCalls() {
    return {
        QAI::CMapManager::Update,
        QAI::CPlayerManager::Update,
        update_rounds_in_flight,
        [](sector_map& map) { map.decay(); },
        [](soldier& unit) { unit.spot_enemies(); },
        [](scenario& battle) { battle.update_group_status(); },
        [] { TheMovementGrid.rebuild_occupancy(); },
        [](soldier& unit) { unit.update(); },
        UpdateBuildingsInView,
        [](int localSide) {
            if (TheVictoryFlags) TheVictoryFlags->Update(localSide, TickStepSeconds);
        },
        [] { DebrisClass::Update(TickStepSeconds); },
        [] { CountdownTimers.update(TickStepMs); },
        [](scenario& battle, uint8_t aiSwitch, int32_t stepMs) { battle.update_ai(aiSwitch, stepMs); },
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
    TickRate = 1000.0f / (now - g_previous_meter_reading);
    g_previous_meter_reading = now;
}

bool Spottable(const soldier& unit) {
    return unit.facts.unit_class != -1 && unit.status < 3 && !unit.surrendered && unit.aboard_vehicle == 0;
}

void RunSpottingPass() {
    for (soldier* u = TheScenario->first_unit; u; u = u->next_in_battle) u->spotted = 0;
    for (soldier* u = TheScenario->first_unit; u; u = u->next_in_battle)
        if (Spottable(*u)) TheTickCalls.spot_enemies(*u);
    TheTickCalls.update_group_status(*TheScenario);
    TheScenario->schedule.spotting.Restart(500);
}

// The steps that exist only while a battle and its world are loaded.
void RunBattleSteps() {
    if (!TheScenario) return;
    tick_schedule& schedule = TheScenario->schedule;
    if ((schedule.spotting.Due() && TheScenario->started) || LineOfSightTest) RunSpottingPass();
    if (schedule.occupancy.Due() && TheScenario->started) {
        TheTickCalls.rebuild_occupancy();
        schedule.occupancy.Restart(9300);
    }
    // Every move the steps make is noted: the target searches (the units'
    // thinking included) read the tracked positions meanwhile.
    track_side_positions(true);
    for (soldier* u = TheScenario->first_unit; u; u = u->next_in_battle) TheTickCalls.soldier_update(*u);
    TheTickCalls.update_building_visibility();
    TheTickCalls.victory_flags_update(QAI::CPlayerManager::GetLocalSide());
    TheTickCalls.debris_update();
    TheTickCalls.countdown_timers_update();
    TheTickCalls.update_ai(*TheScenario, AISwitch, TickStepMs);
    track_side_positions(false);
}

void RunSimulation() {
    RunFrameMeter();
    TheTickCalls.map_manager_update();
    TheTickCalls.player_manager_update();
    if (TheScenario && TheScenario->stopped) return;
    TheTickCalls.update_rounds_in_flight();
    if (TheSectorMap) TheTickCalls.sector_map_decay(*TheSectorMap);
    if (BattleScene && WorldLoaded()) RunBattleSteps();
}

void RunCamera() {
    if (BattleScene && WorldLoaded() && TheScenario)
        for (soldier* u = TheScenario->first_unit; u; u = u->next_in_battle) TheTickCalls.update_follow_camera(*u);
    TheTickCalls.camera_update(TickStepSeconds);
    float x, y, z;
    CameraEyePosition(&x, &y, &z);
    TheTickCalls.set_environment_camera(x, y, z);
}

}  // namespace

bool GameTick(int stepMs) {
    TickStepMs = stepMs;
    UnitStepMs = stepMs;
    UnitSightTest = LineOfSightTest;
    DebugCellMarkers::Clear();
    TickStepSeconds = static_cast<float>(stepMs) * 0.001f;
    bool stalled = TheNetManager && TheNetManager->IsStalled();
    bool paused = TheNetManager && TheNetManager->IsPaused();
    if (!stalled && !paused) RunSimulation();
    Updateable::UpdateAll(TickStepSeconds, 0);
    bool updateWhilePaused = !TheOptions || TheOptions->update_while_paused;
    if (!stalled && (updateWhilePaused || !paused)) RunCamera();
    Updateable::UpdateAll(TickStepSeconds, 1);
    return true;
}
