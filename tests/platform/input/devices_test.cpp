// The input layer through its injection seam and, for the SDL side, through
// events pushed into SDL's queue (no display needed).
#include <gtest/gtest.h>

#include <SDL.h>

#include "input/input.h"

namespace {

using input::BufferedEvent;
using input::DeviceKind;
using input::Result;
namespace key = input::key;
namespace test = input::test;

// Drives the input layer with made-up key, button, cursor and focus changes and checks what its
// devices report. Most tests open a system on fake devices, inject input and then read either the
// current state or the buffered events, which are separate: reading the state leaves the events in
// place. The last test pushes events into SDL's queue instead and reads them through the real
// devices. Since one system may exist at a time, each must be gone before the next is created.
struct Devices {
    std::unique_ptr<input::System> system;
    std::unique_ptr<input::Device> keyboard, mouse, joystick;
};

// The fake devices have to be chosen before the system is created, as it lists them. Each device
// gets its event buffer before it is acquired, so no injected event is missed.
Devices Open(bool withJoystick = false) {
    test::UseFakeDevices(true, true, withJoystick);
    Devices d;
    d.system = input::System::Create(0);
    for (const input::DeviceInstance& i : d.system->EnumDevices()) {
        auto device = d.system->CreateDevice(i);
        device->SetBufferSize(input::MaxBufferedEvents);
        EXPECT_EQ(device->Acquire(), Result::Ok);
        (i.kind == DeviceKind::Keyboard ? d.keyboard : i.kind == DeviceKind::Mouse ? d.mouse : d.joystick) =
            std::move(device);
    }
    return d;
}

// count goes in as the room available and comes back as the number of events read, and the vector
// is cut to that. The read empties the buffer, so a second call shows whether anything was left.
std::vector<BufferedEvent> Drain(input::Device& device, Result* result = nullptr) {
    std::vector<BufferedEvent> out(input::MaxBufferedEvents);
    int count = input::MaxBufferedEvents;
    Result r = device.ReadEvents(out.data(), count);
    if (result) *result = r;
    out.resize(count);
    return out;
}

TEST(InputKeyTable, MapsScancodesToKeyCodes) {
    struct Case {
        int scancode;
        uint8_t code;
    } cases[] = {
        {SDL_SCANCODE_A, key::A},         {SDL_SCANCODE_Z, key::Z},
        {SDL_SCANCODE_1, key::D1},        {SDL_SCANCODE_0, key::D0},
        {SDL_SCANCODE_ESCAPE, key::Escape}, {SDL_SCANCODE_RETURN, key::Return},
        {SDL_SCANCODE_KP_MINUS, key::Subtract}, {SDL_SCANCODE_KP_PLUS, key::Add},
        {SDL_SCANCODE_KP_ENTER, key::NumpadEnter}, {SDL_SCANCODE_RCTRL, key::RControl},
        {SDL_SCANCODE_LEFT, key::Left},   {SDL_SCANCODE_PAGEDOWN, key::Next},
        {SDL_SCANCODE_F12, key::F12},     {SDL_SCANCODE_GRAVE, key::Grave},
        {SDL_SCANCODE_UNKNOWN, 0},        {SDL_SCANCODE_AUDIOPLAY, 0},
        {-1, 0},                          {SDL_NUM_SCANCODES, 0},
    };
    // Keys without a code give 0, and so do numbers outside SDL's range: -1 and SDL_NUM_SCANCODES.
    for (const Case& c : cases) EXPECT_EQ(input::KeyFromScancode(c.scancode), c.code) << c.scancode;
}

TEST(InputKeyboard, BuffersPressesAndReleasesInOrderAndIgnoresRepeats) {
    Devices d = Open();
    // Events are stamped from this test clock, which stays at 500 for the whole sequence.
    test::SetTime(500);
    test::PressKey(key::A);
    test::PressKey(key::A);  // a repeat
    test::PressKey(key::LShift);
    test::ReleaseKey(key::A);
    test::ReleaseKey(key::B);  // never went down

    uint8_t keys[256];
    ASSERT_EQ(d.keyboard->ReadKeyState(keys), Result::Ok);
    EXPECT_EQ(keys[key::A], 0);
    EXPECT_EQ(keys[key::LShift], 0x80);

    auto events = Drain(*d.keyboard);
    // Five calls leave three events: A down, LShift down, A up. The repeat and the release of a
    // key that was not down change nothing.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].offset, key::A);
    EXPECT_EQ(events[0].data, 0x80u);
    EXPECT_EQ(events[0].timeStamp, 500u);
    EXPECT_EQ(events[1].offset, key::LShift);
    EXPECT_EQ(events[2].offset, key::A);
    EXPECT_EQ(events[2].data, 0u);
    EXPECT_LT(events[0].sequence, events[1].sequence);
    EXPECT_LT(events[1].sequence, events[2].sequence);
    EXPECT_TRUE(Drain(*d.keyboard).empty());
}

TEST(InputKeyboard, KeepsThirtyTwoEventsAndReportsTheOverflow) {
    Devices d = Open();
    // Twenty presses and releases make 40 events, 8 more than the buffer holds.
    for (int i = 0; i < 20; ++i) {
        test::PressKey(key::Space);
        test::ReleaseKey(key::Space);
    }
    Result r;
    auto events = Drain(*d.keyboard, &r);
    EXPECT_EQ(r, Result::BufferOverflow);
    // An overflow still counts as success because the events that were kept are delivered.
    EXPECT_TRUE(input::Succeeded(r));
    ASSERT_EQ(events.size(), 32u);
    EXPECT_EQ(events[31].data, 0u);  // the oldest are kept
    EXPECT_TRUE(Drain(*d.keyboard, &r).empty());
    // The overflow is reported once; the read that returned it also cleared it.
    EXPECT_EQ(r, Result::Ok);
}

TEST(InputKeyboard, ReadsInPartsOldestFirst) {
    Devices d = Open();
    test::PressKey(key::Q);
    test::PressKey(key::W);
    test::PressKey(key::E);
    BufferedEvent two[2];
    // Room for two of the three events; the third has to stay buffered for the next read.
    int count = 2;
    ASSERT_EQ(d.keyboard->ReadEvents(two, count), Result::Ok);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(two[1].offset, key::W);
    auto rest = Drain(*d.keyboard);
    ASSERT_EQ(rest.size(), 1u);
    EXPECT_EQ(rest[0].offset, key::E);
}

TEST(InputFocus, NothingIsReadWhileTheWindowIsInactive) {
    Devices d = Open();
    test::PressKey(key::Up);
    test::SetFocus(false);
    uint8_t keys[256];
    EXPECT_EQ(d.keyboard->ReadKeyState(keys), Result::NotAcquired);
    int count = 4;
    BufferedEvent events[4];
    EXPECT_EQ(d.keyboard->ReadEvents(events, count), Result::NotAcquired);
    // A failed read also sets count to 0, so a caller that loops over count sees no events.
    EXPECT_EQ(count, 0);
    EXPECT_EQ(d.keyboard->Acquire(), Result::OtherAppHasPriority);
    test::PressKey(key::Down);  // typed into another window

    test::SetFocus(true);
    // The answer is Ok and not AlreadyAcquired: losing the focus gave the device up, and regaining
    // it does not take it back.
    EXPECT_EQ(d.keyboard->Acquire(), Result::Ok);
    EXPECT_EQ(d.keyboard->Acquire(), Result::AlreadyAcquired);
    ASSERT_EQ(d.keyboard->ReadKeyState(keys), Result::Ok);
    // Up was never released, yet it reads as not pressed, since acquiring again starts from a
    // clear state.
    EXPECT_EQ(keys[key::Up], 0);
    EXPECT_EQ(keys[key::Down], 0);
    EXPECT_TRUE(Drain(*d.keyboard).empty());
}

TEST(InputMouse, ButtonsWheelAndMergedMoves) {
    Devices d = Open();
    test::SetWindowRect({100, 50, 1124, 818});
    test::MoveCursor(110, 60);
    test::MoveCursor(130, 70);
    test::PressButton(1);
    test::MoveCursor(140, 70);
    test::ReleaseButton(1);
    test::TurnWheel(-2);

    input::MouseState state;
    ASSERT_EQ(d.mouse->ReadMouseState(state), Result::Ok);
    // The totals run from the window's top left corner: 140 - 100 = 40 across and 70 - 50 = 20
    // down. Two wheel steps back give -2 * 120 = -240.
    EXPECT_EQ(state.axes[0], 40);
    EXPECT_EQ(state.axes[1], 20);
    EXPECT_EQ(state.axes[2], -240);
    EXPECT_EQ(state.buttons[1], 0);

    auto events = Drain(*d.mouse);
    std::vector<std::pair<uint32_t, int32_t>> got;
    // data is unsigned, so the cast is needed to get the negative wheel value back.
    for (auto& e : events) got.push_back({e.offset, static_cast<int32_t>(e.data)});
    // The first two moves merge into one event per axis, and the button press ends the merging.
    // Axis events carry the running total, so the move from 130 to 140 shows as 40, not 10; it
    // adds no MouseY event because y stayed the same.
    std::vector<std::pair<uint32_t, int32_t>> want = {
        {input::MouseX, 30}, {input::MouseY, 20}, {input::MouseButton0 + 1, 0x80},
        {input::MouseX, 40}, {input::MouseButton0 + 1, 0}, {input::MouseZ, -240}};
    EXPECT_EQ(got, want);
}

TEST(InputMouse, CursorIsKeptInScreenAndClientPixelsAndWarps) {
    Devices d = Open();
    test::SetWindowRect({200, 100, 1224, 868});
    test::MoveCursor(250, 140);
    EXPECT_EQ(input::GetCursorPos().x, 250);
    // Client pixels are screen pixels less the window's corner: 250 - 200 = 50 and 140 - 100 = 40.
    EXPECT_EQ(input::GetClientCursorPos().x, 50);
    EXPECT_EQ(input::GetClientCursorPos().y, 40);
    input::SetCursorPos(712, 484);
    EXPECT_EQ(input::GetCursorPos().x, 712);
    EXPECT_EQ(input::GetCursorPos().y, 484);
    // Only SetCursorPos counts as a warp; the injected MoveCursor does not.
    EXPECT_EQ(test::WarpCount(), 1);
}

TEST(InputDevices, JoystickOnlyWhenAttachedAndOneDevicePerKind) {
    Devices without = Open(false);
    EXPECT_EQ(without.joystick, nullptr);
    EXPECT_EQ(without.system->CreateDevice({DeviceKind::Joystick, 20, "", 0}), nullptr);
    // The keyboard from Open still exists, so a second one is refused.
    EXPECT_EQ(without.system->CreateDevice({DeviceKind::Keyboard, 19, "", 0}), nullptr);
    EXPECT_EQ(input::System::Create(0), nullptr);  // one object at a time
    // Lets go of the first system, without which the next Open could not create its own.
    without = Devices{};

    Devices with = Open(true);
    ASSERT_NE(with.joystick, nullptr);
    auto types = with.system->EnumDevices();
    ASSERT_EQ(types.size(), 3u);
    EXPECT_EQ(types[0].type & 0xFF, 19u);
    EXPECT_EQ(types[1].type & 0xFF, 18u);
    EXPECT_EQ(types[2].type & 0xFF, 20u);
}

TEST(InputDevices, BuffersNothingUntilAskedAndWhileUnacquired) {
    test::UseFakeDevices(true, false, false);
    auto system = input::System::Create(0);
    auto keyboard = system->CreateDevice(system->EnumDevices()[0]);
    ASSERT_EQ(keyboard->Acquire(), Result::Ok);
    test::PressKey(key::K);
    Result r;
    EXPECT_TRUE(Drain(*keyboard, &r).empty());
    // No buffer size was set, so the press has nowhere to go and is reported as an overflow.
    EXPECT_EQ(r, Result::BufferOverflow);
    keyboard->SetBufferSize(32);
    keyboard->Unacquire();
    test::ReleaseKey(key::K);
    keyboard->Acquire();
    EXPECT_TRUE(Drain(*keyboard).empty());
}

TEST(InputSdl, EventsPushedIntoSdlReachTheDevices) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0);
    test::UseRealDevices();
    {
        auto system = input::System::Create(0);
        ASSERT_NE(system, nullptr);
        // The system was created with window id 0, so the focus is set by hand for Acquire to
        // succeed.
        test::SetFocus(true);
        std::unique_ptr<input::Device> keyboard, mouse;
        for (const auto& i : system->EnumDevices()) {
            if (i.kind == DeviceKind::Keyboard) keyboard = system->CreateDevice(i);
            if (i.kind == DeviceKind::Mouse) mouse = system->CreateDevice(i);
        }
        ASSERT_TRUE(keyboard && mouse);
        keyboard->SetBufferSize(32);
        mouse->SetBufferSize(32);
        ASSERT_EQ(keyboard->Acquire(), Result::Ok);
        ASSERT_EQ(mouse->Acquire(), Result::Ok);

        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.scancode = SDL_SCANCODE_L;
        SDL_PushEvent(&e);
        // Marks the second key-down as a repeat, which must be dropped: three key events become
        // two.
        e.key.repeat = 1;
        SDL_PushEvent(&e);
        e.type = SDL_KEYUP;
        e.key.repeat = 0;
        SDL_PushEvent(&e);
        SDL_Event b{};
        b.type = SDL_MOUSEBUTTONDOWN;
        b.button.button = SDL_BUTTON_RIGHT;
        b.button.x = 12;
        b.button.y = 34;
        SDL_PushEvent(&b);

        auto keys = Drain(*keyboard);
        ASSERT_EQ(keys.size(), 2u);
        EXPECT_EQ(keys[0].offset, key::L);
        EXPECT_EQ(keys[0].data, 0x80u);
        EXPECT_EQ(keys[1].data, 0u);
        auto clicks = Drain(*mouse);
        ASSERT_FALSE(clicks.empty());
        // The click also carries a position, which may put axis events before it, so the button is
        // looked for at the end.
        EXPECT_EQ(clicks.back().offset, input::MouseButton0 + 1);
        EXPECT_EQ(input::GetClientCursorPos().x, 12);
        EXPECT_EQ(input::GetClientCursorPos().y, 34);

        SDL_Event f{};
        f.type = SDL_WINDOWEVENT;
        f.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
        SDL_PushEvent(&f);
        uint8_t state[256];
        // The read itself has to take in the queued focus loss, as the test does not pump events.
        EXPECT_EQ(keyboard->ReadKeyState(state), Result::NotAcquired);
    }
    // Clears out what is left in the queue so that a later test does not receive it.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

}  // namespace
