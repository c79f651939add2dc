// The SDL side with a real window: the window rectangle and cursor warping.
#include <gtest/gtest.h>

#include <SDL.h>

#include "input/input.h"

namespace {

// Opens a real SDL window and checks that the input system knows its rectangle, warps the cursor
// into it and can acquire its devices. Each test starts SDL, creates the window, selects the real
// devices and then creates the system from the window's id. The system lives in an inner block so
// that it is gone before the window and SDL are.
TEST(InputWindow, WarpsTheSystemCursorInsideTheWindow) {
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("input", 40, 30, 320, 240, SDL_WINDOW_SHOWN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    for (int i = 0; i < 20; ++i) SDL_PumpEvents();
    input::test::UseRealDevices();
    {
        auto system = input::System::Create(SDL_GetWindowID(window));
        ASSERT_NE(system, nullptr);
        int x = 0, y = 0;
        SDL_GetWindowPosition(window, &x, &y);
        input::Rect r = input::GetWindowRect();
        EXPECT_EQ(r.left, x);
        EXPECT_EQ(r.top, y);
        EXPECT_EQ(r.right - r.left, 320);
        EXPECT_EQ(r.bottom - r.top, 240);

        // The target is in screen pixels, while SDL_GetMouseState answers relative to the window,
        // hence 100 and 70 below.
        input::SetCursorPos(r.left + 100, r.top + 70);
        for (int i = 0; i < 20; ++i) SDL_PumpEvents();
        int mx = -1, my = -1;
        SDL_GetMouseState(&mx, &my);
        EXPECT_EQ(mx, 100);
        EXPECT_EQ(my, 70);
        EXPECT_EQ(input::GetClientCursorPos().x, 100);
        EXPECT_EQ(input::GetClientCursorPos().y, 70);
    }
    SDL_DestroyWindow(window);
    SDL_Quit();
}

}  // namespace

// Start-up opens the devices right after showing the window, before any of
// its events were pumped: the shown window counts as the active one.
TEST(InputWindow, AFreshlyShownWindowCanBeAcquired) {
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("input", 40, 30, 320, 240, SDL_WINDOW_SHOWN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    input::test::UseRealDevices();
    {
        auto system = input::System::Create(SDL_GetWindowID(window));
        ASSERT_NE(system, nullptr);
        for (const input::DeviceInstance& i : system->EnumDevices()) {
            // Joysticks are left out; the other kinds must be acquired without a single
            // SDL_PumpEvents call.
            if (i.kind == input::DeviceKind::Joystick) continue;
            auto device = system->CreateDevice(i);
            ASSERT_NE(device, nullptr);
            EXPECT_EQ(device->Acquire(), input::Result::Ok) << i.name;
        }
    }
    SDL_DestroyWindow(window);
    SDL_Quit();
}
