// Support fire seen: once the rounds of side 1's calls have landed on the
// Rifle Squad, the ground round it shows their smoke, fire and blast marks
// where the same view showed the squad on open ground before the calls,
// and the log holds the calls' battle messages.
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
// Looking down on side 0's squad at (25, 20), side 1's target, from the south.
constexpr const char* kOverTheTarget = "25,35,0,180,50";
// After the first rounds, before the battle ends.
constexpr int kShotTick = kBattleBegun + 515;
// Once the field is cleared, still in deployment.
constexpr int kBeforeTick = 32;
// The target's neighbourhood on the screen, and the edge left alone.
constexpr int kLeft = 200, kRight = 900, kTop = 200, kBottom = 768;

std::string Script() {
    const char* source = std::getenv("QOVA_SOURCE_DIR");
    return std::string(source ? source : ".") + "/tests/data/battles/support_fire.txt";
}

std::vector<uint8_t> Shot(int tick, GameRun* run) {
    const std::string file = ::testing::TempDir() + "qova_support_fire.png";
    std::remove(file.c_str());
    *run = RunGame("QOVA_TRACE=1 QOVA_BATTLE=" + ScriptStartingAt(Script(), 1) + FieldClearingInput(20, true) + " QOVA_VIEW=" +
                   kOverTheTarget + " QOVA_QUIT_AFTER_TICKS=" +
                   std::to_string(tick + 1) + " QOVA_SCREENSHOT=" + std::to_string(tick) + ":" + file +
                   " QOVA_FAST=" + std::to_string(kSkippedFrames));
    EXPECT_EQ(run->status, 0) << run->output;
    int width = 0, height = 0;
    std::vector<uint8_t> pixels = ReadPng(file, &width, &height);
    EXPECT_EQ(width, kWidth);
    EXPECT_EQ(height, kHeight);
    std::remove(file.c_str());
    return pixels;
}

TEST(SupportFireSeen, SmokeAndBlastMarksStandWhereTheRoundsLanded) {
    const char* dir = std::getenv("QOVA_GAME_DIR");
    ASSERT_NE(dir, nullptr);
    if (!std::filesystem::exists(std::filesystem::path(dir) / "models" / "world" / "battle_field.wld"))
        GTEST_SKIP() << "the battle field world is not built";
    // Before the calls run (their frame runs at the battle's turn 20) and after.
    GameRun quiet_run, run;
    const std::vector<uint8_t> quiet = Shot(kBeforeTick, &quiet_run);
    const std::vector<uint8_t> shelled = Shot(kShotTick, &run);
    ASSERT_EQ(quiet.size(), size_t(kWidth) * kHeight * 4);
    ASSERT_EQ(shelled.size(), quiet.size());
    int near = 0, far = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const size_t i = (size_t(y) * kWidth + size_t(x)) * 4;
            int most = 0;
            for (int c = 0; c < 3; ++c) most = std::max(most, std::abs(int(quiet[i + c]) - int(shelled[i + c])));
            if (most <= 40) continue;
            // The message panel, kept up for the calls' lines.
            if (x >= 710 && y >= 502 && y <= 620) continue;
            const bool inside = x >= kLeft && x < kRight && y >= kTop && y < kBottom;
            (inside ? near : far) += 1;
        }
    EXPECT_GT(near, 3000) << "smoke and blast marks round the target";
    EXPECT_LT(far, near / 4) << "and little elsewhere: " << far << " of " << near;
    // The calls of both sides were told: side 0 hears side 1's coming, on
    // the message panel, which traces each line it takes.
    auto told = [](const GameRun& r) {
        std::string messages;
        for (const std::string& line : r.trace)
            if (line.rfind("message ", 0) == 0) messages += line + "\n";
        return messages;
    };
    for (const char* line : {" artillery barrage incoming!", " naval barrage incoming!", " air attack incoming!"})
        EXPECT_NE(told(run).find(line), std::string::npos) << line << "\n" << told(run);
    EXPECT_EQ(told(quiet_run).find(" incoming!"), std::string::npos);
}

}  // namespace
