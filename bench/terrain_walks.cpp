// The sight walks over a generated 128 x 128 map of rolling ground with
// hedges, woods and smoke: every observer pair of a spotting pass and every
// cell pair of the cover map goes through them.
#include <benchmark/benchmark.h>

#include "battlefield/line_of_sight.h"
#include "battlefield/terrain_map.h"
#include "generated_map.h"

namespace {

constexpr int N = 128;

GeneratedMap& Map() {
    static GeneratedMap m(N);
    return m;
}

Vec3 Eye(const terrain_map& map, int i, int j) {
    return {i * 2.5f + 1.25f, float(map.cell(i, j) >> 16) / 8.0f + 1.5f, j * 2.5f + 1.25f};
}

// Observers on a 16-cell lattice looking at each other.
void SpottingPass(benchmark::State& state) {
    GeneratedMap& m = Map();
    SightCostPerCell = int32_t(state.range(0));
    std::vector<Vec3> eyes;
    for (int i = 4; i < N; i += 16)
        for (int j = 4; j < N; j += 16) eyes.push_back(Eye(m.map, i, j));
    int64_t visible = 0;
    for (auto _ : state) {
        for (const Vec3& a : eyes)
            for (const Vec3& b : eyes) visible += walk_line_of_sight(m.map, a, b).visible;
    }
    benchmark::DoNotOptimize(visible);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(eyes.size() * eyes.size()));
}
BENCHMARK(SpottingPass)->Arg(1)->Arg(10);

// One cell's cover: walks to every other cell, as the cover map does.
void CoverRow(benchmark::State& state) {
    GeneratedMap& m = Map();
    SightCostPerCell = 10;
    const Vec3 from = Eye(m.map, N / 2, N / 2);
    int64_t blocked = 0;
    for (auto _ : state) {
        for (int i = 0; i < N; ++i) {
            for (int j = 0; j < N; ++j) {
                float d;
                blocked += !cover_line_of_sight(m.map, from, Eye(m.map, i, j), &d);
            }
        }
    }
    benchmark::DoNotOptimize(blocked);
    state.SetItemsProcessed(int64_t(state.iterations()) * N * N);
}
BENCHMARK(CoverRow);

void LineOfFire(benchmark::State& state) {
    GeneratedMap& m = Map();
    SightCostPerCell = 10;
    float d1, d2, d3, d4;
    int64_t clear = 0;
    for (auto _ : state) {
        for (int k = 0; k < N; ++k)
            clear += line_of_fire(m.map, Eye(m.map, 2, k), Eye(m.map, N - 3, N - 1 - k), 2, 2, &d1, &d2, &d3, &d4, 100,
                                  200, 300, 1000);
    }
    benchmark::DoNotOptimize(clear);
    state.SetItemsProcessed(int64_t(state.iterations()) * N);
}
BENCHMARK(LineOfFire);

}  // namespace
