// A vehicle model's moving parts: wheels rolling and turning on the spot,
// the turret traversing to its target, the weapon mounts within their arcs.
#include <gtest/gtest.h>

#include <cmath>

#include "kit/frame.h"
#include "simulation/battle_tables.h"
#include "simulation/soldier.h"
#include "simulation/vehicle.h"

namespace {

// One vehicle in slot 0 driven by its vehicle unit, with a model root
// and frames made on demand; a tick of 100 ms.
class VehicleParts : public ::testing::Test {
protected:
    void SetUp() override {
        saved_step_ = UnitStepMs;
        UnitStepMs = 100;
        saved_slot_ = vehicle_table[0];
        vehicle_table[0] = &v;
        v.clear_model_tags();
        v.unit = &u;
        u.own_vehicle = 0;
        u.vehicle_kind = 2;
        u.position = {0, 0, 0};
        u.facing = 0;
        u.action = 0;
        u.status = 0;
        root = kit::Frame::Create();
    }
    void TearDown() override {
        vehicle_table[0] = saved_slot_;
        UnitStepMs = saved_step_;
        v.unit = nullptr;
        for (kit::Frame* f : made_) kit::Frame::Destroy(f);
        kit::Frame::Destroy(root);
    }
    kit::Frame* NewFrame() {
        kit::Frame* f = kit::Frame::Create();
        root->AddChild(f);
        made_.push_back(f);
        return f;
    }
    vehicle_mount& Mount(int32_t k, int32_t left, int32_t right) {
        vehicle_mount& m = v.mounts[k];
        m.frame = NewFrame();
        m.left_limit = left;
        m.right_limit = right;
        m.arc_offset = 0;
        return m;
    }

    vehicle v;
    soldier u;
    kit::Frame* root = nullptr;

private:
    int32_t saved_step_ = 0;
    vehicle* saved_slot_ = nullptr;
    std::vector<kit::Frame*> made_;
};

TEST_F(VehicleParts, WheelsRollOnAndWrapPast359) {
    struct Case {
        float angle, distance, circumference, expected;
    } cases[] = {
        {359.5f, 1.0f, 360.0f, 1.5f},     // 360.5 goes on from 1.5
        {10.0f, 2.5f, 2.5f, 10.0f + 360.0f - 359.0f},  // a whole turn: 370 gives 11
        {-358.0f, -2.0f, 360.0f, 719.0f},  // back past -359 takes |359 - angle|
        {20.0f, 0.0f, 2.5f, 20.0f},        // no distance, no roll
        {5.0f, 1.0f, 0.0f, 5.0f},          // no circumference: it cannot roll (not a division by 0)
    };
    for (const Case& c : cases) {
        v.wheels[0] = {1, c.circumference, NewFrame(), c.angle};
        u.update_wheels(c.distance);
        EXPECT_NEAR(v.wheels[0].angle, c.expected, 1e-3f) << c.angle << " + " << c.distance;
    }
}

TEST_F(VehicleParts, WheelFrameTurnsAboutItsZAxisByItsAngle) {
    kit::Frame* f = NewFrame();
    v.wheels[3] = {2, 2.0f, f, 90.0f};
    u.update_wheels(0.0f);
    // A quarter turn about z takes the right vector (1, 0, 0) to (0, 1, 0).
    EXPECT_NEAR(f->modelling.right.x, 0.0f, 1e-5f);
    EXPECT_NEAR(f->modelling.right.y, 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(v.wheels[3].angle, 90.0f) << "no distance";
}

TEST_F(VehicleParts, TurningOnTheSpotRestartsPast359AtZero) {
    u.action = UNIT_ACT_TURN;
    u.anim.tick_speed_factor = 1.0f;
    u.anim.turn_direction = 0;  // side 1 turns
    v.hull_turn_step = 0.05f;
    // Side 1 gains 1 / 100 x 100 = 1 degree; side 2 of a vehicle stays.
    v.wheels[0] = {1, 100.0f, NewFrame(), 358.5f};
    v.wheels[1] = {1, 100.0f, NewFrame(), 10.0f};
    v.wheels[2] = {2, 100.0f, NewFrame(), 10.0f};
    u.update_wheels(0.0f);
    EXPECT_FLOAT_EQ(v.wheels[0].angle, 0.0f);
    EXPECT_FLOAT_EQ(v.wheels[1].angle, 11.0f);
    EXPECT_FLOAT_EQ(v.wheels[2].angle, 10.0f);

    // A gun's other side goes back by 1 / 100 x 20, and past -359 restarts too.
    u.vehicle_kind = 1;
    v.wheels[2].angle = -358.9f;
    u.update_wheels(0.0f);
    EXPECT_NEAR(v.wheels[1].angle, 11.2f, 1e-4f);
    EXPECT_FLOAT_EQ(v.wheels[2].angle, 0.0f);

    // No hull step, no turn of the wheels.
    v.hull_turn_step = 0.0f;
    u.update_wheels(0.0f);
    EXPECT_NEAR(v.wheels[1].angle, 11.2f, 1e-4f);
}

TEST_F(VehicleParts, TurretTraversesToItsTargetAndWraps) {
    // rate 25 degrees a second over 0.1 s: 2.5 degrees a tick.
    struct Case {
        float facing, angle, target, hull_step, angle_after, step;
    } cases[] = {
        {1.0f, 0.0f, 1.005f, 0.0f, 0.0f, 0.0f},     // within 0.01 rad: stays
        {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},       // no target: step 0
        {1.0f, 0.0f, 0.5f, 0.0f, 357.5f, -2.5f},    // toward the smaller heading, wrapped
        {1.0f, 0.0f, 1.5f, 0.0f, 2.5f, 2.5f},       // toward the larger
        {0.0f, 359.0f, 0.1f, 0.0f, 1.5f, 2.5f},     // across north: past 360 goes on from 1.5
        {1.0f, 0.0f, 1.5f, 0.1f, 2.6f, 2.6f},       // the hull's radians added as they are
    };
    for (const Case& c : cases) {
        v.turret_frame = NewFrame();
        u.facing = c.facing;
        v.turret_angle = c.angle;
        v.turret_step = 99.0f;
        v.mount4_heading = c.target;
        v.hull_turn_step = c.hull_step;
        u.update_turret();
        EXPECT_NEAR(v.turret_angle, c.angle_after, 1e-3f) << c.angle << " to " << c.target;
        EXPECT_NEAR(v.turret_step, c.step, 1e-4f) << c.angle << " to " << c.target;
    }
    // A bailed-out crew leaves the turret where it is.
    u.status = 3;
    v.turret_angle = 10.0f;
    v.mount4_heading = 2.0f;
    u.update_turret();
    EXPECT_FLOAT_EQ(v.turret_angle, 10.0f);
}

TEST_F(VehicleParts, MountFrameHeadingFollowsHullAndTurn) {
    u.facing = 1.0f;
    Mount(0, 30, 30);
    EXPECT_NEAR(v.part_heading(0), 1.0f, 1e-4f);
    u.facing = 6.0f;
    EXPECT_NEAR(v.part_heading(0), 6.0f, 1e-4f);
    u.facing = -0.5f;
    EXPECT_NEAR(v.part_heading(0), 6.2831855f - 0.5f, 1e-4f) << "in [0, 2 pi)";
}

TEST_F(VehicleParts, MountsTurnWithinTheirArcs) {
    // Facing 1 rad; limits 30 and 30 about it: C = 27, D = 87.
    struct Case {
        int32_t left, right;
        float angle, target, angle_after, target_after;
    } cases[] = {
        {30, 30, 0.0f, 1.3f, 30.0f, 1.3f},       // clamped at the right limit
        {30, 30, 0.0f, 0.7f, -30.0f, 0.7f},      // and at the left one
        {30, 30, 0.0f, 1.02f, 0.0f, 0.0f},       // within 0.03 rad: reached, cleared
        {30, 30, 0.0f, 0.5f, 0.0f, 0.5f},        // G = 85.9 lies between C and D: blocked
        {30, 30, 0.0f, 5.9f, -30.0f, 5.9f},      // G = 395.3 stays above 360, outside them: it turns
        {360, 360, 0.0f, 0.7f, 260.0f, 0.7f},    // full circle: below 0 goes on from 360
        {360, 360, 350.0f, 1.5f, 90.0f, 1.5f},   // and past 360 from the remainder
    };
    for (const Case& c : cases) {
        vehicle_mount& m = Mount(1, c.left, c.right);
        m.angle = c.angle;
        m.target = c.target;
        m.traverse_speed = 1000;  // 100 degrees a tick
        u.facing = 1.0f;
        u.update_weapon_mounts();
        EXPECT_NEAR(m.angle, c.angle_after, 1e-3f) << c.left << " " << c.angle << " to " << c.target;
        EXPECT_FLOAT_EQ(m.target, c.target_after) << c.left << " " << c.angle << " to " << c.target;
        m.frame = nullptr;
    }
}

TEST_F(VehicleParts, ABlockedMountHoldsTheMountsAfterIt) {
    u.facing = 1.0f;
    vehicle_mount& first = Mount(0, 30, 30);
    vehicle_mount& full = Mount(1, 360, 360);
    vehicle_mount& limited = Mount(2, 30, 30);
    vehicle_mount& after_turret = Mount(5, 360, 360);
    full.target = after_turret.target = 1.5f;
    limited.target = 1.3f;
    first.target = 0.5f;  // in the blocked sector
    u.update_weapon_mounts();
    EXPECT_FLOAT_EQ(first.angle, 0.0f);
    EXPECT_FLOAT_EQ(full.angle, 0.0f);
    EXPECT_FLOAT_EQ(limited.angle, 0.0f);
    EXPECT_FLOAT_EQ(after_turret.angle, 0.0f);

    // Unblocked, each turns 25 x 0.1 = 2.5 degrees (the final table's
    // speed); mounts after the turret add the turret's step.
    first.target = 1.3f;
    v.turret_step = 0.5f;
    u.update_weapon_mounts();
    EXPECT_NEAR(first.angle, 2.5f, 1e-4f);
    EXPECT_NEAR(full.angle, 2.5f, 1e-4f);
    EXPECT_NEAR(limited.angle, 2.5f, 1e-4f);
    EXPECT_NEAR(after_turret.angle, 3.0f, 1e-4f);
    EXPECT_NEAR(first.aim, 1.0f, 1e-4f) << "the heading the mount's frame had";
}

}  // namespace
