// Planning a move: the spline's control points and the path-cell list.
#include <gtest/gtest.h>

#include "kit/spline.h"
#include "movement_fixture.h"

namespace {

using UnitPath = MovementFixture;

Vec3 Centre(int x, int z) {
    return {TheTerrainMap->origin_x + x * 2.5f + 1.25f, 0.0f, TheTerrainMap->origin_z + z * 2.5f + 1.25f};
}

TEST_F(UnitPath, AShortMovePlansNothing) {
    Make(16);
    Build();
    soldier& man = Man(0, 2);
    const Vec3 from = Centre(2, 2);
    const Vec3 to = {from.x + 2.4f, 0.0f, from.z};
    man.plan_move(from, to);
    EXPECT_EQ(man.path_spline, nullptr);
    EXPECT_EQ(man.path_cell_count, 0);
    EXPECT_FLOAT_EQ(man.reserved_position.x, to.x) << "the destination is still recorded";
}

TEST_F(UnitPath, AThreeCellPathIsTripled) {
    Make(16);
    Build();
    soldier& man = Man(0, 2);
    const Vec3 from = Centre(2, 2);
    man.plan_move(from, Centre(4, 2));  // cells (2, 2) to (4, 2)
    ASSERT_NE(man.path_spline, nullptr);
    EXPECT_EQ(man.path_spline->points.size(), 10u);
    EXPECT_EQ(man.path_tripled, 1);
    EXPECT_EQ(man.path_cell_count, 3);
    EXPECT_FLOAT_EQ(man.path_spline->points[2].x, Centre(2, 2).x + 2.5f / 3.0f);
    EXPECT_FLOAT_EQ(man.path_t, 0.001f);
    EXPECT_FLOAT_EQ(man.path_length_units, 7.5f);
}

TEST_F(UnitPath, ALongStraightPathAndItsDirectionCodes) {
    Make(16);
    Build();
    soldier& man = Man(0, 2);
    man.plan_move(Centre(2, 2), Centre(12, 2));
    ASSERT_NE(man.path_spline, nullptr);
    EXPECT_EQ(man.path_tripled, 0);
    ASSERT_EQ(man.path_cell_count, 11);
    EXPECT_EQ(man.path_spline->points.size(), 12u);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(man.path_cells[size_t(i)].column, 2 + i);
        EXPECT_EQ(man.path_cells[size_t(i)].direction, 4) << i;  // column growing, row the same
    }
    EXPECT_EQ(man.path_cells[10].direction, -1);
    EXPECT_FLOAT_EQ(man.path_length_units, 27.5f);
    EXPECT_FLOAT_EQ(man.anchor.x, Centre(12, 2).x);

    soldier& back = Man(0, 2);
    back.plan_move(Centre(12, 9), Centre(12, 5));
    ASSERT_GT(back.path_cell_count, 1);
    EXPECT_EQ(back.path_cells[0].direction, 2) << "row shrinking";
}

}  // namespace
