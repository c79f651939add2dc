// The sight walks over a generated 128 x 128 map of rolling ground with
// hedges, woods and smoke: every observer pair of a spotting pass and every
// cell pair of the cover map goes through them.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "battlefield/data_base.h"
#include "battlefield/line_of_sight.h"
#include "battlefield/terrain_map.h"
#include "environment/height_field.h"
#include "environment/terrain_element_grid.h"
#include "environment/world_layout.h"

namespace {

constexpr int N = 128;

struct GeneratedMap {
    TerrainElementGrid grid;
    HeightFieldClass heights;
    terrain_map map;

    GeneratedMap() {
        ensure_data_base_tables();
        ElementRecord& wood = elements_data_base[1];
        wood[8] = 80;
        wood[17] = 20, wood[18] = 30, wood[19] = 40, wood[20] = 50;
        ElementRecord& wall = elements_data_base[2];
        wall[8] = 24;
        wall[34] = 1;
        std::vector<uint8_t> b;
        auto put = [&b](const void* p, size_t k) { b.insert(b.end(), (const uint8_t*)p, (const uint8_t*)p + k); };
        int32_t n = N;
        float origin = 0;
        put(&n, 4), put(&n, 4), put(&origin, 4), put(&origin, 4), put(&origin, 4);
        for (int j = 0; j < N; ++j) {
            for (int i = 0; i < N; ++i) {
                uint8_t e = ((i / 8 + j / 8) % 5 == 0) ? 1 : (i % 23 == 0 && j % 3 != 0) ? 2 : 0;
                uint8_t cell[4] = {e, 0, 0, 0};
                put(cell, 4);
            }
        }
        world::MemorySource in(b.data(), b.size());
        grid.Read(in);
        const int side = N / 4 + 3;
        std::vector<float> h(size_t(side) * side);
        for (int j = 0; j < side; ++j)
            for (int i = 0; i < side; ++i) h[size_t(i) + size_t(side) * j] = 3.0f * std::sin(i * 0.5f) * std::cos(j * 0.4f);
        heights.Assign(side, side, std::move(h));
        map.set_world(&grid, &heights);
        map.init_size();
        map.build_cells();
        for (int k = 0; k < 40; ++k) map.add_smoke({float(k * 37 % 300), 0, float(k * 53 % 300)}, 6);
    }
};

GeneratedMap& Map() {
    static GeneratedMap m;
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
