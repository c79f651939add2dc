// The checksum of the files a battle reads beyond the data bases, over the
// demo installation: what a host and a joining client each pay once in a
// run before their session's first frame.
#include <benchmark/benchmark.h>

#include <string>

#include "network/battle_files.h"
#include "shell/scripted_battle.h"

#ifndef QOVA_GAME_DIR
#define QOVA_GAME_DIR "build/game"
#endif

namespace {

void ChecksumTheDemoInstallation(benchmark::State& state) {
    std::string error;
    static const bool installed = StartWindowless(QOVA_GAME_DIR, error);
    if (!installed) {
        state.SkipWithError("the installation cannot be read");
        return;
    }
    const size_t files = QV_Net::BattleFileNames().size();
    for (auto _ : state) benchmark::DoNotOptimize(QV_Net::ComputeBattleFileChecksum());
    state.counters["files"] = static_cast<double>(files);
}
BENCHMARK(ChecksumTheDemoInstallation)->Unit(benchmark::kMillisecond);

}  // namespace
