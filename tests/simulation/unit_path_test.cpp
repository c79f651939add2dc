// Planning a move: the spline's control points and the path-cell list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "tests/simulation/demo_install.h"
#include "core/random.h"
#include "environment/collideable.h"
#include "kit/spline.h"
#include "simulation/anim_rows.h"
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

// Where the way to the goal is closed the unit keeps a path only toward
// the reachable cell nearest it, paced over the way to that cell; never a
// path to nowhere, nor one that keeps it on its own cell.
TEST_F(UnitPath, AGoalOutOfReachGivesAPathOnlyAsFarAsTheWayGoes) {
    struct Case {
        const char* name;
        void (*walls)(SmallMap&);
        int cells;       // kept, 0 none
        float length;    // path_length_units with a path
    } cases[] = {
        // Column 8 walled: the search closes columns 0-7 and ends at (7, 2).
        {"a wall across the map", [](SmallMap& m) { for (int z = 0; z < 16; ++z) m.Element(8, z, kWall); }, 6, 15.0f},
        {"the goal a wall", [](SmallMap& m) { m.Element(12, 2, kWall); }, 0, 0.0f},
        {"the man walled in", [](SmallMap& m) {
             for (int dx = -1; dx <= 1; ++dx)
                 for (int dz = -1; dz <= 1; ++dz)
                     if (dx || dz) m.Element(2 + dx, 2 + dz, kWall);
         }, 0, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Make(16);
        c.walls(*map);
        Build();
        soldier& man = Man(0, 2);
        man.plan_move(Centre(2, 2), Centre(12, 2));
        EXPECT_EQ(man.path_cell_count, c.cells);
        EXPECT_EQ(man.path_spline != nullptr, c.cells > 0);
        if (c.cells > 0) {
            EXPECT_EQ(man.path_cells[size_t(c.cells - 1)].column, 7);
            EXPECT_FLOAT_EQ(man.path_length_units, c.length) << "not the 25 to the goal";
        }
        EXPECT_FLOAT_EQ(man.path_destination.x, Centre(12, 2).x) << "the place it was sent stays its path's end";
        TearDown();
        SetUp();
    }
}

// A gun may not enter a cell beside which another man stands (its block
// would hold him): sent there, it searches for no way, which would only
// walk it beside the man, and keeps no path; the place it was sent stays
// its path's end.
TEST_F(UnitPath, AGoalAGunMayNotEnterIsNotSearchedFor) {
    Make(16);
    Build();
    soldier& other = Man(0, 2);
    other.position = Centre(12, 3);
    TheMovementGrid.mark_occupied_cells(Cell(12, 3), other);
    soldier& gun = Vehicle(1, 0);
    gun.cell = Cell(2, 2);
    gun.plan_move(Centre(2, 2), Centre(12, 2));
    EXPECT_EQ(gun.path_cell_count, 0);
    EXPECT_EQ(gun.path_spline, nullptr);
    EXPECT_FLOAT_EQ(gun.path_destination.x, Centre(12, 2).x);
    TheMovementGrid.clear_occupied_cells(Cell(12, 3), other);
    gun.plan_move(Centre(2, 2), Centre(12, 2));
    ASSERT_GT(gun.path_cell_count, 0) << "with nobody beside it, the way is found";
    EXPECT_EQ(gun.path_cells[size_t(gun.path_cell_count - 1)].column, 12);
}

// A man whose way ends short of his place where he stands in the water
// (the men about him left him no way out of it) tries again after a
// wait; on dry ground his leg ends short where he stands.
TEST_F(UnitPath, AManWhoseWayEndsShortInTheWaterTriesAgain) {
    const struct {
        const char* name;
        int element;
        bool tries_again;
    } cases[] = {{"deep water", kDeep, true}, {"shallow water", kShallow, true}, {"open ground", kOpen, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Make(16);
        map->Element(4, 4, c.element);
        Build();
        soldier& man = Man(0, 1);
        man.position = Centre(4, 4);
        man.path_destination = Centre(12, 4);
        man.on_leg_done(0);
        if (c.tries_again) {
            EXPECT_EQ(man.orders.arrived, Arrival::None);
            const int move = man.find_action(UNIT_ACT_MOVE_AVG);
            ASSERT_GE(move, 0);
            EXPECT_EQ(man.actions[move].p1, 3000);
        } else {
            EXPECT_EQ(man.orders.arrived, Arrival::EndedShort);
            EXPECT_LT(man.find_action(UNIT_ACT_MOVE_AVG), 0);
        }
        TearDown();
        SetUp();
    }
}

// A goal the men sent with him have walled in since he chose it (each cell
// about it reserved) is taken afresh: the best cell he can walk to near
// it, the rough ground at (10, 2), and his path ends there.
TEST_F(UnitPath, AGoalWalledInByTheMenSentWithHimIsChosenAfresh) {
    Make(16);
    map->Element(10, 2, kRough);  // crouched 100 / 4 + 255 = 280; open 255
    Build();
    soldier& mate = Man(0, 2);
    for (int dx = -1; dx <= 1; ++dx)
        for (int dz = -1; dz <= 1; ++dz)
            if (dx || dz) TheMovementGrid.reserve_cells(Cell(12 + dx, 2 + dz), mate);
    soldier& man = Man(0, 1);
    man.cell = Cell(2, 2);
    man.plan_move(Centre(2, 2), Centre(12, 2));
    ASSERT_NE(man.path_spline, nullptr);
    ASSERT_GT(man.path_cell_count, 0);
    EXPECT_EQ(man.path_cells[size_t(man.path_cell_count - 1)].column, 10);
    EXPECT_EQ(man.path_cells[size_t(man.path_cell_count - 1)].row, 2);
    EXPECT_FLOAT_EQ(man.path_destination.x, 25.0f);
    EXPECT_FLOAT_EQ(man.path_destination.z, 5.0f);
    EXPECT_EQ(man.reserved_cell, Cell(10, 2));
}

// A wall across the map with one gap 110 columns along from the man and
// the goal opposite him: one budget is cut off before it finds the gap,
// the second budget finds it and the man gets his way to the goal, where
// he would have walked to the wall opposite it.
TEST_F(UnitPath, ASearchTheBudgetCutsOffGoesOn) {
    Make(160);
    for (int x = 0; x < 160; ++x)
        if (x != 140) map->Element(x, 80, kWall);
    Build();
    soldier& man = Man(0, 2);
    {
        path_request one;
        one.unit = &man;
        EXPECT_FALSE(path_finder::search(one, TheMovementGrid, 30, 70, 30, 90, 7500, 0)) << "one budget finds the gap";
    }
    man.plan_move(Centre(30, 70), Centre(30, 90));
    ASSERT_NE(man.path_spline, nullptr);
    const path_cell last = man.path_cells[size_t(man.path_cell_count - 1)];
    EXPECT_EQ(last.column, 30);
    EXPECT_EQ(last.row, 90);
}

// A goal beyond a wall across the whole map, with more ground on the near
// side than one budget searches: the search cut off goes on, gives up past
// its node limit, and the man walks to the wall opposite the goal instead
// of standing on his start.
TEST_F(UnitPath, ASearchTheBudgetCutsOffWithNoWayEndsAsNearAsTheWayGoes) {
    Make(128);
    for (int x = 0; x < 128; ++x)
        for (int z : {100, 101}) map->Element(x, z, kWall);
    Build();
    soldier& man = Man(0, 2);
    man.plan_move(Centre(40, 10), Centre(40, 110));
    ASSERT_NE(man.path_spline, nullptr) << "he stood on his start";
    const path_cell last = man.path_cells[size_t(man.path_cell_count - 1)];
    EXPECT_EQ(last.row, 99);
    EXPECT_LE(std::abs(last.column - 40), 1) << last.column;
}

// A man sent to a cell another man stands on takes the free cell beside
// it, and is not left where he stands; once the cell is free again it is
// his way's end.
TEST_F(UnitPath, AGoalAnotherManStandsOnGivesTheNextFreeCellNearIt) {
    Make(16);
    Build();
    soldier& other = Man(0, 2);
    other.position = Centre(12, 2);
    TheMovementGrid.mark_occupied_cells(Cell(12, 2), other);
    soldier& man = Man(0, 2);
    man.cell = Cell(2, 2);
    man.plan_move(Centre(2, 2), Centre(12, 2));
    ASSERT_NE(man.path_spline, nullptr) << "he stood on his start, his move ended short";
    const path_cell last = man.path_cells[size_t(man.path_cell_count - 1)];
    EXPECT_TRUE(last.column != 12 || last.row != 2) << "the other man's cell";
    EXPECT_LE(std::max(std::abs(last.column - 12), std::abs(last.row - 2)), 1) << last.column << ", " << last.row;
    EXPECT_EQ(man.reserved_cell, Cell(last.column, last.row));
    TheMovementGrid.clear_occupied_cells(Cell(12, 2), other);
    man.plan_move(Centre(2, 2), Centre(12, 2));
    ASSERT_NE(man.path_spline, nullptr);
    EXPECT_EQ(man.path_cells[size_t(man.path_cell_count - 1)].column, 12);
    EXPECT_EQ(man.path_cells[size_t(man.path_cell_count - 1)].row, 2);
}

// A river across the map (rows 40-41, closed to the unit) with a crossing
// four cells wide, as the bridge, or none. Sent from row 30 to a point opposite at row 50,
// the unit is given its cell beyond the river and goes round by the
// crossing however far along the bank it lies; men a cell apart get the
// same answer. With no crossing its way ends on its own bank, opposite
// the point, as near as it gets.
TEST_F(UnitPath, AUnitSentOverARiverGoesByTheCrossingOrAsNearAsItsBankGoes) {
    const struct {
        const char* name;
        bool tank;
        int crossing;  // its first column, -1 none
        int column;    // the unit's and the point's
    } cases[] = {
        {"a ford 21 columns off", false, 61, 40},
        {"a man a column nearer", false, 61, 41},
        {"a ford 60 columns off", false, 100, 40},
        {"no ford", false, -1, 40},
        {"a tank, a ford 40 columns off", true, 80, 40},
        {"a tank, no ford", true, -1, 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Make(128);
        for (int x = 0; x < 128; ++x)
            if (c.crossing < 0 || x < c.crossing || x > c.crossing + 3)
                for (int z : {40, 41}) map->Element(x, z, c.tank ? kDitch : kWall);
        Build();
        SeedCrtRand(1);
        soldier& unit = c.tank ? Vehicle(2, 0, 2) : Man(0, 2);
        unit.cell = Cell(c.column, 30);
        unit.position = Centre(c.column, 30);
        TheMovementGrid.rebuild_occupancy();
        Vec3 point = Centre(c.column, 50);
        unit.choose_cover_cell(point, 4, 0.0f, 1, 0);
        const int goal_x = TheTerrainMap->cell_x(point.x), goal_z = TheTerrainMap->cell_z(point.z);
        EXPECT_GT(goal_z, 41) << "its cell on the near bank";
        unit.plan_move(unit.position, point);
        ASSERT_NE(unit.path_spline, nullptr) << "it stood on its start";
        const path_cell last = unit.path_cells[size_t(unit.path_cell_count - 1)];
        if (c.crossing >= 0) {
            EXPECT_EQ(last.column, goal_x);
            EXPECT_EQ(last.row, goal_z);
        } else {
            EXPECT_EQ(last.row, c.tank ? 38 : 39) << "its bank's edge";
            EXPECT_LE(std::abs(last.column - goal_x), 1) << "opposite the point";
        }
        TearDown();
        SetUp();
    }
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
        anim_row::StrideWrites = {};
    }
    void TearDown() override {
        anim_row::StrideWrites = {};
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

namespace {

// A divider segment standing across the way: every hit test of kind 2
// reports one point.
class Wall : public Collideable {
public:
    explicit Wall(const Vec3& at) : Collideable(2), at_(at) {}
    bool HitSegment(const Vec3&, const Vec3&) override { return HitList.Add(this, at_); }
    bool SegmentBlocked(const Vec3&, const Vec3&) override { return true; }
    void RecomputeBounds() override {}

private:
    Vec3 at_;
};

TEST_F(UnitWalk, ArrivingReportsTheEndOfThePathOnce) {
    DemoInstall figures;  // the rest after the walk starts only on a model
    Make(24);
    Build();
    elements_data_base[kOpen][26] = 100;
    soldier& u = Walker(Centre(2, 2));
    u.plan_move(u.position, Centre(8, 2));
    int ticks = 0;
    while (u.path_spline && ticks < 500) {
        u.update_model();
        ++ticks;
    }
    ASSERT_EQ(u.path_spline, nullptr);
    EXPECT_EQ(u.path, nullptr) << "the report released the path";
    // The move is over: the unit rests. Another report would release this
    // path again.
    u.path = new path_request;
    u.action = UNIT_ACT_REST;
    for (int k = 0; k < 5; ++k) {
        u.update_action_animation();
        u.update_model();
    }
    EXPECT_NE(u.path, nullptr);
}

// A move action that finds no way ends the unit's leg where it stands:
// short of a place out of reach, at a place in its own cell; either way
// with nothing left queued that would search again.
TEST_F(UnitWalk, AMoveWithoutAWayEndsWhereTheUnitStands) {
    struct Case {
        const char* name;
        Vec3 offset;  // of the place from the man's cell's centre
        Arrival arrived;
    } cases[] = {
        {"sent into a wall", {25.0f, 0.0f, 0.0f}, Arrival::EndedShort},
        {"sent into his own cell", {1.2f, 0.0f, 1.2f}, Arrival::Arrived},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Make(16);
        map->Element(12, 2, kWall);
        Build();
        soldier& u = Walker(Centre(2, 2));
        u.action = UNIT_ACT_REST;
        u.reserved_position = Centre(2, 2) + c.offset;
        u.queue_action(UNIT_ACT_MOVE_AVG, -1, 0, 0);
        u.run_actions(67);
        EXPECT_EQ(u.orders.arrived, c.arrived);
        EXPECT_EQ(u.action, UNIT_ACT_REST);
        EXPECT_LT(u.find_action(UNIT_ACT_MOVE_AVG), 0);
        EXPECT_FLOAT_EQ(u.position.x, Centre(2, 2).x);
        TearDown();
        SetUp();
    }
}

// A halt on the way (as a group under fire halts its members) reserves the
// point where the unit stands but is no end of its path: standing there,
// whatever its animation's stride (a tank's rest carries the drive's once
// played on a path), the unit reports no end of a path, so no arrival; at
// the end of the move it was sent on it does. A report releases the path,
// which each case gives the unit to show it.
TEST_F(UnitWalk, AHaltIsNotTheEndOfThePath) {
    Make(24);
    Build();
    elements_data_base[kOpen][26] = 100;
    struct Case {
        const char* who;
        bool tank, halted, reports;
    };
    for (const Case& c : {Case{"a man halted while his move is current", false, true, false},
                          Case{"a tank halted, at rest", true, true, false},
                          Case{"a man at the end of a short move", false, false, true}}) {
        SCOPED_TRACE(c.who);
        soldier& u = c.tank ? Vehicle(2, 0) : Walker(Centre(2, 2));
        // The tank on a row of its own, clear of the man halted before it.
        const int row = c.tank ? 8 : 2;
        if (c.tank) {
            u.position = Centre(2, row);
            u.cell = Cell(2, row);
            anim_row::StrideWrites.write(8001, 2.021f);
            u.anim.animation_row = 8001;
            u.anim.speed_factor_a = 1.0f;
        }
        if (c.halted) {
            u.plan_move(u.position, Centre(18, row));
            ASSERT_NE(u.path_spline, nullptr);
            for (int k = 0; k < 10; ++k) u.update_model();
            ASSERT_TRUE(u.stop_move());
            EXPECT_EQ(u.reserved_position.x, u.position.x) << "the halt reserves where the unit stands";
            EXPECT_EQ(u.anchor.z, u.position.z);
            u.action = c.tank ? UNIT_ACT_REST : UNIT_ACT_MOVE_AVG;
        } else {
            u.plan_move(u.position, u.position + Vec3{0.5f, 0.0f, 0.0f});
        }
        ASSERT_EQ(u.path_spline, nullptr);
        u.path = new path_request;
        for (int k = 0; k < 5; ++k) u.update_model();
        EXPECT_EQ(u.path == nullptr, c.reports);
        delete u.path;
        u.path = nullptr;
    }
}

TEST_F(UnitWalk, OccupiedCellsAheadSlowTheWalk) {
    Make(24);
    Build();
    soldier& u = Walker(Centre(2, 2));
    u.plan_move(u.position, Centre(12, 2));
    ASSERT_GT(u.path_cell_count, 4);
    Word(3, 2) |= 1u << 15;  // c1
    u.path_look_ahead();
    EXPECT_FLOAT_EQ(u.anim.speed_ramp, 0.8f);
    Word(4, 2) |= 1u << 15;  // c2 as well
    u.path_look_ahead();
    EXPECT_FLOAT_EQ(u.anim.speed_ramp, 0.8f * 0.8f * 0.95f);
    for (int k = 0; k < 20; ++k) u.path_look_ahead();
    EXPECT_FLOAT_EQ(u.anim.speed_ramp, 0.2f) << "never below 0.2";
    Word(3, 2) &= ~(1u << 15);
    Word(4, 2) &= ~(1u << 15);
    u.path_look_ahead();
    EXPECT_FLOAT_EQ(u.anim.speed_ramp, 0.2f * 1.1f);
    for (int k = 0; k < 30; ++k) u.path_look_ahead();
    EXPECT_FLOAT_EQ(u.anim.speed_ramp, 1.0f) << "up to the ramp limit";
}

// A man walking row 2 meets another facing him in the next cell of his
// path, (3, 2): he plans the path again from where he stands.
class PathBlocked : public UnitWalk {
protected:
    soldier& MeetAManFacingHim() {
        Make(24);
        Build();
        elements_data_base[kOpen][26] = 100;
        soldier& u = Walker(Centre(2, 2));
        u.facing = 0.0f;
        u.plan_move(u.position, Centre(12, 2));
        EXPECT_NE(u.path_spline, nullptr);
        EXPECT_EQ(u.path_cells[1].column, 3);
        soldier& b = Man(0, 2);
        b.position = Centre(3, 2);
        b.facing = 3.1415927f;
        b.cell = Cell(3, 2);
        TheMovementGrid.mark_occupied_cells(b.cell, b);
        EXPECT_NE(Word(3, 2) & (1u << 15), 0u);
        return u;
    }
};

TEST_F(PathBlocked, WithANewPathTheManWalksItFromItsStart) {
    soldier& u = MeetAManFacingHim();
    const float old_length = u.path_length_units;  // 11 cells of 2.5
    u.update_model();
    ASSERT_NE(u.path_spline, nullptr);
    EXPECT_EQ(u.path_cells[0].column, 2);
    EXPECT_EQ(u.path_cells[0].row, 2);
    EXPECT_FALSE(u.path_cells[1].column == 3 && u.path_cells[1].row == 2) << "round the man in (3, 2)";
    // One tick along it, by the step worked out before the look-ahead.
    EXPECT_FLOAT_EQ(old_length, 27.5f);
    EXPECT_NEAR(u.path_t, 0.001f + 2.0f * 1.11111f * 0.067f / 27.5f, 1e-6f);
    EXPECT_EQ(u.action, UNIT_ACT_MOVE_AVG);
}

TEST_F(PathBlocked, WithoutOneTheManStandsWhereHeIsAndTriesAgainLater) {
    soldier& u = MeetAManFacingHim();
    // The destination within 2.5 of him: no path is planned.
    u.reserved_position = {u.position.x, 0.0f, u.position.z + 2.0f};
    const Vec3 before = u.position;
    u.update_model();
    EXPECT_EQ(u.path_spline, nullptr);
    EXPECT_EQ(u.path, nullptr);
    EXPECT_FLOAT_EQ(u.position.x, before.x) << "stands where he is";
    EXPECT_FLOAT_EQ(u.position.z, before.z);
    EXPECT_EQ(u.action, UNIT_ACT_REST);
    // The queued move takes the place of the queued rest.
    EXPECT_EQ(u.actions[0].type, UNIT_ACT_MOVE_AVG);
    EXPECT_EQ(u.actions[0].p1, 3000);
    u.update_model();  // the next tick, without a path
    EXPECT_FLOAT_EQ(u.position.x, before.x);
}

TEST_F(UnitWalk, AVehicleLooksAtTheCellsBesideItsWayEvenAtTheMapEdge) {
    Make(16);
    Build();
    soldier& tank = Vehicle(2, 0);
    tank.cell = Cell(1, 0);
    tank.anim.speed_ramp = tank.anim.ramp_limit = 1.0f;
    // Along the map's first row, column growing (code 4).
    tank.path_cells = {{1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {5, 0, -1}, {5, 0, -1}};
    tank.path_cell_count = 5;
    tank.path_cell_index = 0;
    // The footprint of c1 = (2, 0) is s + W, s + W - 1 and s + W + 1: one
    // column on, and the cells just before and after it in index order.
    tank.path_look_ahead();
    EXPECT_FLOAT_EQ(tank.anim.speed_ramp, 1.0f);
    Word(3, 1) |= 1u << 15;
    tank.path_look_ahead();
    EXPECT_FLOAT_EQ(tank.anim.speed_ramp, 0.95f);
    // On the last column the footprint lies past the map's last cell.
    tank.cell = Cell(14, 15);
    tank.path_cells = {{14, 15, 4}, {15, 15, 4}, {15, 15, -1}};
    tank.path_cell_count = 2;
    tank.path_look_ahead();
    EXPECT_FLOAT_EQ(tank.anim.speed_ramp, 1.0f);  // nothing read there slows it
}

// Where its way cuts a corner a vehicle stands a cell off its path: the
// cells it looks at beside the next one are its own block, which slow it
// no more than they bar its path search; another unit there does.
TEST_F(UnitWalk, AVehiclesOwnBlockBesideItsWayDoesNotSlowIt) {
    Make(16);
    Build();
    soldier& tank = Vehicle(2, 0);
    soldier& other = Man(0);
    for (const bool another : {false, true}) {
        SCOPED_TRACE(another ? "another unit beside the way" : "only its own block");
        // Nobody marked: the grid clears.
        TheScenario->unit_count = 0;
        TheMovementGrid.rebuild_occupancy();
        // Stood on (6, 7), its block (5-7, 6-8); its path runs the diagonal
        // (5, 5), (6, 6), (7, 7), whose look beside (6, 6) is (7, 7),
        // (8, 7) and (7, 8).
        tank.cell = Cell(6, 7);
        TheMovementGrid.mark_occupied_cells(tank.cell, tank);
        if (another) {
            TheMovementGrid.clear_occupied_cells(tank.cell, tank);
            other.cell = Cell(7, 7);
            TheMovementGrid.mark_occupied_cells(other.cell, other);
        }
        tank.anim.speed_ramp = tank.anim.ramp_limit = 1.0f;
        tank.path_cells = {{5, 5, 5}, {6, 6, 5}, {7, 7, 5}, {8, 8, -1}, {8, 8, -1}};
        tank.path_cell_count = 4;
        tank.path_cell_index = 0;
        tank.path_look_ahead();
        EXPECT_FLOAT_EQ(tank.anim.speed_ramp, another ? 0.95f : 1.0f);
    }
}

TEST_F(UnitWalk, AProneManRisesBeforeElement11) {
    Make(16);
    map->Element(3, 2, 11);
    Build();
    soldier& u = Walker(Centre(2, 2));
    u.anim.stance = 0;
    u.path_cells = {{2, 2, 4}, {3, 2, 4}, {4, 2, -1}, {4, 2, -1}};
    u.path_cell_count = 3;
    u.clear_actions();
    u.path_look_ahead();
    EXPECT_EQ(u.anim.stance, 1);
    EXPECT_GE(u.find_action(UNIT_ACT_MOVE_AVG), 0);
    soldier& crouched = Walker(Centre(2, 2));
    crouched.path_cells = u.path_cells;
    crouched.path_cell_count = 3;
    crouched.clear_actions();
    crouched.path_look_ahead();
    EXPECT_EQ(crouched.find_action(UNIT_ACT_MOVE_AVG), -1) << "only a prone man rises";
}

TEST_F(UnitWalk, VaultingALowWall) {
    struct Case {
        float wall_distance;
        int element_kind;
        bool inserted_before;
        bool vaults;
    } cases[] = {
        {2.0f, 0, false, true},  {2.5f, 12, false, true},  {2.6f, 0, false, false},
        {2.0f, 13, false, false}, {2.0f, 0, true, false},
    };
    for (const Case& c : cases) {
        Make(16);
        ElementRecord& low = elements_data_base[9];
        low[24] = low[25] = low[26] = 100;
        low[34] = 4;  // a low obstacle
        low[22] = c.element_kind;
        map->Element(3, 2, 9);
        Build();
        soldier& u = Walker(Centre(2, 2));
        u.anim.stance = 1;
        u.plan_move(u.position, Centre(8, 2));
        u.move_to(u.position, 3.1415927f / 2.0f);  // facing +x, along the path
        u.clear_actions();
        if (c.inserted_before) u.action_history[2] = {-1, 206, -10, 0};
        Wall wall({u.position.x + c.wall_distance, u.position.y, u.position.z});
        u.path_look_ahead();
        EXPECT_EQ(u.find_action_value(206) >= 0, c.vaults) << c.wall_distance << " " << c.element_kind;
        if (c.vaults) {
            EXPECT_EQ(u.anim.stance, 2);
            EXPECT_EQ(u.anim.previous_stance, 2);
            EXPECT_EQ(u.anim.inserted_animation, 53);
            const unit_action& e = u.actions[u.find_action_value(206)];
            EXPECT_EQ(e.type, -1);
            EXPECT_EQ(e.p1, -10);
        }
        TheMovementGrid.release();
        TheTerrainMap = nullptr;
    }
}

TEST_F(UnitWalk, TurningOnTheSpot) {
    Make(16);
    Build();
    records_[50][4] = 20;  // frames of the turn
    struct Case {
        int kind;
        float from, to;
        int left;
        float rate;
    } cases[] = {
        {0, 0.0f, 1.0f, 0, 15.0f / 20.0f * 3.1415927f},
        {0, 1.0f, 0.5f, 1, 15.0f / 20.0f * 3.1415927f},
        {0, 0.2f, 6.0f, 1, 15.0f / 20.0f * 3.1415927f},  // left through north
        {1, 0.0f, 0.5f, 0, 0.22439769f},
    };
    for (const Case& c : cases) {
        soldier& u = c.kind == 0 ? Walker(Centre(5, 5)) : Vehicle(1, 0);
        u.position = Centre(5, 5);
        u.move_to(u.position, c.from);
        u.anim.animation_row = 50;
        u.action = UNIT_ACT_TURN;
        u.turn_heading = c.to;
        u.anim.turn_direction = static_cast<uint8_t>(c.left);
        u.anim.speed_factor_b = 1.0f;
        u.turn_step();
        float expected = c.from + (c.left ? -1.0f : 1.0f) * c.rate * 0.067f;
        if (expected < 0.0f) expected += 6.2831855f;
        EXPECT_NEAR(u.facing, expected, 1e-4f) << c.kind << " " << c.from;
        for (int k = 0; k < 400 && u.anim.speed_factor_b != 0.0f; ++k) u.turn_step();
        EXPECT_FLOAT_EQ(u.facing, c.to) << "snaps to the target";
        EXPECT_EQ(u.anim.speed_factor_b, 0.0f);
    }
}

// On the spot, at the type's rate, also on its way with caution (pace 3).
TEST_F(UnitWalk, AVehicleTurnsItsHullAtItsRate) {
    for (bool on_path : {false, true}) {
        SCOPED_TRACE(on_path ? "on a path with caution" : "no path");
        Make(16);
        Build();
        soldier& tank = Vehicle(2, 0);
        vehicle& v = *vehicle_table[tank.own_vehicle];
        v.type.set_real(29, 30.0f);  // degrees per second
        if (on_path) {
            v.pace_value = 3;
            tank.path_spline.reset(kit::Spline::Create({kit::V3d(13.75f, 0, 13.75f), kit::V3d(23.75f, 0, 13.75f)}));
        }
        tank.position = Centre(5, 5);
        tank.move_to(tank.position, 0.0f);
        tank.action = UNIT_ACT_TURN;
        tank.turn_heading = 0.2f;
        tank.vehicle_turn_step();
        EXPECT_NEAR(v.hull_turn_step, 0.067f * 30.0f * 0.017453292f, 1e-6f);
        EXPECT_NEAR(tank.facing, 0.067f * 30.0f * 0.017453292f, 1e-6f);
        EXPECT_FLOAT_EQ(tank.anim.speed_factor_b, 1.0f);
        for (int k = 0; k < 20; ++k) tank.vehicle_turn_step();
        EXPECT_FLOAT_EQ(tank.facing, 0.2f);
        EXPECT_EQ(v.hull_turn_step, 0.0f);
        tank.action = UNIT_ACT_REST;
        v.hull_turn_step = 1.0f;
        tank.vehicle_turn_step();
        EXPECT_EQ(v.hull_turn_step, 0.0f);
        TearDown();
        SetUp();
    }
}

}  // namespace

namespace {

TEST_F(UnitWalk, AVehicleOnItsPathGathersSpeed) {
    Make(16);
    Build();
    soldier& tank = Vehicle(2, 0);
    vehicle& v = *vehicle_table[tank.own_vehicle];
    v.type.set_real(25, 12.0f);  // top speed
    v.pace_value = 5;            // a move at pace 0
    tank.cell = Cell(5, 5);
    tank.anim.animation_row = 8002;
    tank.anim.speed_factor_a = 1.0f;
    tank.anim.speed_ramp = tank.anim.ramp_limit = 1.0f;
    tank.path_spline.reset(kit::Spline::Create({kit::V3d(13.75f, 0, 13.75f), kit::V3d(23.75f, 0, 13.75f)}));
    const float d = tank.step_distance();
    EXPECT_FLOAT_EQ(anim_row::stride(8002), 2.021f) << "a vehicle's crew walks at stride 2.021";
    const float speed = 0.7083f * 0.95f * 0.067f;
    EXPECT_FLOAT_EQ(v.current_speed, speed);
    // Open ground lets movement class 0 go at 5 %.
    EXPECT_FLOAT_EQ(d, speed * 0.05f * 0.067f);
    EXPECT_FLOAT_EQ(tank.anim.tick_speed_factor, d / (2.021f * 0.067f));
    v.current_speed = 20.0f;
    tank.step_distance();
    EXPECT_FLOAT_EQ(v.current_speed, 12.0f * 0.95f) << "held to the paced top speed";
}

// The drive's stride goes to the row for every unit of the battle, while the
// start-up table keeps the file's for the next battle; a write of what the
// row already reads keeps nothing.
TEST_F(UnitWalk, ADrivesStrideIsTheBattlesAndLeavesTheTableAsRead) {
    Make(16);
    Build();
    soldier& tank = Vehicle(2, 0);
    records_[8002].set_real(3, 2.021f);
    tank.cell = Cell(5, 5);
    tank.anim.speed_factor_a = 1.0f;
    tank.path_spline.reset(kit::Spline::Create({kit::V3d(13.75f, 0, 13.75f), kit::V3d(23.75f, 0, 13.75f)}));
    tank.anim.animation_row = 8002;
    tank.step_distance();
    EXPECT_TRUE(anim_row::StrideWrites.rows.empty()) << "the move row's own stride";
    tank.anim.animation_row = 8001;  // the rest, played on the path
    tank.step_distance();
    tank.step_distance();
    ASSERT_EQ(anim_row::StrideWrites.rows.size(), 1u);
    EXPECT_EQ(anim_row::StrideWrites.rows[0].first, 8001);
    EXPECT_FLOAT_EQ(anim_row::stride(8001), 2.021f);
    EXPECT_EQ(records_[8001].real(3), 0.0f) << "the start-up table";
    EXPECT_EQ(anim_row::stride(8004), 0.0f);
    anim_row::StrideWrites.write(7999, 1.5f);
    anim_row::StrideWrites.write(8004, 2.021f);
    ASSERT_EQ(anim_row::StrideWrites.rows.size(), 3u);
    EXPECT_EQ(anim_row::StrideWrites.rows[0].first, 7999) << "by row";
    EXPECT_EQ(anim_row::StrideWrites.rows[2].first, 8004);
    EXPECT_FLOAT_EQ(anim_row::stride(7999), 1.5f);
}

TEST_F(UnitWalk, BailingOutAndImmobilisedCrewPickTheirVehiclesRows) {
    Make(16);
    Build();
    soldier& tank = Vehicle(2, 0);
    vehicle& v = *vehicle_table[tank.own_vehicle];
    v.type[10] = 8031;  // crew set: base 8030
    tank.on_vehicle_immobilised();
    EXPECT_EQ(v.immobilised_row, 8057);
    EXPECT_EQ(tank.actions[0].type, UNIT_ACT_IMMOBILISED);
    tank.start_bail_out();
    EXPECT_EQ(v.knocked_out_row, 8058);
}

}  // namespace

namespace {

using CellTests = MovementFixture;

// The element id when the stance's speed column (24 + stance) is 0; else
// -2 for a cell marked in bit 14 or 15, else -1.
TEST_F(CellTests, BlockingForStanceByElementAndMarks) {
    Make(8);
    elements_data_base[20][24] = 0;  // prone cannot enter
    elements_data_base[20][25] = 1;
    elements_data_base[20][26] = 1;
    map->Element(3, 3, 20);
    Build();
    soldier& man = Man(0, 1);
    struct Case {
        const char* name;
        int stance;
        uint32_t mark;
        int want;
    } cases[] = {
        {"prone on element 20", 0, 0, 20},
        {"crouched on element 20", 1, 0, -1},
        {"crouched on element 20 marked in bit 14", 1, 1u << 14, -2},
        {"standing on element 20 marked in bit 15", 2, 1u << 15, -2},
        {"prone on element 20 marked", 0, 1u << 15, 20},
    };
    for (const Case& c : cases) {
        man.anim.stance = c.stance;
        Word(3, 3) = (Word(3, 3) & ~((1u << 14) | (1u << 15))) | c.mark;
        EXPECT_EQ(man.cell_blocking_for_stance(3, 3), c.want) << c.name;
        const Vec3 point = {TheTerrainMap->origin_x + 3 * 2.5f + 1.0f, 0.0f, TheTerrainMap->origin_z + 3 * 2.5f + 1.0f};
        EXPECT_EQ(man.point_blocking_for_stance(point), c.want) << c.name << " at a point";
    }
    EXPECT_EQ(man.cell_blocking_for_stance(8, 0), -1) << "outside the map";
}

TEST_F(CellTests, TheUncalledPredicatesAtTheirIdsAndAnother) {
    Make(8);
    elements_data_base[50][34] = 1 << 11;
    elements_data_base[51][34] = 1 << 10;
    Build();
    const auto put = [&](int x, int z, int e) { Word(x, z) = (Word(x, z) & ~0x7Fu) | uint32_t(e); };
    const auto with = [&](int e) {
        put(1, 1, e);
        return Cell(1, 1);
    };
    for (int e : {26, 30, 32, 36, 39, 42}) EXPECT_TRUE(cell_in_element_set_a(with(e))) << e;
    EXPECT_FALSE(cell_in_element_set_a(with(27)));
    for (int e : {60, 63, 66}) EXPECT_TRUE(cell_in_element_set_b(with(e))) << e;
    EXPECT_FALSE(cell_in_element_set_b(with(61)));
    for (int e : {59, 19}) EXPECT_TRUE(cell_is_element_59_or_19(with(e))) << e;
    EXPECT_FALSE(cell_is_element_59_or_19(with(18)));
    EXPECT_TRUE(cell_flag_bit_11(with(50)));
    EXPECT_FALSE(cell_flag_bit_11(with(51)));
    EXPECT_FALSE(cell_in_element_set_a(-1)) << "outside the map";

    struct Pair {
        int first, second, want;
    } pairs[] = {{17, 5, 2}, {17, 17, 0}, {5, 17, 1}, {5, 6, 0}};
    for (const Pair& p : pairs) {
        put(1, 1, p.first);
        put(2, 2, p.second);
        EXPECT_EQ(cells_element_17_change(Cell(1, 1), Cell(2, 2)), p.want) << p.first << " " << p.second;
    }
}

}  // namespace
