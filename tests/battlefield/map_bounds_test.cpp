/*
 * Checks which grid cell SnapToGround reads for a world point and when it lifts the point. Each
 * test builds a small local map, publishes it through TheTerrainMap and hands the grid origin to
 * MapBounds before a point is snapped. Points outside the grid, and cells without the floor flag,
 * keep their y. TheTerrainMap is cleared at the end because the map it points to dies with the
 * test.
 */
#include <gtest/gtest.h>

#include <vector>

#include "battlefield/terrain_map.h"
#include "battlefield/data_base.h"
#include "battlefield/map_bounds.h"

namespace {

TEST(MapBounds, PointsOffTheGridReadNoCell) {
    // A 4 x 3 grid whose origin is at (10, 0, 20); ASan reports any read
    // outside the cells.
    std::vector<uint32_t> cells(4 * 3, 0x7F);
    terrain_map map;
    map.width = 4;
    map.depth = 3;
    map.cells = cells.data();
    TheTerrainMap = &map;
    MapBoundsRecord bounds;
    bounds.gridOriginX = 10.0f;
    bounds.gridOriginZ = 20.0f;
    MapBounds::SetForTest(bounds);

    // The grid spans x from 10 up to 20 and z from 20 up to 27.5; the upper ends are already
    // outside.
    const Vec3 points[] = {
        {9.9f, 5.0f, 21.0f},   {10.0f + 4 * 2.5f, 5.0f, 21.0f}, {11.0f, 5.0f, 19.99f},
        {11.0f, 5.0f, 20.0f + 3 * 2.5f}, {-1e30f, 5.0f, 1e30f}, {1e9f, 5.0f, 1e9f},
        {11.0f, 5.0f, 21.0f},  // inside
    };
    for (Vec3 p : points) {
        SnapToGround(&p);
        EXPECT_EQ(p.y, 5.0f) << "no height field and no building floor";
    }
    TheTerrainMap = nullptr;
}

TEST(MapBounds, BuildingFloorsLiftThePointInsideTheGrid) {
    create_data_base_tables();
    elements_data_base[5][34] = 8;   // building floor
    elements_data_base[6][34] = 7;   // other flags only
    std::vector<uint32_t> cells(4 * 3, 0);
    terrain_map map;
    map.width = 4;
    map.depth = 3;
    map.cells = cells.data();
    cells[2 * 3 + 1] = 0xFF00 | 5;  // cell (2, 1); only the low 7 bits name the element
    cells[1 * 3 + 2] = 6;           // cell (1, 2)
    TheTerrainMap = &map;
    MapBoundsRecord bounds;
    bounds.gridOriginX = 10.0f;
    bounds.gridOriginZ = 20.0f;
    MapBounds::SetForTest(bounds);

    // In the first case x = 15.1 gives 5.1 / 2.5, cell 2, and z = 24.8 gives 4.8 / 2.5, cell 1.
    // That cell names element 5 with flag 8, so y rises to 1.36.
    struct Case {
        Vec3 point;
        float y;
    } cases[] = {
        {{10.0f + 2 * 2.5f + 0.1f, 1.0f, 20.0f + 1 * 2.5f + 2.3f}, 1.36f},
        {{10.0f + 1 * 2.5f, 1.0f, 20.0f + 2 * 2.5f}, 1.0f},
        {{10.0f, 1.0f, 20.0f}, 1.0f},
    };
    for (Case c : cases) {
        SnapToGround(&c.point);
        EXPECT_FLOAT_EQ(c.point.y, c.y);
    }
    TheTerrainMap = nullptr;
    free_data_base_tables();
}

}  // namespace
