// The battle's fixed tick.
#include "battle/battle_tick.h"

#include "battle/life_cycle.h"
#include "battle/scenario.h"
#include "battlefield/debris.h"
#include "battlefield/sector_map.h"
#include "battlefield/victory_flags.h"
#include "services/debug_switches.h"
#include "simulation/battle_effects.h"
#include "simulation/countdown_timer_pool.h"
#include "simulation/movement_grid.h"
#include "simulation/rounds_in_flight.h"
#include "simulation/side_unit_lists.h"
#include "simulation/soldier.h"

// Binds the tick's steps to the real battle and runs them in order. RunBattleTick hands the step
// length and sight switch to the units through globals, then RunSteps does the players' steps, the
// rounds and the sector map. RunBattleSteps follows when there is a running scenario with its
// scene and world. The effects advance last, even when RunSteps ends early. Work goes through the
// table of calls, so a replaced entry changes what runs but not when.
BattleTickCalls DefaultBattleTickCalls(void (*mapManagerUpdate)(), void (*playerManagerUpdate)(),
                                       int32_t (*localSide)()) {
    return {
        mapManagerUpdate,
        playerManagerUpdate,
        localSide,
        update_rounds_in_flight,
        [](sector_map& map) { map.decay(); },
        [](soldier& unit) { unit.spot_enemies(); },
        [](scenario& battle) { battle.update_group_status(); },
        [] { TheMovementGrid.rebuild_occupancy(); },
        [](soldier& unit) { unit.update(); },
        [](int32_t localSide, float seconds) {
            if (TheVictoryFlags) TheVictoryFlags->Update(localSide, seconds);
        },
        [](float seconds) { DebrisClass::Update(seconds); },
        [](int32_t ms) { CountdownTimers.update(ms); },
        [](scenario& battle, uint8_t aiSwitch, int32_t stepMs) { battle.update_ai(aiSwitch, stepMs); },
        [](float seconds) {
            if (TheBattleEffects) TheBattleEffects->explosions.Advance(seconds, TheBattleEffects->shell_holes);
        },
        [](float seconds) {
            if (TheBattleEffects) TheBattleEffects->smoke.Advance(seconds);
        },
        [](float seconds) {
            if (TheBattleEffects) TheBattleEffects->dirt.Advance(seconds);
        },
        [](float seconds) {
            if (TheBattleEffects) TheBattleEffects->tracers.Advance(seconds, TheBattleEffects->dirt);
        },
    };
}

namespace {

// Decides who looks for enemies in a pass. A unit left out here still has its own spotted mark
// cleared.
bool Spottable(const soldier& unit) {
    return unit.facts.unit_class != -1 && unit.status < 3 && !unit.surrendered && unit.aboard_vehicle == 0;
}

void RunSpottingPass(const BattleTickCalls& calls, scenario& battle) {
    // All marks are cleared before the first unit looks; clearing and looking in one loop could
    // wipe a mark set earlier in the same pass.
    for (soldier* u = battle.first_unit; u; u = u->next_in_battle) u->spotted = 0;
    for (soldier* u = battle.first_unit; u; u = u->next_in_battle)
        if (Spottable(*u)) calls.spot_enemies(*u);
    calls.update_group_status(battle);
    // A pass forced by the line-of-sight test restarts the timer too.
    battle.schedule.spotting.Restart(500);
}

// The steps that exist only while a battle and its world are loaded.
void RunBattleSteps(const BattleTickCalls& calls, const battle_tick_input& input, scenario& battle) {
    tick_schedule& schedule = battle.schedule;
    // The line-of-sight test runs a pass on every tick, whether or not the timer is due or the
    // battle has started.
    if ((schedule.spotting.Due() && battle.started) || LineOfSightTest) RunSpottingPass(calls, battle);
    if (schedule.occupancy.Due() && battle.started) {
        calls.rebuild_occupancy();
        schedule.occupancy.Restart(9300);
    }
    // Every move the steps make is noted: the target searches (the units'
    // thinking included) read the tracked positions meanwhile.
    track_side_positions(true);
    // The link is read after the unit's update, so an update must leave its unit and that link
    // valid.
    for (soldier* u = battle.first_unit; u; u = u->next_in_battle) calls.soldier_update(*u);
    // Milliseconds to seconds: a step of 67 gives 0.067.
    const float seconds = static_cast<float>(input.step_ms) * 0.001f;
    calls.victory_flags_update(calls.local_side(), seconds);
    calls.debris_update(seconds);
    calls.countdown_timers_update(input.step_ms);
    calls.update_ai(battle, input.ai_switch, input.step_ms);
    track_side_positions(false);
}

}  // namespace

namespace {

bool RunSteps(const BattleTickCalls& calls, const battle_tick_input& input) {
    calls.map_manager_update();
    calls.player_manager_update();
    // Tested after the players' steps, so a stop they make takes effect in this same tick. Without
    // a scenario the rounds and the sector map still move on.
    if (TheScenario && TheScenario->stopped) return false;
    calls.update_rounds_in_flight();
    if (TheSectorMap) calls.sector_map_decay(*TheSectorMap);
    if (!BattleScene || !input.world_loaded || !TheScenario) return false;
    RunBattleSteps(calls, input, *TheScenario);
    return true;
}

}  // namespace

bool RunBattleTick(const BattleTickCalls& calls, const battle_tick_input& input) {
    // Set before any step runs, so that no unit updates with the last tick's values.
    UnitStepMs = input.step_ms;
    UnitSightTest = LineOfSightTest;
    const bool stepsRan = RunSteps(calls, input);
    const float seconds = static_cast<float>(input.step_ms) * 0.001f;
    calls.explosions_update(seconds);
    calls.smoke_update(seconds);
    calls.dirt_update(seconds);
    calls.tracers_update(seconds);
    return stepsRan;
}
