// A knocked-out tank seen from the default camera: the German player's
// Panzer IV, knocked out by the Sherman early in the battle, stands under
// a lasting column of dark smoke long after its blast's smoke has gone,
// while the grass on either side stays clear.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/shell/game_run.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768;
// Long after the knock-out, which comes in the battle's first seconds.
constexpr int kTick = kBattleBegun + 400;

struct Box {
    int left, right, top, bottom;
    int Area() const { return (right - left) * (bottom - top); }
};
// The camera keeps the tank in the middle of the screen: above it the
// column, beside it open grass.
constexpr Box kAboveTheTank{432, 632, 24, 340}, kBeside{40, 300, 24, 340};

// Dark and without colour: smoke, not grass or its shadows.
bool Smoke(const uint8_t* p) {
    const int most = std::max({p[0], p[1], p[2]}), least = std::min({p[0], p[1], p[2]});
    return most < 80 && most - least < 30;
}

int SmokeIn(const std::vector<uint8_t>& pixels, const Box& box) {
    int count = 0;
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x) count += Smoke(&pixels[(size_t(y) * kWidth + size_t(x)) * 4]);
    return count;
}

TEST(WreckSmokeSeen, AKnockedOutTankSmokesOnUnderTheDefaultCamera) {
    const char* dir = std::getenv("QOVA_GAME_DIR");
    ASSERT_NE(dir, nullptr);
    if (!std::filesystem::exists(std::filesystem::path(dir) / "models" / "world" / "battle_field.wld"))
        GTEST_SKIP() << "the battle field world is not built";
    const std::string file = ::testing::TempDir() + "qova_wreck_smoke.png";
    std::remove(file.c_str());
    // No view given: the camera is the one the battle starts with.
    const GameRun run = RunGame("QOVA_BATTLE=" + ScriptStartingAt("knocked_out_panzer.txt", 1) +
                                FieldClearingInput(20) + " QOVA_QUIT_AFTER_TICKS=" + std::to_string(kTick + 1) +
                                " QOVA_SCREENSHOT=" + std::to_string(kTick) + ":" + file +
                                " QOVA_FAST=" + std::to_string(kSkippedFrames));
    ASSERT_EQ(run.status, 0) << run.output;
    int width = 0, height = 0;
    const std::vector<uint8_t> pixels = ReadPng(file, &width, &height);
    std::remove(file.c_str());
    ASSERT_EQ(pixels.size(), size_t(kWidth) * kHeight * 4);
    EXPECT_GT(SmokeIn(pixels, kAboveTheTank), kAboveTheTank.Area() / 5);
    EXPECT_LT(SmokeIn(pixels, kBeside), kBeside.Area() / 100);
}

}  // namespace
