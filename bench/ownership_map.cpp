// The ownership map's costly moments: the closest pair of opposing cells,
// which a player looks up when it plans (a 36 x 36 grid split in halves:
// 648 x 648, about 420,000 distances), and one refresh of ten victory
// locations from the sector grid, which an active map runs once a second.
#include <benchmark/benchmark.h>

#include <memory>

#include "ai/ownership_map.h"
#include "battlefield/sector_map.h"

namespace {

std::unique_ptr<QAI::COwnershipMap> SplitGrid() {
    auto map = std::make_unique<QAI::COwnershipMap>();
    map->SetSize(36, 36);
    map->Build();
    for (int x = 0; x < 36; ++x)
        for (int y = 0; y < 36; ++y) map->SetControlValue({x, y, 1, x < 18 ? 0 : 1});
    return map;
}

void ClosestCellPair(benchmark::State& state) {
    auto map = SplitGrid();
    for (auto _ : state) benchmark::DoNotOptimize(map->GetClosestCellPair());
}
BENCHMARK(ClosestCellPair)->Unit(benchmark::kMillisecond);

void RefreshTenVictoryLocations(benchmark::State& state) {
    sector_map sectors;
    sectors.width = sectors.height = 36;
    sectors.count = 36 * 36;
    sectors.cells.assign(36 * 36, grid_cell{});
    sector_map* saved = TheSectorMap;
    TheSectorMap = &sectors;
    auto map = SplitGrid();
    for (int i = 0; i < 10; ++i) map->SetVictoryLocation(3 * i + 2, 35 - 3 * i, {2, 2, 5});
    for (auto _ : state) {
        map->RefreshVictoryControllers();
        benchmark::DoNotOptimize(map->GetCell(2, 35).victoryController);
    }
    TheSectorMap = saved;
}
BENCHMARK(RefreshTenVictoryLocations)->Unit(benchmark::kMicrosecond);

}  // namespace
