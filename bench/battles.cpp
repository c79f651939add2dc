// Scripted battles on the game's own code, windowless: the unit tick over
// the full table's 280 units after 300 ticks of play, one spotting pass and
// one thinking pass of it, and a whole march-then-contact battle of 3000
// ticks (the real game runs 15 ticks a second).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "battle/battle_script.h"
#include "battle/scenario.h"
#include "network/net_manager.h"
#include "shell/game_tick.h"
#include "shell/scripted_battle.h"
#include "simulation/soldier.h"

#ifndef QOVA_GAME_DIR
#define QOVA_GAME_DIR "build/game"
#endif

namespace {

const std::filesystem::path kSource = std::filesystem::path(__FILE__).parent_path().parent_path();

// The game's services, started once for the whole program.
bool Started() {
    static const bool started = [] {
        std::string error;
        return StartWindowless(QOVA_GAME_DIR, error);
    }();
    return started;
}

bool Build(ScriptedBattle& battle, const char* name, benchmark::State& state) {
    battle_script script;
    std::string error;
    if (!Started() ||
        !read_battle_script((kSource / "tests" / "data" / "battles" / name).string(), script, error) ||
        !battle.Build(script, error)) {
        state.SkipWithError(("cannot build the battle: " + error).c_str());
        return false;
    }
    return true;
}

// The full table after 300 ticks, built once.
ScriptedBattle* FullTable(benchmark::State& state) {
    static ScriptedBattle battle;
    static bool built = false;
    if (!built) {
        if (!Build(battle, "full_table.txt", state)) return nullptr;
        for (int tick = 0; tick < 300; ++tick) battle.Tick();
        built = true;
    }
    return &battle;
}

void UnitTickOverTheFullTable(benchmark::State& state) {
    if (!FullTable(state)) return;
    for (auto _ : state)
        for (soldier* u = TheScenario->first_unit; u; u = u->next_in_battle) u->update();
    state.counters["units"] = TheScenario->unit_count;
}
BENCHMARK(UnitTickOverTheFullTable)->Unit(benchmark::kMicrosecond);

void SpottingPassOverTheFullTable(benchmark::State& state) {
    if (!FullTable(state)) return;
    for (auto _ : state) {
        for (soldier* u = TheScenario->first_unit; u; u = u->next_in_battle) u->spotted = 0;
        for (soldier* u = TheScenario->first_unit; u; u = u->next_in_battle)
            if (u->status < 3 && !u->surrendered && u->aboard_vehicle == 0) u->spot_enemies();
        TheScenario->update_group_status();
    }
}
BENCHMARK(SpottingPassOverTheFullTable)->Unit(benchmark::kMicrosecond);

void ThinkingPassOverTheFullTable(benchmark::State& state) {
    if (!FullTable(state)) return;
    for (auto _ : state) {
        for (soldier* u = TheScenario->first_unit; u; u = u->next_in_battle)
            if (u->health == 1 || u->health == 2) u->think();
    }
}
BENCHMARK(ThinkingPassOverTheFullTable)->Unit(benchmark::kMicrosecond);

void MarchThenContactOf3000Ticks(benchmark::State& state) {
    for (auto _ : state) {
        ScriptedBattle battle;
        if (!Build(battle, "march_then_contact.txt", state)) return;
        for (int tick = 0; tick < 3000; ++tick) battle.Tick();
        battle.Destroy();
    }
    state.counters["ticks_per_second"] =
        benchmark::Counter(3000.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(MarchThenContactOf3000Ticks)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
