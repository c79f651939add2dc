// The fixed-step game tick.
#include "shell/game_tick.h"

#include <memory>

#include "ai/player_manager.h"
#include "battle/options.h"
#include "battle/scenario.h"
#include "battlefield/battlefield.h"
#include "core/interval_timer.h"
#include "environment/environment.h"
#include "environment/update_list.h"
#include "shell/services.h"
#include "simulation/simulation.h"
#include "win/clock.h"

int32_t TickStepMs = 0;
float TickStepSeconds = 0.0f;
float TickRate = 0.0f;
int FrameRateDisplay = 0;
int LineOfSightTest = 0;

namespace {

std::unique_ptr<IntervalTimer> g_spotting_timer;
std::unique_ptr<IntervalTimer> g_occupancy_timer;
float g_previous_meter_reading = 0.0f;

void RunFrameMeter() {
    float now = static_cast<float>(static_cast<uint32_t>(win::GetTimeMs()));
    TickRate = 1000.0f / (now - g_previous_meter_reading);
    g_previous_meter_reading = now;
}

bool Spottable(const soldier& unit) {
    return unit.unit_class != -1 && unit.status < 3 && unit.condition != 6 &&
           unit.condition != 7 && unit.condition != 8 && unit.aboard_vehicle == 0;
}

void RunSpottingPass() {
    for (soldier* u = TheScenario->first_unit; u; u = u->next_in_battle) u->spotted = 0;
    for (soldier* u = TheScenario->first_unit; u; u = u->next_in_battle)
        if (Spottable(*u)) u->spot_enemies();
    TheScenario->update_group_status();
    g_spotting_timer->Restart(500);
}

// The steps that exist only while a battle and its world are loaded.
void RunBattleSteps() {
    if (!TheScenario) return;
    if ((g_spotting_timer->Due() && TheScenario->started) || LineOfSightTest) RunSpottingPass();
    if (g_occupancy_timer->Due() && TheScenario->started) {
        movement_grid::rebuild_occupancy();
        g_occupancy_timer->Restart(9300);
    }
    for (soldier* u = TheScenario->first_unit; u; u = u->next_in_battle) u->update();
    UpdateBuildingVisibility();
    VictoryFlagsClass::Update(QAI::CPlayerManager::GetLocalSide());
    DebrisClass::Update();
    countdown_timer_pool::update();
    TheScenario->update_ai();
}

void RunSimulation() {
    RunFrameMeter();
    QAI::CMapManager::Update();
    QAI::CPlayerManager::Update();
    if (TheScenario && TheScenario->stopped) return;
    update_rounds_in_flight();
    if (TheSectorMap) TheSectorMap->decay();
    if (BattleScene && shell_services::WorldLoaded()) RunBattleSteps();
}

void RunCamera() {
    if (BattleScene && shell_services::WorldLoaded() && TheScenario)
        for (soldier* u = TheScenario->first_unit; u; u = u->next_in_battle) u->update_follow_camera();
    shell_services::CameraUpdate(TickStepSeconds);
    float x, y, z;
    shell_services::CameraEyePosition(&x, &y, &z);
    SetEnvironmentCamera(x, y, z);
}

}  // namespace

bool GameTick(int stepMs) {
    if (!g_spotting_timer) {
        g_spotting_timer = std::make_unique<IntervalTimer>(0);
        g_occupancy_timer = std::make_unique<IntervalTimer>(0);
    }
    TickStepMs = stepMs;
    TickStepSeconds = static_cast<float>(stepMs) * 0.001f;
    bool stalled = shell_services::NetStalled();
    bool paused = shell_services::NetPaused();
    if (!stalled && !paused) RunSimulation();
    Updateable::UpdateAll(TickStepSeconds, 0);
    bool updateWhilePaused = !TheOptions || TheOptions->update_while_paused;
    if (!stalled && (updateWhilePaused || !paused)) RunCamera();
    Updateable::UpdateAll(TickStepSeconds, 1);
    return true;
}
