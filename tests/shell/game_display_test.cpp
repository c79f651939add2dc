#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/shell/game_run.h"

namespace {

// The trace's shape: every start-up and shutdown step line, with the ticks
// between. What each step brings up or tears down is pinned by
// startup_order_display_test.cpp.
std::vector<std::string> ExpectedTrace(int ticks) {
    std::vector<std::string> want;
    for (int i = 1; i <= 28; ++i) want.push_back("start " + std::to_string(i));
    for (int t = 1; t <= ticks; ++t) {
        want.push_back("tick " + std::to_string(t));
        want.push_back("QV_Net::Update");
        want.push_back("Render");
    }
    for (int i = 1; i <= 16; ++i) want.push_back("shutdown " + std::to_string(i));
    return want;
}

TEST(Game, TracesStartUpThirtyTicksAndShutdownAndExitsZero) {
    GameRun run = RunGame("QOVA_TRACE=1 QOVA_QUIT_AFTER_TICKS=30");
    EXPECT_EQ(run.status, 0) << run.output;
    std::vector<std::string> want = ExpectedTrace(30);
    ASSERT_EQ(run.trace.size(), want.size()) << run.output;
    for (size_t i = 0; i < want.size(); ++i) {
        // Steps are named after their number; ticks and frames exactly.
        bool step = want[i].rfind("start", 0) == 0 || want[i].rfind("shutdown", 0) == 0;
        if (step) EXPECT_EQ(run.trace[i].rfind(want[i] + " ", 0), 0u) << i << ": " << run.trace[i];
        else EXPECT_EQ(run.trace[i], want[i]) << i;
    }
}

TEST(Game, ScreenShotIsOpaqueAndShowsTheSkyAndAnUnreadableViewIsLoggedOnce) {
    std::string file = ::testing::TempDir() + "qova_shot.png";
    std::remove(file.c_str());
    GameRun run = RunGame("QOVA_QUIT_AFTER_TICKS=3 QOVA_VIEW=1,2 QOVA_SCREENSHOT=2:" + file);
    EXPECT_EQ(run.status, 0) << run.output;
    const std::string view = "QOVA_VIEW=1,2 cannot be read (five numbers x,y,z,yaw,pitch are wanted); the view is not set\n";
    EXPECT_NE(run.output.find(view), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("QOVA_VIEW"), run.output.rfind("QOVA_VIEW")) << run.output;
    EXPECT_EQ(run.output.find("Unable to open"), std::string::npos) << run.output;
    int width = 0, height = 0;
    std::vector<uint8_t> shot = ReadPng(file, &width, &height);
    ASSERT_EQ(width, 1024);
    ASSERT_EQ(height, 768);
    ASSERT_EQ(shot.size(), size_t(1024 * 768 * 4));
    // What the screen shows, with no see-through sky for a viewer.
    size_t clear = 0;
    for (size_t i = 3; i < shot.size(); i += 4) clear += shot[i] != 255;
    EXPECT_EQ(clear, 0u);
    // The default sky: its blue dome over the whole width, where the fog
    // colour (198, 166, 208) showed before it was drawn.
    for (int y : {60, 150})
        for (int x : {0, 511, 1023}) {
            const uint8_t* p = &shot[(size_t(y) * 1024 + x) * 4];
            EXPECT_GT(int(p[2]), int(p[0]) + 40) << x << "," << y;
            EXPECT_GT(int(p[2]), 180) << x << "," << y;
        }
}

}  // namespace
