// A unit's line of sight leaves what it gathered in the fire state.
#include <gtest/gtest.h>

#include <vector>

#include "battlefield/line_of_sight.h"
#include "battlefield/terrain_map.h"
#include "simulation/soldier.h"

// The map is set up by hand and the obscurement is preset to 77, so a field that was written can
// be told from one left alone.
TEST(SoldierSight, VisibleStoresTheObscurementBlockedKeepsTheOldOne) {
    terrain_map map;
    map.width = map.depth = 8;
    map.width_f = map.depth_f = 8.0f;
    map.cell_count = 64;
    std::vector<uint32_t> words(64, 0);
    map.cells = words.data();
    words[1 * 8 + 2] |= 1u << 12;  // smoke level 1 in cell (1, 2)
    TheTerrainMap = &map;
    SightCostPerCell = 5;

    soldier u;
    u.fire.obscurement = 77;
    EXPECT_TRUE(u.line_of_sight({3.0f, 2.0f, 1.0f}, {3.0f, 2.0f, 11.0f}));  // cells (1,0) to (1,4)
    // Four of the five cells cost 5 each and the smoke adds 128, which gives 148.
    EXPECT_EQ(u.fire.obscurement, 4 * 5 + 128);

    u.fire.obscurement = 77;
    EXPECT_FALSE(u.line_of_sight({3.0f, 0.0f, 1.0f}, {3.0f, 0.0f, 11.0f})) << "a ray at the ground";
    EXPECT_EQ(u.fire.obscurement, 77);

    EXPECT_TRUE(u.line_of_sight({3.0f, 0.0f, 1.0f}, {3.5f, 0.0f, 1.5f})) << "one cell";
    EXPECT_EQ(u.fire.obscurement, 0);

    // The map and its cells are locals, so the global pointer must not outlive them.
    TheTerrainMap = nullptr;
    SightCostPerCell = 0;
    map.cells = nullptr;
}
