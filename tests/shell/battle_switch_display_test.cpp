// The game's QOVA_BATTLE switch: the game builds the scripted battle in
// place of its first screen, runs it in its own main loop with drawing, and
// logs the same state hash that qova-battle prints windowless.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/command_run.h"
#include "support/run_tool.h"

namespace {

std::string TankDuel() {
    const char* source = std::getenv("QOVA_SOURCE_DIR");
    return std::string(source ? source : ".") + "/tests/data/battles/tank_duel.txt";
}

// The tank duel opened in deployment, as a battle opens in the game, and
// started by itself at turn 30.
std::string TankDuelFromDeployment() {
    std::ifstream in(TankDuel());
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::string side = "LOCAL_SIDE = 0";
    const size_t at = text.find(side);
    if (at != std::string::npos) text.insert(at + side.size(), "\nSTART_TURN = 30");
    const std::string path = ::testing::TempDir() + "tank_duel_from_deployment.txt";
    std::ofstream(path) << text;
    return path;
}

// Everything the installed game prints for the switches.
std::string RunGameOnce(const std::string& switches) {
    const char* dir = std::getenv("QOVA_GAME_DIR");
    const std::string command = switches + " QOVA_INSTALL_PATH=" + dir + " " + dir + "/qova 2>&1";
    std::string output;
    FILE* out = popen(command.c_str(), "r");
    if (!out) return output;
    char line[4096];
    while (std::fgets(line, sizeof line, out)) output += line;
    const int status = pclose(out);
    program_logs::Keep("the game with " + switches.substr(0, 200) + " (status " +
                           std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")",
                       output);
    return output;
}

std::string RunGame(const std::string& switches) {
    std::string output = RunGameOnce(switches);
    for (int again = 0; again < 2 && LeakCheckerFailedItself(output); ++again) output = RunGameOnce(switches);
    return output;
}

}  // namespace

TEST(BattleSwitch, TheGameLogsTheHashTheToolPrintsAndItsSavedLogReplaysToIt) {
    const char* dir = std::getenv("QOVA_GAME_DIR");
    ASSERT_NE(dir, nullptr);
    if (const std::string why = BattleFieldSkipReason(dir); !why.empty()) GTEST_SKIP() << why;
    const std::filesystem::path tool = BuiltTool("qova-battle");

    // Before the duel's end, where the tool stops. The battle's turns count
    // again from its start; the tool's ticks go on from its run's start.
    const std::string script = TankDuelFromDeployment();
    const std::string log = ::testing::TempDir() + "tank_duel_from_deployment.rpl";
    std::remove(log.c_str());
    const std::string game =
        RunGame("QOVA_BATTLE=" + script + " QOVA_SAVE_REPLAY=" + log + " QOVA_QUIT_AFTER_TICKS=120");
    const size_t at = game.find("battle tick ");
    ASSERT_NE(at, std::string::npos) << game;
    const int turn = std::atoi(game.c_str() + at + 12);
    // Deployment took 30 turns and the start's frame; the game quits before
    // the duel is decided (its end is logged at another point of the tick).
    ASSERT_GT(turn, 30) << game;
    ASSERT_LT(turn, 120) << game;
    const std::string logged = HashAfter(game, "battle tick " + std::to_string(turn) + " hash ");
    ASSERT_EQ(logged.size(), 16u) << game;

    const std::string options = " --ticks 230 --hash-every 1 --trace";
    std::string printed;
    ASSERT_EQ(RunBuiltTool(tool, "run " + script + options, printed), 0) << printed;
    EXPECT_EQ(ToolHashAtBattleTurn(printed, turn), logged) << printed;
    // The game's saved log replays to the hash it logged: the computer's
    // deployment and orders as the game stamped them.
    std::string replayed;
    ASSERT_EQ(RunBuiltTool(tool, "replay " + script + " " + log + options, replayed), 0) << replayed;
    EXPECT_EQ(ToolHashAtBattleTurn(replayed, turn), logged) << replayed;
    for (const std::string& file : {script, log, log + ".battle"}) std::remove(file.c_str());
}

// A battle script or an input script that does not read is refused with
// one line, and the run goes on without it.
TEST(BattleSwitch, AScriptThatDoesNotReadLeavesTheGameRunningWithoutABattle) {
    const std::string input = ::testing::TempDir() + "input_script_out_of_frame.txt";
    std::ofstream(input) << "1 move 10 10\n2 move 1024 10\n";
    const std::string game = RunGame("QOVA_BATTLE=/nonexistent/script.txt QOVA_INPUT_SCRIPT=" + input +
                                     " QOVA_QUIT_AFTER_TICKS=5");
    std::remove(input.c_str());
    EXPECT_NE(game.find("battle: /nonexistent/script.txt: cannot be read"), std::string::npos) << game;
    EXPECT_EQ(game.find("battle tick "), std::string::npos);
    const std::string refused = "QOVA_INPUT_SCRIPT=" + input +
                                ": line 2: a position inside the 1024 x 768 frame is wanted; the run goes on without "
                                "input\n";
    const size_t at = game.find(refused);
    EXPECT_NE(at, std::string::npos) << game;
    EXPECT_EQ(game.find("QOVA_INPUT_SCRIPT", at + refused.size()), std::string::npos) << game;
}
