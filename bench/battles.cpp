// Scripted battles on the game's own code, windowless: the unit tick over
// the full table's 280 units after 300 ticks of play, one spotting pass, one
// thinking pass and one posing of it, a whole march-then-contact battle of 3000 ticks
// (the real game runs 15 ticks a second), and the full table, its cuts of
// 22-204 men and the march-then-contact battle through 3000 ticks, timed by
// window in CPU time with the build before them; two builds of the full
// table in one process; the player manager's tick with two computer
// players, and one player's planning.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ai/map_manager.h"
#include "ai/ownership_map.h"
#include "ai/player.h"
#include "ai/player_manager.h"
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

#ifndef QOVA_SOURCE_DIR
#define QOVA_SOURCE_DIR "."
#endif

const std::filesystem::path kSource = QOVA_SOURCE_DIR;

// The game's services, started once for the whole program.
bool Started() {
    static const bool started = [] {
        std::string error;
        return StartWindowless(QOVA_GAME_DIR, error);
    }();
    return started;
}

bool Build(ScriptedBattle& battle, const std::filesystem::path& path, benchmark::State& state) {
    battle_script script;
    std::string error;
    if (!Started() || !read_battle_script(path.string(), script, error) ||
        !battle.Build(script, error)) {
        state.SkipWithError(("cannot build the battle: " + error).c_str());
        return false;
    }
    return true;
}

bool Build(ScriptedBattle& battle, const char* name, benchmark::State& state) {
    return Build(battle, kSource / "tests" / "data" / "battles" / name, state);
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
            if (fit_or_wounded(*u)) u->think();
    }
}
BENCHMARK(ThinkingPassOverTheFullTable)->Unit(benchmark::kMicrosecond);

// One tick's posing of every unit's loaded models (the hierarchies' clocks,
// matrices and weapon nodes), windowless.
void PosingOverTheFullTable(benchmark::State& state) {
    if (!FullTable(state)) return;
    int32_t posed = 0;
    for (auto _ : state) {
        posed = 0;
        for (soldier* u = TheScenario->first_unit; u; u = u->next_in_battle) {
            if (u->aboard_vehicle != 0) continue;
            u->anim.pending_time = 0.067f;
            u->pose_models(1);
            ++posed;
        }
    }
    state.counters["units"] = posed;
}
BENCHMARK(PosingOverTheFullTable)->Unit(benchmark::kMicrosecond);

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

// The thread's CPU time, so that a busy machine does not count.
double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Pages the thread touched for the first time so far: a fresh process's
// heap grows into them, and each costs a fault.
long MinorFaults() {
    rusage r{};
    getrusage(RUSAGE_THREAD, &r);
    return r.ru_minflt;
}

// Tick 1 alone (it builds the models), ticks 2-150 and 1-150 (full
// strength), 31-70 (the lines in contact), 150-1500, 1500-3000 and the whole
// battle: ticks per CPU-second in each, the first tick in milliseconds, and
// in ticks 1-150 and 2-150 the microseconds per unit per tick.
void Windows(benchmark::State& state, const std::filesystem::path& script) {
    // The first battle of a process also pays for first reads of the model
    // and animation files and for the heap's first growth; one unmeasured
    // battle first, so that every script is timed from the same state.
    // QOVA_BENCH_COLD=1 leaves it out: the first script run is then timed as
    // a game's first battle.
    static const bool warmed = [&] {
        if (std::getenv("QOVA_BENCH_COLD")) return true;
        ScriptedBattle battle;
        if (!Build(battle, kSource / "tests" / "data" / "battles" / "full_table.txt", state)) return false;
        for (int tick = 1; tick <= 150; ++tick) battle.Tick();
        battle.Destroy();
        return true;
    }();
    if (!warmed) return;
    constexpr int kTicks = 3000;
    struct Window {
        const char* name;
        int first, last;
    };
    static constexpr Window kWindows[] = {{"1", 1, 1},           {"2-150", 2, 150},       {"1-150", 1, 150},
                                          {"31-70", 31, 70},     {"150-1500", 151, 1500}, {"1500-3000", 1501, 3000},
                                          {"1-3000", 1, 3000}};
    std::vector<double> at(kTicks + 1, 0.0);  // CPU time once T ticks have run
    int32_t units = 0;
    long faults[3] = {};  // before tick 1, after it, after tick 150
    double build = 0;
    for (auto _ : state) {
        ScriptedBattle battle;
        const double start = CpuSeconds();
        if (!Build(battle, script, state)) return;
        build = CpuSeconds() - start;
        units = TheScenario->unit_count;
        faults[0] = MinorFaults();
        at[0] = CpuSeconds();
        for (int tick = 1; tick <= kTicks; ++tick) {
            battle.Tick();
            at[size_t(tick)] = CpuSeconds();
            if (tick == 1) faults[1] = MinorFaults();
            if (tick == 150) faults[2] = MinorFaults();
        }
        state.SetIterationTime(at[kTicks] - at[0]);
        battle.Destroy();
    }
    state.counters["units"] = units;
    for (const Window& w : kWindows) {
        const double seconds = at[size_t(w.last)] - at[size_t(w.first - 1)];
        state.counters[std::string("ticks_per_cpu_s_") + w.name] = double(w.last - w.first + 1) / seconds;
    }
    state.counters["ms_build"] = build * 1e3;
    state.counters["ms_build_and_ticks_1-150"] = (build + at[150] - at[0]) * 1e3;
    state.counters["ms_tick_1"] = (at[1] - at[0]) * 1e3;
    state.counters["faults_tick_1"] = double(faults[1] - faults[0]);
    state.counters["faults_1-150"] = double(faults[2] - faults[0]);
    const double full = at[150] - at[0];
    state.counters["us_per_unit_tick_1-150"] = units > 0 ? full * 1e6 / (150.0 * units) : 0.0;
    const double later = at[150] - at[1];
    state.counters["us_per_unit_tick_2-150"] = units > 0 ? later * 1e6 / (149.0 * units) : 0.0;
}

void WindowsOfTheFullTable(benchmark::State& state) {
    Windows(state, kSource / "tests" / "data" / "battles" / "full_table.txt");
}
BENCHMARK(WindowsOfTheFullTable)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

// The cuts: the first groups of each side, same world, positions and orders.
void WindowsOfACut(benchmark::State& state) {
    const std::string name = "full_table_" + std::to_string(state.range(0)) + ".txt";
    Windows(state, kSource / "bench" / "battles" / name);
}
BENCHMARK(WindowsOfACut)->Arg(22)->Arg(70)->Arg(138)->Arg(204)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

void WindowsOfMarchThenContact(benchmark::State& state) {
    Windows(state, kSource / "tests" / "data" / "battles" / "march_then_contact.txt");
}
BENCHMARK(WindowsOfMarchThenContact)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

// The full table built twice in one process, with one tick between: the
// CPU milliseconds of each build. Run alone (--benchmark_filter) so that
// the first is the process's first battle, as a game's first.
void BuildsOfTwoBattles(benchmark::State& state) {
    double builds[2] = {};
    for (auto _ : state) {
        for (double& b : builds) {
            ScriptedBattle battle;
            const double start = CpuSeconds();
            if (!Build(battle, "full_table.txt", state)) return;
            b = CpuSeconds() - start;
            battle.Tick();
            battle.Destroy();
        }
        state.SetIterationTime(builds[0] + builds[1]);
    }
    state.counters["ms_first_build"] = builds[0] * 1e3;
    state.counters["ms_second_build"] = builds[1] * 1e3;
    state.counters["first_over_second"] = builds[1] > 0 ? builds[0] / builds[1] : 0.0;
}
BENCHMARK(BuildsOfTwoBattles)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

// The full table with both players computer-controlled, opened in
// deployment, started at turn 5 and run until both run their task forces.
ScriptedBattle* ComputersOnTheFullTable(benchmark::State& state) {
    static ScriptedBattle battle;
    static bool built = false;
    if (!built) {
        battle_script script;
        std::string error;
        if (!Started() || !read_battle_script((kSource / "tests" / "data" / "battles" / "full_table.txt").string(),
                                              script, error)) {
            state.SkipWithError(("cannot read the battle: " + error).c_str());
            return nullptr;
        }
        script.computer_players = 3;
        script.start_turn = 5;
        if (!battle.Build(script, error)) {
            state.SkipWithError(("cannot build the battle: " + error).c_str());
            return nullptr;
        }
        for (int tick = 0; tick < 300; ++tick) battle.Tick();
        built = true;
    }
    return &battle;
}

void PlayerManagerTickWithTwoComputers(benchmark::State& state) {
    if (!ComputersOnTheFullTable(state)) return;
    QAI::CPlayerManager::SetDropOrders(true);  // the queues do not grow meanwhile
    for (auto _ : state) QAI::CPlayerManager::Update();
    QAI::CPlayerManager::SetDropOrders(false);
    int32_t taskForces = 0;
    for (int i = 0; i < QAI::CPlayerManager::GetNumPlayers(); ++i)
        taskForces += int32_t(QAI::CPlayerManager::GetPlayer(i)->GetTaskForces().size());
    state.counters["task_forces"] = taskForces;
}
BENCHMARK(PlayerManagerTickWithTwoComputers)->Unit(benchmark::kMicrosecond);

// One player's planning of the full table's side 1 on a 36 x 36 grid split
// in halves.
void PlanningOnA36By36Grid(benchmark::State& state) {
    if (!ComputersOnTheFullTable(state)) return;
    QAI::CMapManager::CreateGrid(36, 36);
    QAI::COwnershipMap* map = QAI::CMapManager::GetCurrentMap();
    for (int x = 0; x < 36; ++x)
        for (int y = 0; y < 36; ++y) map->SetControlValue({x, y, 1, y < 18 ? 0 : 1});
    map->BuildFrontLines();
    QAI::CPlayerManager::SetDropOrders(true);
    for (auto _ : state) {
        auto* player = new QAI::CPlayer;
        player->AddRef();
        player->Init(1);
        player->SetSide(1);
        player->CollectGroups();
        player->Plan();
        player->Release();
    }
    QAI::CPlayerManager::SetDropOrders(false);
}
BENCHMARK(PlanningOnA36By36Grid)->Unit(benchmark::kMicrosecond);

}  // namespace
