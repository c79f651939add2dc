// The battlefield camera's timed moves, its ground clamps and the view it
// derives from its height, and the world switches that place it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>
#include <filesystem>

#include "battle/battle_world.h"
#include "support/single_players.h"
#include "core/picture_files.h"
#include "environment/environment.h"
#include "environment/land_world.h"
#include "gfx/kit_render.h"
#include "gfx/recording_device.h"
#include "input/input.h"
#include "platform/gfx/kit_scene.h"
#include "shell/display_seam.h"
#include "shell/interface_seam.h"
#include "view/camera.h"
#include "battlefield/map_bounds.h"
#include "shell/test_switches.h"
#include "view/world_load.h"
#include "battle/scenario.h"
#include "battlefield/data_base.h"
#include "battleui/in_game_panel.h"
#include "environment/clump.h"
#include "environment/terrain_element_grid.h"
#include "kit/kit.h"
#include "presentation/interface_seam.h"
#include "presentation/weather_globe.h"
#include "simulation/battle_tables.h"
#include "simulation/full_group.h"
#include "battleui/order_plotting.h"
#include "simulation/soldier.h"
#include "environment/render_list.h"
#include "environment/update_list.h"
#include "presentation/water.h"
#include "modelfiles/modelfiles.h"
#include "support/game_environment.h"
#include "tools/lib/model_recipe.h"
#include "win/paths.h"

namespace {

// The camera takes and returns angles in radians. The cases write degrees and multiply by this.
constexpr float kDegree = 3.14159265358979f / 180.0f;

// Steps of 0.0625 s are 1/16, which a float holds exactly, so 32 of them add up to 2 s with no
// rounding and a timed move ends on a known step.
void Tick(int ticks, float seconds) {
    for (int i = 0; i < ticks; ++i) CameraClass::Update(seconds);
}

TEST(Camera, TheStartMoveAndTurnReachTheStartViewAfterExactlyTwoSeconds) {
    // The bounds are shared by the whole program and clamp what the camera is given, so they are
    // set before the camera is placed.
    MapBounds::SetForTest({});
    ASSERT_TRUE(CameraCreate(1024, 768));
    // 16 steps are 1 s, half of the move. Starting from the origin, that gives 745 / 2 = 372.5 for
    // x, 22 / 2 = 11 for y and 168 / 2 = 84 degrees of yaw.
    Tick(16, 0.0625f);
    Vec3 half = CameraClass::GetPosition();
    EXPECT_FLOAT_EQ(half.x, 372.5f);
    EXPECT_FLOAT_EQ(half.y, 11.0f);
    EXPECT_NEAR(CameraClass::GetAngles().x, 84 * kDegree, 1e-4);
    // This makes 31 steps, or 1.9375 s, so the move must still be running. The next step reaches 2
    // s and has to end it.
    Tick(15, 0.0625f);
    EXPECT_TRUE(CameraClass::Moving());
    Tick(1, 0.0625f);
    EXPECT_FALSE(CameraClass::Moving());
    Vec3 eye = CameraClass::GetPosition();
    // Compared exactly: the last step must land on the target itself, not on a sum that came close
    // to it.
    EXPECT_EQ(eye.x, 745.0f);
    EXPECT_EQ(eye.y, 22.0f);
    EXPECT_EQ(eye.z, 725.0f);
    Vec3 angles = CameraClass::GetAngles();
    EXPECT_NEAR(angles.x, 168 * kDegree, 1e-5);
    // The pitch turn takes one step only: the player steers the pitch.
    EXPECT_NEAR(angles.y, 22 * kDegree / 32, 1e-6);
    float x, y, z;
    CameraEyePosition(&x, &y, &z);
    EXPECT_EQ(x, 745.0f) << "the kit camera's frame follows";
    EXPECT_EQ(z, 725.0f);
    EXPECT_FLOAT_EQ(KitCamera()->fog_distance, 420.0f);
    CameraDestroy();
}

TEST(Camera, SetPositionAndSetAnglesCancelTheTimedMoveAndTurn) {
    MapBounds::SetForTest({});
    CameraClass::Reset();
    CameraClass::StartView();
    // A quarter of a second in, both the move and the turn are under way when the setters below
    // interrupt them.
    Tick(4, 0.0625f);
    CameraClass::SetPosition(10, 20, 30);
    CameraClass::SetAngles(-90 * kDegree, 10 * kDegree, 0);
    // 2.5 s is longer than the 1.75 s the start move had left, so a move or turn that survived the
    // setters would have carried the camera off by now.
    Tick(40, 0.0625f);
    Vec3 eye = CameraClass::GetPosition();
    EXPECT_EQ(eye.x, 10.0f);
    EXPECT_EQ(eye.y, 20.0f);
    EXPECT_EQ(eye.z, 30.0f);
    EXPECT_NEAR(CameraClass::GetAngles().x, 270 * kDegree, 1e-5) << "yaw kept in [0, 2 pi)";
    EXPECT_NEAR(CameraClass::GetAngles().y, 10 * kDegree, 1e-6);
}

TEST(Camera, TheTurnTakesTheShorterWayRound) {
    CameraClass::Reset();
    CameraClass::SetAngles(350 * kDegree, 0, 0);
    // From 350 to 10 degrees is 20 degrees through north but 340 the other way. Half the time must
    // therefore show a yaw of 0, where the long way would show 180.
    CameraClass::TurnTo(10 * kDegree, 0, 0, 1.0f);
    Tick(1, 0.5f);
    float yaw = CameraClass::GetAngles().x;
    // Rounding may leave the yaw just above 0 or just below 2 pi. The smaller of the two distances
    // measures how far it is from north on either side.
    EXPECT_LT(std::min(yaw, 2 * 3.14159265f - yaw), 1e-4) << "through north, not back round";
}

// One second of held keys from (100, 50, 100) heading north, level.
struct Held {
    // The cases fill this by position, as in {{}, 512, false, 0, 0.067f, 120}, so the order of the
    // fields matters. The defaults mean no button, free camera and a cursor in the middle of a
    // 1024-wide picture, away from the edges that strafe.
    std::vector<uint8_t> keys;
    int cursorX = 512;
    bool rightHeld = false;
    int followMode = 0;
    float seconds = 1.0f;
    int16_t wheel = 0;
};

struct Outcome {
    Vec3 eye, angles;
};

// Makes a single HandleKeys call of the given length and no Update, so the outcome is the direct
// effect of the keys. The global follow state is left as the call made it, which the follow-mode
// test reads afterwards.
Outcome HoldFor(const Held& h) {
    MapBounds::SetForTest({});
    CameraClass::Reset();
    CameraClass::ResetFollow();
    // Set after ResetFollow, so that the reset cannot replace the mode the case asks for.
    CameraFollow.mode = h.followMode;
    CameraClass::SetPosition(100, 50, 100);
    CameraClass::SetAngles(0, 0, 0);
    uint8_t keys[256] = {};
    // The high bit of a key's byte marks it as down.
    for (uint8_t k : h.keys) keys[k] = 0x80;
    CameraControls c;
    c.keys = keys;
    c.cursorX = h.cursorX;
    c.rightHeld = h.rightHeld;
    // The controls take a pointer to the wheel's movement, so a const case needs a local copy to
    // point at.
    int16_t wheel = h.wheel;
    c.wheelDelta = &wheel;
    CameraClass::HandleKeys(h.seconds, c);
    return {CameraClass::GetPosition(), CameraClass::GetAngles()};
}

TEST(CameraKeys, HeldKeysMoveAndTurnAtTheirSpeeds) {
    namespace key = input::key;
    constexpr float kTwoPi = 6.28318531f;
    struct Case {
        const char* name;
        Held held;
        // North is -z. Up covers 42 units in the second: 100 - 42 = 58. Shift triples that to 126,
        // so Up would reach -26 and is clamped at -20, while Down gets to 226; Control quarters it
        // to 10.5. Turning is 1 radian a second, 4 with Shift and 1/16 with Control, and a left
        // turn from 0 wraps to just under 2 pi. Pitch grows downwards, so a full look up is stored
        // as three quarters of a turn.
        float wantX, wantY, wantZ, wantYaw, wantPitch;
    } cases[] = {
        {"Up", {{key::Up}}, 100, 50, 58, 0, 0},
        {"Shift Up", {{key::LShift, key::W}}, 100, 50, -20, 0, 0},  // 20 beyond the edge
        {"Shift Down", {{key::RShift, key::S}}, 100, 50, 226, 0, 0},
        {"Control Up", {{key::RControl, key::Up}}, 100, 50, 89.5f, 0, 0},
        {"Left", {{key::Left}}, 100, 50, 100, kTwoPi - 1, 0},
        {"Shift Left", {{key::RShift, key::A}}, 100, 50, 100, kTwoPi - 4, 0},
        {"Control Left", {{key::LControl, key::Left}}, 100, 50, 100, kTwoPi - 0.0625f, 0},
        {"Shift G stops looking down at 90", {{key::LShift, key::G}}, 100, 50, 100, 0, kTwoPi / 4},
        {"Shift T stops looking up at 90", {{key::LShift, key::T}}, 100, 50, 100, 0, kTwoPi * 3 / 4},
        {"a wheel notch in 67 ms", {{}, 512, false, 0, 0.067f, 120}, 100, 50 + 3 * 0.067f * 42, 100, 0, 0},
        {"right edge strafes", {{}, 1023}, 142, 50, 100, 0, 0},
        {"not with the right button", {{}, 1023, true}, 100, 50, 100, 0, 0},
        {"follow a unit: Up does nothing", {{key::Up}, 512, false, 1}, 100, 50, 100, 0, 0},
        {"follow a group: Up does nothing", {{key::Up}, 512, false, 2}, 100, 50, 100, 0, 0},
    };
    for (const Case& c : cases) {
        // HoldFor resets the camera and the follow state first, so no case depends on the one
        // before it.
        Outcome o = HoldFor(c.held);
        EXPECT_NEAR(o.eye.x, c.wantX, 1e-3) << c.name;
        EXPECT_NEAR(o.eye.y, c.wantY, 1e-3) << c.name;
        EXPECT_NEAR(o.eye.z, c.wantZ, 1e-3) << c.name;
        EXPECT_NEAR(o.angles.x, c.wantYaw, 1e-4) << c.name;
        EXPECT_NEAR(o.angles.y, c.wantPitch, 1e-4) << c.name;
    }
}

TEST(CameraKeys, InFollowModesTheTurnKeysOrbitAndAMiddleClickFreesTheCamera) {
    namespace key = input::key;
    // The returned view is not needed here: in a follow mode the turn goes into the orbit angle in
    // CameraFollow. The same key gives opposite signs in the two modes, -1 for the unit and +1 for
    // the group.
    HoldFor({{key::Left}, 512, false, 1});
    EXPECT_FLOAT_EQ(CameraFollow.unitYaw, -1.0f);
    HoldFor({{key::Left}, 512, false, 2});
    EXPECT_FLOAT_EQ(CameraFollow.groupYaw, 1.0f);

    // Goes on from what the last HoldFor left: group mode, an orbit yaw of 1 and the eye at (100,
    // 50, 100).
    CameraClass::SetAngles(0, 0, 0);
    uint8_t keys[256] = {};
    keys[key::Up] = 0x80;
    bool clicked = true;
    CameraControls c;
    c.keys = keys;
    c.middleClicked = &clicked;
    // Click and Up arrive in the same call. The click has to be handled before the movement, or Up
    // would still be blocked by the follow mode.
    CameraClass::HandleKeys(1.0f, c);
    EXPECT_EQ(CameraFollow.mode, 0);
    EXPECT_FALSE(clicked) << "the latch is cleared";
    EXPECT_EQ(CameraFollow.groupYaw, 0.0f);
    // 100 - 42, the plain speed of one second of Up, so the key already worked in the call that
    // freed the camera.
    EXPECT_NEAR(CameraClass::GetPosition().z, 58.0f, 1e-3) << "free again";
}

TEST(CameraJump, WalksTheUnitListOnceAndKeepsTheViewWithoutAUnitOfOurs) {
    SinglePlayers players;
    MapBounds::SetForTest({});
    soldier theirs[2];
    for (soldier& u : theirs) u.side = 1;
    // The battle's list is linked by hand and ends at the second man. A search that finds nobody
    // of side 0 has to stop there and leave position and angles alone.
    theirs[0].next_in_battle = &theirs[1];
    scenario battle;
    battle.first_unit = &theirs[0];
    use_scenario(&battle);
    CameraClass::Reset();
    CameraClass::ResetFollow();
    CameraClass::SetPosition(10, 20, 30);
    CameraClass::SetAngles(1, 0.5f, 0);
    CameraClass::JumpToNextOwnUnit();
    EXPECT_EQ(CameraClass::CurrentUnit(), nullptr);
    EXPECT_EQ(CameraClass::GetPosition().x, 10.0f);
    EXPECT_EQ(CameraClass::GetAngles().x, 1.0f);

    soldier ours;
    ours.side = 0;
    ours.position = {50, 4, 60};
    ours.facing = 2;
    ours.vehicle_kind = 2;
    // Appended behind the two others, so the jump must pass units of the other side to find him.
    theirs[1].next_in_battle = &ours;
    CameraClass::JumpToNextOwnUnit();
    EXPECT_EQ(CameraClass::CurrentUnit(), &ours);
    Vec3 eye = CameraClass::GetPosition();
    // 4 is the ground he stands on and 1 + 2.1 the vehicle's eye height, 7.1 in all.
    EXPECT_FLOAT_EQ(eye.y, 4 + 1 + 2.1f) << "a vehicle's eye sits higher";
    EXPECT_FLOAT_EQ(CameraClass::GetAngles().x, 2.0f);
    // The eye taken as a vector from the origin: above it, so looking up.
    EXPECT_NEAR(CameraClass::GetAngles().y, -std::atan(7.1f / std::sqrt(50.0f * 50 + 60 * 60)), 1e-6);

    // A man whose model faces +x: the eye 2.5 behind him and 2 up.
    soldier man;
    man.side = 0;
    man.position = {50, 4, 60};
    // The man keeps a plain pointer to this model, so it has to live until the last jump is done.
    ClumpWrapperClass model;
    model.SetHeading(3.14159265f / 2);
    // The slot picks which of the model instances is used, so the model goes into the entry with
    // the same number.
    man.model_slot = 1;
    man.model_instances[1] = &model;
    // The scenario is in use by pointer, so changing its list here takes effect at once. The units
    // of the first part are no longer on it.
    battle.first_unit = &man;
    CameraClass::ResetFollow();
    CameraClass::JumpToNextOwnUnit();
    eye = CameraClass::GetPosition();
    // Heading pi / 2 looks along +x, so behind him is smaller x: 50 - 2.5 = 47.5. The height is 4
    // + 2 = 6 and z stays at 60.
    EXPECT_NEAR(eye.x, 47.5f, 1e-5);
    EXPECT_NEAR(eye.y, 6.0f, 1e-5);
    EXPECT_NEAR(eye.z, 60.0f, 1e-5);
    // The units, the model and the scenario are locals of this test, so the global pointer must be
    // let go before they are destroyed.
    battle.first_unit = nullptr;
    use_scenario(nullptr);
}

// Groups of a battle for the cycling keys (side 0 is ours):
//   0 ours: a fit man, an incapacitated one, a wounded one
//   1 theirs; 2 ours but surrendered
//   3 ours: a gun, an incapacitated man, a wounded man
//   4 ours: two vehicles and nobody else
//   5 ours: an incapacitated man, a fit man without a unit index, a fit man
class CameraGroupKeys : public ::testing::Test {
protected:
    // The interface above, which the keys ask to select a man's group.
    struct Interface : InterfaceSeam {
        // Records the request without selecting anybody. The selection therefore stays as it was
        // until a test changes it itself.
        void SelectUnit(int32_t index) override { asked.push_back(index); }
        std::vector<int> asked;
    };

    SinglePlayers players_;
    Interface interface_;
    void SetUp() override {
        SetInterfaceSeam(&interface_);
        // A row's place in the table is its unit number: 0-2 are in group 0, 3 in group 1, 4 in
        // group 2, 5-7 in group 3, 8-9 in group 4 and 10-12 in group 5. Health is 1 for fit, 2 for
        // wounded and 3 for incapacitated; vehicle kind 1 is a gun and 2 a vehicle.
        struct Member {
            int group, health, vehicle_kind;
            bool indexed;
        } members[] = {{0, 1, 0, true},  {0, 3, 0, true}, {0, 2, 0, true}, {1, 1, 0, true},
                       {2, 1, 0, true},  {3, 1, 1, true}, {3, 3, 0, true}, {3, 2, 0, true},
                       {4, 1, 2, true},  {4, 1, 2, true}, {5, 3, 0, true}, {5, 1, 0, false},
                       {5, 1, 0, true}};
        for (int g = 0; g < 6; ++g) {
            groups_[g].index = g;
            groups_[g].side = g == 1 ? 1 : 0;
            groups_[g].status = g == 2 ? 2 : 0;
            group_table[g] = &groups_[g];
        }
        // The tail of each group's list. The first man of a group becomes its first_unit and later
        // ones hang on the tail, so the lists keep the order of the table, which decides who is
        // found first.
        soldier* last[6] = {};
        for (int u = 0; u < 13; ++u) {
            soldier& man = men_[u];
            const Member& m = members[u];
            // Unit 11 gets -1 but still stands in the unit table and in his group's list, so he
            // can be found and yet not be named to the interface.
            man.index = m.indexed ? u : -1;
            man.group = m.group;
            man.side = groups_[m.group].side;
            man.health = m.health;
            man.vehicle_kind = m.vehicle_kind;
            unit_table[u] = &man;
            (last[m.group] ? last[m.group]->next_in_group : groups_[m.group].first_unit) = &man;
            last[m.group] = &man;
        }
        // The counts have to match the tables filled above: 6 groups and 13 units.
        battle_.group_count = 6;
        battle_.unit_count = 13;
        use_scenario(&battle_);
        CameraClass::Reset();
        CameraClass::ResetFollow();
        CameraFollow.mode = 0;
    }
    // The seam, both tables and the scenario are global and point into this fixture, so they are
    // emptied before its members are destroyed.
    void TearDown() override {
        SetInterfaceSeam(nullptr);
        TheSelection.Clear();
        for (full_group*& g : group_table) g = nullptr;
        for (soldier*& u : unit_table) u = nullptr;
        use_scenario(nullptr);
    }
    // The group is selected before the soldier in it. A failed ASSERT leaves this helper but not
    // the test that called it.
    void Select(int group, int unit) {
        TheSelection.Clear();
        TheSelection.Add(group);
        ASSERT_TRUE(TheSelection.SetSelectedSoldier(unit));
    }
    // The keys act on the change from up to down. The first call, with all keys up, ends whatever
    // press came before, so the second one counts as new.
    void Press(uint8_t key) {
        uint8_t keys[256] = {};
        CameraClass::HandleGroupKeys(keys);
        keys[key] = 0x80;
        CameraClass::HandleGroupKeys(keys);
    }

    scenario battle_;
    full_group groups_[6];
    soldier men_[13];
};

TEST_F(CameraGroupKeys, TheKeysStepToTheNextGroupOfOursInPlayOrTheNextMan) {
    namespace key = input::key;
    struct Case {
        const char* name;
        int group, unit;
        uint8_t key;
        int wantGroup, wantUnit;
        // Back from 3 passes 2 and 1 and stops at 0. Back from 0 goes to 5, where 10 is
        // incapacitated and the first fit man, 11, has no index, so the group's first man, 10, is
        // taken. Forward from 0 stops at 3, where the gun (5) and the incapacitated man (6) are
        // passed over for 7.
        std::vector<int> asked;  // the units whose groups the interface is asked to select
    } cases[] = {
        {"back past a surrendered group and theirs", 3, 7, key::Backslash, 0, 0, {0}},
        {"back from 0 wraps to 5; a fit man without index first gives the first man", 0, 0, key::Backslash, 5, 10, {10}},
        {"forward past the gun and the incapacitated man", 0, 2, key::LBracket, 3, 7, {7}},
        {"forward from 5 wraps to 0", 5, 12, key::LBracket, 0, 0, {0}},
        {"next man skips the incapacitated", 0, 0, key::RBracket, 0, 2, {2}},
        {"next man wraps to the group's first", 0, 2, key::RBracket, 0, 0, {0}},
        {"no other man to show", 3, 7, key::RBracket, 3, 7, {}},
    };
    for (const Case& c : cases) {
        Select(c.group, c.unit);
        CameraClass::Reset();
        CameraFollow = CameraFollowState{};
        // Starting from unit follow makes both outcomes visible: the group keys must switch to
        // mode 2, the next-man key must leave mode 1 alone.
        CameraFollow.mode = 1;
        interface_.asked.clear();
        Press(c.key);
        EXPECT_EQ(CameraClass::CurrentGroup(), c.wantGroup) << c.name;
        EXPECT_EQ(CameraClass::CurrentUnit(), &men_[c.wantUnit]) << c.name;
        // When a group has no other man to show, the camera still takes the selected one as its
        // unit but asks the interface for nothing.
        EXPECT_EQ(interface_.asked, c.asked) << c.name;
        int wantMode = c.key == key::RBracket ? 1 : 2;
        EXPECT_EQ(CameraFollow.mode, wantMode) << c.name;
        // A switch to group follow is also announced in modeChanged. The next-man key switches
        // nothing, so it stays at 0.
        EXPECT_EQ(CameraFollow.modeChanged, wantMode == 2 ? 2 : 0) << c.name;
    }
}

TEST_F(CameraGroupKeys, APressIsIgnoredWithoutASelectedSoldierOrWithOnlyVehiclesToShow) {
    namespace key = input::key;
    struct Case {
        const char* name;
        int group, unit;  // -1: nothing selected
        // From 3 forward and from 5 back the next group is 4, which is ours and in play but has
        // only vehicles. The press ends there and does not search on for a further group.
        uint8_t key;
    } cases[] = {
        {"nothing selected, back", -1, -1, key::Backslash},
        {"nothing selected, forward", -1, -1, key::LBracket},
        {"nothing selected, next man", -1, -1, key::RBracket},
        {"forward reaches the vehicles", 3, 7, key::LBracket},
        {"back reaches the vehicles", 5, 12, key::Backslash},
    };
    for (const Case& c : cases) {
        if (c.group < 0) TheSelection.Clear();
        else Select(c.group, c.unit);
        CameraClass::Reset();
        // Cleared for each case, so the null unit, the group of -1 and mode 0 checked below show
        // that this press changed nothing.
        CameraFollow = CameraFollowState{};
        CameraFollow.mode = 0;
        interface_.asked.clear();
        Press(c.key);
        EXPECT_TRUE(interface_.asked.empty()) << c.name;
        EXPECT_EQ(CameraClass::CurrentUnit(), nullptr) << c.name;
        EXPECT_EQ(CameraClass::CurrentGroup(), -1) << c.name;
        EXPECT_EQ(CameraFollow.mode, 0) << c.name;
    }
}

TEST_F(CameraGroupKeys, AKeyHeldDownActsOnce) {
    Select(0, 0);
    uint8_t keys[256] = {};
    keys[input::key::RBracket] = 0x80;
    CameraClass::HandleGroupKeys(keys);
    EXPECT_EQ(CameraClass::CurrentUnit(), &men_[2]);
    // The recording interface selects nobody, so the test moves the selection on. Left at unit 0,
    // a repeated step would end at unit 2 again and could not be told from no step at all.
    ASSERT_TRUE(TheSelection.SetSelectedSoldier(2));  // what the panel does
    CameraClass::HandleGroupKeys(keys);
    EXPECT_EQ(CameraClass::CurrentUnit(), &men_[2]) << "still the same press";
    keys[input::key::RBracket] = 0;
    CameraClass::HandleGroupKeys(keys);
    keys[input::key::RBracket] = 0x80;
    CameraClass::HandleGroupKeys(keys);
    // After a release the key counts again: from unit 2 the step wraps to unit 0.
    EXPECT_EQ(CameraClass::CurrentUnit(), &men_[0]);
}

// A tap down and up again between two polls is never held at one: the
// poll's press counts all the same, once.
TEST_F(CameraGroupKeys, ATapBetweenTwoPollsActsOnce) {
    Select(0, 0);
    // All keys read as up throughout, so the steps below can come from nothing but the press
    // flags.
    const uint8_t up[256] = {};
    // The third flag belongs to the next-man key.
    const bool rightBracket[3] = {false, false, true}, none[3] = {false, false, false};
    CameraClass::HandleGroupKeys(up, rightBracket);
    EXPECT_EQ(CameraClass::CurrentUnit(), &men_[2]);
    ASSERT_TRUE(TheSelection.SetSelectedSoldier(2));
    // Neither held nor pressed. With unit 2 now selected, a press counted twice would show unit 0.
    CameraClass::HandleGroupKeys(up, none);
    EXPECT_EQ(CameraClass::CurrentUnit(), &men_[2]) << "no second press";
    CameraClass::HandleGroupKeys(up, rightBracket);
    EXPECT_EQ(CameraClass::CurrentUnit(), &men_[0]);
}

// The picture, the pick ray and the sound's side agree: from (0, 10, 0)
// looking north (-z) and level through a 1024 x 768 picture with view
// window 0.7 x 0.525, a point 10 ahead and 3.5 east shows at x 768, and the
// pan angle (yaw less the heading from the point to the eye) puts it right
// of pi, a quarter turn right at pi/2.
TEST(CameraView, MarkersPickingAndTheSoundsSideShareOneView) {
    constexpr float kPi = 3.14159265f;
    kit::Camera* camera = kit::Camera::Create();
    kit::Frame* frame = kit::Frame::Create();
    camera->SetFrame(frame);
    camera->raster_width = 1024;
    camera->raster_height = 768;
    // These are half sizes at distance 1. Ten units ahead the picture reaches 7 to each side and
    // 5.25 up, so 3.5 east lies half way to the edge: 512 + 256 = 768. A point 2.625 up lies half
    // way to the top: 384 - 192 = 192.
    camera->view_window = {0.7f, 0.525f};
    camera->near_clip = 0.5f;
    camera->far_clip = 1200;
    UseCameraForTest(camera);
    MapBounds::SetForTest({});
    CameraClass::Reset();
    CameraClass::SetPosition(0, 10, 0);
    CameraClass::SetAngles(0, 0, 0);
    CameraClass::Update(0.0625f);

    struct Case {
        Vec3 point;
        // A wanted x of -1 stands for a point that must not show. Its pan angle is checked all the
        // same, as a sound may come from outside the picture.
        float wantX, wantY, wantPan;
    } cases[] = {
        {{0, 10, -10}, 512, 384, kPi},
        {{3.5f, 10, -10}, 768, 384, kPi - std::atan(0.35f)},
        {{-3.5f, 10, -10}, 256, 384, kPi + std::atan(0.35f)},
        {{0, 12.625f, -10}, 512, 192, kPi},
        {{20, 10, 0}, -1, -1, kPi / 2},      // beside the eye on the right: not in the picture
        {{-20, 10, 0}, -1, -1, 3 * kPi / 2},
        {{0, 10, 10}, -1, -1, 0},            // behind
    };
    for (const Case& c : cases) {
        float x = -1, y = -1;
        bool shown = CameraScreenPoint(c.point, &x, &y);
        EXPECT_EQ(shown, c.wantX >= 0) << c.point.x << "," << c.point.y;
        if (shown) {
            EXPECT_NEAR(x, c.wantX, 1e-2) << c.point.x << "," << c.point.y;
            EXPECT_NEAR(y, c.wantY, 1e-2) << c.point.x << "," << c.point.y;
            Vec3 start, direction;
            // The wanted places are whole pixels, so the conversion to int loses nothing and the
            // ray goes through the very spot where the point was drawn.
            ASSERT_TRUE(CameraPickRay(int(c.wantX), int(c.wantY), start, direction));
            // The distance is squared, so the limit allows the ray to miss the point by a
            // thousandth of a unit.
            EXPECT_LT(LineDistanceSq(start, start + direction, c.point), 1e-6f) << "picked where it shows";
        }
        // For the point 20 to the right, the heading back to the eye is west, 3 pi / 2. Yaw 0 less
        // that wraps to pi / 2.
        EXPECT_NEAR(CameraPanAngle(c.point), c.wantPan, 1e-5) << c.point.x << "," << c.point.y;
    }
    // The camera code must let go of this camera before it is destroyed, and the frame goes last
    // because the camera refers to it.
    UseCameraForTest(nullptr);
    kit::Camera::Destroy(camera);
    kit::Frame::Destroy(frame);
}


TEST(CameraFoci, ARemovedFocusGivesItsPlaceToTheLastAndOthersAreIgnored) {
    CameraClass::Reset();
    // The addresses alone tell the foci apart; the values are not read.
    int a = 0, b = 0, c = 0, stranger = 0;
    for (int* p : {&a, &b, &c}) CameraClass::AddFocusForTest(p);
    CameraClass::RemoveFocus(&stranger);
    EXPECT_EQ(CameraClass::FocusCount(), 3);
    // The list goes from a, b, c to c, b. Removing c next works only if it is looked for in its
    // new place.
    CameraClass::RemoveFocus(&a);
    EXPECT_EQ(CameraClass::FocusCount(), 2);
    CameraClass::RemoveFocus(&c);
    CameraClass::RemoveFocus(&b);
    EXPECT_EQ(CameraClass::FocusCount(), 0) << "c moved into a's place and was still found";
    // Removing from an empty list must not take the count below zero.
    CameraClass::RemoveFocus(&b);
    EXPECT_EQ(CameraClass::FocusCount(), 0);
}

// A 360 x 360 world whose ground stands at height 10.
class CameraOverLand : public ::testing::Test {
protected:
    // Members are built in the order they are declared, so the device has to stay declared ahead
    // of the renderer and the install that take it.
    CameraOverLand() : kitDrawing_(device_), install_(&device_) {}
    void SetUp() override {
        test_pictures::WriteBmp(install_.File("textures/detail.bmp"), 4, 4, test_pictures::Solid(0x808080));
        // 144 x 144 cells of 2.5 units; the 20 x 20 cells in the corner at
        // the origin are shallow water, the rest have no element.
        world::Grid grid;
        grid.header.columns = grid.header.rows = 144;
        // A cell is four bytes, of which the first holds the element. Cell (i, j) starts at (j *
        // 144 + i) * 4.
        grid.cells.assign(144 * 144 * 4, 0);
        for (int j = 0; j < 144; ++j)
            for (int i = 0; i < 144; ++i) grid.cells[size_t(j * 144 + i) * 4] = (i < 20 && j < 20) ? 11 : 255;
        test_pictures::WriteFile(install_.File("models/world/flat.wld"), land_test::FourTileWorld(10.0f, &grid));
        // The environment has to stand before the world is loaded into it. An ASSERT that fails
        // here skips the rest of the setup and the test body.
        ASSERT_TRUE(InitGameEnvironment(false, scene_.camera, scene_.world));
        // With the water the game's display makes around the world.
        SetDisplaySeam(&TheGameDisplaySeam);
        LoadBattleWorld("models\\world\\flat.wld");
        // Called after the load, because the bounds come from the loaded world.
        MapBounds::Init();
        CameraClass::Reset();
    }
    // Takes things down in reverse: the world goes while the seam and the environment it was built
    // with are still there.
    void TearDown() override {
        UnloadBattleWorld();
        SetDisplaySeam(nullptr);
        ShutdownGameEnvironment();
        // As the game's shutdown does: the frame's copy of the settings
        // would outlive them for the next test of the program that draws.
        CopyEnvironmentObjects();
        MapBounds::SetForTest({});
    }

    gfx::RecordingDevice device_;
    gfx::KitRenderer kitDrawing_;
    test_pictures::ScratchInstall install_;
    gfx_test::KitScene scene_;
};

TEST_F(CameraOverLand, TheEyeStaysBetweenTwoAndThreeHundredAboveTheGround) {
    struct Case {
        // The ground is at 10, so the range is 12 to 310. Heights of 0 and 11 are both lifted to
        // 12, 400 is lowered to 310, and 50 stays.
        float y, want;
    } cases[] = {{0, 12}, {11, 12}, {50, 50}, {400, 310}};
    for (const Case& c : cases) {
        CameraClass::SetPosition(100, c.y, 100);
        CameraClass::Update(0.0625f);
        EXPECT_EQ(CameraClass::GetPosition().y, c.want) << c.y;
    }
}

TEST_F(CameraOverLand, OverWaterTheGroundIsTheWaterLevel) {
    WaterLevel = 15.0f;
    struct Case {
        // The water cells end at 20 * 2.5 = 50 units. At x 49 the cell is 19 and the floor is 15 +
        // 2 = 17; at 51 it is cell 20 and the floor is the ground's 10 + 2 = 12.
        float x, z, want;
    } cases[] = {{20, 20, 17}, {49, 10, 17}, {51, 10, 12}, {100, 100, 12}};
    for (const Case& c : cases) {
        CameraClass::SetPosition(c.x, 0, c.z);
        CameraClass::Update(0.0625f);
        EXPECT_EQ(CameraClass::GetPosition().y, c.want) << c.x << "," << c.z;
    }
    // The level is global, so it is put back for the tests that follow.
    WaterLevel = 0.0f;
}

TEST_F(CameraOverLand, OverWaterTheGroundIsTheHeightTheWaterIsDrawnAt) {
    modelfiles::ClumpRecord clump;
    std::string error;
    // A flat box 50 units square, placed at (25, 25) below, covers the corner of water cells from
    // 0 to 50.
    ASSERT_TRUE(modelfiles::ParseModelRecipe("frame root\nbox surface frame=root size=50,0.1,50\n", clump, error)) << error;
    std::filesystem::create_directories(install_.File("models/pellams_objects"));
    ASSERT_TRUE(modelfiles::WriteClumpFile(install_.File("models/pellams_objects/water_4.DFF"), clump));
    test_pictures::WriteBmp(install_.File("textures/Water/water_4_00.bmp"), 4, 4, test_pictures::Solid(0x205080));
    // The model and its texture were written after the world was loaded, so remembered path
    // lookups are dropped before they are asked for.
    win::ClearPathCache();
    // The world reader hands the surface over 0.1 below the file's height.
    ASSERT_TRUE(AddWaterModel("water_4.DFF", 25, 13.4f, 25, 0));
    // Nobody sets the level here: adding the model must do it, as 13.4 + 0.1. The eye then stands
    // 2 above that, at 15.5.
    EXPECT_NEAR(WaterLevel, 13.5f, 1e-5f);
    CameraClass::SetPosition(20, 0, 20);
    CameraClass::Update(0.0625f);
    EXPECT_NEAR(CameraClass::GetPosition().y, 15.5f, 1e-5f);
    WaterLevel = 0.0f;
}

// Cells 80-89 of both axes are a building floor, 90-94 of i beside them
// an open floor (element 56) under the same roof; the water corner's cells
// 0-3 also hold the building. The roof stands at 30.
TEST_F(CameraOverLand, RoofsLiftTheGroundAndAnEyeUnderOneIsIndoors) {
    EnvironmentObjects objects;
    GetEnvironmentObjects(&objects);
    // The cells are changed in the live grid of the loaded world. This check comes before any
    // global is replaced, so leaving the test here needs nothing put back.
    ASSERT_NE(objects.terrainElementGrid, nullptr);
    for (int i = 80; i < 95; ++i)
        for (int j = 80; j < 90; ++j) objects.terrainElementGrid->GetCell(i, j)->element = i < 90 ? 18 : 56;
    // The table is swapped for a local one, so the old pointer has to be restored before the test
    // ends.
    ElementRecord* saved = elements_data_base;
    std::vector<ElementRecord> elements(MaxElements);
    for (int e : {11, 18, 56}) elements[size_t(e)][34] = 8;
    elements_data_base = elements.data();
    SetBuildingLookupForTest(
        [](int cell) {
            // The lookup's cell number counts j fastest, as i * 144 + j, unlike the world file's
            // grid, which counts i fastest.
            int i = cell / 144, j = cell % 144;
            return (i >= 80 && i < 95 && j >= 80 && j < 90) || (i < 4 && j < 4) ? 0 : -1;
        },
        [](int) { return 30.0f; });
    WaterLevel = 15.0f;
    struct Case {
        // Dividing by 2.5 gives the cell: 210 is 84 on the floor, 230 is 92 on the open floor, 5
        // is 2 in water with the building, 40 is 16 in water without it. A roof at 30 puts the
        // lowest eye at 32. The limit for being indoors is 30 + 10 = 40, so 39 is inside and 45 is
        // not.
        float x, y, z, want;
        bool outdoors;
    } cases[] = {
        {210, 0, 210, 32, false},   // on the floor: the roof is the ground
        {210, 45, 210, 45, true},   // above roof + 10
        {210, 39, 210, 39, false},  // below roof + 10
        {230, 0, 210, 32, true},    // the open floor: roof ground, still outdoors
        {5, 0, 5, 32, false},       // water with a building: the roof
        {40, 0, 40, 17, true},      // water without one: the water level
        {100, 0, 100, 12, true},
    };
    for (const Case& c : cases) {
        CameraClass::SetPosition(c.x, c.y, c.z);
        CameraClass::Update(0.0625f);
        EXPECT_EQ(CameraClass::GetPosition().y, c.want) << c.x << "," << c.y << "," << c.z;
        // Whether the eye is indoors is read from the weather globe, which is hidden under a roof.
        EXPECT_EQ(WeatherGlobeSettings.visible != 0, c.outdoors) << c.x << "," << c.y << "," << c.z;
    }
    WaterLevel = 0.0f;
    // Both replacements are taken out before the local table goes away.
    SetBuildingLookupForTest(nullptr, nullptr);
    elements_data_base = saved;
}

TEST_F(CameraOverLand, AHundredAboveTheGroundScalesTheMarkersAndTiltsTheView) {
    CameraClass::SetPosition(100, 110, 100);
    CameraClass::SetAngles(0, 0, 0);
    CameraClass::Update(0.0625f);
    EXPECT_FLOAT_EQ(MarkerScaleByHeight, 2.6f);
    // The set pitch is 0, so the tilt comes from the height alone: 100 / 298 * 84 + 4 is about
    // 32.2 degrees.
    EXPECT_NEAR(CameraClass::GetViewAngles().y, (4.0f + 100.0f / 298.0f * 84.0f) * kDegree, 1e-6);
    EXPECT_EQ(CameraClass::HeightAboveGround(), 100.0f);
}

TEST_F(CameraOverLand, APositionOffTheMapIsClampedTwentyBeyondItsEdge) {
    struct Case {
        // The map runs from 0 to 360, so the limits are -20 and 380. The points at 365 and -5 are
        // off the map but inside that margin and are kept.
        float x, z, wantX, wantZ;
    } cases[] = {{-500, 100, -20, 100}, {100, 1000, 100, 380}, {365, -5, 365, -5}, {200, 200, 200, 200}};
    for (const Case& c : cases) {
        CameraClass::SetPosition(c.x, 50, c.z);
        // Read without an Update: SetPosition itself applies the clamp.
        Vec3 eye = CameraClass::GetPosition();
        EXPECT_EQ(eye.x, c.wantX) << c.x << "," << c.z;
        EXPECT_EQ(eye.z, c.wantZ) << c.x << "," << c.z;
    }
    // Off the map the eye is held above the ground at the edge.
    CameraClass::SetPosition(1000, 1000, 1000);
    // The ground at the edge is 10, so a height of 1000 comes down to 10 + 300.
    EXPECT_EQ(CameraClass::GetPosition().y, 310.0f);
}

// Works for the render list and the update list alike, since both are walked with Next(). An empty
// list gives an empty vector.
template <typename Entry>
std::vector<std::string> Names(Entry* head) {
    std::vector<std::string> names;
    for (Entry* e = head; e; e = e->Next()) names.push_back(e->Name());
    return names;
}

TEST(WorldLoad, WorldPathDropsTheExtensionAndAnUnloadWithNoWorldClearsTheFlag) {
    // The marker factory and the order plotting controller are in neither
    // list (the in-battle screen and the overlay map call the controller);
    // the order markers draw before the world, the element controller and
    // the soldier markers after it; these two markers update nothing.
    const std::vector<std::string> battleObjects = {"WaterAnim", "OrdersMarkers", "MarkerElementController",
                                                    "SoldierMarkers"};
    // The game's display seam makes them around the battle's world; the
    // order plotting comes from the interface above, through its seam.
    SetDisplaySeam(&TheGameDisplaySeam);
    // Both seams are set before the load, because the load makes the battle's objects through
    // them.
    SetInterfaceSeam(&TheGameInterfaceSeam);
    LoadBattleWorld("models\\world\\noon.wld");
    EXPECT_EQ(WorldPath(), "models\\world\\noon");
    EXPECT_TRUE(WorldLoaded());
    EXPECT_EQ(Names(Renderable::Head()), battleObjects) << "drawn in priority order";
    // Filtering this copy of the names leaves the real list untouched.
    std::vector<std::string> updated = Names(Updateable::Head());
    // The static scenery's manager stays from an earlier world in this run.
    std::erase(updated, "ModelManageUpdate");
    EXPECT_EQ(updated, (std::vector<std::string>{"WaterAnim", "MarkerElementController"}))
        << "updated in priority order, ties in creation order";
    ASSERT_NE(TheOrderPlottingController, nullptr);
    UnloadBattleWorld();
    EXPECT_FALSE(WorldLoaded());
    EXPECT_TRUE(Names(Renderable::Head()).empty());
    // The static scenery's manager lives for the whole run once made (the
    // unload empties it); the battle's objects are gone.
    for (const std::string& name : Names(Updateable::Head())) EXPECT_EQ(name, "ModelManageUpdate");
    EXPECT_EQ(TheOrderPlottingController, nullptr);
    EXPECT_EQ(TheWaterAnim, nullptr);
    // A second unload finds no world and must simply leave the flag clear.
    UnloadBattleWorld();
    EXPECT_FALSE(WorldLoaded());
    SetInterfaceSeam(nullptr);
    SetDisplaySeam(nullptr);
}

TEST(TestSwitches, ReadsTheWorldAndTheViewAndSaysWhenTheViewCannotBeRead) {
    struct Case {
        const char *world, *view;
        bool wantView;
        // The view is five numbers, x, y, z, yaw and pitch, with the angles kept in degrees. These
        // three are compared with entries 0, 3 and 4.
        float x, yaw, pitch;
        // No view at all is readable, but an empty one is not. Four numbers, six, a letter or a
        // nan are refused as well.
        bool readable;
    } cases[] = {
        {nullptr, nullptr, false, 0, 0, 0, true},
        {"models\\world\\village.wld", "745,22.5,725,168,-22", true, 745, 168, -22, true},
        {"w.wld", "1,2,3,4", false, 0, 0, 0, false},
        {"w.wld", "1,2,3,4,5,6", false, 0, 0, 0, false},
        {"w.wld", "1,2,x,4,5", false, 0, 0, 0, false},
        {"w.wld", "1,2,3,4,nan", false, 0, 0, 0, false},
        {"w.wld", "", false, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        // A new object for each case. In the refused ones its view must still be zero, so numbers
        // read before the bad one are not kept.
        TestSwitches s;
        EXPECT_EQ(ParseWorldSwitches(c.world, c.view, &s), c.readable) << (c.view ? c.view : "");
        // The world is taken even when the view beside it cannot be read.
        EXPECT_EQ(s.world, c.world ? c.world : "");
        EXPECT_EQ(s.hasView, c.wantView) << (c.view ? c.view : "");
        EXPECT_EQ(s.view[0], c.x);
        EXPECT_EQ(s.view[3], c.yaw);
        EXPECT_EQ(s.view[4], c.pitch);
    }
}

}  // namespace
