// The world viewer's walk-through: every camera placement of
// tests/data/views/<world>.views is drawn by the game over its demo world,
// saved into the test output (world_views/<world>_<name>.png beside the
// tests) and checked against the simple facts its line names. One game a
// world, in this process: the camera moves from view to view every few
// ticks, and the frame after each move's last tick is saved.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "input/input.h"
#include "shell/app.h"
#include "shell/game_tick.h"
#include "shell/main_loop.h"
#include "shell/main_window.h"
#include "tests/shell/game_run.h"
#include "view/camera.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 1024, kHeight = 768;
// Ticks a view is held: the camera moves at the first, the land window and
// the trees follow at the next, the frame after the last is saved.
constexpr int kTicksPerView = 3;
constexpr int kBox[4] = {482, 360, 542, 420};  // left, top, right, bottom

struct View {
    std::string name, camera;
    std::vector<std::string> facts;
    bool Has(const std::string& fact) const {
        for (const std::string& f : facts)
            if (f == fact) return true;
        return false;
    }
};

std::vector<View> ReadViews(const fs::path& file) {
    std::vector<View> views;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        View v;
        if (!(words >> v.name >> v.camera)) continue;
        for (std::string fact; words >> fact;) v.facts.push_back(fact);
        views.push_back(v);
    }
    return views;
}

struct Shot {
    std::vector<uint8_t> pixels;
    const uint8_t* Pixel(int x, int y) const { return &pixels[(size_t(y) * kWidth + size_t(x)) * 4]; }
    // Mean of one channel over a box of the frame.
    double Mean(int c, int left, int top, int right, int bottom) const {
        double sum = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) sum += Pixel(x, y)[c];
        return sum / double((right - left) * (bottom - top));
    }
};

// The views of one game run and the files their frames go to.
struct Walk {
    std::vector<std::pair<std::string, std::string>> views;  // camera, file
    int lastTick = -1;
};
Walk g_walk;

// Before each tick: at a view's first tick the camera moves to it; before
// its last the frame that follows is asked for.
void WalkThroughViews() {
    PumpWindowEvents();
    const int tick = TicksRunForTest();
    if (tick == g_walk.lastTick) return;
    g_walk.lastTick = tick;
    const size_t view = size_t(tick / kTicksPerView);
    if (view >= g_walk.views.size()) return;
    if (tick % kTicksPerView == 0) {
        float v[5] = {};
        std::istringstream in(g_walk.views[view].first);
        char comma;
        in >> v[0] >> comma >> v[1] >> comma >> v[2] >> comma >> v[3] >> comma >> v[4];
        constexpr float kRadiansPerDegree = 3.14159265358979f / 180.0f;
        CameraClass::SetPosition(v[0], v[1], v[2]);
        CameraClass::SetAngles(v[3] * kRadiansPerDegree, v[4] * kRadiansPerDegree, 0.0f);
    }
    if (tick % kTicksPerView == kTicksPerView - 1) RequestFrameScreenshot(g_walk.views[view].second);
}

// Runs the game on the world once through the views; the frames land in
// the files given. The game's result.
int WalkViews(const std::string& world, const std::vector<std::pair<std::string, std::string>>& views) {
    for (const auto& [camera, file] : views) fs::remove(file);
    g_walk = {views, -1};
    const char* game = std::getenv("QOVA_GAME_DIR");
    input::test::UseFakeDevices(true, true, false);
    input::test::SetWindowRect({0, 0, kWidth, kHeight});
    setenv("QOVA_INSTALL_PATH", game ? game : ".", 1);
    setenv("QOVA_WORLD", ("models\\world\\" + world + ".wld").c_str(), 1);
    setenv("QOVA_QUIT_AFTER_TICKS", std::to_string(kTicksPerView * int(views.size()) + 1).c_str(), 1);
    SetMessagePumpForTest(&WalkThroughViews);
    const int result = QovaMain({"qova"});
    SetMessagePumpForTest(nullptr);
    for (const char* name : {"QOVA_INSTALL_PATH", "QOVA_WORLD", "QOVA_QUIT_AFTER_TICKS"}) unsetenv(name);
    input::test::UseRealDevices();
    return result;
}

Shot ReadShot(const fs::path& file) {
    Shot shot;
    int width = 0, height = 0;
    shot.pixels = ReadPng(file.string(), &width, &height);
    if (width != kWidth || height != kHeight) shot.pixels.clear();
    return shot;
}

void CheckFacts(const std::string& world, const View& v, const Shot& shot) {
    SCOPED_TRACE(world + " " + v.name);
    // Sixteen points along the top or the bottom rows; a tree or a roof may
    // stand on a few of them.
    const auto most = [&](std::initializer_list<int> rows, bool (*fits)(const uint8_t*)) {
        int fitting = 0;
        for (int y : rows)
            for (int x = 20; x < kWidth; x += 140) fitting += fits(shot.Pixel(x, y)) ? 1 : 0;
        return fitting;
    };
    if (v.Has("sky")) {
        // Blue sky, not the lilac fog (198, 166, 208) of a frame without it.
        EXPECT_GE(most({0, 12},
                       [](const uint8_t* p) {
                           return p[2] > p[0] + 25 && std::abs(p[0] - 198) + std::abs(p[1] - 166) + std::abs(p[2] - 208) > 40;
                       }),
                  12);
    }
    if (v.Has("land")) {
        // Grass, fields and roads are greener than they are blue.
        EXPECT_GE(most({700, 760}, [](const uint8_t* p) { return p[1] > p[2] + 5; }), 12);
    }
    if (v.Has("water")) {
        const double green = shot.Mean(1, kBox[0], kBox[1], kBox[2], kBox[3]);
        const double blue = shot.Mean(2, kBox[0], kBox[1], kBox[2], kBox[3]);
        EXPECT_GT(blue, green - 4) << "green " << green << " blue " << blue;
    }
    if (v.Has("seam"))
        // Straight down on a tile edge through the middle column: the strips
        // either side of it differ by less than 8 in mean colour.
        for (int c = 0; c < 3; ++c) {
            const double left = shot.Mean(c, 500, 100, 510, 668), right = shot.Mean(c, 514, 100, 524, 668);
            EXPECT_LT(std::abs(left - right), 8.0) << "channel " << c;
        }
}

TEST(WorldViews, EachDemoWorldShowsWhatItsViewsName) {
    const char* data = std::getenv("QOVA_TEST_DATA");
    const char* game = std::getenv("QOVA_GAME_DIR");
    ASSERT_TRUE(data && game);
    if (!fs::exists(fs::path(game) / "models" / "world" / "crossroads.wld")) GTEST_SKIP() << "the demo worlds are not built";
    const fs::path out = fs::current_path() / "world_views";
    fs::create_directories(out);
    for (const std::string world : {"crossroads", "rivercrossing"}) {
        const std::vector<View> views = ReadViews(fs::path(data) / "views" / (world + ".views"));
        ASSERT_GE(views.size(), 12u) << world;
        std::vector<std::pair<std::string, std::string>> shots, bare;
        for (const View& v : views) {
            shots.push_back({v.camera, (out / (world + "_" + v.name + ".png")).string()});
            if (v.Has("building")) bare.push_back({v.camera, (out / (world + "_" + v.name + "_bare.png")).string()});
        }
        ASSERT_EQ(WalkViews(world, shots), 0) << world;
        ASSERT_EQ(WalkViews(world + "_nobuildings", bare), 0) << world;
        size_t b = 0;
        for (size_t i = 0; i < views.size(); ++i) {
            const View& v = views[i];
            const Shot shot = ReadShot(shots[i].second);
            ASSERT_FALSE(shot.pixels.empty()) << world << " " << v.name;
            CheckFacts(world, v, shot);
            if (!v.Has("building")) continue;
            // The building in the middle of the frame: most of the box
            // differs from the same view of the world without buildings.
            const Shot without = ReadShot(bare[b++].second);
            ASSERT_FALSE(without.pixels.empty()) << world << " " << v.name;
            int differing = 0, total = 0;
            for (int y = kBox[1]; y < kBox[3]; ++y)
                for (int x = kBox[0]; x < kBox[2]; ++x, ++total) {
                    const uint8_t *p = shot.Pixel(x, y), *q = without.Pixel(x, y);
                    if (std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 30) ++differing;
                }
            EXPECT_GT(differing * 10, total * 8) << world << " " << v.name << ": " << differing << " of " << total;
        }
    }
}

}  // namespace
