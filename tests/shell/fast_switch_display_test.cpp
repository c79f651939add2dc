// The QOVA_FAST switch in the installed game: the tank duel, opened in
// deployment and started by itself, runs its ticks back to back and draws
// one frame in five, yet ends on the state hash qova-battle prints for the
// same turn windowless. The battle's start traces both groups with their
// type, owner and men.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/run_tool.h"
#include "tests/shell/game_run.h"

namespace {

int Count(const GameRun& run, const std::string& line) {
    int n = 0;
    for (const std::string& l : run.trace) n += l == line;
    return n;
}

}  // namespace

TEST(FastSwitchDisplay, TheDuelRunsFastDrawsOneFrameInFiveAndEndsOnTheToolsHash) {
    const char* dir = std::getenv("QOVA_GAME_DIR");
    ASSERT_NE(dir, nullptr);
    if (const std::string why = BattleFieldSkipReason(dir); !why.empty()) GTEST_SKIP() << why;
    const std::filesystem::path tool = BuiltTool("qova-battle");

    const std::string script = ScriptStartingAt("tank_duel.txt", 1);
    ASSERT_FALSE(script.empty());
    const std::string shot = ::testing::TempDir() + "fast_duel_73.png";
    std::remove(shot.c_str());
    const GameRun run =
        RunGame("QOVA_TRACE=1 QOVA_FAST=5 QOVA_BATTLE=" + script + " QOVA_QUIT_AFTER_TICKS=80 QOVA_SCREENSHOT=73:" + shot);
    ASSERT_EQ(run.status, 0) << run.output;

    // 80 ticks, before the duel is decided: a frame after every fifth and
    // after the screen-shot's.
    EXPECT_EQ(Count(run, "tick 80"), 1);
    EXPECT_EQ(Count(run, "tick 81"), 0);
    EXPECT_EQ(Count(run, "Render"), 17);
    EXPECT_TRUE(std::filesystem::exists(shot));
    std::remove(shot.c_str());

    // The start's group lines: the script's Sherman for player 0 and the
    // Panzer IV for player 1, each with its crew's names.
    int starts = 0;
    for (const std::string& line : run.trace) {
        if (line.rfind("start group ", 0) != 0) continue;
        ++starts;
        const bool sherman = line.rfind("start group 0 type 1006 owner 0 men \"", 0) == 0;
        const bool panzer = line.rfind("start group 1 type 20001 owner 1 men \"", 0) == 0;
        EXPECT_TRUE(sherman || panzer) << line;
        EXPECT_EQ(line.find("\"\""), std::string::npos) << "an empty name: " << line;
    }
    EXPECT_EQ(starts, 2) << run.output;

    // The hash the run logged at its end is the windowless run's.
    const size_t at = run.output.find("battle tick ");
    ASSERT_NE(at, std::string::npos) << run.output;
    const int turn = std::atoi(run.output.c_str() + at + 12);
    ASSERT_GT(turn, 0) << run.output;
    const std::string logged = HashAfter(run.output, "battle tick " + std::to_string(turn) + " hash ");
    ASSERT_EQ(logged.size(), 16u) << run.output;
    // The tool counts its ticks from the run's start, deployment included.
    std::string printed;
    const std::string options = " --ticks " + std::to_string(2 * turn + 50) + " --hash-every 1 --trace";
    ASSERT_EQ(RunBuiltTool(tool, "run " + script + options, printed), 0) << printed;
    EXPECT_EQ(ToolHashAtBattleTurn(printed, turn), logged) << printed;
}
