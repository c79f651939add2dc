// The path finder across a generated 256 x 256 battlefield of open ground,
// woods and walls with gaps, in one call and in budgets of 100 expansions;
// and the occupancy rebuild of a full unit table.
#include <benchmark/benchmark.h>

#include <memory>

#include "battle/scenario.h"
#include "battlefield/data_base.h"
#include "battlefield/terrain_map.h"
#include "generated_map.h"
#include "simulation/battle_tables.h"
#include "simulation/movement_grid.h"
#include "simulation/path_finder.h"
#include "simulation/soldier.h"

namespace {

constexpr int kSide = 256;

// The generated map with movement values: open ground and woods passable
// (woods dearer for men), walls closed to everyone.
GeneratedMap& Battlefield() {
    static std::unique_ptr<GeneratedMap> map;
    if (!map) {
        map = std::make_unique<GeneratedMap>(kSide);
        for (int e : {0, 1}) {
            ElementRecord& r = elements_data_base[e];
            r[24] = r[25] = 1;
            r[26] = e == 0 ? 10 : 40;
            for (int p = 27; p <= 31; ++p) r[p] = e == 0 ? 5 : 30;
        }
        TheTerrainMap = &map->map;
        TheMovementGrid.build();
        clear_battle_tables();
        create_battle_scenario();
        TheScenario->unit_count = 0;
    }
    return *map;
}

soldier& Requester() {
    static soldier unit;
    unit.anim.stance = 2;
    unit.index = 0;
    return unit;
}

void Search(benchmark::State& state) {
    Battlefield();
    const int budget = int(state.range(0));
    int64_t steps = 0, nodes = 0;
    for (auto _ : state) {
        path_request r;
        r.unit = &Requester();
        int calls = 1;
        while (!path_finder::search(r, TheMovementGrid, 2, 2, kSide - 6, kSide - 4, budget, 0)) {
            nodes = r.nodes_created;
            ++calls;
        }
        steps = r.path_length;
        benchmark::DoNotOptimize(r.points.data());
        state.counters["calls"] = calls;
    }
    state.counters["path_steps"] = double(steps);
    state.counters["nodes_before_last_call"] = double(nodes);
}
BENCHMARK(Search)->Arg(1000000)->Arg(100)->Unit(benchmark::kMillisecond);

void RebuildOccupancy(benchmark::State& state) {
    Battlefield();
    // A full table: men in pairs of cells, every fifth on the move, every
    // tenth a vehicle unit.
    for (int i = 0; i < MaxUnits; ++i) {
        soldier* u = unit_table[i] ? unit_table[i] : (unit_table[i] = new soldier);
        u->index = i;
        u->side = i % 2;
        u->health = HealthFit;
        u->vehicle_kind = i % 10 == 0 ? 2 : 0;
        u->cell = (20 + i / 2 * 3) * kSide + 40 + (i % 20) * 4;
        u->reserved_cell = u->cell + 8 * kSide;
        u->action = i % 5 == 0 ? 21 : 1;
    }
    TheScenario->unit_count = MaxUnits;
    for (auto _ : state) {
        TheMovementGrid.rebuild_occupancy();
        benchmark::DoNotOptimize(TerrainCells);
    }
}
BENCHMARK(RebuildOccupancy)->Unit(benchmark::kMicrosecond);

}  // namespace
