// The mouse on a display without a 1024 x 768 mode: the test display is
// 1280 x 1024, so the window fills it and shows the frame scaled by 1.25
// at (0, 32, 1280, 960), with bars of 32 rows above and below. The game
// reads and sets frame pixels all the same.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <string>

#include "input/input.h"
#include "shell/hot_keys.h"
#include "shell/main_window.h"
#include "tests/core/command_run.h"

namespace {

struct Pointer {
    int x, y;
};

// Where the X pointer is, in screen pixels.
Pointer RealPointer() {
    Pointer p{-1, -1};
    SDL_PumpEvents();
    SDL_GetGlobalMouseState(&p.x, &p.y);
    return p;
}

// Moves the X pointer and lets the window's events arrive.
void MovePointer(int x, int y) {
    SDL_WarpMouseGlobal(x, y);
    for (int i = 0; i < 10; ++i) {
        SDL_PumpEvents();
        SDL_Delay(5);
    }
}

class FrameMouse : public ::testing::Test {
protected:
    void SetUp() override {
        input::test::UseRealDevices();
        ASSERT_TRUE(CreateMainWindow("QOVA", 1024, 768));
        SDL_DisplayMode desktop{};
        ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0);
        ASSERT_EQ(desktop.w, 1280);
        ASSERT_EQ(desktop.h, 1024);
    }
    void TearDown() override {
        delete TheDirectInput;
        DestroyMainWindow();
        input::test::UseRealDevices();
    }
};

TEST_F(FrameMouse, CentringWarpsAndPositionsAreFramePixels) {
    MovePointer(3, 3);
    // Start-up's centring, then the devices.
    SetCursorToClientPoint(1024 * 0.5f, 768 * 0.5f);
    Pointer centre = RealPointer();
    EXPECT_EQ(centre.x, 640);
    EXPECT_EQ(centre.y, 512);
    (new GameInput)->Initialize(MainWindowId());
    ASSERT_NE(TheDirectInput, nullptr);
    TheDirectInput->Update(0.067f);
    EXPECT_EQ(TheDirectInput->cursorX, 512);
    EXPECT_EQ(TheDirectInput->cursorY, 384);

    input::Rect r = input::GetWindowRect();
    EXPECT_EQ(r.right - r.left, 1024);
    EXPECT_EQ(r.bottom - r.top, 768);

    // Screen pixel -> frame pixel; on a bar the nearest frame edge.
    const struct {
        int screenX, screenY, frameX, frameY;
    } cases[] = {
        {640, 512, 512, 384},    // the centre
        {0, 32, 0, 0},           // the frame's top-left pixel
        {1279, 991, 1023, 767},  // its bottom-right pixel
        {1000, 700, 800, 534},
        {5, 37, 4, 4},
        {100, 20, 80, 0},        // top bar
        {100, 1000, 80, 767},    // bottom bar
        {0, 0, 0, 0},            // corners of the screen
        {1279, 1023, 1023, 767},
    };
    for (const auto& c : cases) {
        MovePointer(c.screenX, c.screenY);
        TheDirectInput->Update(0.067f);
        EXPECT_EQ(TheDirectInput->cursorX, c.frameX) << c.screenX << "," << c.screenY;
        EXPECT_EQ(TheDirectInput->cursorY, c.frameY) << c.screenX << "," << c.screenY;
    }

    // A warp to a frame pixel lands on the screen pixel that shows it.
    r = input::GetWindowRect();
    input::SetCursorPos(r.left + 256, r.top + 192);
    Pointer warped = RealPointer();
    EXPECT_EQ(warped.x, 320);
    EXPECT_EQ(warped.y, 272);
    for (int i = 0; i < 10; ++i) SDL_PumpEvents();
    TheDirectInput->Update(0.067f);
    EXPECT_EQ(TheDirectInput->cursorX, 256);
    EXPECT_EQ(TheDirectInput->cursorY, 192);
}

// The built game centres the pointer on the frame at start-up.
TEST_F(FrameMouse, TheGameCentresThePointerOnTheFrame) {
    DestroyMainWindow();
    MovePointer(3, 3);
    const char* dir = std::getenv("QOVA_GAME_DIR");
    ASSERT_NE(dir, nullptr);
    // A run whose leak checker failed itself at exit is run again; what the
    // game printed goes with a failure.
    const CommandRun run = RunGameCommand(std::string("QOVA_TRACE=1 QOVA_QUIT_AFTER_TICKS=2 QOVA_INSTALL_PATH=") +
                                          dir + " " + dir + "/qova");
    ASSERT_EQ(run.status, 0) << "the game did not end normally; its log follows";
    Pointer p = RealPointer();
    EXPECT_EQ(p.x, 640);
    EXPECT_EQ(p.y, 512);
}

}  // namespace
