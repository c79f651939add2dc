// The unit tick, spotting and visibility, the field of view and the
// position updates, on small maps with units made through the tables.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "battle/options.h"
#include "battlefield/line_of_sight.h"
#include "core/random.h"
#include "simulation/unit_hits.h"
#include "movement_fixture.h"

namespace {

// Exercises the parts of a unit's tick one at a time: cooldown, spotting and the visibility timer,
// sight tests, moves and deployment on the grid, the weapon look and dropping unfit targets. A
// test calls Make for a map, paints elements into it, calls Build, and only then creates units and
// sets their fields by hand. The code under test reads global state such as TheOptions,
// TheScenario and the tables, which SetUp fills and TearDown clears. Tests that need a fresh map
// for each case therefore run TearDown and SetUp themselves inside the loop.
constexpr float kPi = 3.14159265f;

// Adds to the movement fixture the options the unit code reads through a global pointer, three
// kinds of map element, and helpers that set a group's quality class and fix the next random draw.
class UnitTickTest : public MovementFixture {
protected:
    enum : int { kHedge = 6, kBlock = 7, kMine = 8 };

    void SetUp() override {
        MovementFixture::SetUp();
        // The global points at a member of this fixture, so it is valid only while the test object
        // lives; TearDown sets it back to null.
        TheOptions = &options_;
        options_.side = 0;
        options_.draw_distance = 300.0f;
        options_.enemy_always_visible = 0;
        // The step length behind the numbers below: one update takes 67 off a cooldown of 100 and
        // leaves 33.
        UnitStepMs = 67;
        UnitSightTest = 0;
        TheScenario->running = true;
        TheScenario->started = true;
    }
    void TearDown() override {
        TheOptions = nullptr;
        // Quality appends rows to this table, so the count goes back to zero and the next test, or
        // the next case of a table, numbers its rows from 0 again.
        if (Group_data_base) Group_data_base->count = 0;
        // Slots made with new_weapon_slot stay in this global table after the test. Each is
        // deleted and its entry set to null, so that no later test finds a dangling pointer; the
        // loop variable is a reference for that reason.
        for (weapon_slot*& w : weapon_slot_table) {  // the battle tables keep them
            delete w;
            w = nullptr;
        }
        MovementFixture::TearDown();
    }
    // Hides the base Make and adds the element records the tests paint with. A test that uses
    // kHedge, kBlock or kMine has to come through here before it builds its map.
    void Make(int n) {
        MovementFixture::Make(n);
        Hedge(kHedge);
        ElementRecord& block = elements_data_base[kBlock];  // opaque and high
        block[8] = 1000;
        block[34] = 1;
        ElementRecord& mine = elements_data_base[kMine];  // open ground with a mine, can be cratered
        // Position 27 is written by both loops and the second one wins, so 24 to 26 end as 1 and
        // 27 to 31 as 5. Swapping the loops would change the record.
        for (int p : {24, 25, 26, 27}) mine[p] = 1;
        for (int p = 27; p <= 31; ++p) mine[p] = 5;
        mine[34] = (1 << 4) | (1 << 11);
    }
    // A group of the quality class (position 20 of its type) for the unit.
    void Quality(soldier& u, int quality) {
        // A second call for the same unit appends another row and points the group at it; the
        // earlier row stays unused until TearDown. This lets a test change a unit's class halfway
        // through.
        full_group& g = Group(u, 0);
        ensure_data_base_tables();
        const int row = Group_data_base->count++;
        Group_data_base->rows[row][20] = quality;
        g.type_row = row;
    }
    // Seeds the generator so that its next draw modulo 1000 is `want`.
    static void NextDrawModThousand(int want) {
        // Tries seeds from 1 upward until the first draw fits, then seeds again with the one
        // found, because the trial has already used up that draw. `want` must lie in 0 to 999, or
        // the loop has no end.
        for (uint32_t seed = 1;; ++seed) {
            CrtSrand(seed);
            if (CrtRand() % 1000 == want) {
                SeedCrtRand(seed);
                return;
            }
        }
    }
    QV_AI::AIOptionsC options_;
};

// A target at angle a (radians, clockwise from the observer's facing 0,
// which looks toward -z) and planar distance d.
Vec3 Around(const Vec3& o, float degrees, float d, float up = 0.0f) {
    const float a = degrees * kPi / 180.0f;
    // With d = 30, 0 degrees gives a point 30 lower on z and 90 degrees one 30 higher on x. `up`
    // raises the point without counting toward d, so the real distance can be longer.
    return {o.x + d * std::sin(a), o.y + up, o.z - d * std::cos(a)};
}

TEST_F(UnitTickTest, StatusThreeIsNotTouchedCooldownStopsAtItsFloor) {
    Make(16);
    Build();
    soldier& dead = Man(1);
    // Every field a tick would normally change gets a recognisable value first, so an update that
    // did any work on this unit would show up in one of the checks.
    dead.status = 3;
    dead.fire.cooldown_ms = 500;
    dead.spotted_timer = 300;
    dead.visible = 1;
    dead.queue_action(UNIT_ACT_REST, -1, 5000, 0);
    const unit_action queued = dead.actions[0];
    dead.update();
    EXPECT_EQ(dead.fire.cooldown_ms, 500);
    EXPECT_EQ(dead.spotted_timer, 300);
    EXPECT_EQ(dead.visible, 1);
    EXPECT_EQ(dead.actions[0].type, queued.type);
    EXPECT_EQ(dead.actions[0].p1, queued.p1);

    soldier& u = Man(0);
    // The floor of -1000000 is tested before the step is taken, not after: -999999 is still above
    // it and goes down a full 67 to -1000066, while a value at or below the floor stays as it is.
    const struct {
        int32_t before, after;
    } cases[] = {{100, 33}, {0, -67}, {-999999, -1000066}, {-1000000, -1000000}, {-5000000, -5000000}};
    for (const auto& c : cases) {
        u.fire.cooldown_ms = c.before;
        u.update();
        EXPECT_EQ(u.fire.cooldown_ms, c.after) << c.before;
    }
}

TEST_F(UnitTickTest, SpottedEnemyStaysVisibleWhileItsTimerRuns) {
    Make(32);
    Build();
    soldier& me = Man(0);
    me.position = {40.0f, 0.0f, 60.0f};
    me.eye_height[1] = 1.5f;
    soldier& enemy = Man(1);
    enemy.position = {40.0f, 0.0f, 20.0f};  // straight ahead
    enemy.eye_height[1] = 1.5f;
    // Links both units into the battle's list by hand, since spot_enemies is expected to find the
    // enemy through the scenario.
    TheScenario->first_unit = &me;
    me.next_in_battle = &enemy;

    me.spot_enemies();
    ASSERT_EQ(enemy.spotted, 1);
    EXPECT_EQ(enemy.spotted_timer, 2000);
    enemy.spotted = 0;  // the next pass does not see it again
    // 2000 ms at 67 ms a tick: 29 ticks still shown, the 30th hides it.
    for (int tick = 1; tick <= 29; ++tick) {
        // The 29 calls take 29 * 67 = 1943 off the timer and leave 57, so the enemy still shows;
        // one more step goes past zero.
        enemy.update_visibility();
        ASSERT_EQ(enemy.visible, 1) << tick;
    }
    enemy.update_visibility();
    EXPECT_EQ(enemy.visible, 0);

    me.update_visibility();
    EXPECT_EQ(me.visible, 1) << "own units are always visible";

    // With the timer at zero and the spotted flag clear, only the option can make the enemy
    // visible here.
    enemy.spotted_timer = 0;
    options_.enemy_always_visible = 1;
    enemy.update_visibility();
    EXPECT_EQ(enemy.visible, 1) << "show-all-units";
    options_.enemy_always_visible = 0;

    TheScenario->started = false;
    // Flag and timer are both set to what would normally show the enemy, so only the battle not
    // having started can hide it. The check after the restart confirms this.
    enemy.spotted = 1;
    enemy.spotted_timer = 2000;
    enemy.update_visibility();
    EXPECT_EQ(enemy.visible, 0) << "hidden until the battle starts";
    TheScenario->started = true;
    enemy.update_visibility();
    EXPECT_EQ(enemy.visible, 1);
}

TEST_F(UnitTickTest, AlwaysSeenThroughAWallByTheGroupClasses) {
    Make(32);
    for (int z = 0; z < 32; ++z) map->Element(10, z, kBlock);  // a wall across x 25-27.5
    Build();
    // The limit depends on who looks at whom: class 0 notices class 2 up to and including 40 m,
    // class 2 notices class 0 only up to 5 m. The half metre more in the other rows falls outside.
    const struct {
        int observer_class, target_class;
        float distance;
        bool seen;
    } cases[] = {{0, 2, 40.0f, true}, {0, 2, 40.5f, false}, {2, 0, 5.0f, true}, {2, 0, 5.5f, false}};
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        Make(32);
        for (int z = 0; z < 32; ++z) map->Element(10, z, kBlock);
        Build();
        soldier& o = Man(0);
        soldier& t = Man(1);
        Quality(o, c.observer_class);
        Quality(t, c.target_class);
        // Both units are placed evenly about x 26.25, the middle of the wall's column, so the wall
        // lies between them at every distance: for 40 m they stand at 6.25 and 46.25, for 5 m at
        // 23.75 and 28.75.
        o.position = {26.25f - c.distance / 2, 0.0f, 40.0f};
        t.position = {26.25f + c.distance / 2, 0.0f, 40.0f};
        EXPECT_FALSE(o.line_of_sight(o.position, t.position)) << "the wall stands between";
        EXPECT_EQ(o.can_see_unit(t), c.seen) << c.observer_class << " " << c.target_class << " " << c.distance;
        EXPECT_EQ(o.always_seen(&t, c.distance), c.seen);
    }
    soldier& o = Man(0);
    soldier& t = Man(1);
    Quality(o, 0);
    Quality(t, 2);
    EXPECT_TRUE(o.always_seen(&t, 1.0f));
    // A group index below the table, just past its end or far beyond it must give false even at
    // distance 0, without reading the table there.
    for (int bad : {-1, MaxGroups, 100000}) {
        t.group = bad;
        EXPECT_FALSE(o.always_seen(&t, 0.0f)) << bad;
    }
    EXPECT_FALSE(o.always_seen(nullptr, 0.0f));
}

// With the battle's kept walks, a line asked about again gives what the
// whole test gives: a kept blocked walk still leaves the always-seen
// distance, and a kept open one still needs the target in the field of
// view, and hands on its obscurement.
TEST_F(UnitTickTest, ALineAskedAgainFromTheKeptWalksGetsTheSameAnswer) {
    Make(64);
    for (int z = 0; z < 64; ++z) map->Element(10, z, kBlock);  // a wall across x 25-27.5
    Build();
    SightWalkMemo memo;
    // The memo is a local reached through a global pointer, so the pointer has to be set back to
    // null before the test returns.
    SightWalks = &memo;
    soldier& o = Man(0, 2);
    soldier& t = Man(1, 2);
    Quality(o, 0);
    o.position = {20.0f, 0.0f, 80.0f};
    o.eye_height[2] = 1.8f;
    t.eye_height[2] = 1.8f;
    t.action = 1;
    // About 49.5 on x and 74.8 on z, beyond the wall. At 80 degrees it is still inside the 90
    // degree half field for a target with action 1, so the wall and the class decide, not the
    // angle.
    const Vec3 beyond_the_wall = Around(o.position, 80.0f, 30.0f);
    const Vec3 open_ahead = Around(o.position, 0.0f, 30.0f);
    struct Step {
        const char* what;
        Vec3 target;
        int target_class;
        float facing_degrees;
        bool seen;
    };
    // The order matters: steps two, four and five ask about a line that an earlier step has
    // already walked, with only the target's class or the observer's facing changed.
    const Step steps[] = {
        {"through the wall, beyond class 0's 10 m", beyond_the_wall, 0, 0.0f, false},
        {"the same line, class 2's 40 m", beyond_the_wall, 2, 0.0f, true},
        {"open ground ahead", open_ahead, 0, 0.0f, true},
        {"the same line with the observer turned away", open_ahead, 0, 180.0f, false},
        {"turned back", open_ahead, 0, 0.0f, true},
    };
    int32_t open_obscurement = -1;
    for (const Step& s : steps) {
        t.position = s.target;
        Quality(t, s.target_class);
        o.facing = s.facing_degrees * kPi / 180.0f;
        // Reset before each step so that a matching value at the end must have been written again
        // by the repeated question, not left over from the earlier one.
        o.fire.obscurement = -1;
        EXPECT_EQ(o.can_see(t), s.seen) << s.what;
        EXPECT_EQ(o.can_see(t, o.sight_view_of()), s.seen) << s.what << ", asked by a search";
        if (std::string(s.what) == "open ground ahead") open_obscurement = o.fire.obscurement;
        if (std::string(s.what) == "turned back") { EXPECT_EQ(o.fire.obscurement, open_obscurement); }
    }
    EXPECT_GE(open_obscurement, 0);
    SightWalks = nullptr;
}

TEST_F(UnitTickTest, VisionTestArcSideViewConcealmentAndDistance) {
    Make(64);
    Build();
    // The first rows narrow the half field by the target's action, stance and speed: 90 degrees
    // for action 1, less for the moving actions. The last rows limit distance by concealment,
    // measured with height: 24 across and 10 up is sqrt(576 + 100) = 26, too far at concealment
    // 750 but still seen at 749.
    const struct {
        float degrees;
        int32_t action, stance;
        float speed;
        int32_t concealment;
        float distance, up;
        bool seen;
    } cases[] = {
        {90.0f, 1, 2, 0.0f, 0, 30.0f, 0.0f, true},     {90.1f, 1, 2, 0.0f, 0, 30.0f, 0.0f, false},
        {-89.9f, 1, 2, 0.0f, 0, 30.0f, 0.0f, true},    {-90.1f, 1, 2, 0.0f, 0, 30.0f, 0.0f, false},
        {50.0f, 21, 0, 1.0f, 0, 30.0f, 0.0f, true},    {61.0f, 21, 0, 1.0f, 0, 30.0f, 0.0f, false},
        {61.0f, 1, 0, 0.0f, 0, 30.0f, 0.0f, true},     {74.0f, 20, 1, 1.0f, 0, 30.0f, 0.0f, true},
        {76.0f, 20, 1, 1.0f, 0, 30.0f, 0.0f, false},   {83.0f, 22, 2, 2.9f, 0, 30.0f, 0.0f, true},
        {84.0f, 22, 2, 2.9f, 0, 30.0f, 0.0f, false},   {89.0f, 22, 2, 3.0f, 0, 30.0f, 0.0f, true},
        {0.0f, 1, 1, 0.0f, 500, 150.0f, 0.0f, false},  {0.0f, 1, 1, 0.0f, 500, 100.0f, 0.0f, true},
        {0.0f, 1, 1, 0.0f, 250, 201.0f, 0.0f, false},  {0.0f, 1, 1, 0.0f, 750, 26.0f, 0.0f, false},
        {0.0f, 1, 1, 0.0f, 1000, 25.0f, 0.0f, true},   {0.0f, 1, 1, 0.0f, 750, 24.0f, 10.0f, false},
        {0.0f, 1, 1, 0.0f, 749, 24.0f, 10.0f, true},
    };
    soldier& o = Man(0, 2);
    // The map is 64 * 2.5 = 160 m deep and the observer looks toward -z, so standing at 155 leaves
    // room for the 150 m case in front of him.
    o.position = {80.0f, 0.0f, 155.0f};
    o.eye_height[2] = 1.8f;
    o.facing = 0.0f;
    soldier& t = Man(1);
    for (const auto& c : cases) {
        t.position = Around(o.position, c.degrees, c.distance, c.up);
        t.action = c.action;
        t.anim.stance = c.stance;
        t.eye_height[c.stance] = 1.0f;
        t.speed = c.speed;
        t.cover_a = c.concealment;
        EXPECT_EQ(o.can_see(t), c.seen) << c.degrees << " deg, action " << c.action << ", stance " << c.stance
                                        << ", concealment " << c.concealment << " at " << c.distance;
    }
    // The facing wraps: 350 degrees looks 10 degrees left of 0.
    o.facing = 350.0f * kPi / 180.0f;
    t.action = 1;
    t.cover_a = 0;
    // Facing 350, a target at 75 degrees is 85 off the line of sight and seen; at 81 it is 91 off
    // and not. Without wrapping, both differences would come out near 270.
    t.position = Around(o.position, 75.0f, 30.0f);
    EXPECT_TRUE(o.can_see(t));
    t.position = Around(o.position, 81.0f, 30.0f);
    EXPECT_FALSE(o.can_see(t));

    // One metre straight ahead with no concealment would normally be seen, so the refusal comes
    // from the training flag alone.
    TheScenario->basic_training = true;
    t.position = Around(o.position, 0.0f, 1.0f);
    EXPECT_FALSE(o.can_see(t));
    EXPECT_FALSE(o.can_see_unit(t));
    TheScenario->basic_training = false;
}

TEST_F(UnitTickTest, ClearViewNearThePointAndThroughObscurement) {
    Make(32);
    for (int z = 0; z < 32; ++z) map->Element(8, z, kBlock);  // x 20-22.5
    Build();
    soldier& u = Man(0);
    u.position = {19.9f, 0.0f, 10.0f};
    u.eye_height[1] = 1.5f;
    // (22.6, 10) is taken to the corner (22.5, 10), 3 up: 3.97 away.
    EXPECT_FALSE(u.line_of_sight({19.9f, 1.5f, 10.0f}, {22.5f, 3.0f, 10.0f}));
    // The wall blocks the straight line, as the check above shows, yet the view counts as clear
    // because the point is that near.
    EXPECT_TRUE(u.clear_view_to({22.6f, 0.0f, 10.0f}));
    // Beyond the wall the stored obscurement decides: 999 is not enough and 1000 is. The call must
    // also leave the stored value as it was.
    u.fire.obscurement = 0;
    EXPECT_FALSE(u.clear_view_to({40.0f, 0.0f, 10.0f}));
    u.fire.obscurement = 999;
    EXPECT_FALSE(u.clear_view_to({40.0f, 0.0f, 10.0f}));
    u.fire.obscurement = 1000;
    EXPECT_TRUE(u.clear_view_to({40.0f, 0.0f, 10.0f}));
    EXPECT_EQ(u.fire.obscurement, 1000);
    // Back to zero, so the next answer can only come from the open line and not from the
    // obscurement.
    u.fire.obscurement = 0;
    EXPECT_TRUE(u.clear_view_to({10.0f, 0.0f, 10.0f})) << "open ground on this side";
}

TEST_F(UnitTickTest, MineTriggersByStanceDraw) {
    // A draw from 0 to 999 triggers the mine when it is below the limit: 100 for the man in stance
    // 0, 500 for the vehicle in stance 1. Each pair of rows sits on either side of its limit.
    const struct {
        bool vehicle;
        int stance, draw;
        bool triggers;
    } cases[] = {{false, 0, 99, true}, {false, 0, 100, false}, {true, 1, 499, true}, {true, 1, 500, false}};
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        Make(16);
        map->Element(6, 6, kMine);
        Build();
        soldier& u = c.vehicle ? Vehicle(2, 0) : Man(0, c.stance);
        u.anim.stance = c.stance;
        Group(u, 0).side = 0;
        // The unit is put on the neighbouring cell first, so that the second move is the one that
        // enters the mine's cell. Seeding and both counts come after this move, so it cannot
        // disturb them.
        u.move_to(SmallMap::At(5, 6, 0.0f), 0.0f);
        const int before = TheScenario->messages.message_count();
        NextDrawModThousand(c.draw);
        const uint64_t draws = RandDrawCount;
        u.move_to(SmallMap::At(6, 6, 0.0f), 0.0f);
        EXPECT_EQ(RandDrawCount, draws + 1) << "one counted draw";
        EXPECT_EQ(TheScenario->messages.message_count() - before, c.triggers ? 1 : 0) << c.draw;
        // The low bits of the cell's word hold its element, so a mine that went off shows as a
        // different element in the cell.
        EXPECT_EQ(int(Word(6, 6) & kCellElementMask) == kMine, !c.triggers) << "crater " << c.draw;
    }
}

TEST_F(UnitTickTest, DeployOnTheCoverCellAndTheCrewmanDrift) {
    Make(16);
    map->Element(8, 9, kHedge);
    Build();
    soldier& man = Man(0, 1);
    man.cover_radius = 4;
    // He is sent to the middle of cell (8, 8), but with a cover radius of 4 he takes the hedge's
    // cell next to it: z 22.65 is that cell's edge, 9 * 2.5 = 22.5, plus 0.15. Anchor, occupancy
    // and previous position must all follow him there.
    man.deploy_at({8 * 2.5f + 1.25f, 0.0f, 8 * 2.5f + 1.25f}, 0.0f);
    EXPECT_FLOAT_EQ(man.position.x, 20.0f);
    EXPECT_FLOAT_EQ(man.position.z, 22.65f);
    EXPECT_FLOAT_EQ(man.anchor.z, 22.65f);
    EXPECT_EQ(TheMovementGrid.occupant(Cell(8, 9)), man.index);
    EXPECT_EQ(man.previous_position.z, man.position.z);

    soldier& crew = Man(0, 1);
    crew.aboard_vehicle = 1;
    // For a man aboard, the anchor ends up 50 further on x and 49.85 back on z from the point
    // given, here far outside the 40 m map.
    crew.deploy_at({100.0f, 0.0f, 300.0f}, 0.0f);
    EXPECT_FLOAT_EQ(crew.anchor.x, 150.0f);
    EXPECT_FLOAT_EQ(crew.anchor.z, 250.15f);
}

TEST_F(UnitTickTest, VehicleCarriesItsCrewAndCrushesEnemyMenAround) {
    Make(16);
    Build();
    soldier& car = Vehicle(2, 0);
    soldier& crew = Man(0, 2);
    crew.aboard_vehicle = 1;
    // The vehicle finds its crew through the group's list, so the man has to be linked in as well
    // as marked aboard.
    car.next_in_group = &crew;
    soldier& enemy_near = Man(1);
    soldier& enemy_far = Man(1);
    soldier& friend_near = Man(0);
    const struct {
        soldier* who;
        int x, z;
    } places[] = {{&enemy_near, 9, 8}, {&enemy_far, 10, 8}, {&friend_near, 7, 7}};
    // The car will enter (8, 8): one enemy stands next to that cell, one stands two cells away,
    // and the friend touches it at a corner. Only the first may be hurt.
    for (const auto& p : places) {
        p.who->move_to(SmallMap::At(p.x, p.z, 0.0f), 0.0f);
        ASSERT_EQ(TheMovementGrid.occupant(Cell(p.x, p.z)), p.who->index);
    }
    static std::vector<hit_report> told;
    told.clear();
    // The lambda captures nothing, so the list it fills has to be static; it is cleared first
    // because a static keeps its contents when the test is run again.
    UnitHitTrace = [](const hit_report& r) { told.push_back(r); };
    const Vec3 to = SmallMap::At(8, 8, 0.0f);
    car.move_to(to, 1.0f);
    UnitHitTrace = nullptr;
    // The trace tells who was run over and by which vehicle.
    ASSERT_EQ(told.size(), 1u);
    EXPECT_STREQ(told[0].how, "crush");
    EXPECT_EQ(told[0].victim, enemy_near.index);
    EXPECT_EQ(told[0].firer, car.index);
    EXPECT_EQ(told[0].vehicle, car.own_vehicle);
    EXPECT_EQ(told[0].outcome, 3) << "killed";
    EXPECT_EQ(crew.position.x, to.x);
    EXPECT_EQ(crew.position.z, to.z);
    EXPECT_EQ(crew.cell, Cell(8, 8));
    EXPECT_EQ(crew.anim.stance, 1) << "no weapon: crouched";
    EXPECT_FLOAT_EQ(crew.facing, 1.0f);
    EXPECT_EQ(enemy_near.health, 4);
    EXPECT_EQ(enemy_far.health, 1);
    EXPECT_EQ(friend_near.health, 1);

    // At the edge the row before is not a neighbour: cell (8, 0) - 1 is (7, 15).
    soldier& enemy_wrapped = Man(1);
    // Cells are numbered x * 16 + z, so 8 * 16 - 1 = 127 is also 7 * 16 + 15, at the far end of
    // the next column. A search by cell number alone would run this man over.
    enemy_wrapped.move_to(SmallMap::At(7, 15, 0.0f), 0.0f);
    car.move_to(SmallMap::At(8, 0, 0.0f), 0.0f);
    EXPECT_EQ(enemy_wrapped.health, 1);
}

TEST_F(UnitTickTest, OffTheMapAndWildFacingsStayInRange) {
    Make(16);
    Build();
    soldier& u = Man(0);
    u.move_to({1.0f, 0.0f, 1.0f}, 0.0f);
    // The cell is held inside the 16 by 16 map: x 50 becomes column 15 and z -9 row 0, which gives
    // 15 * 16. The facings cover many turns either way, values that are no number, and exactly one
    // full turn, which must wrap to below it.
    const struct {
        Vec3 to;
        float facing;
        int cell;
    } cases[] = {
        {{-9.0f, 0.0f, -9.0f}, 50.0f, 0},
        {{50.0f, 0.0f, -9.0f}, -50.0f, 15 * 16},
        {{1.0f, 0.0f, 60.0f}, std::numeric_limits<float>::quiet_NaN(), 15},
        {{1.0f, 0.0f, 1.0f}, std::numeric_limits<float>::infinity(), 0},
        {{20.0f, 0.0f, 20.0f}, 6.2831855f, 8 * 16 + 8},
    };
    for (const auto& c : cases) {
        u.move_to(c.to, c.facing);
        EXPECT_GE(u.facing_octant, 0);
        EXPECT_LE(u.facing_octant, 7);
        EXPECT_GE(u.facing, 0.0f);
        EXPECT_LT(u.facing, 2 * kPi);
        EXPECT_EQ(u.cell, c.cell);
        EXPECT_EQ(u.position.x, c.to.x) << "the point is kept";
        EXPECT_EQ(TheMovementGrid.occupant(c.cell), u.index);
    }
    u.move_to({5.0f, 0.0f, 5.0f}, 50.0f);
    // Seven full turns come off 50 and leave about 6.018. Divided by an eighth of a turn, 0.785,
    // that is 7.66, and the octant is the whole part, 7.
    EXPECT_NEAR(u.facing, 50.0f - 7 * 2 * kPi, 1e-4f);
    EXPECT_EQ(u.facing_octant, 7);
}

TEST_F(UnitTickTest, WeaponAnimationClassFollowsTheSlotInUse) {
    Make(16);
    Build();
    // Weapon rows: 2 a rifle (model 1500, class 3), 3 a weapon of class code
    // 12028 (model 1600, class 5) that never changes the look.
    Weapon_data_base->count = 4;
    auto row = [](int r, int model, int cls, int code) {
        Weapon_data_base->rows[r][7] = model;
        Weapon_data_base->rows[r][8] = cls;
        Weapon_data_base->rows[r][9] = code;
    };
    row(2, 1500, 3, 100);
    row(3, 1600, 5, 12028);
    // The -7 in the last columns means the call left the look alone. That happens for code 12028,
    // while firing without a fire slot, when a slot other than the filled one is preferred or
    // forced, and aboard a vehicle.
    const struct {
        int slot0_row, forced, preferred;
        bool firing;
        int fire_slot, aboard;
        int want_class, want_model;
    } cases[] = {
        {2, -1, -1, false, -1, 0, 3, 1500},  {3, -1, -1, false, -1, 0, -7, -7},
        {2, -1, -1, true, -1, 0, -7, -7},    {2, -1, -1, true, 0, 0, 3, 1500},
        {2, -1, 3, false, -1, 0, -7, -7},    {2, 4, -1, false, -1, 0, -7, -7},
        {2, -1, -1, false, -1, 1, -7, -7},
    };
    for (const auto& c : cases) {
        soldier& u = Man(0);
        u.weapon_slots[0] = u.new_weapon_slot(c.slot0_row, 0);
        ASSERT_GE(u.weapon_slots[0], 0);
        u.forced_slot = c.forced;
        u.preferred_slot = c.preferred;
        u.fire.firing = c.firing;
        u.fire.fire_slot = c.fire_slot;
        u.aboard_vehicle = c.aboard;
        // Neither field takes this value from the weapon rows, so a call that changes nothing can
        // be told from one that sets the look.
        u.anim_class = u.weapon_model = -7;
        u.update_weapon_anim_class();
        EXPECT_EQ(u.anim_class, c.want_class) << (&c - cases);
        EXPECT_EQ(u.weapon_model, c.want_model) << (&c - cases);
    }
    soldier& bare = Man(1);
    // A man given no weapon starts with class 0 and model 12001 rather than keeping whatever the
    // fields held.
    bare.init_weapon_anim_class();
    EXPECT_EQ(bare.anim_class, 0);
    EXPECT_EQ(bare.weapon_model, 12001);
    bare.anim_class = 17;
    // Each class has a block of 500 from 8000 on, so class 17 starts at 16500.
    EXPECT_EQ(bare.anim_set_base(), 17 * 500 + 8000);
}

// The target check of the tick drops a target that is gone, down, dead or
// has surrendered, and forgets it as the attacker.
TEST_F(UnitTickTest, TargetCheckDropsATargetNoLongerFit) {
    Make(16);
    Build();
    // Health 1 to 3 keeps the target, 0 and 4 drop it; surrender or removal drops it even at
    // health 1.
    const struct {
        int health;
        bool surrendered, removed, dropped;
    } cases[] = {{1, false, false, false}, {2, false, false, false}, {3, false, false, false},
                 {4, false, false, true},  {0, false, false, true},  {1, true, false, true},
                 {1, false, true, true}};
    for (const auto& c : cases) {
        soldier& u = Man(0);
        soldier& t = Man(1);
        t.health = c.health;
        t.surrendered = c.surrendered;
        const int ti = t.index;
        u.fire.firing = 1;
        u.fire.target_unit = ti;
        u.last_attacker = &t;
        // The target is held by index, so the update can notice the empty table entry. The
        // attacker is a plain pointer and would dangle after the delete, so the test clears it,
        // and for this row skips the attacker check.
        if (c.removed) {
            delete unit_table[ti];
            unit_table[ti] = nullptr;
            u.last_attacker = nullptr;
        }
        u.update();
        EXPECT_EQ(u.fire.target_unit, c.dropped ? -1 : ti) << (&c - cases);
        if (!c.removed) { EXPECT_EQ(u.last_attacker == nullptr, c.dropped) << (&c - cases); }
    }
}

TEST_F(UnitTickTest, StopMoveOnlyWithAPath) {
    Make(16);
    Build();
    soldier& u = Man(0);
    u.move_to(SmallMap::At(4, 4, 0.0f), 0.5f);
    u.turn_heading = 2.0f;
    // Without a path there is nothing to stop, and the result tells the caller so.
    EXPECT_FALSE(u.stop_move());
    u.path = new path_request;
    u.queue_action(UNIT_ACT_MOVE_AVG, -1, 0, 0);
    EXPECT_TRUE(u.stop_move());
    EXPECT_EQ(u.path, nullptr);
    // Anchor and reserved place are both drawn back to where the unit stands, so neither still
    // points at the end of the abandoned path.
    EXPECT_EQ(u.anchor.x, u.position.x);
    EXPECT_EQ(u.reserved_position.z, u.position.z);
    // The queued move is replaced by a rest, and the -1 after it marks the next entry as empty.
    EXPECT_EQ(u.actions[0].type, UNIT_ACT_REST);
    EXPECT_EQ(u.actions[1].type, -1);
}

}  // namespace
