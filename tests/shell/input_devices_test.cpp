// DirectInputClass and the input tables, driven by injected device events.
#include "view/camera.h"
#include "battlefield/map_bounds.h"
#include "tests/shell/input_fixture.h"

namespace {

namespace key = input::key;
namespace inject = input::test;

using InputDevices = InputFixture;

// The fixture has already initialized the devices; its result and the text it logged are compared
// here. The global pointers must lead to the fixture's own objects.
TEST_F(InputDevices, InitializeListsTheDevicesAndOpensThem) {
    EXPECT_TRUE(initialized);
    EXPECT_EQ(log,
              "\n--- Input Devices -----------------------------\n"
              "Found: Test Keyboard (Type: Keyboard)\n"
              "Found: Test Mouse (Type: Mouse)\n"
              "--- End Input Devices -------------------------\n\n");
    EXPECT_EQ(TheDirectInput, devices.get());
    EXPECT_EQ(TheInput, tables.get());
}

// The fixture's devices go first, because a second DirectInputClass cannot initialize while
// another holds the input object. Initialize succeeds even with no device present; input from a
// missing one simply reads as not pressed.
TEST_F(InputDevices, AnAttachedJoystickIsOpenedAndMissingDevicesAreNoFailure) {
    devices.reset();
    struct Case {
        bool keyboard, mouse, joystick;
    } cases[] = {{true, true, true}, {false, false, false}, {false, true, false}};
    for (const Case& c : cases) {
        inject::UseFakeDevices(c.keyboard, c.mouse, c.joystick);
        capture.Clear();
        DirectInputClass d;
        EXPECT_TRUE(d.Initialize());
        EXPECT_EQ(capture.Text().find("(Type: Joystick)") != std::string::npos, c.joystick);
        inject::PressKey(key::A);
        inject::PressButton(0);
        d.Update(kTick);
        EXPECT_EQ(d.keyState[key::A], c.keyboard ? 0x80 : 0);
        EXPECT_EQ(d.IsMouseButtonDown(0), c.mouse);
    }
}

// The fixture's devices are kept alive here, which is what makes the second Initialize fail.
// Update may still be called after that failure and leaves the key states at 0.
TEST_F(InputDevices, WithoutTheInputObjectNothingIsRead) {
    DirectInputClass second;  // the first one holds the input object
    capture.Clear();
    EXPECT_FALSE(second.Initialize());
    EXPECT_EQ(capture.Text(), "DirectInputClass::Initialize() - Could not create DirectInput device!\n");
    inject::PressKey(key::A);
    second.Update(kTick);
    EXPECT_EQ(second.keyState[key::A], 0);
}

// Presses and releases are counted apart from the down state, so a click shorter than a tick is
// not lost although the button already reads as up. The position of the press is latched with it.
TEST_F(InputDevices, LeftPressAndReleaseInOneTickGiveBothInOrder) {
    MoveTo(40, 30);
    inject::PressButton(0);
    inject::ReleaseButton(0);
    Poll();
    const InputKeyState& left = Buttons().Button(0);
    EXPECT_EQ(left.presses, 1);
    EXPECT_EQ(left.releases, 1);
    EXPECT_EQ(left.up, 1);  // the release came after the press
    EXPECT_FALSE(Buttons().IsDown(0));
    EXPECT_EQ(left.pressX, 40);
    EXPECT_EQ(left.pressY, 30);
    EXPECT_FALSE(devices->IsMouseButtonDown(0));
    EXPECT_EQ(devices->CountMouseClicks(0), 1);
    EXPECT_EQ(devices->cursorX, 40);
    EXPECT_EQ(devices->cursorY, 30);
    // The end of the tick clears the counts and sets the press position to -1, which stands for no
    // press.
    EndTick();
    EXPECT_EQ(Buttons().Button(0).presses, 0);
    EXPECT_EQ(Buttons().Button(0).pressX, -1);
    EXPECT_FALSE(Buttons().IsDown(0));
}

// A press is latched for the tick in which its event arrives, while keyState goes on showing 0x80
// for as long as the key is held.
TEST_F(InputDevices, AKeyHeldOverTicksIsLatchedOnlyInTheFirst) {
    inject::PressKey(key::K);
    inject::PressKey(key::J);
    Poll();
    bool found = false;
    // J is returned although K went down before it, so "first" does not mean the earliest press.
    EXPECT_EQ(Keys().FirstPressedKey(found), key::J);
    EXPECT_TRUE(found);
    EXPECT_TRUE(Keys().WasPressed(key::K));
    EndTick();
    for (int tick = 0; tick < 3; ++tick) {
        Poll();
        EXPECT_FALSE(Keys().WasPressed(key::K));
        EXPECT_EQ(Keys().Key(key::K).up, 0);
        EXPECT_EQ(devices->keyState[key::K], 0x80);
        EXPECT_EQ(Keys().FirstPressedKey(found), KeyboardState::NoKey);
        EXPECT_FALSE(found);
        EndTick();
    }
    // Two releases but one press: the press that the first release ends was counted, and cleared,
    // in an earlier tick.
    inject::ReleaseKey(key::K);
    inject::PressKey(key::K);
    inject::ReleaseKey(key::K);
    Poll();
    EXPECT_TRUE(Keys().WasPressed(key::K));
    EXPECT_EQ(Keys().Key(key::K).presses, 1);
    EXPECT_EQ(Keys().Key(key::K).releases, 2);
    EXPECT_EQ(Keys().Key(key::K).up, 1);
}

// Each stroke adds one character, and shift is read as it stood when the key went down, even
// though all of a stroke's events are handled in a single poll.
TEST_F(InputDevices, TypedTextFollowsTheCharacterTables) {
    struct Stroke {
        uint8_t code;
        bool shift;
    } strokes[] = {{key::H, true}, {key::I, false}, {key::D1, true}, {key::Minus, true},
                   {key::Numpad7, true}, {key::Return, false}, {key::Left, false}, {key::F1, false},
                   {key::F2, false}, {key::Apostrophe, true}, {key::Backslash, true}};
    for (const Stroke& s : strokes) {
        if (s.shift) inject::PressKey(key::RShift);
        inject::PressKey(s.code);
        inject::ReleaseKey(s.code);
        if (s.shift) inject::ReleaseKey(key::RShift);
        Poll();  // the text gathers until the tick's end
    }
    // Shift leaves Numpad7 a 7, Left and F1 give a NUL, and F2 gives \a. The length of 11 must be
    // passed, or the string would end at the first NUL.
    EXPECT_EQ(Keys().GetTypedText().Text(), std::u16string(u"Hi!_7\n\0\0\a\"|", 11));
    EXPECT_FALSE(devices->shiftDown);
}

// Twenty strokes make 40 events. The 32 that are read hold 16 presses and 16 releases, and the
// last 8 events are dropped rather than kept for the next tick, where the count is 0.
TEST_F(InputDevices, OnlyThirtyTwoEventsAreReadInOneTick) {
    for (int i = 0; i < 20; ++i) {
        inject::PressKey(key::A);
        inject::ReleaseKey(key::A);
    }
    Poll();
    EXPECT_EQ(Keys().Key(key::A).presses, 16);
    EXPECT_EQ(Keys().GetTypedText().Length(), 16);
    EndTick();
    Poll();
    EXPECT_EQ(Keys().Key(key::A).presses, 0);
}

TEST_F(InputDevices, AnInactiveWindowReadsAsAllKeysUpAndKeepsTheMouse) {
    inject::PressKey(key::Up);
    MoveTo(200, 100);
    inject::PressButton(0);
    Poll();
    EXPECT_EQ(devices->keyState[key::Up], 0x80);
    // Without focus the keys are cleared but the mouse is left alone: the move to (600, 500) is
    // not taken over, and the button still counts as down.
    inject::SetFocus(false);
    MoveTo(600, 500);
    Poll();
    EXPECT_EQ(devices->keyState[key::Up], 0);
    EXPECT_TRUE(devices->IsMouseButtonDown(0));  // the mouse keeps its last state and position
    EXPECT_EQ(devices->cursorX, 200);
    EXPECT_EQ(devices->cursorY, 100);
    inject::SetFocus(true);
    inject::PressKey(key::Down);  // before the poll reacquires: only the state shows it
    Poll();
    EXPECT_EQ(devices->keyState[key::Down], 0x80);
    EXPECT_FALSE(Keys().WasPressed(key::Down));
    // After the poll that regained the keyboard, presses arrive as events again and are latched.
    inject::PressKey(key::Right);
    Poll();
    EXPECT_TRUE(Keys().WasPressed(key::Right));
}

// Mouse look with the right button held. Both helpers end with a tick, so the motion already
// reflects the move when they return. HoldRightAt leaves the button down, and the test has to
// release it before it starts another look.
class MouseLook : public InputFixture {
protected:
    void Look(int x, int y) {
        MoveTo(x, y);
        Tick();
    }
    void HoldRightAt(int x, int y) {
        MoveTo(x, y);
        inject::PressButton(1);
        Tick();
    }
};

// The motion is the old position minus the new one, divided by 7: from 300 to 370 gives -70 / 7 =
// -10. A jump of 300 gives 0 but still becomes the start of the next move, since going from 670 to
// 371 counts as 299.
TEST_F(MouseLook, MotionIsTheLastMoveOverSevenAndJumpsDoNotCount) {
    HoldRightAt(300, 300);
    EXPECT_EQ(devices->mouseMotionX, 0);
    struct Step {
        int x, y;
        float motionX, motionY;
    } steps[] = {
        {370, 300, -10, 0},     // 70 pixels right
        {370, 286, 0, 2},       // 14 up
        {670, 286, 0, 0},       // a jump of 300 does not count
        {371, 286, 299 / 7.0f, 0},  // 299 does
    };
    for (const Step& s : steps) {
        Look(s.x, s.y);
        EXPECT_FLOAT_EQ(devices->mouseMotionX, s.motionX) << s.x << "," << s.y;
        EXPECT_FLOAT_EQ(devices->mouseMotionY, s.motionY) << s.x << "," << s.y;
    }
}

TEST_F(MouseLook, OnlyWithTheRightButtonOnTheBattlefieldOrTheMap) {
    for (int id : {InBattleScreenId, MapScreenId, 5}) {
        screen = id;
        // The motion outlives a case, so it is zeroed by hand; otherwise screen 5 would start with
        // the -10 left by the map screen.
        devices->mouseMotionX = 0;
        HoldRightAt(300, 300);
        Look(370, 300);
        EXPECT_EQ(devices->mouseMotionX, id == 5 ? 0.0f : -10.0f) << id;
        inject::ReleaseButton(1);
        Tick();
        Look(440, 300);
        // Releasing the button does not zero the motion: it still reads -10 on the two screens
        // that allow the look.
        EXPECT_EQ(devices->mouseMotionX, id == 5 ? 0.0f : -10.0f) << "released " << id;
    }
}

TEST_F(MouseLook, AtTheWindowEdgeTheCursorIsCentredAndThatIsNoMove) {
    HoldRightAt(300, 300);
    Look(230, 300);
    EXPECT_FLOAT_EQ(devices->mouseMotionX, 10);
    int warps = inject::WarpCount();
    // Near the left edge the cursor is warped to (512, 384), the middle of a 1024 x 768 window.
    // Counted as a move, the 228 pixels from 230 to 2 would give about 32.6, but the earlier 10
    // stays. The next tick reads 0, so the warp itself does not turn the view either.
    Look(2, 300);
    EXPECT_EQ(inject::WarpCount(), warps + 1);
    EXPECT_EQ(input::GetClientCursorPos().x, 512);
    EXPECT_EQ(input::GetClientCursorPos().y, 384);
    EXPECT_FLOAT_EQ(devices->mouseMotionX, 10);  // kept for that poll
    Tick();
    EXPECT_EQ(devices->mouseMotionX, 0);
    EXPECT_EQ(devices->mouseMotionY, 0);
}

// The cursor returns to where the button went down, (300, 200), and not to where the look ended.
// The devices' own cursorX and cursorY are checked one tick later, when a poll has read the new
// position.
TEST_F(MouseLook, ReleasingTheRightButtonPutsTheCursorBack) {
    HoldRightAt(300, 200);
    Look(350, 260);
    Look(420, 330);
    inject::ReleaseButton(1);
    Tick();
    EXPECT_EQ(input::GetClientCursorPos().x, 300);
    EXPECT_EQ(input::GetClientCursorPos().y, 200);
    Tick();
    EXPECT_EQ(devices->cursorX, 300);
    EXPECT_EQ(devices->cursorY, 200);
}

// The world switch shows a world with no screen up: the camera flies under
// the keys and the mouse look, following nothing.
TEST_F(MouseLook, OverAWorldShownWithoutAScreenTheKeysAndMouseMoveTheCamera) {
    screen = 0;
    MapBounds::SetForTest({});
    const struct {
        bool worldView;
        int screenId;
        float wantZ, wantYaw;
    } cases[] = {
        {false, 0, 100, 0},               // no screen, no world view: nothing moves
        {true, 0, 58, 2.5f},              // 42 forward in a second; 70 pixels right turn 2.5
        {true, 5, 100, 0},                // a screen of its own keeps the camera still
        {false, InBattleScreenId, 58, 2.5f},
    };
    for (const auto& c : cases) {
        CameraClass::Reset();
        // Starts in a mode other than 0, to show that turning the world view on ends the
        // following. The cases without it set the mode to 0 themselves further down, so that each
        // of them measures a camera that follows nothing.
        CameraFollow.mode = 2;
        CameraViewWorldWithoutScreen(c.worldView);
        screen = c.screenId;
        if (c.worldView) { EXPECT_EQ(CameraFollow.mode, 0); }
        CameraClass::SetPosition(100, 50, 100);
        CameraClass::SetAngles(0, 0, 0);
        if (!c.worldView) CameraFollow.mode = 0;
        MoveTo(300, 300);
        inject::PressKey(key::W);
        Tick();
        // One update of a whole second, so the distance equals the speed: 42 units forward take z
        // from 100 to 58.
        CameraClass::Update(1.0f);
        inject::ReleaseKey(key::W);
        EXPECT_NEAR(CameraClass::GetPosition().z, c.wantZ, 1e-3) << c.worldView << " " << c.screenId;
        HoldRightAt(300, 300);
        Look(370, 300);
        // The 70 pixels to the right gave a motion of -10, which one second turns into an angle of
        // 2.5. W was released before the ticks of this look.
        CameraClass::Update(1.0f);
        EXPECT_NEAR(CameraClass::GetAngles().x, c.wantYaw, 1e-4) << c.worldView << " " << c.screenId;
        inject::ReleaseButton(1);
        Tick();
    }
    // The world view and the camera are global state, so both are put back for the tests that
    // follow.
    CameraViewWorldWithoutScreen(false);
    CameraClass::Reset();
}

using HotKeys = InputFixture;

// Fifteen held ticks add up to 0.13, about 0.0087 each, so 0.5 ends at 0.63 or 0.37. Brightness is
// set anew for each key, or the changes would pile up. The tick after the release must add
// nothing.
TEST_F(HotKeys, HoldingABrightnessKeyForOneSecondChangesItByPointThirteen) {
    struct Case {
        uint8_t code;
        float change;
    } cases[] = {{key::Equals, 0.13f}, {key::Add, 0.13f}, {key::Minus, -0.13f}, {key::Subtract, -0.13f}};
    for (const Case& c : cases) {
        brightness = 0.5f;
        inject::PressKey(c.code);
        for (int tick = 0; tick < 15; ++tick) Tick();
        inject::ReleaseKey(c.code);
        Tick();
        EXPECT_NEAR(brightness, 0.5f + c.change, 1e-5) << int(c.code);
    }
}

// The first press leaves the starting 225 for good; after that the value alternates between 5625
// and 100. If the held tick acted too, each press would step twice and end at 100. On the map
// screen the key does nothing, so the last 100 stays.
TEST_F(HotKeys, LCyclesTheNearTreeClipDistance) {
    std::vector<float> seen = {NearTreeClipDistanceSq};
    for (int press = 0; press < 4; ++press) {
        inject::PressKey(key::L);
        Tick();
        Tick();  // held: no second action
        inject::ReleaseKey(key::L);
        Tick();
        seen.push_back(NearTreeClipDistanceSq);
    }
    EXPECT_EQ(seen, (std::vector<float>{225, 5625, 100, 5625, 100}));
    screen = MapScreenId;
    inject::PressKey(key::L);
    Tick();
    EXPECT_EQ(NearTreeClipDistanceSq, 100);
}

// The flag is set by the press and cleared by the release, so it stays 1 in the second tick, which
// brings no new event. A press on the map screen does not set it.
TEST_F(HotKeys, SpaceIsHeldOnlyOnTheBattlefield) {
    inject::PressKey(key::Space);
    Tick();
    EXPECT_EQ(SpaceHeldFlag, 1);
    Tick();
    EXPECT_EQ(SpaceHeldFlag, 1);
    inject::ReleaseKey(key::Space);
    Tick();
    EXPECT_EQ(SpaceHeldFlag, 0);
    screen = MapScreenId;
    inject::PressKey(key::Space);
    Tick();
    EXPECT_EQ(SpaceHeldFlag, 0);
}

// Typing in the chat blocks actions that start from a press, but a release still goes through;
// otherwise a key held when the chat opens would leave its flag set.
TEST_F(HotKeys, WhileTheChatIsTypingNewPressesAreBlockedButReleasesCount) {
    inject::PressKey(key::Space);
    Tick();
    ASSERT_EQ(SpaceHeldFlag, 1);
    TellChatTyping(true);
    inject::ReleaseKey(key::Space);
    Tick();
    EXPECT_EQ(SpaceHeldFlag, 0);  // the release still clears it

    inject::PressKey(key::Space);
    inject::PressKey(key::L);
    inject::PressKey(key::Equals);
    // Long enough to change the brightness by 0.13 if the held key were not blocked as well.
    for (int tick = 0; tick < 15; ++tick) Tick();
    EXPECT_EQ(SpaceHeldFlag, 0);
    EXPECT_EQ(NearTreeClipDistanceSq, 225);
    EXPECT_EQ(brightness, 0.5f);

    // Space and L act on the press alone, and theirs has passed, so they stay without effect until
    // pressed again. Brightness follows the held state and starts to change in the next tick.
    TellChatTyping(false);  // still held: those presses went to the chat
    Tick();
    EXPECT_EQ(SpaceHeldFlag, 0);
    EXPECT_EQ(NearTreeClipDistanceSq, 225);
    EXPECT_GT(brightness, 0.5f);  // holding is not a press
}

// Buttons 0 to 3 are valid. An index outside that range is ignored by Press and Release, reads as
// not down, and Button(4) still returns a state with no presses. Button 3 checks the upper end of
// the range.
TEST(InputTables, OutOfRangeButtonsTakeNothing) {
    MouseButtonState buttons;
    buttons.Press(4, 1, 1);
    buttons.Press(-1, 1, 1);
    buttons.Release(7);
    EXPECT_FALSE(buttons.IsDown(4));
    EXPECT_FALSE(buttons.IsDown(-1));
    EXPECT_EQ(buttons.Button(4).presses, 0);
    buttons.Press(3, 5, 6);
    EXPECT_TRUE(buttons.IsDown(3));
    EXPECT_EQ(buttons.Button(3).pressX, 5);
}

}  // namespace
