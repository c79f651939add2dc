#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "tests/shell/game_run.h"

namespace {

// The trace's shape: every start-up and shutdown step line, with the ticks
// between. What each step brings up or tears down is pinned by
// startup_order_display_test.cpp.
std::vector<std::string> ExpectedTrace(int ticks) {
    std::vector<std::string> want;
    for (int i = 1; i <= 28; ++i) {
        want.push_back("start " + std::to_string(i));
        // The first screen: the start-up sequence, still up at the end.
        if (i == 25) want.push_back("screen IntroVideoScreen -1");
    }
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
        if (step) {
            EXPECT_EQ(run.trace[i].rfind(want[i] + " ", 0), 0u) << i << ": " << run.trace[i];
        } else {
            EXPECT_EQ(run.trace[i], want[i]) << i;
        }
    }
}

// One run through the start-up sequence of the installation (video 0 for
// three seconds, the splash picture for four) to the main menu. Frames are
// saved inside the video, inside the picture and after the sequence.
struct SequenceRun {
    GameRun run;
    std::string video, splash, menu;
};
const SequenceRun& Sequence() {
    static const SequenceRun shots = [] {
        SequenceRun r;
        // ctest runs the cases that share this run side by side, each in a
        // process of its own: each writes its own files.
        const std::string own = ::testing::TempDir() + "qova_shot_" + std::to_string(::getpid());
        r.video = own + "_video.png";
        r.splash = own + "_splash.png";
        r.menu = own + ".png";
        for (const std::string* f : {&r.video, &r.splash, &r.menu}) std::remove(f->c_str());
        r.run = RunGame("QOVA_TRACE=1 QOVA_QUIT_AFTER_TICKS=126 QOVA_VIEW=1,2 QOVA_SCREENSHOT=20:" + r.video + ",80:" +
                        r.splash + ",125:" + r.menu);
        return r;
    }();
    return shots;
}

struct Shot {
    std::vector<uint8_t> pixels;
    bool Read(const std::string& file) {
        int width = 0, height = 0;
        pixels = ReadPng(file, &width, &height);
        return width == 1024 && height == 768 && pixels.size() == size_t(1024 * 768 * 4);
    }
    const uint8_t* At(int x, int y) const { return &pixels[(size_t(y) * 1024 + size_t(x)) * 4]; }
};

TEST(Game, ScreenShotIsOpaqueAndShowsTheMainMenuAndAnUnreadableViewIsLoggedOnce) {
    const GameRun& run = Sequence().run;
    EXPECT_EQ(run.status, 0) << run.output;
    const std::string view = "QOVA_VIEW=1,2 cannot be read (five numbers x,y,z,yaw,pitch are wanted); the view is not set\n";
    EXPECT_NE(run.output.find(view), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("QOVA_VIEW"), run.output.rfind("QOVA_VIEW")) << run.output;
    EXPECT_EQ(run.output.find("Unable to open"), std::string::npos) << run.output;
    Shot shot;
    ASSERT_TRUE(shot.Read(Sequence().menu));
    const std::vector<uint8_t>& pixels = shot.pixels;
    // What the screen shows, with nothing see-through for a viewer.
    size_t clear = 0;
    for (size_t i = 3; i < pixels.size(); i += 4) clear += pixels[i] != 255;
    EXPECT_EQ(clear, 0u);
    // The main menu's picture over the whole frame, faded in: nothing of
    // the black beneath near the top corners and below the middle; the
    // paper strip of the version line at the bottom.
    for (auto [x, y] : {std::pair{60, 60}, std::pair{960, 60}, std::pair{511, 560}}) {
        const uint8_t* p = shot.At(x, y);
        EXPECT_GT(p[0] + p[1] + p[2], 90) << x << "," << y;
    }
    for (int x : {0, 511, 800}) {
        const uint8_t* p = shot.At(x, 760);
        EXPECT_GT(int(p[0]), 200) << x;
        EXPECT_GT(int(p[2]), 170) << x;
    }
}

TEST(Game, StartsWithTheVideoThenTheSplashPictureThenTheMainMenu) {
    const GameRun& run = Sequence().run;
    // The sequence screen at start-up, the main menu after both items:
    // three seconds and four at 15 ticks a second.
    int tick = 0, intro = -1, menu = -1;
    for (const std::string& line : run.trace) {
        if (line.rfind("tick ", 0) == 0) tick = std::stoi(line.substr(5));
        if (line.rfind("screen ", 0) != 0) continue;
        if (line == "screen IntroVideoScreen -1" && intro < 0) intro = tick;
        else if (line == "screen MainMenuScreen -1" && menu < 0) menu = tick;
        else ADD_FAILURE() << line;
    }
    EXPECT_EQ(intro, 0);
    EXPECT_GE(menu, 105);
    EXPECT_LE(menu, 115);

    // The video: a picture in the middle, black around it.
    Shot video;
    ASSERT_TRUE(video.Read(Sequence().video));
    int lit = 0;
    for (int y = 200; y < 600; y += 20)
        for (int x = 240; x < 800; x += 20) lit += video.At(x, y)[0] + video.At(x, y)[1] + video.At(x, y)[2] > 60;
    EXPECT_GT(lit, 400);
    for (auto [x, y] : {std::pair{10, 10}, std::pair{1013, 757}, std::pair{100, 384}})
        EXPECT_LT(video.At(x, y)[0] + video.At(x, y)[1] + video.At(x, y)[2], 12) << x << "," << y;

    // The splash picture: full screen, from edge to edge, the light title
    // letters.
    Shot splash;
    ASSERT_TRUE(splash.Read(Sequence().splash));
    for (auto [x, y] : {std::pair{10, 10}, std::pair{1013, 757}, std::pair{100, 384}}) {
        const uint8_t* p = splash.At(x, y);
        EXPECT_GT(p[0] + p[1] + p[2], 90) << x << "," << y;
    }
    int light = 0;
    for (int y = 330; y < 440; y += 2)
        for (int x = 360; x < 660; x += 2) light += splash.At(x, y)[0] > 180 && splash.At(x, y)[2] > 160;
    EXPECT_GT(light, 300);
}

}  // namespace
