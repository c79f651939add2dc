/*
 * Writes a world in memory as bytes, has the grid parse them as it would a stored one, then builds
 * the terrain map from that grid and a sine-shaped height field. Nothing is random, so equal sizes
 * give equal maps. The constructor also changes rows 1 and 2 of the global element table, which
 * outlasts the object.
 */
#pragma once
// A generated n x n battlefield of rolling ground with hedges, woods and
// smoke, for the benchmarks of the walks over it.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "battlefield/data_base.h"
#include "battlefield/terrain_map.h"
#include "environment/height_field.h"
#include "environment/terrain_element_grid.h"
#include "environment/world_layout.h"

struct GeneratedMap {
    TerrainElementGrid grid;
    HeightFieldClass heights;
    terrain_map map;

    explicit GeneratedMap(int N) {
        ensure_data_base_tables();
        ElementRecord& wood = elements_data_base[1];
        wood[8] = 80;
        wood[17] = 20, wood[18] = 30, wood[19] = 40, wood[20] = 50;
        ElementRecord& wall = elements_data_base[2];
        wall[8] = 24;
        wall[ElementFlagsColumn] = 1;
        std::vector<uint8_t> b;
        auto put = [&b](const void* p, size_t k) { b.insert(b.end(), (const uint8_t*)p, (const uint8_t*)p + k); };
        int32_t n = N;
        float origin = 0;
        // Twenty header bytes precede four per cell, so N = 32 gives 4,116 bytes.
        put(&n, 4), put(&n, 4), put(&origin, 4), put(&origin, 4), put(&origin, 4);
        for (int j = 0; j < N; ++j) {
            for (int i = 0; i < N; ++i) {
                // Woods win over walls: cell (0, 1) is wood, (23, 1) wall, and (23, 3) a gap,
                // since every third j stays open.
                uint8_t e = ((i / 8 + j / 8) % 5 == 0) ? 1 : (i % 23 == 0 && j % 3 != 0) ? 2 : 0;
                uint8_t cell[4] = {e, 0, 0, 0};
                put(cell, 4);
            }
        }
        world::MemorySource in(b.data(), b.size());
        // A size the reader refuses would leave an empty grid for the walks to run off.
        if (!grid.Read(in)) {
            std::fprintf(stderr, "generated map: the world reader refuses %d x %d cells\n", N, N);
            std::abort();
        }
        const int side = N / 4 + 3;
        std::vector<float> h(size_t(side) * side);
        for (int j = 0; j < side; ++j)
            for (int i = 0; i < side; ++i) h[size_t(i) + size_t(side) * j] = 3.0f * std::sin(i * 0.5f) * std::cos(j * 0.4f);
        heights.Assign(side, side, std::move(h));
        // The map gets the addresses of its sibling members, so both are filled first.
        map.set_world(&grid, &heights);
        map.init_size();
        map.build_cells();
        // Wrapping at 300 scatters the puffs repeatably: k = 9 lands at 33, 177.
        for (int k = 0; k < 40; ++k) map.add_smoke({float(k * 37 % 300), 0, float(k * 53 % 300)}, 6);
    }
};

