// Planning a move: the spline's control points and the path-cell list.
#include <gtest/gtest.h>

#include <memory>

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

namespace {

// Animation records with a looping walk (id 19) of stride 2.0.
class UnitWalk : public MovementFixture {
protected:
    void SetUp() override {
        MovementFixture::SetUp();
        kept_ = Anim_data_base;
        records_ = std::make_unique<AnimRecord[]>(MaxAnimRecords);
        records_[19].set_real(3, 2.0f);
        records_[19][4] = 16;  // frames
        records_[19][5] = 1;   // a walk loops
        records_[19][7] = -1;
        records_[19][9] = -1;
        Anim_data_base = records_.get();
    }
    void TearDown() override {
        Anim_data_base = kept_;
        MovementFixture::TearDown();
    }
    soldier& Walker(const Vec3& at) {
        soldier& u = Man(0, 2);
        u.position = at;
        u.cell = terrain_cell_index_at(at);
        u.anim.animation_id = 19;
        u.anim.animation_row = 19;
        u.anim.common_animation = 19;
        u.anim.speed_factor_a = 1.0f;
        u.anim.speed_ramp = 1.0f;
        u.anim.ramp_limit = 1.0f;
        u.action = UNIT_ACT_MOVE_AVG;
        return u;
    }
    AnimRecord* kept_ = nullptr;
    std::unique_ptr<AnimRecord[]> records_;
};

TEST_F(UnitWalk, TheDistanceOfATick) {
    Make(16);
    Build();
    elements_data_base[kOpen][26] = 100;  // standing speed 100 %
    soldier& u = Walker(Centre(5, 5));
    EXPECT_FLOAT_EQ(u.step_distance(), 2.0f * 1.11111f * 0.067f);
    elements_data_base[kOpen][26] = 50;
    EXPECT_FLOAT_EQ(u.step_distance(), 2.0f * 0.5f * 1.11111f * 0.067f);
    u.anim.speed_factor_a = 0.0f;
    EXPECT_EQ(u.step_distance(), 0.0f);
    EXPECT_FLOAT_EQ(u.anim.tick_speed_factor, 1.0f);
}

TEST_F(UnitWalk, AManWalksAStraightRowToItsEnd) {
    Make(24);
    Build();
    elements_data_base[kOpen][26] = 100;
    soldier& u = Walker(Centre(2, 2));
    const Vec3 goal = Centre(18, 2);  // 40 units along the row
    u.plan_move(u.position, goal);
    ASSERT_NE(u.path_spline, nullptr);
    int ticks = 0;
    while (u.path_spline && ticks < 2000) {
        u.update_model();
        EXPECT_NEAR(u.position.z, goal.z, 0.01f) << "stays on the row, tick " << ticks;
        ++ticks;
    }
    EXPECT_EQ(u.path_spline, nullptr) << "the path was walked";
    // The unit stands where the model frame was last placed, within a
    // tick's walk of the end.
    EXPECT_NEAR(u.position.x, goal.x, 2.0f * 1.11111f * 0.067f);
    EXPECT_NEAR(u.position.z, goal.z, 0.01f);
    // t grows by the tick's distance over the path length, 17 cells of 2.5
    // (the start cell among them), at 2.0 x 1.11111 x 0.067 a tick.
    EXPECT_NEAR(ticks, 42.5f / (2.0f * 1.11111f * 0.067f), 1.0f);
}

}  // namespace
