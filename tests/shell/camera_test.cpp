// The battlefield camera's timed moves, its ground clamps and the view it
// derives from its height, and the world switches that place it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/picture_files.h"
#include "environment/environment.h"
#include "environment/land_world.h"
#include "gfx/kit_render.h"
#include "gfx/recording_device.h"
#include "input/input.h"
#include "platform/gfx/kit_scene.h"
#include "shell/camera.h"
#include "shell/map_bounds.h"
#include "shell/test_switches.h"
#include "shell/world_load.h"
#include "battle/scenario.h"
#include "battleui/order_plotting.h"
#include "simulation/soldier.h"
#include "environment/render_list.h"
#include "environment/update_list.h"
#include "presentation/water.h"

namespace {

// Camera angles are in radians, so a bearing in degrees is multiplied by this: 168 * kDegree is
// about 2.932.
constexpr float kDegree = 3.14159265358979f / 180.0f;

// A tick of 0.0625 s is 1/16, which a float holds exactly, so 16 ticks make one second with no
// rounding drift.
void Tick(int ticks, float seconds) {
    for (int i = 0; i < ticks; ++i) CameraClass::Update(seconds);
}

TEST(Camera, TheStartMoveAndTurnReachTheStartViewAfterExactlyTwoSeconds) {
    // The camera and the map bounds are static state that outlives a test, so both are put back
    // before the move starts.
    MapBounds::SetForTest({});
    CameraClass::Reset();
    CameraClass::StartView();
    // Half of the two seconds has passed, so the eye is halfway from the origin, where the reset
    // left it: 745 / 2 = 372.5 and 22 / 2 = 11, with the yaw at 168 / 2 = 84 degrees.
    Tick(16, 0.0625f);
    Vec3 half = CameraClass::GetPosition();
    EXPECT_FLOAT_EQ(half.x, 372.5f);
    EXPECT_FLOAT_EQ(half.y, 11.0f);
    EXPECT_NEAR(CameraClass::GetAngles().x, 84 * kDegree, 1e-4);
    // 31 ticks are 1.9375 s, so the move must still be running; the 32nd reaches 2 s and ends it.
    Tick(15, 0.0625f);
    EXPECT_TRUE(CameraClass::Moving());
    Tick(1, 0.0625f);
    EXPECT_FALSE(CameraClass::Moving());
    Vec3 eye = CameraClass::GetPosition();
    // EXPECT_EQ allows no rounding here: a finished move must stand on its target, not merely near
    // it.
    EXPECT_EQ(eye.x, 745.0f);
    EXPECT_EQ(eye.y, 22.0f);
    EXPECT_EQ(eye.z, 725.0f);
    Vec3 angles = CameraClass::GetAngles();
    EXPECT_NEAR(angles.x, 168 * kDegree, 1e-5);
    // The pitch turn takes one step only: the player steers the pitch.
    EXPECT_NEAR(angles.y, 22 * kDegree / 32, 1e-6);
}

TEST(Camera, SetPositionAndSetAnglesCancelTheTimedMoveAndTurn) {
    MapBounds::SetForTest({});
    CameraClass::Reset();
    CameraClass::StartView();
    // A quarter of a second into the move, 1.75 s remain. The 40 ticks after the two set calls run
    // for 2.5 s, long enough for a move that was not cancelled to carry the eye off.
    Tick(4, 0.0625f);
    CameraClass::SetPosition(10, 20, 30);
    CameraClass::SetAngles(-90 * kDegree, 10 * kDegree, 0);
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
    CameraClass::TurnTo(10 * kDegree, 0, 0, 1.0f);
    // From 350 to 10 degrees the short way is 20 degrees, so half the time ends at north. The long
    // way of 340 degrees would be at 180 by now.
    Tick(1, 0.5f);
    float yaw = CameraClass::GetAngles().x;
    // Rounding may leave the yaw just above 0 or just under a full turn; taking the smaller
    // distance to north accepts both.
    EXPECT_LT(std::min(yaw, 2 * 3.14159265f - yaw), 1e-4) << "through north, not back round";
}

// One second of held keys from (100, 50, 100) heading north, level.
struct Held {
    std::vector<uint8_t> keys;
    // The middle of a frame 1024 wide, away from the edge where the cursor strafes.
    int cursorX = 512;
    bool rightHeld = false;
    // 0 is the free camera, 1 follows a unit and 2 follows a group.
    int followMode = 0;
    float seconds = 1.0f;
    // Wheel travel since the last call; one notch is 120.
    int16_t wheel = 0;
};

struct Outcome {
    Vec3 eye, angles;
};

// Puts all the static camera state back first, so cases do not depend on their order. The state
// after the call is left standing, and the follow test below goes on from it.
Outcome HoldFor(const Held& h) {
    MapBounds::SetForTest({});
    CameraClass::Reset();
    CameraClass::ResetFollow();
    // Set after ResetFollow, so that the reset cannot undo the mode the case asks for.
    CameraFollow.mode = h.followMode;
    CameraClass::SetPosition(100, 50, 100);
    CameraClass::SetAngles(0, 0, 0);
    uint8_t keys[256] = {};
    // A held key has the top bit of its byte set; the other bytes stay 0, which means up.
    for (uint8_t k : h.keys) keys[k] = 0x80;
    CameraControls c;
    c.keys = keys;
    c.cursorX = h.cursorX;
    c.rightHeld = h.rightHeld;
    // The wheel is passed by a pointer to non-const and h is const, so a local copy is needed.
    int16_t wheel = h.wheel;
    c.wheelDelta = &wheel;
    CameraClass::HandleKeys(h.seconds, c);
    return {CameraClass::GetPosition(), CameraClass::GetAngles()};
}

// Some rows run into a limit. Shift Up would reach 100 - 126 = -26 and is held at -20. Shift G and
// Shift T would turn 4 radians in the second, but the pitch stops at a quarter turn, about 1.57.
TEST(CameraKeys, HeldKeysMoveAndTurnAtTheirSpeeds) {
    namespace key = input::key;
    constexpr float kTwoPi = 6.28318531f;
    // Moving runs at 42 units a second, so Up takes z from 100 to 58. Shift triples that to 126
    // and Control cuts it to a quarter, 10.5. Turning runs at 1 radian a second, 4 with Shift and
    // 1/16 with Control. The wheel notch lifts the eye at three times 42 for 0.067 s, about 8.44
    // units.
    struct Case {
        const char* name;
        Held held;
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
        Outcome o = HoldFor(c.held);
        EXPECT_NEAR(o.eye.x, c.wantX, 1e-3) << c.name;
        EXPECT_NEAR(o.eye.y, c.wantY, 1e-3) << c.name;
        EXPECT_NEAR(o.eye.z, c.wantZ, 1e-3) << c.name;
        // Angles come back wrapped into one turn: a left turn of 1 from north reads kTwoPi - 1,
        // and looking straight up reads three quarters of a turn, not a negative angle.
        EXPECT_NEAR(o.angles.x, c.wantYaw, 1e-4) << c.name;
        EXPECT_NEAR(o.angles.y, c.wantPitch, 1e-4) << c.name;
    }
}

TEST(CameraKeys, InFollowModesTheTurnKeysOrbitAndAMiddleClickFreesTheCamera) {
    namespace key = input::key;
    // The same key turns the two orbits in opposite senses: one second of Left gives -1 around a
    // unit and +1 around a group.
    HoldFor({{key::Left}, 512, false, 1});
    EXPECT_FLOAT_EQ(CameraFollow.unitYaw, -1.0f);
    HoldFor({{key::Left}, 512, false, 2});
    EXPECT_FLOAT_EQ(CameraFollow.groupYaw, 1.0f);

    // The last HoldFor left the camera at (100, 50, 100) in group mode with groupYaw at 1. Heading
    // north makes Up move along -z.
    CameraClass::SetAngles(0, 0, 0);
    uint8_t keys[256] = {};
    keys[key::Up] = 0x80;
    bool clicked = true;
    CameraControls c;
    c.keys = keys;
    c.middleClicked = &clicked;
    // The click has to be handled before the movement keys: this one call both leaves the follow
    // mode and moves z from 100 to 58. The latch is cleared through the pointer, or the next call
    // would see the same click again.
    CameraClass::HandleKeys(1.0f, c);
    EXPECT_EQ(CameraFollow.mode, 0);
    EXPECT_FALSE(clicked) << "the latch is cleared";
    EXPECT_EQ(CameraFollow.groupYaw, 0.0f);
    EXPECT_NEAR(CameraClass::GetPosition().z, 58.0f, 1e-3) << "free again";
}

TEST(CameraJump, WalksTheUnitListOnceAndKeepsTheViewWithoutAUnitOfOurs) {
    MapBounds::SetForTest({});
    soldier theirs[2];
    // Side 0 is ours, so this list has nothing to jump to, and the walk must end after one pass
    // with position, angles and current unit untouched.
    for (soldier& u : theirs) u.side = 1;
    theirs[0].next_in_battle = &theirs[1];
    scenario battle;
    battle.first_unit = &theirs[0];
    TheScenario = &battle;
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
    // Linked in last, so the walk has to pass both units of the other side to find it.
    theirs[1].next_in_battle = &ours;
    CameraClass::JumpToNextOwnUnit();
    EXPECT_EQ(CameraClass::CurrentUnit(), &ours);
    Vec3 eye = CameraClass::GetPosition();
    // The unit's own height counts: 4 + 1 + 2.1 = 7.1. Its facing of 2 radians becomes the yaw.
    EXPECT_FLOAT_EQ(eye.y, 4 + 1 + 2.1f) << "a vehicle's eye sits higher";
    EXPECT_FLOAT_EQ(CameraClass::GetAngles().x, 2.0f);
    battle.first_unit = nullptr;
    // The battle and its units live in this function, so the global pointer is cleared before they
    // go out of scope.
    TheScenario = nullptr;
}

TEST(CameraFoci, ARemovedFocusGivesItsPlaceToTheLastAndOthersAreIgnored) {
    CameraClass::Reset();
    int a = 0, b = 0, c = 0, stranger = 0;
    // The ints serve only as distinct addresses; a focus is found by its pointer.
    for (int* p : {&a, &b, &c}) CameraClass::AddFocusForTest(p);
    CameraClass::RemoveFocus(&stranger);
    EXPECT_EQ(CameraClass::FocusCount(), 3);
    // The list goes from a, b, c to c, b. Removing c next proves that the moved entry is found in
    // its new place.
    CameraClass::RemoveFocus(&a);
    EXPECT_EQ(CameraClass::FocusCount(), 2);
    CameraClass::RemoveFocus(&c);
    CameraClass::RemoveFocus(&b);
    EXPECT_EQ(CameraClass::FocusCount(), 0) << "c moved into a's place and was still found";
    // Removing from an empty list must leave the count at 0, not take it below.
    CameraClass::RemoveFocus(&b);
    EXPECT_EQ(CameraClass::FocusCount(), 0);
}

// A 360 x 360 world whose ground stands at height 10.
class CameraOverLand : public ::testing::Test {
protected:
    CameraOverLand() : kitDrawing_(device_), install_(&device_) {}
    void SetUp() override {
        test_pictures::WriteBmp(install_.File("textures/detail.bmp"), 4, 4, test_pictures::Solid(0x808080));
        // 144 x 144 cells of 2.5 units; the 20 x 20 cells in the corner at
        // the origin are shallow water, the rest have no element.
        world::Grid grid;
        grid.header.columns = grid.header.rows = 144;
        grid.cells.assign(144 * 144 * 4, 0);
        // A cell takes 4 bytes and the first is its element, 11 for shallow water and 255 for
        // none. Column 3 of row 2 starts at byte (2 * 144 + 3) * 4 = 1164. The water reaches 20 *
        // 2.5 = 50 units along x and z.
        for (int j = 0; j < 144; ++j)
            for (int i = 0; i < 144; ++i) grid.cells[size_t(j * 144 + i) * 4] = (i < 20 && j < 20) ? 11 : 255;
        test_pictures::WriteFile(install_.File("models/world/flat.wld"), land_test::FourTileWorld(10.0f, &grid));
        // A failure here ends SetUp and skips the test body, but TearDown still runs.
        ASSERT_TRUE(InitEnvironmentSystem(false, scene_.camera, scene_.world));
        LoadWorld("models\\world\\flat.wld");
        // Follows the load, because the bounds come from the world just loaded.
        MapBounds::Init();
        CameraClass::Reset();
    }
    // The world goes before the environment it was loaded into, and the bounds are reset for tests
    // that run without land.
    void TearDown() override {
        UnloadWorld();
        ShutdownEnvironmentSystem();
        MapBounds::SetForTest({});
    }

    // Declared first, because members are built in this order and both the renderer and the
    // install take the device in their constructors.
    gfx::RecordingDevice device_;
    gfx::KitRenderer kitDrawing_;
    test_pictures::ScratchInstall install_;
    gfx_test::KitScene scene_;
};

// With the ground at 10 the eye may stand from 12 to 310; heights between, such as 50, are kept.
TEST_F(CameraOverLand, TheEyeStaysBetweenTwoAndThreeHundredAboveTheGround) {
    struct Case {
        float y, want;
    } cases[] = {{0, 12}, {11, 12}, {50, 50}, {400, 310}};
    for (const Case& c : cases) {
        CameraClass::SetPosition(100, c.y, 100);
        CameraClass::Update(0.0625f);
        EXPECT_EQ(CameraClass::GetPosition().y, c.want) << c.y;
    }
}

TEST_F(CameraOverLand, OverWaterTheGroundIsTheWaterLevel) {
    // Water at 15 lies above the ground at 10, so the lowest eye is 17 over water and 12
    // elsewhere. The water ends at 50 units, which is why x = 49 and x = 51 differ.
    WaterLevel = 15.0f;
    struct Case {
        float x, z, want;
    } cases[] = {{20, 20, 17}, {49, 10, 17}, {51, 10, 12}, {100, 100, 12}};
    for (const Case& c : cases) {
        CameraClass::SetPosition(c.x, 0, c.z);
        CameraClass::Update(0.0625f);
        EXPECT_EQ(CameraClass::GetPosition().y, c.want) << c.x << "," << c.z;
    }
    // The level is global and would raise the floor for later tests. A failed EXPECT does not
    // leave the test, so this line is still reached.
    WaterLevel = 0.0f;
}

TEST_F(CameraOverLand, AHundredAboveTheGroundScalesTheMarkersAndTiltsTheView) {
    CameraClass::SetPosition(100, 110, 100);
    CameraClass::SetAngles(0, 0, 0);
    CameraClass::Update(0.0625f);
    EXPECT_FLOAT_EQ(MarkerScaleByHeight, 2.6f);
    // The view pitch comes from the height, although the pitch set above is 0. 298 is the span
    // between the lowest and highest eye, 300 - 2, so a height of 100 gives 4 + 28.19 = 32.19
    // degrees.
    EXPECT_NEAR(CameraClass::GetViewAngles().y, (4.0f + 100.0f / 298.0f * 84.0f) * kDegree, 1e-6);
    EXPECT_EQ(CameraClass::HeightAboveGround(), 100.0f);
}

TEST_F(CameraOverLand, APositionOffTheMapIsClampedTwentyBeyondItsEdge) {
    struct Case {
        float x, z, wantX, wantZ;
    } cases[] = {{-500, 100, -20, 100}, {100, 1000, 100, 380}, {365, -5, 365, -5}, {200, 200, 200, 200}};
    for (const Case& c : cases) {
        // No Update follows: SetPosition clamps by itself. The map runs from 0 to 360, so the
        // limits are -20 and 380, and 365 or -5 lie off the map but within the margin.
        CameraClass::SetPosition(c.x, 50, c.z);
        Vec3 eye = CameraClass::GetPosition();
        EXPECT_EQ(eye.x, c.wantX) << c.x << "," << c.z;
        EXPECT_EQ(eye.z, c.wantZ) << c.x << "," << c.z;
    }
    // Off the map the eye is held above the ground at the edge.
    CameraClass::SetPosition(1000, 1000, 1000);
    EXPECT_EQ(CameraClass::GetPosition().y, 310.0f);
}

// Serves both the draw list and the update list; the names come out in list order, which the test
// below compares.
template <typename Entry>
std::vector<std::string> Names(Entry* head) {
    std::vector<std::string> names;
    for (Entry* e = head; e; e = e->Next()) names.push_back(e->Name());
    return names;
}

TEST(WorldLoad, WorldPathDropsTheExtensionAndAnUnloadWithNoWorldClearsTheFlag) {
    const std::vector<std::string> battleObjects = {"WaterAnim", "MarkerElementController", "MarkerFactory",
                                                    "SoldierDataGraphics", "OrderMarkers", "OrderPlotting"};
    LoadWorld("models\\world\\noon.wld");
    EXPECT_EQ(WorldPath(), "models\\world\\noon");
    EXPECT_TRUE(WorldLoaded());
    EXPECT_EQ(Names(Renderable::Head()), battleObjects) << "drawn in priority order";
    // The two lists differ at their end: OrderMarkers is drawn before OrderPlotting but updated
    // after it.
    std::vector<std::string> updated = Names(Updateable::Head());
    EXPECT_EQ(updated, (std::vector<std::string>{"WaterAnim", "MarkerElementController", "MarkerFactory",
                                                 "SoldierDataGraphics", "OrderPlotting", "OrderMarkers"}))
        << "updated in creation order";
    ASSERT_NE(TheOrderPlottingController, nullptr);
    UnloadWorld();
    EXPECT_FALSE(WorldLoaded());
    EXPECT_TRUE(Names(Renderable::Head()).empty());
    // The static scenery's manager lives for the whole run once made (the
    // unload empties it); the battle's objects are gone.
    for (const std::string& name : Names(Updateable::Head())) EXPECT_EQ(name, "ModelManageUpdate");
    EXPECT_EQ(TheOrderPlottingController, nullptr);
    EXPECT_EQ(TheWaterAnim, nullptr);
    // A second unload finds no world and must leave the flag false.
    UnloadWorld();
    EXPECT_FALSE(WorldLoaded());
}

// A view needs exactly five finite numbers: x, y, z, yaw and pitch. Four, six, a word or nan
// refuse the whole view, while the world name is still taken.
TEST(TestSwitches, ReadsTheWorldAndTheView) {
    struct Case {
        const char *world, *view;
        bool wantView;
        float x, yaw, pitch;
    } cases[] = {
        {nullptr, nullptr, false, 0, 0, 0},
        {"models\\world\\village.wld", "745,22.5,725,168,-22", true, 745, 168, -22},
        {"w.wld", "1,2,3,4", false, 0, 0, 0},
        {"w.wld", "1,2,3,4,5,6", false, 0, 0, 0},
        {"w.wld", "1,2,x,4,5", false, 0, 0, 0},
        {"w.wld", "1,2,3,4,nan", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        TestSwitches s;
        ParseWorldSwitches(c.world, c.view, &s);
        EXPECT_EQ(s.world, c.world ? c.world : "");
        EXPECT_EQ(s.hasView, c.wantView) << (c.view ? c.view : "");
        // A refused view leaves zeros, not the numbers read before the bad one: "1,2,x,4,5" wants
        // 0 here, not 1.
        EXPECT_EQ(s.view[0], c.x);
        EXPECT_EQ(s.view[3], c.yaw);
        EXPECT_EQ(s.view[4], c.pitch);
    }
}

}  // namespace
