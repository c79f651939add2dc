// Field of view on a generated 64 x 64 map with woods and walls: a whole
// spotting pass of 140 units a side, and one observer pair at three ranges.
#include <benchmark/benchmark.h>

#include <vector>

#include "battle/scenario.h"
#include "battlefield/line_of_sight.h"
#include "generated_map.h"
#include "simulation/soldier.h"

namespace {

constexpr int N = 64;
constexpr int PerSide = 140;

GeneratedMap& Map() {
    static GeneratedMap m(N);
    return m;
}
// The pair at 250 needs a longer field than 64 cells.
GeneratedMap& LongMap() {
    // 128 cells of 2.5 are 320 long, which holds the far unit at z = 5 + 250 = 255; 64 cells end
    // at 160.
    static GeneratedMap m(128);
    return m;
}

// Owns the units and chains them from the scenario's first_unit. Its constructor also sets
// TheTerrainMap to the short map.
struct Battle {
    std::vector<soldier*> units;
    Battle() {
        TheTerrainMap = &Map().map;
        if (!TheScenario) create_battle_scenario();
        soldier* last = nullptr;
        for (int k = 0; k < 2 * PerSide; ++k) {
            soldier* u = new soldier;
            u->index = k;
            // Sides alternate, which gives 140 each and makes units 0 and 1 the enemies that
            // CanSeeOnePair needs.
            u->side = k % 2;
            u->health = HealthFit;
            u->anim.stance = 1;
            u->eye_height[1] = 1.5f;
            // Scatters the units: unit 10 gets i = 70 % 64 = 6 and j = 130 % 64 = 2. The pattern
            // repeats after 64 units, so units 1 and 65 share a cell.
            const int i = (k * 7) % N, j = (k * 13) % N;
            u->position = {i * 2.5f + 1.25f, float(Map().map.cell(i, j) >> 16) / 8.0f, j * 2.5f + 1.25f};
            u->facing = float(k % 8) * 0.785f;
            if (last) last->next_in_battle = u;
            else TheScenario->first_unit = u;
            last = u;
            units.push_back(u);
        }
    }
    ~Battle() {
        // The scenario outlives the units, so its pointer to them is dropped before they are
        // deleted.
        TheScenario->first_unit = nullptr;
        for (soldier* u : units) delete u;
    }
};

void SpottingPass(benchmark::State& state) {
    Battle b;
    SightCostPerCell = 10;
    for (auto _ : state) {
        // Cleared for every unit before anyone looks, so the passes do not add up and the counter
        // shows the last one.
        for (soldier* u : b.units) u->spotted = 0;
        for (soldier* u : b.units) u->spot_enemies();
    }
    int spotted = 0;
    for (soldier* u : b.units) spotted += u->spotted;
    state.counters["spotted"] = spotted;
}
BENCHMARK(SpottingPass)->Unit(benchmark::kMillisecond);

void CanSeeOnePair(benchmark::State& state) {
    Battle b;
    SightCostPerCell = 10;
    soldier& o = *b.units[0];
    soldier& t = *b.units[1];
    // Must follow the making of Battle, which sets the short map.
    TheTerrainMap = &LongMap().map;
    o.position = {10.0f, 4.0f, 5.0f};
    o.facing = 3.14159f;  // toward +z
    t.position = {10.0f, 4.0f, 5.0f + float(state.range(0))};
    bool seen = false;
    for (auto _ : state) seen ^= o.can_see(t);
    benchmark::DoNotOptimize(seen);
}
BENCHMARK(CanSeeOnePair)->Arg(10)->Arg(100)->Arg(250);

}  // namespace
