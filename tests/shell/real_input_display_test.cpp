// The game driven through the real X server, as a player drives it: xdotool
// clicks the briefing's OK of a battle the game opened, then P pauses the
// battle ("PAUSED" over the field, an EventPauseGame in the log) and a
// second P resumes it (an EventUnpauseGame). The paused frame is kept as
// real_input_paused.png in the build folder for a look.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/polling.h"
#include "tests/shell/game_run.h"
#include "tests/shell/x_input.h"

namespace fs = std::filesystem;

namespace {

// Ticks: the screen takes input once its fade-in after the first frame is
// over; each pause waits for the frame that runs it.
constexpr int kClickTick = 25, kFirstP = 35, kPausedShot = 70, kSecondP = 72, kLastTick = 110;

}  // namespace

TEST(RealInput, TheBriefingsOkThenPPausesAndPResumes) {
    const char* dir = std::getenv("QOVA_GAME_DIR");
    const char* source = std::getenv("QOVA_SOURCE_DIR");
    ASSERT_NE(dir, nullptr);
    ASSERT_NE(source, nullptr);
    if (!fs::exists(fs::path(dir) / "models" / "world" / "battle_field.wld"))
        GTEST_SKIP() << "the battle field world is not built";
    if (Output("command -v xdotool").empty()) GTEST_SKIP() << "xdotool is not installed (scripts/packages.txt)";
    const std::string shot = ::testing::TempDir() + "qova_real_input_paused.png";
    std::remove(shot.c_str());
    const std::string command = "QOVA_TRACE=1 QOVA_BATTLE=" + std::string(source) +
                                "/tests/data/battles/march_then_contact.txt QOVA_VIEW=120,45,-20,180,45"
                                " QOVA_QUIT_AFTER_TICKS=" + std::to_string(kLastTick) +
                                " QOVA_SCREENSHOT=" + std::to_string(kPausedShot) + ":" + shot +
                                " QOVA_INSTALL_PATH=" + dir + " " + dir + "/qova 2>&1";
    FILE* game = popen(polling::Bounded(command).c_str(), "r");
    ASSERT_NE(game, nullptr);
    // Each step once its tick has been traced, while the game runs on.
    Window window;
    std::vector<std::string> trace;
    std::string output;
    bool clicked = false, first = false, second = false;
    char line[4096];
    while (std::fgets(line, sizeof line, game)) {
        const std::string text(line);
        if (text.rfind("trace: ", 0) != 0) {
            output += text;
            continue;
        }
        trace.push_back(text.substr(7, text.find('\n') - 7));
        if (trace.back().rfind("tick ", 0) != 0) continue;
        const int tick = std::atoi(trace.back().c_str() + 5);
        if (!window.found) window = FindWindow();
        if (!window.found) continue;
        if (!clicked && tick >= kClickTick) {
            Output("xdotool mousemove --window " + window.id + " " + window.At(694, 486) + " click 1");
            clicked = true;
        } else if (clicked && !first && tick >= kFirstP) {
            Output("xdotool key p");
            first = true;
        } else if (first && !second && tick >= kSecondP) {
            Output("xdotool key p");
            second = true;
        }
    }
    const int status = pclose(game);
    std::string log;
    for (const std::string& t : trace) log += "trace: " + t + "\n";
    program_logs::Keep("the game (its trace)", log);
    program_logs::Keep("the game (the rest)", output);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    ASSERT_TRUE(window.found) << "no window named QOVA";
    ASSERT_TRUE(second) << output;

    // In the log: the OK's unpause, then the first P's pause, then the
    // second P's unpause.
    std::vector<std::string> flow;
    for (const std::string& t : trace)
        if (t.find(" class EventPauseGame ") != std::string::npos || t.find(" class EventUnpauseGame ") != std::string::npos)
            flow.push_back(t.find("EventPauseGame") != std::string::npos ? "pause" : "unpause");
    EXPECT_EQ(flow, (std::vector<std::string>{"unpause", "pause", "unpause"}));

    int width = 0, height = 0;
    const std::vector<uint8_t> pixels = ReadPng(shot, &width, &height);
    ASSERT_EQ(width, 1024);
    ASSERT_EQ(height, 768);
    std::error_code kept;
    fs::copy_file(shot, fs::path(dir).parent_path() / "real_input_paused.png", fs::copy_options::overwrite_existing,
                  kept);
    std::remove(shot.c_str());
    // "PAUSED": light letters round (512, 300), on no light ground.
    int light = 0;
    for (int y = 285; y < 320; ++y)
        for (int x = 420; x < 604; ++x) {
            const uint8_t* p = &pixels[(size_t(y) * 1024 + size_t(x)) * 4];
            light += p[0] > 220 && p[1] > 220 && p[2] > 220;
        }
    EXPECT_GT(light, 150) << "the PAUSED letters";
}
