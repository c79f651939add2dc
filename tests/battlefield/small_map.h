#pragma once
// A small square battlefield for the grid tests: element bytes per cell, a
// height field, and the terrain map built from both.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "battlefield/data_base.h"
#include "battlefield/line_of_sight.h"
#include "battlefield/terrain_map.h"
#include "environment/height_field.h"
#include "environment/terrain_element_grid.h"
#include "environment/world_layout.h"

// A small square world: element bytes per cell (i + N j, as the world file
// stores them), a flat height field, and the terrain map built from both.
class SmallMap {
public:
    explicit SmallMap(int n, float ground = 0.0f) : n_(n), elements_(size_t(n) * n, 0), ground_(ground) {
        ensure_data_base_tables();
        std::memset(static_cast<void*>(elements_data_base), 0, sizeof(ElementRecord) * 256);
        Weapon_data_base->count = 0;
        SightCostPerCell = 0;
        LineOfFireEyeHeights = nullptr;
    }
    ~SmallMap() {
        map.free_cells();
        std::memset(static_cast<void*>(elements_data_base), 0, sizeof(ElementRecord) * 256);
        SightCostPerCell = 0;
        LineOfFireEyeHeights = nullptr;
        CraterRoundLauncher = nullptr;
    }
    void Element(int i, int j, int e) { elements_[size_t(i) + size_t(n_) * j] = uint8_t(e); }
    void Build() {
        std::vector<uint8_t> b;
        auto put = [&b](const void* p, size_t k) { b.insert(b.end(), (const uint8_t*)p, (const uint8_t*)p + k); };
        int32_t n = n_;
        put(&n, 4), put(&n, 4), put(&origin, 4), put(&origin, 4), put(&origin, 4);
        for (uint8_t e : elements_) {
            uint8_t cell[4] = {e, 0, 0, 0};
            put(cell, 4);
        }
        world::MemorySource in(b.data(), b.size());
        ASSERT_TRUE(grid.Read(in));
        int side = int(n_ * 2.5f / HeightFieldClass::kSpacing) + 3;
        std::vector<float> h(size_t(side) * side, ground_);
        for (size_t k = 0; k < hills.size() && k < h.size(); ++k) h[k] += hills[k];
        heights.Assign(side, side, std::move(h));
        map.set_world(&grid, &heights);
        ASSERT_EQ(map.init_size(), n_ * n_);
        map.build_cells();
    }
    // The middle of cell (i, j) at height y.
    static Vec3 At(int i, int j, float y = 2.0f) { return {i * 2.5f + 1.25f, y, j * 2.5f + 1.25f}; }
    uint32_t Word(int i, int j) const { return map.cell(i, j); }
    int Smoke(int i, int j) const { return int((Word(i, j) >> 12) & 3); }
    void SetSmoke(int i, int j, int level) {
        uint32_t& w = map.cells[size_t(i) * n_ + j];
        w = (w & ~(3u << 12)) | (uint32_t(level) << 12);
    }

    int n_;
    float origin = 0.0f;       // of the grid and the height field, on every axis
    std::vector<float> hills;  // added to the ground at height points i + side j
    std::vector<uint8_t> elements_;
    float ground_;
    TerrainElementGrid grid;
    HeightFieldClass heights;
    terrain_map map;
};
