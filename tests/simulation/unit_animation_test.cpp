// Animation selection: a unit's action becomes a request, the request an id.
#include <gtest/gtest.h>

#include <memory>

#include "tests/simulation/demo_install.h"
#include "battlefield/data_base.h"
#include "core/random.h"
#include "simulation/battle_tables.h"
#include "simulation/soldier.h"
#include "simulation/weapon_rows.h"
#include "simulation/weapon_slot.h"

namespace {

// A man of a weapon class in a stance, playing nothing yet, with the demo
// installation's figures to play on.
struct Man : soldier {
    // The figures member is built before this body runs, so a man has his figures from the start.
    // Stance 0 is prone and 1 crouched in the cases below.
    explicit Man(int32_t stance, int32_t weapon_class = 0) {
        anim.stance = stance;
        anim_class = weapon_class;
    }
    DemoInstall figures;
};

TEST(AnimationSelection, StoppingAWalkPlaysTheStopOfTheStance) {
    // The last two rows stop different walks, 19 and 141, and both come to 20: the stance decides
    // the stop, not the walk that was playing.
    struct Case {
        int32_t stance, walk, expected;
    } cases[] = {{0, 25, 26}, {1, 2, 3}, {2, 19, 20}, {2, 141, 20}};
    for (const Case& c : cases) {
        Man u(c.stance);
        u.anim.animation_id = c.walk;
        u.anim.common_animation = c.walk;
        u.action = 0;
        u.update_action_animation();
        EXPECT_EQ(u.anim.animation_id, c.expected) << c.stance;
        EXPECT_EQ(u.anim.common_animation, c.expected);
        EXPECT_FLOAT_EQ(u.anim.speed_factor_a, 1.0f);
    }
}

TEST(AnimationSelection, ARestVariantThatPlaysIsKeptWithoutADraw) {
    for (int32_t variant : {1, 17, 124, 127}) {
        Man u(1);
        u.anim.animation_id = variant;
        u.anim.common_animation = variant;
        u.action = UNIT_ACT_REST;
        // The count is compared with its value just before the call, because nothing reseeds the
        // generator here and earlier draws may still be in it.
        const uint64_t draws = RandDrawCount;
        u.update_action_animation();
        EXPECT_EQ(u.anim.animation_id, variant);
        EXPECT_EQ(RandDrawCount, draws) << variant;
    }
    Man walker(1);
    walker.anim.common_animation = 19;
    walker.action = UNIT_ACT_REST;
    SeedCrtRand(7);
    // The draw is taken ahead, then the seed is set again so that the selection meets the same
    // number. The count of 1 below holds because seeding also puts the counter back to zero.
    const int32_t r = CrtRand() % 6;
    SeedCrtRand(7);
    walker.update_action_animation();
    EXPECT_EQ(RandDrawCount, 1u);
    const int32_t crouch_rests[6] = {1, 17, 124, 125, 126, 127};
    EXPECT_EQ(walker.anim.animation_id, crouch_rests[r]);
}

TEST(AnimationSelection, SetBasesAndStances) {
    struct Case {
        // Sets lie 500 apart up to class 15: animation 44 of class 2 is 2 x 500 + 44 = 1044, and
        // class 15 rests at 15 x 500 + 1 = 7501. Class 16 rests at 16 x 500 + 8000 + 1 = 16001.
        int32_t weapon_class, stance, action, request, expected;
    } cases[] = {
        {16, 1, 0, 1, 16001},  // class 16 and up sit 8000 further
        {15, 1, 0, 1, 7501},
        {0, 1, 21, 211, 46},   // dying crouched while moving
        {0, 2, 0, 211, 46},
        {0, 0, 0, 6, 33},      // reload by stance
        {0, 2, 0, 6, 47},
        {0, 0, 0, 210, 21},    // stance transition to prone
        {0, 1, 0, 202, 9},     // aim
        {0, 0, 0, 203, 28},    // fire
        {2, 2, 0, 203, 1044},
        {0, 1, 0, 199, 109},   // surrender
        {0, 1, 0, 8, 8},       // grenade
        {3, 1, 0, 121, 1501},  // anti-tank fire is rest outside classes 0 and 1
        {0, 1, 0, 196, 196},   // no rule: itself
    };
    for (const Case& c : cases) {
        Man u(c.stance, c.weapon_class);
        u.action = c.action;
        EXPECT_EQ(u.anim.resolve_animation(u, c.request), c.expected) << c.request << " " << c.stance;
    }
}

TEST(AnimationSelection, AnAntiTankWeaponInHandFiresFromTheShoulder) {
    auto weapons = std::make_unique<weapon_data_base>();
    weapons->count = 4;
    weapons->rows[3][weapon_pos::class_code] = 12028;
    // The global table and slot entry 0 will point at objects local to this test, so both are put
    // back at the end. The checks in between are EXPECT, not ASSERT, so that a failed one still
    // reaches the restoring lines.
    weapon_data_base* kept = Weapon_data_base;
    Weapon_data_base = weapons.get();
    weapon_slot record;
    record.weapon = 3;
    weapon_slot_table[0] = &record;

    Man u(1);
    u.weapon_slots[0] = 0;
    u.action = UNIT_ACT_FIRE;
    u.update_action_animation();
    EXPECT_EQ(u.anim.animation_id, 121);
    // The record still names row 3, so changing the class code in place rearms the next man
    // without a new record.
    weapons->rows[3][weapon_pos::class_code] = 12001;
    Man rifle(1);
    rifle.weapon_slots[0] = 0;
    rifle.action = UNIT_ACT_FIRE;
    rifle.update_action_animation();
    EXPECT_EQ(rifle.anim.animation_id, 10);
    Man grenadier(1);
    grenadier.forced_slot = 3;
    grenadier.action = UNIT_ACT_FIRE;
    grenadier.update_action_animation();
    EXPECT_EQ(grenadier.anim.animation_id, 8);
    // A tank's own unit carries the grenade and hand slots every unit has,
    // but fires the gun of slot 0: its fire row, not the grenade's.
    Man tank(1);
    tank.vehicle_kind = 2;
    tank.weapon_slots[3] = 1;
    tank.weapon_slots[4] = 0;
    tank.action = UNIT_ACT_FIRE;
    tank.update_action_animation();
    EXPECT_EQ(tank.anim.common_animation, 10);

    weapon_slot_table[0] = nullptr;
    Weapon_data_base = kept;
}

TEST(AnimationSelection, StanceChanges) {
    Man heavy(1, 5);
    heavy.anim.set_stance(heavy, 0);
    EXPECT_EQ(heavy.anim.stance, 1) << "heavy weapons stay crouched";
    EXPECT_EQ(heavy.actions[0].type, -1);
    EXPECT_EQ(heavy.actions[0].value, -1);

    Man trench(1);
    trench.cell_element = 11;
    trench.anim.set_stance(trench, 0);
    EXPECT_EQ(trench.anim.stance, 1) << "nobody lies down in a trench";

    Man u(2);
    u.anim.set_stance(u, 0);
    EXPECT_EQ(u.anim.stance, 0);
    EXPECT_EQ(u.anim.previous_stance, 2);
    EXPECT_EQ(u.anim.stance_target, 0);
    EXPECT_EQ(u.actions[0].type, -1);
    // The stance field already holds the new stance when the transition is queued, so request 210
    // resolves against stance 0, which the case table above turns into 21 for class 0.
    EXPECT_EQ(u.actions[0].value, 210);
    EXPECT_EQ(u.actions[0].p1, -750);
    EXPECT_EQ(u.actions[1].type, UNIT_ACT_REST);
}

TEST(AnimationSelection, AnOverrideWinsOverTheAction) {
    Man u(1);
    u.action = UNIT_ACT_RELOAD;
    u.anim.override_flag = 1;
    // The override is a request, not a finished id: it is resolved like an action's request, and
    // 205 comes out as 60 for a crouched man.
    u.anim.override_animation = 205;
    u.update_action_animation();
    EXPECT_EQ(u.anim.animation_id, 60);
}

}  // namespace
