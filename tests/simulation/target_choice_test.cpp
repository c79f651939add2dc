// Target choice and engagement: the sector by order, the score, the default
// defence, smoke, stance and hatch.
#include <gtest/gtest.h>

#include <string>

#include "engage_fixture.h"
#include "simulation/battle_tables.h"
#include "simulation/vehicle.h"
#include "simulation/weapon_rows.h"
#include "win/debug.h"

namespace {

// Facing Pi looks along +z, so an enemy placed at negative z with this facing looks at a unit at
// the origin.
constexpr float Pi = 3.1415927f;

// Adds shortcuts for changing single data rows and a way to run many table cases in one test, each
// on a freshly built battle.
class TargetChoiceTest : public EngageFixture {
protected:
    // Ends one case and prepares the next. References to units and groups taken before this call
    // must not be used after it, which is why each loop fetches them again at its top.
    void Again() {
        TearDown();
        SetUp();
    }
    // Long range (weapon position 32) of the rifle row.
    void RifleRange(int range) { Weapon_data_base->rows[kRifle][32] = range; }
    // The class belongs to the group's type row, so this changes every group of the same type, not
    // just the one passed in.
    void GroupClass(const full_group& g, int c) { Group_data_base->rows[g.type_row][20] = c; }
    // Builds a vehicle group and returns the member that stands for the vehicle itself, marked as
    // spotted so that the other side may choose it. If there is none, the test is failed but a
    // unit is still returned, because the function has to return a reference.
    soldier& LorryUnit(int side) {
        full_group& g = *Build(3004, side);
        for (soldier* m = g.first_unit; m; m = m->next_in_group)
            if (m->is_vehicle_unit()) {
                m->spotted = 1;
                Lists();
                return *m;
            }
        ADD_FAILURE() << "no vehicle unit";
        return *g.first_unit;
    }
};

// Facing 0 looks along -z: "ahead" is -z, "behind" +z.
TEST_F(TargetChoiceTest, SectorByOrder) {
    enum Own { March, Assault, Defend25, DrivingOnAssault };
    struct Case {
        const char* name;
        Own own;
        bool enemy_vehicle;
        Vec3 enemy;
        bool engaged;
    } cases[] = {
        {"march, 40 ahead", March, false, {0, 0, -40}, true},
        {"march, 60 ahead", March, false, {0, 0, -60}, false},
        {"march, 40 at 89 degrees", March, false, {40 * 0.99985f, 0, -40 * 0.01745f}, true},
        {"march, 40 to the side", March, false, {40, 0, 0}, false},
        {"march, 10 to the side", March, false, {10, 0, 0}, true},
        {"assault, 10.9 away", Assault, false, {0, 0, -10.9f}, true},
        {"assault, 11 away", Assault, false, {0, 0, -11}, false},
        {"defend 25/90, 20 ahead", Defend25, false, {0, 0, -20}, true},
        {"defend 25/90, 30 ahead", Defend25, false, {0, 0, -30}, false},
        {"defend 25/90, 20 behind", Defend25, false, {0, 0, 20}, false},
        {"driving vehicle on assault, man 5 away", DrivingOnAssault, false, {0, 0, -5}, false},
        {"driving vehicle on assault, vehicle 5 away", DrivingOnAssault, true, {0, 0, -5}, true},
    };
    // The pairs bracket each limit. A march covers 40 but not 60 ahead and, at that distance, 89
    // degrees but not 90, while a target 10 away counts even to the side. An assault takes 10.9
    // but not 11. The defence order is limited by its own range of 25 and arc of 90.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        soldier& u = c.own == DrivingOnAssault ? LorryUnit(0) : Man(0, {0, 0, 0});
        // A vehicle unit stands wherever its group was built, so position and facing are set here
        // to match the offsets in the table.
        u.position = {0, 0, 0};
        u.facing = 0.0f;
        int kind = 1;
        if (c.own == March) { ASSERT_TRUE(u.orders.AddMove(false, 1, 5, {0, 0, -200})); }
        if (c.own == Assault || c.own == DrivingOnAssault) {
            ASSERT_TRUE(u.orders.AddMove(false, 0, 5, {0, 0, -200}));
            kind = 0;
        }
        if (c.own == Defend25) {
            ASSERT_TRUE(u.orders.AddDefend(false, 3, 5, 0, 25, 90));
            kind = 3;
        }
        // The sector depends on the order in force, so this makes sure the order was really taken
        // up before the choice is judged.
        ASSERT_EQ(u.current_kind(), kind);
        soldier& e = c.enemy_vehicle ? LorryUnit(1) : Man(1, c.enemy, Pi);
        // Moves a vehicle enemy to the distance in the table; for a man this changes nothing.
        e.position = c.enemy;
        // The choice is both returned and stored in the unit. A failed search must give null in
        // both places.
        EXPECT_EQ(u.pick_target_in_sector(kind), c.engaged ? &e : nullptr);
        EXPECT_EQ(u.chosen_target, c.engaged ? &e : nullptr);
        Again();
    }
}

TEST_F(TargetChoiceTest, OnlyFitSpottedVisibleMenOfTheOtherSideQualify) {
    enum Change { None, Dead, Incapacitated, Surrendered, Unspotted, Crewman, OwnSide, Basic };
    struct Case {
        const char* name;
        Change change;
        bool picked;
    } cases[] = {
        {"fit", None, true},           {"dead", Dead, false},         {"incapacitated", Incapacitated, false},
        {"surrendered", Surrendered, false}, {"unspotted", Unspotted, false}, {"crewman", Crewman, false},
        {"own side", OwnSide, false},  {"spotting off", Basic, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        soldier& u = Man(0, {0, 0, 0});
        soldier& e = Man(c.change == OwnSide ? 0 : 1, {0, 0, -20}, Pi);
        // Health 3 and 4 each rule a man out. Each case changes one thing about an otherwise valid
        // target, so a failure points at one condition.
        if (c.change == Dead) e.health = 4;
        if (c.change == Incapacitated) e.health = 3;
        if (c.change == Surrendered) e.surrendered = 1;
        if (c.change == Unspotted) e.spotted = 0;
        if (c.change == Crewman) e.aboard_vehicle = 1;
        if (c.change == Basic) battle->basic_training = true;
        EXPECT_EQ(u.pick_target(-1), c.picked ? &e : nullptr);
        Again();
    }
}

TEST_F(TargetChoiceTest, AGroupFilterKeepsToThatGroup) {
    soldier& u = Man(0, {0, 0, 0});
    soldier& near = Man(1, {0, 0, -5}, Pi);
    soldier& far = Man(1, {0, 0, -40}, Pi);
    // The far man is chosen although the near one wins without a filter, so the filter is applied
    // before scores are compared.
    EXPECT_EQ(u.pick_target(far.group), &far);
    EXPECT_EQ(u.pick_target(-1), &near);
    EXPECT_EQ(u.pick_target(270), &near);  // no group in that slot: no filter
}

TEST_F(TargetChoiceTest, ScoreTerms) {
    // The man at the origin with the rifle (range 100, step 5), both groups
    // of class 1 unless changed; the target 8 ahead, target value 20.
    // Base: 20 + (110 - 80) + (10 - 8 / 5) + class bonus 5 = 64, then the draw.
    struct Case {
        const char* name;
        int own_class, their_class;
        bool last_target, incoming, mutual, group_target;
        int range;
        float dz;
        int expected;  // before the draw
    } cases[] = {
        {"base", 1, 1, false, false, false, false, 100, -8, 64},
        {"class 1 against class 3", 1, 3, false, false, false, false, 100, -8, 69},
        {"class 3 against class 1", 3, 1, false, false, false, false, 100, -8, 67},
        {"last target, class 0", 0, 1, true, false, false, false, 100, -8, 59 + 7 + 5},
        {"last target, class 1", 1, 1, true, false, false, false, 100, -8, 64 + 45},
        {"last target, class 2", 2, 1, true, false, false, false, 100, -8, 59 + 7 + 35},
        {"last target, class 3", 3, 1, true, false, false, false, 100, -8, 59 + 8 + 55},
        {"last target under fire", 1, 1, true, true, false, false, 100, -8, 64 + 45},
        {"under fire", 1, 1, false, true, false, false, 100, -8, 59},
        {"targets this unit", 1, 1, false, false, true, false, 100, -8, 79},
        {"targets this group", 1, 1, false, false, false, true, 100, -8, 69},
        {"both: the unit counts", 1, 1, false, false, true, true, 100, -8, 79},
        {"10 away", 1, 1, false, false, false, false, 100, -10, 20 + 10 + 8 + 5},
        {"11 away", 1, 1, false, false, false, false, 100, -11, 20 + 5 + 8 + 5},
        {"25 away", 1, 1, false, false, false, false, 100, -25, 20 + 5 + 5 + 5},
        {"26 away", 1, 1, false, false, false, false, 100, -26, 20 + 0 + 5 + 5},
        {"out of range", 1, 1, false, false, false, false, 7, -8, 20 + 30 - 10 + 5},
        {"range step below 1", 1, 1, false, false, false, false, 19, -8, 20 + 30 - 10 + 5},
        {"range step 1", 1, 1, false, false, false, false, 20, -8, 20 + 30 + 2 + 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        soldier& u = Man(0, {0, 0, 0});
        full_group& their = Squad(1, {0, 0, c.dz}, Pi);  // of another group type
        soldier& t = *their.first_unit;
        // The range step is a twentieth of the range, rounded down. Range 100 gives 5 and range 20
        // gives 1, so 8 away scores 10 - 8 = 2. Range 19 gives 0, and the term becomes -10, the
        // same as for a target out of range.
        RifleRange(c.range);
        t.facts.target_value = 20;
        // The two classes are written into type rows. If both groups shared a row, the second
        // write would overwrite the first and the class pairs would not be tested.
        ASSERT_NE(their.type_row, group_table[u.group]->type_row);
        GroupClass(*group_table[u.group], c.own_class);
        GroupClass(their, c.their_class);
        // Staying with the last target is worth 5, 45, 35 or 55 for an own group of class 0, 1, 2
        // or 3, on top of the class bonus.
        if (c.last_target) u.fire.last_target = t.index;
        // Being under fire costs a target 5 points, 64 down to 59, but not when it is also the
        // last target.
        if (c.incoming) t.incoming_fire = 1;
        // A target aiming at this unit gains 15, one aiming at its group 5. The two do not add up:
        // with both, the score is 64 + 15 = 79.
        if (c.mutual) t.fire.target_unit = u.index;
        if (c.group_target) t.fire.target_group = u.group;
        SeedCrtRand(7);
        const uint64_t before = RandDrawCount;
        const int s = u.target_score(&t);
        // Each score takes exactly one draw, which adds 0 to 4 to the sum in the table.
        EXPECT_EQ(RandDrawCount, before + 1);
        EXPECT_EQ(s, c.expected + Draw5AfterSeed(7, 0));
        Again();
    }
}

TEST_F(TargetChoiceTest, NoScoreForAbsentOrUnfitTargets) {
    soldier& u = Man(0, {0, 0, 0});
    soldier& t = Man(1, {0, 0, -8}, Pi);
    const uint64_t before = RandDrawCount;
    EXPECT_EQ(u.target_score(nullptr), -1);
    t.health = 3;
    EXPECT_EQ(u.target_score(&t), -1);
    // Health 2 makes the man fit again, so the next refusal can only come from his being aboard a
    // vehicle.
    t.health = 2;
    t.aboard_vehicle = 1;
    EXPECT_EQ(u.target_score(&t), -1);
    // The refusals happen before the draw, so an unfit candidate does not shift the random numbers
    // of those after him.
    EXPECT_EQ(RandDrawCount, before);
}

TEST_F(TargetChoiceTest, TheDrawDecidesBetweenEqualsAndTiesKeepListOrder) {
    // Two enemies of equal score before the draw, left and right, the first
    // in the side list on the left. Find seeds for each outcome of the two
    // draws (r1 % 5 against r2 % 5).
    uint32_t first_higher = 0, second_higher = 0, equal = 0;
    // Looks for the seeds at run time, so no seed has to be known in advance. It stops as soon as
    // all three outcomes have one.
    for (uint32_t seed = 1; seed < 1000 && !(first_higher && second_higher && equal); ++seed) {
        const int a = Draw5AfterSeed(seed, 0), b = Draw5AfterSeed(seed, 1);
        if (a > b && !first_higher) first_higher = seed;
        if (a < b && !second_higher) second_higher = seed;
        if (a == b && !equal) equal = seed;
    }
    ASSERT_TRUE(first_higher && second_higher && equal);
    struct Case {
        const char* name;
        uint32_t seed;
        bool first_wins;
    } cases[] = {{"first draws higher", first_higher, true},
                 {"second draws higher", second_higher, false},
                 {"equal totals", equal, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        soldier& u = Man(0, {0, 0, 0});
        soldier& left = Man(1, {-20, 0, -20}, Pi);
        soldier& right = Man(1, {20, 0, -20}, Pi);
        // The tie case depends on the left man being scored first, so the list order is checked
        // and not assumed.
        ASSERT_EQ(SideUnitLists[1].first, &left);
        // Seeding comes after the units are made, because setting up a unit draws numbers too. The
        // first draw then belongs to the left man and the second to the right.
        SeedCrtRand(c.seed);
        // On equal totals the earlier man stays, so a later one needs a strictly higher score to
        // replace him.
        EXPECT_EQ(u.pick_target(-1), c.first_wins ? &left : &right);
        EXPECT_EQ(RandDrawCount, 2u);
        Again();
    }
}

TEST_F(TargetChoiceTest, DefaultDefence) {
    enum Known { Nothing, ChosenTarget, StaleChosenTarget, TargetGroup, FocusGroup };
    struct Case {
        const char* name;
        Known known;
        int group_own_kind;  // -1 none
        float dz;            // of the known point
        int kind, range;
    } cases[] = {
        {"nothing known", Nothing, -1, 0, 3, 150},
        {"nothing known, group hides", Nothing, 5, 0, 5, 25},
        {"nothing known, group ambushes", Nothing, 4, 0, 4, 50},
        {"chosen target 40 away", ChosenTarget, -1, -40, 3, 40},
        {"chosen target 10 away: at least 15", ChosenTarget, -1, -10, 3, 15},
        {"stale chosen target counts as none", StaleChosenTarget, -1, 0, 3, 150},
        {"target group 70 away", TargetGroup, -1, 70, 3, 70},
        {"focus group 90 away", FocusGroup, -1, -90, 3, 90},
        {"chosen target, group hides", ChosenTarget, 5, -40, 5, 25},
    };
    // This unit belongs to no battle list but is healthy and in a plausible place. If the stale
    // pointer were accepted, the unit would defend towards it and not fall back to 150.
    soldier stranger;
    stranger.health = 1;
    stranger.position = {0, 0, -40};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The unit stands away from the origin, so a distance or facing taken from raw coordinates
        // would come out wrong.
        soldier& u = Man(0, {10, 0, 10});
        full_group& g = *group_table[u.group];
        // The squad is built in every case, even with nothing known. A dz of 0 then puts it right
        // on the unit, and the range must still be 150.
        full_group& enemy = Squad(1, {10, 0, 10 + c.dz}, Pi);
        if (c.known == ChosenTarget) {
            u.chosen_target = enemy.first_unit;
            // A squad member may stand off the centre of his group, so he is moved to the exact
            // point the expected range is measured to.
            enemy.first_unit->position = {10, 0, 10 + c.dz};
        }
        if (c.known == StaleChosenTarget) u.chosen_target = &stranger;
        if (c.known == TargetGroup) u.fire.target_group = enemy.index;
        if (c.known == FocusGroup) g.focus_group = &enemy;
        // Range and arc are 10 here, unlike any expected value, so the test shows that only the
        // kind is taken over from the group. Hiding then gives range 25 and an ambush 50, whatever
        // the target's distance.
        if (c.group_own_kind >= 0) g.orders.own_order.SetDefend(c.group_own_kind, 1, 0, 10, 10);
        u.take_default_defence();

        const AIGroupOrder own = u.orders.own_order;
        ASSERT_EQ(own.valid, 1);
        EXPECT_EQ(own.kind, c.kind);
        EXPECT_EQ(own.range, c.range);
        EXPECT_EQ(own.arc, 90);
        EXPECT_EQ(own.value, 1000);
        EXPECT_EQ(u.engagement_range, c.range);
        // Without a usable target the unit faces its side's front. Otherwise it faces the known
        // point: 0 degrees for one at lower z, 180 for one at higher z.
        const int facing = c.known == Nothing || c.known == StaleChosenTarget
                               ? Degrees(full_group::front_direction(0))
                               : (c.dz < 0 ? 0 : 180);
        EXPECT_EQ(own.facing, facing);
        // The aimed rest goes into the queue (as a rest).
        EXPECT_GE(u.find_action(UNIT_ACT_REST), 0);
        Again();
    }
}

TEST_F(TargetChoiceTest, SmokeIsConsideredOncePer90SecondsAfterTheRandomStart) {
    soldier& u = Man(0, {0, 0, 0});
    soldier& e = Man(1, {0, 0, -50}, Pi);
    full_group& g = *group_table[u.group];
    g.engaged = 1;
    u.chosen_target = &e;
    u.ammo[0][3] = 2;
    u.fire.cooldown_ms = -1;
    // The period drawn when the unit was set up, within 0-90 s.
    const int32_t first = u.area_fire_timer.period;
    ASSERT_GE(first, 0);
    ASSERT_LT(first, 90000);
    u.area_fire_timer.restart(first);

    // Whether smoke was considered is read from the draw count, since a consideration takes one
    // draw even if no smoke results. The return value could not tell the two apart.
    const auto considered = [&](uint32_t clock) {
        SetGameClock(clock);
        const uint64_t before = RandDrawCount;
        u.consider_smoke();
        return RandDrawCount == before + 1;
    };
    EXPECT_FALSE(considered(100000 + first - 1));
    EXPECT_TRUE(considered(100000 + first));
    // The random first period applies once; after it the timer runs with the fixed 90000 ms.
    EXPECT_EQ(u.area_fire_timer.period, 90000);
    EXPECT_FALSE(considered(100000 + first + 89999));
    EXPECT_TRUE(considered(100000 + first + 90000));
}

TEST_F(TargetChoiceTest, SmokeNeedsAnEngagedGroupALoadAndAnAimBeyond15) {
    enum Change { None, NotEngaged, NoLoad, Near, Cooling, Firing, Same };
    struct Case {
        const char* name;
        Change change;
        bool draws;
    } cases[] = {
        {"ready", None, true},          {"group not engaged", NotEngaged, false},
        {"no smoke load", NoLoad, false}, {"aim 15 away", Near, false},
        {"weapon cooling", Cooling, false}, {"aiming", Firing, false},
        {"aim where it stands", Same, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        soldier& u = Man(0, {20, 0, 20});
        // The man stands at z 20, so z 5 is exactly 15 away and still too near, z 20 is his own
        // place, and z -30 is 50 away.
        soldier& e = Man(1, {20, 0, c.change == Near ? 5.0f : c.change == Same ? 20.0f : -30.0f}, Pi);
        group_table[u.group]->engaged = c.change != NotEngaged;
        u.chosen_target = &e;
        u.ammo[3][3] = c.change == NoLoad ? 0 : 1;
        // A cooldown of -1 means ready, while 0 still counts as running.
        u.fire.cooldown_ms = c.change == Cooling ? 0 : -1;
        if (c.change == Firing) u.action = UNIT_ACT_AIM;
        // A period of 0 is due at once, so the timer cannot be what holds the smoke back.
        u.area_fire_timer.restart(0);
        const uint64_t before = RandDrawCount;
        u.consider_smoke();
        EXPECT_EQ(RandDrawCount, before + (c.draws ? 1 : 0));
        Again();
    }
}

// A man whose only smoke is in his grenades throws a smoke grenade at the
// point a third of the way to his target.
TEST_F(TargetChoiceTest, AnInfantrymansSmokeIsAThrownSmokeGrenade) {
    soldier& u = Man(0, {20, 0, 20});
    soldier& e = Man(1, {20, 0, -30}, Pi);
    group_table[u.group]->engaged = true;
    u.chosen_target = &e;
    // Clears the smoke from the three weapon slots, so the grenades in row 3 are the only source
    // left.
    for (int s = 0; s < 3; ++s) u.ammo[s][SmokeAmmo] = 0;
    u.ammo[3][SmokeAmmo] = 1;
    u.fire.cooldown_ms = -1;
    u.area_fire_timer.restart(0);
    // Grenades (weapon row 1) reach 40 with smoke and are thrown over
    // whatever stands between.
    Weapon_data_base->rows[1][weapon_pos::min_range] = 0;
    Weapon_data_base->rows[1][weapon_pos::max_range + SmokeAmmo] = 40;
    Weapon_data_base->rows[1][weapon_pos::fire_type] = 1;
    CrtSrand(1);
    // Smoke is used for draws below 200 out of 1000. The seed is tried out first, and since that
    // uses up the draw, the generator is seeded again before the real call.
    ASSERT_LT(CrtRand() % 1000, 200) << "the seed must draw a smoke";
    SeedCrtRand(1);

    ASSERT_TRUE(u.consider_smoke());
    EXPECT_EQ(u.fire.fire_slot, 3);
    EXPECT_EQ(u.fire.ammo_type, SmokeAmmo);
    EXPECT_GE(u.find_action(UNIT_ACT_FIRE), 0);
    // 0.33 x 50 = 16.5 toward the target.
    EXPECT_NEAR(u.fire.target_point.z, 3.5f, 0.01f);
}

TEST_F(TargetChoiceTest, StanceRule) {
    struct Case {
        const char* name;
        int weapon_class;  // of the rifle row; 1003 is the plain rifle
        int cover, danger;
        int enemy_distance;  // of the nearest enemy group's centre; 0 none
        int engaged_ago_ms;
        int stance;
    } cases[] = {
        {"class 1014 goes prone", 1014, 500, 0, 0, 60000, 0},
        {"class 12024 goes prone", 12024, 500, 0, 0, 60000, 0},
        {"class 1016 crouches even on poor cover", 1016, 100, 0, 0, 60000, 1},
        {"class 12033 follows the ground", 12033, 199, 0, 0, 60000, 0},
        {"rifleman, cover 199", 1003, 199, 0, 0, 60000, 0},
        {"rifleman, cover 200", 1003, 200, 0, 0, 60000, 1},
        {"rifleman, danger 501", 1003, 200, 501, 0, 60000, 0},
        {"rifleman, danger 500", 1003, 200, 500, 0, 60000, 1},
        {"rifleman, enemy at 49", 1003, 200, 0, 49, 60000, 0},
        {"rifleman, enemy at 50", 1003, 200, 0, 50, 60000, 1},
        {"rifleman, engaged 29999 ms ago", 1003, 200, 0, 0, 29999, 0},
        {"rifleman, engaged 30000 ms ago", 1003, 200, 0, 0, 30000, 1},
    };
    // A rifleman goes prone as soon as one limit is passed: cover below 200, danger above 500, an
    // enemy group nearer than 50, or an engagement less than 30000 ms ago. Some weapon classes
    // have a fixed stance and ignore the ground: 1014 lies down at cover 500, 1016 crouches at
    // cover 100.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        soldier& u = Man(0, {100, 0, 100});
        Weapon_data_base->rows[kRifle][weapon_pos::class_code] = c.weapon_class;
        // Starts from a stance that no case expects, so a rule that did nothing would fail.
        u.anim.stance = 2;
        u.cover_a = c.cover;
        u.cell_danger = c.danger;
        group_table[u.group]->last_engagement_ms = 100000 - c.engaged_ago_ms;
        if (c.enemy_distance) Squad(1, {100, 0, 100.0f - c.enemy_distance}, Pi);
        u.choose_stance();
        EXPECT_EQ(u.anim.stance, c.stance);
        Again();
    }
}

TEST_F(TargetChoiceTest, StanceWaitsWhileMovingAndRisesForHandToHand) {
    soldier& u = Man(0, {0, 0, 0});
    u.anim.stance = 2;
    u.cover_a = 0;
    // With no cover the unit would otherwise go prone, so keeping stance 2 shows that movement
    // holds the rule back.
    u.action = 21;
    u.choose_stance();
    EXPECT_EQ(u.anim.stance, 2);
    u.action = UNIT_ACT_REST;
    u.anim.stance = 0;
    // Having someone close in overrides the ground: cover is still 0, yet the prone unit rises to
    // 1.
    u.closing_in[0] = 1;
    u.choose_stance();
    EXPECT_EQ(u.anim.stance, 1);
}

TEST_F(TargetChoiceTest, BehaviourStepEvery5000Ms) {
    soldier& u = Man(0, {0, 0, 0});
    u.anim.stance = 2;
    u.cover_a = 0;
    // The clock stands at 100000 here, so the step is due at 105000 and one millisecond earlier
    // must change nothing.
    u.behaviour_timer.restart(5000);
    SetGameClock(104999);
    u.behaviour_step();
    EXPECT_EQ(u.anim.stance, 2);
    SetGameClock(105000);
    u.behaviour_step();
    // Cover 0 makes the stance rule choose prone, which shows that the step ran it.
    EXPECT_EQ(u.anim.stance, 0);
    EXPECT_EQ(u.behaviour_timer.period, 5000);
}

TEST_F(TargetChoiceTest, ATanksHatchTogglesWithSound704) {
    struct Case {
        const char* name;
        int engaged_ago_ms;
        int order_kind;  // -1 none
        int range;
        uint8_t before, after;
    } cases[] = {
        {"recent engagement closes", 1000, -1, 0, 1, 0},
        {"assault, quiet: opens", 60000, 0, 0, 0, 1},
        {"cautious move closes", 60000, 2, 0, 1, 0},
        {"defend 150 opens", 60000, 3, 150, 0, 1},
        {"defend 100 leaves it", 60000, 3, 100, 0, 0},
        {"march leaves it", 60000, 1, 0, 1, 1},
    };
    // A recent engagement closes the hatch. When things are quiet the order decides, and a march
    // or a defence with range 100 keeps the hatch as it was.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        soldier& u = LorryUnit(0);
        full_group& g = *group_table[u.group];
        ASSERT_EQ(g.category(), 11);
        vehicle& v = *vehicle_table[u.own_vehicle];
        v.hatch_open = c.before;
        g.last_engagement_ms = 100000 - c.engaged_ago_ms;
        // Kinds from 3 up are defence orders and carry a range, kinds 0 to 2 are moves, and -1
        // leaves the group without an order.
        if (c.order_kind >= 3) {
            ASSERT_TRUE(g.orders.AddDefend(false, c.order_kind, 1, 0, c.range, 90));
        } else if (c.order_kind >= 0) {
            ASSERT_TRUE(g.orders.AddMove(false, c.order_kind, 1, {0, 0, -100}));
        }
        std::string log;
        {
            win::DebugOutputCapture capture;
            u.set_crew_hatch();
            // The text is copied out while the capture still exists; the checks run after it has
            // ended.
            log = capture.Text();
        }
        EXPECT_EQ(v.hatch_open, c.after);
        // The sound must be logged exactly when the hatch changes, so cases that keep the state
        // also require silence.
        EXPECT_EQ(log.find("Snd704.wav") != std::string::npos, c.before != c.after) << log;
        Again();
    }
}

TEST_F(TargetChoiceTest, NoHatchForAGroupOutsideTheTankCategories) {
    soldier& u = LorryUnit(0);
    // Category 14 replaces the 11 this group has by default. The engagement below is one second
    // old and would close a tank's hatch, so the category alone keeps this one open.
    Group_data_base->rows[group_table[u.group]->type_row][21] = 14;
    vehicle& v = *vehicle_table[u.own_vehicle];
    v.hatch_open = 1;
    group_table[u.group]->last_engagement_ms = 99000;
    u.set_crew_hatch();
    EXPECT_EQ(v.hatch_open, 1);
}

TEST_F(TargetChoiceTest, NearestEnemyGroup) {
    soldier& u = Man(0, {0, 0, 0});
    // With no enemy group on the map the index is -1 and the distance is 99999, large enough to
    // fail any nearness test.
    EXPECT_EQ(u.nearest_enemy_group(), -1);
    EXPECT_EQ(u.distance_to_nearest_enemy_group(), 99999);
    full_group& far = Squad(1, {0, 0, -80});
    full_group& near = Squad(1, {30, 0, 20});
    Squad(0, {0, 0, -5});  // own side
    EXPECT_EQ(u.nearest_enemy_group(), near.index);
    EXPECT_EQ(u.distance_to_nearest_enemy_group(), 30);
    // A surrendered group stays in place but no longer counts, so the answer moves on to the one
    // 80 away.
    near.status = GroupSurrendered;
    EXPECT_EQ(u.nearest_enemy_group(), far.index);
    EXPECT_EQ(u.distance_to_nearest_enemy_group(), 80);
}

}  // namespace

namespace {

class EngagementTest : public TargetChoiceTest {
protected:
    // A man of side 0 facing an enemy 40 ahead, with a far enemy outside
    // every sector standing as the last chosen target; `searched` tells
    // whether the step ran a target search (the search always resets the
    // chosen target).
    void SetUpPair() {
        u_ = &Man(0, {0, 0, 0});
        enemy_ = &Man(1, {0, 0, -40}, Pi);
        marker_ = &Man(1, {0, 0, 300}, Pi);
        u_->chosen_target = marker_;
        u_->fire.cooldown_ms = -1;
    }
    // A search that finds nobody also counts, because it clears the marker. The result therefore
    // says that a search ran, not that it found a target.
    bool searched() const { return u_->chosen_target != marker_; }
    full_group& own() { return *group_table[u_->group]; }
    soldier* u_ = nullptr;
    soldier* enemy_ = nullptr;
    soldier* marker_ = nullptr;
};

TEST_F(EngagementTest, WhenAUnitLooksForATarget) {
    enum Change { None, Cooling, FiringAtIt, Basic, Shaken, ShakenDefending, Hiding, AttackingGroup };
    struct Case {
        const char* name;
        Change change;
        bool searches;
    } cases[] = {
        {"march, ready", None, true},
        {"weapon cooling", Cooling, false},
        {"still firing", FiringAtIt, false},
        {"spotting off", Basic, false},
        {"march with the group shaken", Shaken, false},
        {"defend with the group shaken", ShakenDefending, true},
        {"hide order", Hiding, false},
        {"attack order", AttackingGroup, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUpPair();
        // Both defence cases use the same range and arc and differ in kind alone: kind 3 searches
        // even when shaken, while the hide order (5) does not search at all.
        if (c.change == ShakenDefending || c.change == Hiding) {
            ASSERT_TRUE(u_->orders.AddDefend(false, c.change == Hiding ? 5 : 3, 5, 0, 60, 90));
        } else if (c.change == AttackingGroup) {
            ASSERT_TRUE(u_->orders.AddGroupFire(false, 7, 5, enemy_->group));
        } else {
            ASSERT_TRUE(u_->orders.AddMove(false, 1, 5, {0, 0, -200}));
        }
        // Each change starts from a unit that is ready to search, so one condition at a time
        // blocks the step.
        if (c.change == Cooling) u_->fire.cooldown_ms = 0;
        if (c.change == FiringAtIt) {
            u_->fire.firing = 1;
            u_->action = UNIT_ACT_FIRE;
        }
        if (c.change == Basic) battle->basic_training = true;
        // The same shaken state stops the search on a march but not in defence, which is why it is
        // tried with both orders.
        if (c.change == Shaken || c.change == ShakenDefending) own().orders.morale.state = 1;
        u_->engagement_step();
        EXPECT_EQ(searched(), c.searches);
        if (c.searches && c.change != Basic) { EXPECT_EQ(u_->chosen_target, enemy_); }
        Again();
    }
}

TEST_F(EngagementTest, FiringEndsOnceTheBurstIsOverAndNothingIsQueued) {
    struct Case {
        const char* name;
        int action, queued, cooldown;
        bool ends;
    } cases[] = {
        {"at rest", UNIT_ACT_REST, -1, -1, true},
        {"cooldown running", UNIT_ACT_REST, -1, 0, false},
        {"aiming", UNIT_ACT_AIM, -1, -1, false},
        {"moving", UNIT_ACT_MOVE_AVG, -1, -1, false},
        {"a turn queued", UNIT_ACT_REST, UNIT_ACT_TURN, -1, false},
        {"a fire queued", UNIT_ACT_REST, UNIT_ACT_FIRE, -1, false},
        {"a rest queued", UNIT_ACT_REST, UNIT_ACT_COWER, -1, true},
    };
    // Firing ends only for a ready weapon and a unit that is neither aiming nor moving and has no
    // turn or fire waiting. A queued cower does not keep it going.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUpPair();
        ASSERT_TRUE(u_->orders.AddDefend(false, 5, 5, 0, 25, 90));  // no search after
        u_->fire.firing = 1;
        u_->fire.cooldown_ms = c.cooldown;
        u_->action = c.action;
        if (c.queued >= 0) u_->queue_action(c.queued, -1, 0, 0);
        u_->engagement_step();
        EXPECT_EQ(u_->fire.firing, c.ends ? 0 : 1);
        Again();
    }
}

TEST_F(EngagementTest, AnEngagedGroupOnAMoveHoldsContact) {
    struct Case {
        const char* name;
        int kind;
        bool contact;
    } cases[] = {{"march", 1, true}, {"cautious move", 2, true}, {"assault without a target", 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUpPair();
        // With no spotted enemy the search comes back empty, so contact can only come from the
        // group being engaged.
        enemy_->spotted = 0;  // nothing to shoot at
        ASSERT_TRUE(u_->orders.AddMove(false, c.kind, 5, {0, 0, -200}));
        own().engaged = 1;
        // The old time must survive the step: a group that is already engaged does not have its
        // last engagement set again.
        own().last_engagement_ms = 90000;
        // An engaged group may also consider smoke. A fresh 90000 ms period keeps that out of this
        // test.
        u_->area_fire_timer.restart(90000);
        u_->engagement_step();
        EXPECT_EQ(own().orders.contact, c.contact ? 1 : 0);
        EXPECT_EQ(own().last_engagement_ms, 90000);  // engaged already
        Again();
    }
}

TEST_F(EngagementTest, AVehicleUnitWaitsForItsRetargetPause) {
    soldier& u = LorryUnit(0);
    soldier& e = Man(1, {0, 0, -8}, Pi);
    u.position = {0, 0, 0};
    u.facing = 0;
    // The weapon is ready and the enemy is well inside the march sector, so the retarget timer is
    // the one thing that can delay the choice.
    u.fire.cooldown_ms = -1;
    ASSERT_TRUE(u.orders.AddMove(false, 1, 5, {0, 0, -200}));
    u.retarget_timer.restart(5000);
    SetGameClock(104999);
    u.engagement_step();
    EXPECT_EQ(u.chosen_target, nullptr);
    // The pause of 5000 ms began at 100000. It is over at exactly 105000, and the same call then
    // finds the enemy.
    SetGameClock(105000);
    u.engagement_step();
    EXPECT_EQ(u.chosen_target, &e);
}

TEST_F(EngagementTest, ThinkingOnAMarchReachesTheEnemyInSector) {
    SetUpPair();
    ASSERT_TRUE(u_->orders.AddMove(false, 1, 5, {0, 0, -200}));
    next_frame_turn = 0;  // too early to resume the move: the unit only looks
    // Goes in through think and not through the engagement step, to show that a thinking unit gets
    // as far as choosing a target.
    u_->think();
    EXPECT_EQ(u_->chosen_target, enemy_);
}

}  // namespace
