// The cover map's cost on generated maps of N = 32, 64 and 128: the shared
// cover walks per second, and the whole computation (with its own walk over
// packed cells) on one thread, on two and on every core.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>

#include "battlefield/cover_map.h"
#include "battlefield/line_of_sight.h"
#include "battlefield/terrain_map.h"
#include "generated_map.h"

namespace {

GeneratedMap& Map(int n) {
    static std::map<int, std::unique_ptr<GeneratedMap>> maps;
    std::unique_ptr<GeneratedMap>& m = maps[n];
    if (!m) m = std::make_unique<GeneratedMap>(n);
    return *m;
}

WalkEnd Eye(const terrain_map& map, int i, int j) {
    return walk_end(map, {i * 2.5f + 3.125f, float(map.cell(i, j) >> 16) / 8.0f + 1.5f, j * 2.5f + 3.125f});
}

// From the middle cell to every cell with the walk the sight checks share.
void CoverWalks(benchmark::State& state) {
    const int n = int(state.range(0));
    GeneratedMap& m = Map(n);
    SightCostPerCell = kCoverSightCost;
    const WalkEnd from = Eye(m.map, n / 2, n / 2);
    std::vector<WalkEnd> ends;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) ends.push_back(Eye(m.map, i, j));
    int64_t blocked = 0;
    for (auto _ : state) {
        for (const WalkEnd& to : ends) {
            float d;
            blocked += !cover_walk(m.map, from, to, &d);
        }
    }
    benchmark::DoNotOptimize(blocked);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(ends.size()));
}
BENCHMARK(CoverWalks)->Arg(32)->Arg(64)->Arg(128)->Arg(256);

// The whole computation with no cache; threads 1, 2, or 0 for every core.
void CoverMapCompute(benchmark::State& state) {
    const int n = int(state.range(0));
    GeneratedMap& m = Map(n);
    TheTerrainMap = &m.map;
    CoverThreads = int(state.range(1));
    CoverMapClass cover;
    cover.Allocate();
    for (auto _ : state) benchmark::DoNotOptimize(cover.LoadOrCompute());
    cover.Free();
    TheTerrainMap = nullptr;
    CoverThreads = 0;
    // Pairs walked: nearly every ordered pair of cells.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(n) * n * n * n);
}
BENCHMARK(CoverMapCompute)
    ->Args({32, 1})
    ->Args({32, 0})
    ->Args({64, 1})
    ->Args({64, 0})
    ->Args({128, 1})
    ->Args({128, 2})
    ->Args({128, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace
