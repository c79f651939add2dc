// Order execution: joining and resuming moves, finished orders, leg ends,
// path blockers and the retried move.
#include <gtest/gtest.h>

#include <string>

#include "engage_fixture.h"
#include "simulation/battle_tables.h"
#include "simulation/movement_grid.h"

namespace {

constexpr float Pi = 3.1415927f;

class OrderExecutionTest : public EngageFixture {
protected:
    // A squad of side 0 whose group carries out a move of the kind to the
    // point, and the squad's first man standing at `at`.
    soldier& MemberOfMovingGroup(int kind, const Vec3& point, const Vec3& at) {
        full_group& g = Squad(0, {0, 0, 0});
        EXPECT_TRUE(g.orders.AddMove(false, kind, 900, point));
        soldier& u = *g.first_unit;
        u.position = at;
        return u;
    }
    static bool MoveQueued(const soldier& u) { return u.find_action(UNIT_ACT_MOVE_AVG) >= 0; }
    // A fresh battle for the next case of a table.
    void Again() {
        TearDown();
        SetUp();
    }
};

TEST_F(OrderExecutionTest, JoiningTheGroupMoveByDistanceAndKind) {
    struct Case {
        const char* name;
        int kind;
        float dx, dz;  // from the group's move point
        bool arrived;
        int stance;  // the kind's pace: 0 standing, 1 crouched, 2 prone
    } cases[] = {
        {"4.9 on x counts as there", 1, 4.9f, 1.0f, true, -1},
        {"4.9 on z counts as there", 1, -2.0f, -4.9f, true, -1},
        {"5.0 on x is sent, march crouched", 1, 5.0f, 0.0f, false, 1},
        {"5.0 on z, assault standing", 0, 0.0f, 5.0f, false, 2},
        {"cautious move goes prone", 2, -7.0f, 3.0f, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Vec3 point = {60.0f, 0.0f, 80.0f};
        soldier& u = MemberOfMovingGroup(c.kind, point, {point.x + c.dx, 0.0f, point.z + c.dz});
        u.anim.stance = 1;
        u.follow_current_order();
        if (c.arrived) {
            // Counted as arrived: its slots were never given a move.
            EXPECT_EQ(u.orders.count, 0);
            EXPECT_FALSE(MoveQueued(u));
        } else {
            ASSERT_EQ(u.orders.count, 1);
            const AIGroupOrder own = u.orders.GetCurrent();
            EXPECT_EQ(own.kind, c.kind);
            EXPECT_EQ(own.value, 1000);  // the current turn
            EXPECT_FLOAT_EQ(own.start_point.x, 60.0f);
            EXPECT_FLOAT_EQ(own.start_point.z, 80.0f);
            EXPECT_EQ(u.orders.arrived, Arrival::None);
            EXPECT_TRUE(MoveQueued(u));
            EXPECT_EQ(u.anim.stance, c.stance);
        }
        Again();
    }
}

TEST_F(OrderExecutionTest, WithoutFollowingThePlayerAUnitNeverJoins) {
    soldier& u = MemberOfMovingGroup(1, {60, 0, 80}, {10, 0, 10});
    u.orders.follow_player_orders = 0;
    u.follow_current_order();
    EXPECT_EQ(u.orders.count, 0);
    EXPECT_FALSE(MoveQueued(u));
}

// A restart after contact moves the group's first point to where its men
// stood; a man who joins then is sent on to where the group was sent, and
// one standing at the restart point has not arrived.
TEST_F(OrderExecutionTest, AManJoinsARestartedGroupMoveTowardWhereItWasSent) {
    const Vec3 sent = {60.0f, 0.0f, 80.0f};
    const Vec3 halted = {20.0f, 0.0f, 30.0f};
    soldier& u = MemberOfMovingGroup(1, sent, halted);
    full_group& g = *group_table[u.group];
    g.orders.slots[g.orders.current].start_point = halted;
    u.follow_current_order();
    ASSERT_EQ(u.orders.count, 1);
    EXPECT_EQ(u.orders.arrived, Arrival::None);
    EXPECT_FLOAT_EQ(u.orders.GetCurrent().start_point.x, 60.0f);
    EXPECT_FLOAT_EQ(u.orders.GetCurrent().start_point.z, 80.0f);
    EXPECT_TRUE(MoveQueued(u));
}

TEST_F(OrderExecutionTest, AnArrivedUnitDropsItsFinishedListButKeepsItsOwnOrder) {
    full_group& g = Squad(0, {0, 0, 0});
    soldier& u = *g.first_unit;
    ASSERT_TRUE(u.orders.AddMove(false, 1, 5, {40, 0, 40}));
    ASSERT_TRUE(u.orders.AddMove(true, 2, 6, {50, 0, 40}));
    ASSERT_TRUE(u.orders.own_order.SetDefend(3, 77, 45, 150, 90));
    u.orders.arrived = Arrival::Arrived;
    u.follow_current_order();
    EXPECT_EQ(u.orders.count, 0);
    EXPECT_EQ(u.orders.current, -1);
    EXPECT_EQ(u.orders.slots[0].valid, 0);
    EXPECT_EQ(u.orders.slots[1].valid, 0);
    EXPECT_EQ(u.orders.own_order.valid, 1);
    EXPECT_EQ(u.orders.own_order.value, 77);
    EXPECT_EQ(u.orders.own_order.facing, 45);
    EXPECT_EQ(u.orders.follow_player_orders, 1);
}

TEST_F(OrderExecutionTest, AttackGroupOrderWithNoTargetLeft) {
    enum Target { LeftPlay, EmptySlot, OutsideTable, InPlay };
    struct Case {
        const char* name;
        Target target;
        bool cleared;
    } cases[] = {
        {"target group eliminated", LeftPlay, true},
        {"slot of no group", EmptySlot, true},
        {"index outside the table", OutsideTable, true},
        {"target group in play: the unit faces it", InPlay, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        full_group& own = Squad(0, {0, 0, 0});
        full_group& enemy = Squad(1, {0, 0, -300}, Pi);
        for (soldier* m = enemy.first_unit; m; m = m->next_in_group) m->spotted = 0;  // nothing visible
        int32_t target = enemy.index;
        if (c.target == LeftPlay) enemy.status = GroupEliminated;
        if (c.target == EmptySlot) target = 200;
        if (c.target == OutsideTable) target = 100000;
        soldier& u = *own.first_unit;
        ASSERT_TRUE(u.orders.AddGroupFire(false, 7, 5, target));
        ASSERT_TRUE(u.orders.own_order.SetDefend(3, 1, 0, 150, 90));  // no default defence after
        u.orders.follow_player_orders = 1;
        u.orders.arrived = Arrival::Arrived;
        u.fire.cooldown_ms = -1;
        u.follow_current_order();
        if (c.cleared) {
            EXPECT_EQ(u.orders.count, 0);
            EXPECT_EQ(u.orders.current, -1);
        } else {
            EXPECT_EQ(u.orders.count, 1);
            EXPECT_EQ(u.engagement_range, 300);
        }
        Again();
    }
}

TEST_F(OrderExecutionTest, AFireOrderWaitsWhileTheWeaponCoolsDown) {
    full_group& own = Squad(0, {0, 0, 0});
    soldier& u = *own.first_unit;
    ASSERT_TRUE(u.orders.AddGroupFire(false, 7, 5, 250));
    u.orders.arrived = Arrival::Arrived;
    u.fire.cooldown_ms = 0;
    u.follow_current_order();
    EXPECT_EQ(u.orders.count, 1);
}

TEST_F(OrderExecutionTest, ReachingTheLastWaypointReportsArrivalOnlyWithoutContact) {
    for (const bool contact : {false, true}) {
        SCOPED_TRACE(contact ? "contact" : "no contact");
        full_group& g = Squad(0, {0, 0, 0});
        soldier& u = *g.first_unit;
        u.waypoints[0].point = {20, 0, 20};
        u.waypoints[0].pace = 1;
        u.waypoint_count = 1;
        g.orders.contact = contact ? 1 : 0;

        u.on_leg_done(0);  // the leg to the last waypoint starts
        EXPECT_EQ(u.waypoint_index, 1);
        EXPECT_EQ(u.orders.arrived, Arrival::None);
        u.position = u.path_destination;
        u.on_leg_done(0);  // and ends at its place
        EXPECT_EQ(u.waypoint_count, 0);
        EXPECT_EQ(u.waypoint_index, 0);
        EXPECT_EQ(u.orders.arrived, contact ? Arrival::None : Arrival::Arrived);
        Again();
    }
}

// A vehicle whose search gave up drives the part it found: where that ends,
// more than a cell short of where its path was to end, it has not arrived
// and its group is told nothing; at the end of its path it has arrived.
// Farther than a cell from its path's end, a unit's leg ended where its
// path search gave up: the unit is done with the move, short of its place,
// and reports no arrival.
TEST_F(OrderExecutionTest, AUnitArrivesOnlyWhereItsPathWasToEnd) {
    struct Case {
        bool vehicle;
        float short_by;
        Arrival arrived;
    } cases[] = {{true, 0.0f, Arrival::Arrived},   {true, 2.4f, Arrival::Arrived},   {true, 2.6f, Arrival::EndedShort},
                 {true, 128.8f, Arrival::EndedShort}, {false, 2.4f, Arrival::Arrived}, {false, 167.5f, Arrival::EndedShort}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.vehicle ? "vehicle " : "man ") + std::to_string(c.short_by));
        full_group& g = c.vehicle ? *Build(3004, 0) : Squad(0, {0, 0, 0});
        soldier& u = *g.first_unit;
        ASSERT_EQ(u.is_vehicle_unit(), c.vehicle);
        // The squad's other men are at their places.
        for (soldier* m = u.next_in_group; m && !c.vehicle; m = m->next_in_group) m->orders.arrived = Arrival::Arrived;
        u.path_destination = {50, 0, 50};
        u.position = {50, 0, 50 - c.short_by};
        u.on_leg_done(0);
        EXPECT_EQ(u.orders.arrived, c.arrived);
        EXPECT_EQ(g.orders.arrived, c.arrived == Arrival::Arrived ? Arrival::Arrived : Arrival::None)
            << "the group's arrival follows the report";
        Again();
    }
}

// The end of a burst finishes a fire order, not a move the man fired on.
TEST_F(OrderExecutionTest, AFinishedFireOrderMarksTheUnitArrivedAndABurstOnTheWayDoesNot) {
    struct Case {
        int kind;  // of the man's order, -1 none
        Arrival arrived;
    } cases[] = {{-1, Arrival::Arrived},
                 {OrderAttackLocation, Arrival::Arrived},
                 {OrderMarch, Arrival::None},
                 {OrderAssault, Arrival::None},
                 {OrderCautiousMove, Arrival::None}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        soldier& u = *Squad(0, {0, 0, 0}).first_unit;
        if (c.kind == OrderAttackLocation) {
            ASSERT_TRUE(u.orders.AddPointFire(false, OrderAttackLocation, 1000, {0, 0, 60}));
        } else if (c.kind >= 0) {
            ASSERT_TRUE(u.orders.AddMove(false, c.kind, 1000, {0, 0, 60}));
        }
        u.on_leg_done(1);
        EXPECT_EQ(u.orders.arrived, c.arrived);
        Again();
    }
}

TEST_F(OrderExecutionTest, AnInterruptedMoveResumesAfter150TurnsAndAQuietSpell) {
    struct Case {
        const char* name;
        int64_t next_frame;
        int32_t engaged_ago_ms;
        bool contact;
        bool resumes;
    } cases[] = {
        {"value + 151", 1151, 60000, false, true},
        {"value + 150", 1150, 60000, false, false},
        {"engagement 30000 ms ago", 1151, 30000, false, true},
        {"engagement 29999 ms ago", 1151, 29999, false, false},
        {"contact flag set", 1151, 60000, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        full_group& g = Squad(0, {0, 0, 0});
        soldier& u = *g.first_unit;
        ASSERT_TRUE(u.orders.AddMove(false, 1, 1000, {0, 0, 60}));
        u.orders.own_order.SetDefend(3, 1, 0, 150, 90);
        next_frame_turn = c.next_frame;
        g.last_engagement_ms = 100000 - c.engaged_ago_ms;
        g.orders.contact = c.contact ? 1 : 0;
        u.follow_current_order();
        EXPECT_EQ(MoveQueued(u), c.resumes);
        EXPECT_EQ(u.orders.arrived, Arrival::None);
        Again();
    }
}

TEST_F(OrderExecutionTest, AMoveWithin2Point5OfItsPointHasArrived) {
    for (const float dx : {2.4f, 2.6f}) {
        SCOPED_TRACE(dx);
        soldier& u = *Squad(0, {0, 0, 0}).first_unit;
        ASSERT_TRUE(u.orders.AddMove(false, 1, 1000, {dx, 0, 0}));
        u.follow_current_order();
        // Arrived, the finished move is dropped from the list.
        EXPECT_EQ(u.orders.count, dx < 2.5f ? 0 : 1);
        Again();
    }
}

// Starting a group's move records each unit's start in its slot's first
// point; the unit has arrived only near the slot's destination. One on its
// way (sent on from the slot's point, a move under way) arrives where that
// move ends, not at the slot it passes.
TEST_F(OrderExecutionTest, AStartedMoveArrivesAtItsDestinationNotWhereItStarted) {
    struct Case {
        const char* name;
        Vec3 first, destination;
        bool on_its_way;
        bool arrived;
    } cases[] = {
        {"just started, 60 to go", {0, 0, 0}, {0, 0, 60}, false, false},
        {"2.4 from the destination, far from the start", {0, 0, -60}, {0, 0, 2.4f}, false, true},
        {"2.4 from the destination, sent on from it", {0, 0, -60}, {0, 0, 2.4f}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        soldier& u = *Squad(0, {0, 0, 0}).first_unit;
        ASSERT_TRUE(u.orders.AddMove(false, 1, 1000, c.destination));
        u.orders.slots[u.orders.current].start_point = c.first;
        if (c.on_its_way) u.queue_action(UNIT_ACT_MOVE_AVG, -1, 0, 0);
        u.follow_current_order();
        EXPECT_EQ(u.orders.arrived, c.arrived ? Arrival::Arrived : Arrival::None);
        EXPECT_EQ(u.orders.count, c.arrived ? 0 : 1);
        Again();
    }
}

class PathBlockerTest : public OrderExecutionTest {
protected:
    void SetUp() override {
        OrderExecutionTest::SetUp();
        TheMovementGrid.cells.assign(16, movement_cell{});
        TheMovementGrid.width = TheMovementGrid.height = 4;
        TheMovementGrid.cell_count = 16;
    }
    void TearDown() override {
        TheMovementGrid.release();
        OrderExecutionTest::TearDown();
    }
    static constexpr int32_t kCell = 5;
    // The blocker stands in kCell.
    void Occupy(const soldier& b) { TheMovementGrid.cells[kCell].occupant = static_cast<int16_t>(b.index); }
    static void Walking(soldier& u, float speed) {
        u.anim.animation_id = 100 + u.index;
        Anim_data_base[u.anim.animation_id].set_real(3, speed);
    }
    // The lorry group's vehicle unit, on the side.
    soldier& VehicleUnit(int side) {
        full_group& g = *Build(3004, side);
        for (soldier* m = g.first_unit; m; m = m->next_in_group)
            if (m->is_vehicle_unit()) return *m;
        ADD_FAILURE() << "no vehicle unit";
        return *g.first_unit;
    }
};

TEST_F(PathBlockerTest, BlockerClassByKindsAndSides) {
    struct Case {
        bool vehicle, blocker_vehicle, other_side;
        int expected;
    } cases[] = {
        {false, false, false, 0}, {false, false, true, 4},  {false, true, false, 8}, {false, true, true, 12},
        {true, false, false, 16}, {true, false, true, 20},  {true, true, false, 24}, {true, true, true, 28},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.vehicle << c.blocker_vehicle << c.other_side);
        soldier& u = c.vehicle ? VehicleUnit(0) : Man(0, {0, 0, 0});
        soldier& b = c.blocker_vehicle ? VehicleUnit(c.other_side ? 1 : 0) : Man(c.other_side ? 1 : 0, {0, 0, -3});
        ASSERT_EQ(u.is_vehicle_unit(), c.vehicle);
        ASSERT_EQ(b.is_vehicle_unit(), c.blocker_vehicle);
        u.facing = 0.1f;
        b.facing = 0.1f + Pi / 2 + 0.01f;  // more than a quarter turn apart
        Occupy(b);
        EXPECT_EQ(u.react_to_path_blocker(kCell), c.expected);
        Again();
    }
}

TEST_F(PathBlockerTest, AQuarterTurnApartIsStillTheSameWay) {
    soldier& u = Man(0, {0, 0, 0}, 6.2f);
    soldier& b = Man(1, {0, 0, -3}, 6.2f + Pi / 2 - 0.02f - 2 * Pi);
    Occupy(b);
    // At rest the blocker is walked round: result 0, never the class 4.
    EXPECT_EQ(u.react_to_path_blocker(kCell), 0);
}

TEST_F(PathBlockerTest, TheFollowerHalvesItsBoostUntilItPlansRound) {
    soldier& u = Man(0, {0, 0, 0}, 1.0f);
    soldier& b = Man(0, {0, 0, -3}, 1.0f);
    Walking(u, 1.0f);
    Walking(b, 1.5f);
    u.speed_boost = u.speed_limit = 1.0f;
    b.speed_boost = 0.5f;
    b.speed_limit = 1.0f;
    Occupy(b);

    EXPECT_EQ(u.react_to_path_blocker(kCell), 0);  // slower than the blocker
    EXPECT_FLOAT_EQ(u.speed_boost, 0.5f);
    EXPECT_FLOAT_EQ(b.speed_boost, 0.7f);
    EXPECT_EQ(u.find_action(UNIT_ACT_MOVE_AVG), -1);

    EXPECT_EQ(u.react_to_path_blocker(kCell), 0);
    // Below 0.3: no path round it on this empty map, so the move is retried,
    // and the boost is back at its limit.
    EXPECT_FLOAT_EQ(u.speed_boost, 1.0f);
    EXPECT_FLOAT_EQ(b.speed_boost, 0.98f);
    ASSERT_EQ(u.find_action(UNIT_ACT_MOVE_AVG), 0);
    EXPECT_EQ(u.actions[0].p1, 3000);

    Walking(u, 2.0f);
    EXPECT_EQ(u.react_to_path_blocker(kCell), 1);  // at least as fast
    EXPECT_FLOAT_EQ(b.speed_boost, 1.0f);           // capped at its limit
}

TEST_F(PathBlockerTest, NoReactionWithoutALiveOccupant) {
    soldier& u = Man(0, {0, 0, 0});
    u.speed_boost = 1.0f;
    for (const int16_t occupant : {int16_t{-1}, static_cast<int16_t>(u.index), int16_t{900}}) {
        SCOPED_TRACE(occupant);
        TheMovementGrid.cells[kCell].occupant = occupant;
        EXPECT_EQ(u.react_to_path_blocker(kCell), 0);
        EXPECT_FLOAT_EQ(u.speed_boost, 1.0f);
        EXPECT_EQ(u.find_action(UNIT_ACT_MOVE_AVG), -1);
    }
}

TEST_F(OrderExecutionTest, RetryMoveLeavesRestCurrentAndAMoveQueuedFor3000Ms) {
    soldier& u = Man(0, {0, 0, 0});
    u.action = UNIT_ACT_FIRE;
    u.queue_action(UNIT_ACT_TURN, -1, 0, 0);
    u.queue_action(UNIT_ACT_AIM, -1, 0, 0);
    u.retry_move();
    EXPECT_EQ(u.action, UNIT_ACT_REST);
    EXPECT_EQ(u.actions[0].type, UNIT_ACT_MOVE_AVG);
    EXPECT_EQ(u.actions[0].p1, 3000);
    EXPECT_EQ(u.actions[1].type, -1);
    EXPECT_EQ(u.actions[1].value, -1);
}

TEST_F(OrderExecutionTest, AbortFireDropsTheTargetAndForgetsTheAttacker) {
    soldier& u = Man(0, {0, 0, 0});
    soldier& t = Man(1, {0, 0, -30});
    soldier stranger;
    struct Case {
        const char* name;
        soldier* attacker;
        bool burst_ended;
    } cases[] = {{"live attacker", &t, true}, {"no attacker", nullptr, false}, {"stale attacker", &stranger, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        u.fire.target_unit = t.index;
        t.incoming_fire = 2;
        u.last_attacker = c.attacker;
        u.fire.firing = 1;
        u.closing_in[0] = u.closing_in[1] = 1;
        u.abort_fire();
        EXPECT_EQ(u.fire.target_unit, -1);
        EXPECT_EQ(t.incoming_fire, 1);
        EXPECT_EQ(u.last_attacker, nullptr);
        EXPECT_EQ(u.fire.firing, c.burst_ended ? 0 : 1);
        EXPECT_EQ(u.closing_in[0] + u.closing_in[1] + u.closing_in[2], 0);
    }
}

TEST_F(OrderExecutionTest, APathEndingOffOrderStopsShortWithoutArriving) {
    soldier& u = *Squad(0, {0, 0, 0}).first_unit;
    u.orders.own_order.SetDefend(3, 1, 0, 150, 90);
    u.action = UNIT_ACT_MOVE_AVG;
    u.move_direction = -1;
    u.on_path_finished();
    EXPECT_EQ(u.move_direction, 1);
    EXPECT_EQ(u.orders.arrived, Arrival::None);
    EXPECT_EQ(u.stopped_short, 0);

    u.action = UNIT_ACT_REST;
    u.move_direction = -1;
    u.on_path_finished();  // at rest with no path: nothing ends
    EXPECT_EQ(u.move_direction, -1);

    ASSERT_TRUE(u.orders.AddMove(false, 1, 5, {0, 0, 40}));
    u.on_path_finished();  // on a move: the leg ends and the unit has arrived
    EXPECT_EQ(u.move_direction, 1);
    EXPECT_EQ(u.orders.arrived, Arrival::Arrived);
}

TEST_F(OrderExecutionTest, ThinkRestartsTheIncomingFireTimer) {
    soldier& u = Man(0, {0, 0, 0});
    u.incoming_fire = 3;
    u.incoming_fire_timer.restart(120000);
    SetGameClock(100000 + 119999);
    u.think();
    EXPECT_EQ(u.incoming_fire, 3);
    SetGameClock(100000 + 120000);
    u.think();
    EXPECT_EQ(u.incoming_fire, 0);
    EXPECT_EQ(u.incoming_fire_timer.period, 120000);
}

}  // namespace
