// Reading a battle script of many orders: each order is a section of its
// own, so the reader's section lookups decide how the time grows. 1,000,
// 10,000 and 30,000 orders (30,000 is about 3.5 MB); the time should grow
// about as the size does.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "battle/battle_script.h"
#include "shell/scripted_battle.h"

#ifndef QOVA_GAME_DIR
#define QOVA_GAME_DIR "build/game"
#endif

namespace {

// The group types are checked against the installation's data bases.
bool Started() {
    static const bool started = [] {
        std::string error;
        return StartWindowless(QOVA_GAME_DIR, error);
    }();
    return started;
}

// Two tanks and orders moving them turn after turn.
std::string ScriptOf(int orders) {
    std::string text =
        "[Battle]\nWORLD = \"battle_field.wld\"\nSEED = 77\nMS_PER_TURN = 67\nFRONT_0 = <0 0 1>\n"
        "FRONT_1 = <0 0 -1>\nLOCAL_SIDE = 0\nGROUPS = 2\nORDERS = " +
        std::to_string(orders) +
        "\n\n[Group0]\nSIDE = 0\nPLAYER = 0\nTYPE = 1006\nX = 60.0\nZ = 40.0\n\n"
        "[Group1]\nSIDE = 1\nPLAYER = 1\nTYPE = 20001\nX = 120.0\nZ = 140.0\n\n";
    for (int i = 0; i < orders; ++i) {
        const int player = i % 2;
        text += "[Order" + std::to_string(i) + "]\nTURN = " + std::to_string(5 + i) +
                "\nPLAYER = " + std::to_string(player) + "\nCLASS = \"move\"\nMODE = 1\nAPPEND = 0\nGROUPS = \"" +
                std::to_string(player) + "\"\nPRIMARY = " + std::to_string(player) + "\nX = " +
                std::to_string(50 + i % 100) + ".0\nZ = " + std::to_string(60 + i % 90) + ".0\n\n";
    }
    return text + "[End]\n";
}

void ReadScriptOfOrders(benchmark::State& state) {
    const int orders = static_cast<int>(state.range(0));
    if (!Started()) {
        state.SkipWithError("the installation cannot be read");
        return;
    }
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("qova_bench_orders_" + std::to_string(orders) + ".txt");
    const std::string text = ScriptOf(orders);
    std::ofstream(path, std::ios::binary) << text;
    for (auto _ : state) {
        battle_script script;
        std::string error;
        if (!read_battle_script(path.string(), script, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        benchmark::DoNotOptimize(script);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    std::filesystem::remove(path);
}
BENCHMARK(ReadScriptOfOrders)->Arg(1000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond);

}  // namespace
