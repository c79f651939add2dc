// The demo worlds in the game: each is loaded by the world switch, drawn
// for 100 ticks from a view over it, saved as a screen-shot and unloaded,
// and compared with the same view of the world written without buildings.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/shell/game_run.h"

namespace {

// The views: the eye, then yaw and pitch in degrees (yaw 180 looks along
// +z, a positive pitch looks down). Each looks straight at the world's
// nearest building, so the box around the middle of the frame is on it.
struct DemoView {
    const char* world;
    const char* view;
};
const DemoView kViews[] = {
    // From the south over the barn at 290, 200 to the crossroads.
    {"crossroads", "290,36,150,180,17.6"},
    // From the south bank over the mill at 250, 230 to the river and the
    // farm on the ridge.
    {"rivercrossing", "250,30,170,180,17"},
};
constexpr int kWidth = 1024, kHeight = 768;
constexpr int kBox[4] = {482, 360, 542, 420};  // left, top, right, bottom

struct Shot {
    GameRun run;
    std::vector<uint8_t> pixels;
};

Shot TakeShot(const std::string& world, const char* view) {
    std::string file = ::testing::TempDir() + "qova_" + world + ".png";
    std::remove(file.c_str());
    Shot shot;
    // No view: where the world switch alone puts the camera.
    const std::string placed = view ? std::string(" QOVA_VIEW=") + view : std::string();
    // Only the last frame is looked at: the ticks before it run back to
    // back and draw one frame in kSkippedFrames.
    shot.run = RunGame("QOVA_TRACE=1 QOVA_WORLD='models\\world\\" + world + ".wld'" + placed +
                       " QOVA_QUIT_AFTER_TICKS=100 QOVA_SCREENSHOT=100:" + file +
                       " QOVA_FAST=" + std::to_string(kSkippedFrames));
    int width = 0, height = 0;
    shot.pixels = ReadPng(file, &width, &height);
    if (width != kWidth || height != kHeight) shot.pixels.clear();
    return shot;
}

const uint8_t* Pixel(const Shot& s, int x, int y) { return &s.pixels[(size_t(y) * kWidth + size_t(x)) * 4]; }

// Grass, fields and roads are greener than they are blue; sky and fog are not.
bool Land(const uint8_t* p) { return int(p[1]) > int(p[2]) + 10; }

void ExpectCleanRun(const GameRun& run, const std::string& world) {
    EXPECT_EQ(run.status, 0) << world << "\n" << run.output;
    const std::string load = "LoadBattleWorld models\\world\\" + world + ".wld";
    bool loaded = false, unloaded = false;
    for (const std::string& line : run.trace) {
        loaded = loaded || line == load;
        unloaded = unloaded || (loaded && line == "UnloadBattleWorld");
    }
    EXPECT_TRUE(loaded && unloaded) << world;
    for (const char* bad : {"cleaning up unreleased texture", "CleanupAllClumps()", "File not found", "Unable to open",
                            "Could not create segment", "LeakSanitizer"})
        EXPECT_EQ(run.output.find(bad), std::string::npos) << world << ": " << bad << "\n" << run.output;
}

TEST(DemoWorlds, ShowSkyLandAndTheirNearestBuilding) {
    for (const DemoView& v : kViews) {
        const Shot with = TakeShot(v.world, v.view);
        ExpectCleanRun(with.run, v.world);
        ASSERT_FALSE(with.pixels.empty()) << v.world;
        // The top rows are sky: blue, not the lilac fog (198, 166, 208)
        // that a frame without its sky is cleared to.
        for (int y : {0, 12})
            for (int x : {0, 511, 1023}) {
                const uint8_t* p = Pixel(with, x, y);
                EXPECT_GT(int(p[2]), int(p[0]) + 25) << v.world << " " << x << "," << y;
                EXPECT_GT(std::abs(int(p[0]) - 198) + std::abs(int(p[1]) - 166) + std::abs(int(p[2]) - 208), 40)
                    << v.world << " " << x << "," << y;
            }
        // The lower half is land: grass, fields and roads are greener than
        // they are blue; sky and fog are not.
        for (int y : {450, 600, 760})
            for (int x : {20, 300, 700, 1000}) EXPECT_TRUE(Land(Pixel(with, x, y))) << v.world << " " << x << "," << y;

        const Shot bare = TakeShot(std::string(v.world) + "_nobuildings", v.view);
        ExpectCleanRun(bare.run, std::string(v.world) + "_nobuildings");
        ASSERT_FALSE(bare.pixels.empty()) << v.world;
        // Where the building stands, most of the box differs from the bare
        // world's ground; the sky away from it is the same.
        int differing = 0, total = 0;
        for (int y = kBox[1]; y < kBox[3]; ++y)
            for (int x = kBox[0]; x < kBox[2]; ++x, ++total) {
                const uint8_t *a = Pixel(with, x, y), *b = Pixel(bare, x, y);
                if (std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 30) ++differing;
            }
        EXPECT_GT(differing * 10, total * 8) << v.world << ": " << differing << " of " << total;
        for (int x : {0, 511, 1023}) {
            const uint8_t *a = Pixel(with, x, 0), *b = Pixel(bare, x, 0);
            EXPECT_EQ(std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) <= 6, true) << x;
        }
    }
}

// The world switch without a view, as shell/SWITCHES.md gives it: the camera
// starts over the village looking at its land, which fills most of the
// lower half of the frame.
TEST(DemoWorlds, TheWorldSwitchAloneLooksAtTheLand) {
    const Shot shot = TakeShot("village", nullptr);
    ExpectCleanRun(shot.run, "village");
    ASSERT_FALSE(shot.pixels.empty());
    int land = 0, points = 0;
    for (int y = 400; y < kHeight; y += 40)
        for (int x = 16; x < kWidth; x += 64, ++points) land += Land(Pixel(shot, x, y)) ? 1 : 0;
    EXPECT_GT(land * 10, points * 8) << land << " of " << points;
}

}  // namespace
