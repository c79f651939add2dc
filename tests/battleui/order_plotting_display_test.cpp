// The game with the march-then-contact battle in deployment under the
// in-battle screen, its panels taken off, the US squad selected and a March
// plot under way (begun here, as the screen begins it on the X key): the
// frame it saves shows the orange preview line from the squad toward the
// ground under the cursor. The frame is kept as
// order_plotting_display.png in the build folder for a look.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "battle/scenario.h"
#include "battleui/order_plotting.h"
#include "input/input.h"
#include "services/direct_input.h"
#include "shell/main_loop.h"
#include "shell/main_window.h"
#include "simulation/battle_tables.h"
#include "simulation/full_group.h"
#include "simulation/selection.h"
#include "tests/shell/battle_in_process.h"
#include "tests/shell/game_run.h"
#include "ui/current_screen.h"
#include "view/camera.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 1024, kHeight = 768;
constexpr int kCursorX = 380, kCursorY = 330;
// Once the screen's fade-in after the first frame is over.
constexpr int kShotTick = 30;

// What the pass before each tick saw of the plot.
struct PlotSeen {
    bool begun = false;
    int updates = 0;
    int controlLevel = -1;
    bool onScreen = false;
    float fromX = 0, fromY = 0, toX = 0, toY = 0;
};
PlotSeen g_seen;

// Once the battle's world is loaded: the squad selected and a March plot
// begun from its first man; then every pass the cursor rests on one pixel
// and the controller runs as the in-battle screen would run it.
void PlotWhileTheBattleRuns() {
    PumpWindowEvents();
    ClearTheField();
    OrderPlottingController* plotter = TheOrderPlottingController;
    if (!plotter || !TheScenario || !TheDirectInput || !group_table[0] || !group_table[0]->first_unit) return;
    if (!g_seen.begun) {
        TheSelection.Clear();
        TheSelection.Add(0);
        plotter->BeginPlot(PlotMarch, group_table[0]->first_unit);
        g_seen.begun = true;
    }
    input::test::MoveCursor(kCursorX, kCursorY);
    plotter->Update(0);
    ++g_seen.updates;
    // The screen-shot's frame follows its tick and shows the line as the
    // pass before that tick left it: the squad marches on afterwards.
    if (TicksRunForTest() >= kShotTick) return;
    g_seen.controlLevel = TheScenario->cycle_level;
    const Marker* leg = plotter->GetPreview(0);
    g_seen.onScreen = leg && CameraScreenPoint(leg->GetPosition(), &g_seen.fromX, &g_seen.fromY) &&
                      CameraScreenPoint(leg->GetTarget(), &g_seen.toX, &g_seen.toY);
}

// The march line's orange (250, 140, 20) and its lighter chevrons, lit or
// blended over the grass; no uniform, grass or sky comes near it.
bool Orange(const uint8_t* p) { return p[0] > 170 && p[0] > p[1] + 50 && p[1] > p[2] + 40; }

}  // namespace

TEST(OrderPlottingDisplay, APlotUnderWayShowsItsLineFromTheSquadTowardTheCursor) {
    const char* game = std::getenv("QOVA_GAME_DIR");
    ASSERT_NE(game, nullptr);
    if (!fs::exists(fs::path(game) / "models" / "world" / "battle_field.wld"))
        GTEST_SKIP() << "the battle field world is not built";
    const std::string file = ::testing::TempDir() + "qova_order_plotting.png";
    std::remove(file.c_str());
    // High behind the squad's start at (120, 5), looking north and down.
    const int result =
        RunBattleInProcess("march_then_contact.txt", "120,45,-20,180,45", kShotTick, file, &PlotWhileTheBattleRuns);
    // The in-battle screen left its id behind as the current screen.
    CurrentScreenId = 0;

    ASSERT_EQ(result, 0);
    ASSERT_TRUE(g_seen.begun);
    EXPECT_GT(g_seen.updates, 10);
    EXPECT_EQ(g_seen.controlLevel, 2) << "the battle orders groups";
    ASSERT_TRUE(g_seen.onScreen) << "the line's ends are in the picture";
    int width = 0, height = 0;
    const std::vector<uint8_t> pixels = ReadPng(file, &width, &height);
    ASSERT_EQ(width, kWidth);
    ASSERT_EQ(height, kHeight);
    std::error_code kept;
    fs::copy_file(file, fs::path(game).parent_path() / "order_plotting_display.png", fs::copy_options::overwrite_existing,
                  kept);
    std::remove(file.c_str());

    // The target lies under the cursor.
    EXPECT_NEAR(g_seen.toX, kCursorX, 2.0f);
    EXPECT_NEAR(g_seen.toY, kCursorY, 2.0f);
    const auto orangeNear = [&](float x, float y) {
        for (int dy = -4; dy <= 4; ++dy)
            for (int dx = -4; dx <= 4; ++dx) {
                const int px = int(std::lround(x)) + dx, py = int(std::lround(y)) + dy;
                if (px < 0 || py < 0 || px >= width || py >= height) continue;
                if (Orange(&pixels[(size_t(py) * size_t(width) + size_t(px)) * 4])) return true;
            }
        return false;
    };
    // Along the line, from a tenth of the way to nine tenths: orange at
    // nearly every step.
    int along = 0, steps = 0;
    for (float t = 0.1f; t <= 0.9f; t += 0.05f, ++steps)
        along += orangeNear(g_seen.fromX + (g_seen.toX - g_seen.fromX) * t, g_seen.fromY + (g_seen.toY - g_seen.fromY) * t);
    EXPECT_GE(along, steps - 2) << along << " of " << steps;
    // Nowhere far from it.
    int far = 0;
    const float dx = g_seen.toX - g_seen.fromX, dy = g_seen.toY - g_seen.fromY;
    const float length = std::sqrt(dx * dx + dy * dy);
    ASSERT_GT(length, 50.0f) << "a line long enough to look at";
    for (int y = 0; y < height; y += 2)
        for (int x = 0; x < width; x += 2) {
            const float cross = std::abs((float(x) - g_seen.fromX) * dy - (float(y) - g_seen.fromY) * dx) / length;
            if (cross > 40 && Orange(&pixels[(size_t(y) * size_t(width) + size_t(x)) * 4])) ++far;
        }
    EXPECT_LT(far, 20);
}
