// Rain in the game: the duel in the rain against the same duel in clear
// weather, both held in deployment and seen from the same eye. The rain
// shows in front of the ground close by, as thin streaks falling straight
// down.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/shell/game_run.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768;
// The bottom of the frame, ground 15 to 30 away; the Sherman stands above.
constexpr int kBox[4] = {0, 560, kWidth, 740};  // left, top, right, bottom

std::vector<uint8_t> Shot(const std::string& script, const std::string& name) {
    const char* source = std::getenv("QOVA_SOURCE_DIR");
    const std::string file = ::testing::TempDir() + "qova_rain_" + name + ".png";
    std::remove(file.c_str());
    // Behind the Sherman's start, 12 above the ground, looking north and
    // 12 degrees down.
    const GameRun run = RunGame("QOVA_SEED=3 QOVA_BATTLE=" + std::string(source ? source : ".") + "/tests/data/battles/" +
                                script + FieldClearingInput(20) +
                                " QOVA_VIEW=40,22,10,160,12 QOVA_QUIT_AFTER_TICKS=41 QOVA_SCREENSHOT=40:" + file);
    EXPECT_EQ(run.status, 0) << run.output;
    int width = 0, height = 0;
    std::vector<uint8_t> pixels = ReadPng(file, &width, &height);
    if (width != kWidth || height != kHeight) pixels.clear();
    std::remove(file.c_str());
    return pixels;
}

TEST(Rain, FallsInThinUprightStreaksInFrontOfTheGround) {
    const char* dir = std::getenv("QOVA_GAME_DIR");
    ASSERT_NE(dir, nullptr);
    if (!std::filesystem::exists(std::filesystem::path(dir) / "models" / "world" / "battle_field.wld"))
        GTEST_SKIP() << "the battle field world is not built";
    const std::vector<uint8_t> rain = Shot("rain_duel.txt", "rain");
    const std::vector<uint8_t> clear = Shot("tank_duel.txt", "clear");
    ASSERT_FALSE(rain.empty());
    ASSERT_FALSE(clear.empty());
    // Where the rain is: pixels lighter than the clear ground below them.
    const auto wet = [&](int x, int y) {
        if (x < 0 || x >= kWidth || y < 0 || y >= kHeight) return false;
        const size_t i = (size_t(y) * kWidth + size_t(x)) * 4;
        return int(rain[i]) + rain[i + 1] + rain[i + 2] > int(clear[i]) + clear[i + 1] + clear[i + 2] + 24;
    };
    // A streak goes on 3 pixels below a wet pixel, and seldom 3 pixels
    // below and aside: it falls straight down and is thin.
    int streaks = 0, below = 0, belowLeft = 0, belowRight = 0, total = 0;
    for (int y = kBox[1]; y < kBox[3]; ++y)
        for (int x = kBox[0]; x < kBox[2]; ++x, ++total) {
            if (!wet(x, y)) continue;
            ++streaks;
            below += wet(x, y + 3);
            belowLeft += wet(x - 3, y + 3);
            belowRight += wet(x + 3, y + 3);
        }
    EXPECT_GT(streaks * 50, total) << streaks << " of " << total;
    EXPECT_LT(streaks * 4, total) << streaks << " of " << total;
    EXPECT_GT(below * 2, streaks) << below << " of " << streaks;
    EXPECT_LT(belowLeft * 3, below) << belowLeft << " and " << below;
    EXPECT_LT(belowRight * 3, below) << belowRight << " and " << below;
}

}  // namespace
