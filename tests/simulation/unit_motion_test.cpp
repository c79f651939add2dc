// Starting a move, and the end of a unit's fight.
#include <gtest/gtest.h>

#include "core/random.h"
#include "simulation/soldier.h"

namespace {

// Each man starts standing (stance 2; 1 is crouched, 0 prone) and alive at health 1, so a test
// sets only the fields it is about.
struct Man : soldier {
    explicit Man(int32_t weapon_class = 0) {
        anim.stance = 2;
        anim_class = weapon_class;
        health = 1;
    }
};

TEST(UnitMotion, DyingTurnsAManByTwoDrawsAndACrewmanByNone) {
    struct Case {
        int32_t kind, health, action;
        uint64_t draws;
        bool queues_death;
    } cases[] = {
        {0, 1, 0, 2, true},
        {1, 1, 0, 0, true},                  // a gun's crew does not turn
        {0, 4, 0, 0, false},                 // already dead
        {0, 1, UNIT_ACT_DEATH, 0, false},    // already dying
        {0, 3, UNIT_ACT_DEATH, 2, false},    // incapacitated: turned, no death action
    };
    for (const Case& c : cases) {
        Man u;
        u.vehicle_kind = c.kind;
        u.health = c.health;
        u.action = c.action;
        // Seeding also starts the draw count again from zero; without it the two draws of the
        // first row would carry into the second, which expects none.
        SeedKitRand(3);
        u.die();
        EXPECT_EQ(KitRandomDrawCount, c.draws) << c.kind << " " << c.health;
        EXPECT_EQ(u.health, 4);
        // Holds for every row, so a call on a man whose health is already 4 is still counted.
        EXPECT_EQ(u.deaths, 1);
        EXPECT_EQ(u.find_action(UNIT_ACT_DEATH) >= 0, c.queues_death) << c.kind << " " << c.health;
    }
    // A man of kind 0 would take two draws; being aboard a vehicle is what brings them to none.
    Man rider;
    rider.aboard_vehicle = 1;
    SeedKitRand(3);
    rider.die();
    EXPECT_EQ(KitRandomDrawCount, 0u);
    EXPECT_EQ(rider.health, 4);
}

TEST(UnitMotion, StartMoveSetsStanceAndQueuesTheMoveAfterItsWait) {
    Man mortar(9 - 4);  // class 5: heavy
    SeedCrtRand(11);
    const int32_t draw = CrtRand();
    // Seeding again with 11 rewinds the generator, so start_move draws the very number just read
    // into draw.
    SeedCrtRand(11);
    mortar.start_move({10.0f, 0.0f, 10.0f}, 2, 300, 1000);
    EXPECT_EQ(mortar.anim.stance, 1) << "a heavy weapon moves crouched";
    EXPECT_FLOAT_EQ(mortar.anim.speed_ramp, 1.0f);
    EXPECT_EQ(mortar.cover_radius, 7);
    const int32_t move = mortar.find_action(UNIT_ACT_MOVE_AVG);
    // Slot 0 belongs to the stance transition, so the move must sit at 1 or later; the assert also
    // stops a -1 from indexing actions below.
    ASSERT_GE(move, 1);
    // The wait is the fourth argument plus a remainder below the third: a draw of 1234 would give
    // 1000 + 34 = 1034.
    EXPECT_EQ(mortar.actions[move].p1, 1000 + draw % 300);
    EXPECT_EQ(mortar.actions[0].value, 210) << "the stance transition goes first; the move takes the rest's place";

    Man rifleman;
    rifleman.start_move({10.0f, 0.0f, 10.0f}, 2, 0, 50);
    // The same second argument, 2, that left the heavy weapon crouched puts a man of class 0
    // prone.
    EXPECT_EQ(rifleman.anim.stance, 0);
}

TEST(UnitMotion, SurrenderAndTheVehicleCrewReactions) {
    Man u;
    u.speed = 3.0f;
    u.surrender();
    EXPECT_EQ(u.surrendered, 1);
    EXPECT_EQ(u.morale_state, 6);
    EXPECT_EQ(u.speed, 0.0f);
    EXPECT_GE(u.find_action(UNIT_ACT_SURRENDER), 0);

    Man gun;
    gun.vehicle_kind = 1;
    gun.surrender();
    EXPECT_EQ(gun.find_action(UNIT_ACT_SURRENDER), -1) << "a gun's crew only marks itself";
    gun.start_bail_out();
    EXPECT_EQ(gun.find_action(UNIT_ACT_BAIL_OUT), -1);

    Man tank;
    tank.vehicle_kind = 2;
    tank.on_vehicle_immobilised();
    EXPECT_GE(tank.find_action(UNIT_ACT_IMMOBILISED), 0);
    tank.start_bail_out();
    EXPECT_GE(tank.find_action(UNIT_ACT_BAIL_OUT), 0);

    // The gun is caught in mid-turn: its target heading becomes its present facing, so no turn is
    // left to make, and a rest takes the first slot.
    gun.action = UNIT_ACT_TURN;
    gun.facing = 1.5f;
    gun.on_vehicle_immobilised();
    EXPECT_FLOAT_EQ(gun.turn_heading, 1.5f);
    EXPECT_EQ(gun.actions[0].type, UNIT_ACT_REST);
    EXPECT_EQ(gun.actions[0].value, -91);
}

TEST(UnitMotion, LowGroundMakesInfantryCrouch) {
    Man u;
    u.cell_element = 17;
    u.adjust_stance_for_cell();
    EXPECT_EQ(u.anim.stance, 1);
    Man gun;
    gun.vehicle_kind = 1;
    gun.cell_element = 17;
    gun.adjust_stance_for_cell();
    EXPECT_EQ(gun.anim.stance, 2) << "crew are never changed";
    // Element 16 is the control: a man on foot keeps his stance there, so the crouch above comes
    // from element 17.
    Man other;
    other.cell_element = 16;
    other.adjust_stance_for_cell();
    EXPECT_EQ(other.anim.stance, 2);
}

}  // namespace
