// The scenario selection in the installed game, driven by an input script
// from the main menu: the operations listed, the demo operation chosen, the
// Axis side and a 30-minute limit set, then Next to the strategic map. The
// options file holds the choices.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/core/command_run.h"
#include "tests/core/demo_installation.h"
#include "tests/core/temp_folder.h"
#include "tests/screens/screen_shots.h"
#include "tests/shell/game_run.h"

namespace {

namespace fs = std::filesystem;

bool Red(const uint8_t* p) { return p[0] > 150 && p[1] < 90 && p[2] < 90; }
bool Black(const uint8_t* p) { return p[0] + p[1] + p[2] < 200; }

bool Bright(const uint8_t* p) { return p[0] + p[1] + p[2] > 250; }

bool Near(const std::vector<uint8_t>& rgba, int x, int y, int r, int g, int b) {
    const uint8_t* p = &rgba[(size_t(y) * 1024 + size_t(x)) * 4];
    return std::abs(p[0] - r) <= 12 && std::abs(p[1] - g) <= 12 && std::abs(p[2] - b) <= 12;
}

// The main menu's play button, then on the selection screen: the mission
// type's operation third, the second listed operation and back to the first
// (the demo operation, the list being sorted), the Axis side and the
// time limit's 30-minute quarter; the mouse off every gadget for the shots.
constexpr int kPlayClick = 30, kFirstShot = 58, kFirstClick = 60, kShot = 80, kNextClick = 82, kBackstop = 110;

TEST(ScenarioSelectionDisplay, TheDemoOperationAsAxisWithThirtyMinutesGoesToTheStrategicMap) {
    TempFolder install;
    ASSERT_TRUE(install.Ok());
    LinkDemoInstallation(install.Path());

    // The start-up sequence skipped by a held button.
    std::string script = "2 move 512 400\n2 button-down 0\n8 button-up 0\n" + ClickAt(kPlayClick, 245, 685);
    script += std::to_string(kFirstShot - 2) + " move 1000 100\n";
    const int clicks[][2] = {{525, 217}, {380, 279}, {380, 258}, {204, 295}, {349, 561}};
    int tick = kFirstClick;
    for (const auto& click : clicks) {
        script += ClickAt(tick, click[0], click[1]);
        tick += 3;
    }
    script += std::to_string(kShot - 2) + " move 1000 100\n";
    script += ClickAt(kNextClick, 710, 686);
    const std::string scriptFile = install.File("input.txt");
    std::ofstream(scriptFile) << script;

    const std::string first = install.File("first.png"), shot = install.File("selection.png");
    const std::string switches = "QOVA_TRACE=1 QOVA_INPUT_SCRIPT=" + scriptFile +
                                 " QOVA_QUIT_AFTER_TICKS=" + std::to_string(kBackstop) + " QOVA_SCREENSHOT=" +
                                 std::to_string(kFirstShot) + ":" + first + "," + std::to_string(kShot) + ":" + shot +
                                 " QOVA_INSTALL_PATH=" + install.Path().string() + " ";
    CommandRun run = RunCommand(switches + (DemoGameDir() / "qova").string());
    for (int again = 0; again < 2 && LeakCheckerFailedItself(run.output); ++again) {
        fs::remove(install.Path() / "options.sav");
        run = RunCommand(switches + (DemoGameDir() / "qova").string());
    }
    ASSERT_EQ(run.status, 0) << run.output;

    // The selection screen once, then the strategic map after Next.
    const size_t selection = run.output.find("trace: screen GameScreen 8\n");
    const size_t strategic = run.output.find("trace: screen StrategicScreen 11\n");
    EXPECT_NE(selection, std::string::npos) << run.output;
    ASSERT_NE(strategic, std::string::npos) << run.output;
    EXPECT_LT(selection, strategic);

    const CommandRun dump = RunCommand((DemoGameDir().parent_path() / "tools" / "qova-archive" / "qova-archive").string() +
                                       " dump " + install.File("options.sav"));
    ASSERT_EQ(dump.status, 0) << dump.output;
    // The record keeps no mission type: the operation shows in the shot.
    for (const char* line : {"\n  side 1\n", "\n  time_limit 1\n"})
        EXPECT_NE(dump.output.find(line), std::string::npos) << line << dump.output;

    const std::vector<uint8_t> before = Screen(first), after = Screen(shot);
    ASSERT_FALSE(before.empty());
    ASSERT_FALSE(after.empty());

    // The list of operations: the first row red, the second black, nothing
    // below.
    const Box row0{319, 250, 600, 268}, row1{319, 276, 600, 292}, below{319, 295, 600, 500};
    EXPECT_GT(Count(after, row0, Red), 100);
    EXPECT_EQ(Count(after, row0, Black), 0);
    EXPECT_EQ(Count(after, row1, Red), 0);
    EXPECT_GT(Count(after, row1, Black), 100);
    EXPECT_EQ(Count(after, below, Red) + Count(after, below, Black), 0);
    // The jump map fills its frame.
    EXPECT_GT(Count(after, {795, 453, 967, 625}, Bright), 20000);
    // Lit: the operation third of the mission type, the Axis side and the
    // 30-minute quarter; the battle third, the Allies and the 15-minute
    // quarter lit before.
    const int lit[][2] = {{525, 217}, {349, 561}}, unlit[][2] = {{455, 217}, {340, 620}};
    for (const auto& at : lit) {
        EXPECT_TRUE(Near(after, at[0], at[1], 214, 170, 57)) << at[0] << " " << at[1];
        EXPECT_FALSE(Near(before, at[0], at[1], 214, 170, 57)) << at[0] << " " << at[1];
    }
    for (const auto& at : unlit) {
        EXPECT_FALSE(Near(after, at[0], at[1], 214, 170, 57)) << at[0] << " " << at[1];
        EXPECT_TRUE(Near(before, at[0], at[1], 214, 170, 57)) << at[0] << " " << at[1];
    }
    EXPECT_TRUE(Near(after, 204, 295, 206, 40, 41));
    EXPECT_TRUE(Near(before, 108, 295, 49, 89, 214));
    EXPECT_FALSE(Near(after, 108, 295, 49, 89, 214));
}

}  // namespace
