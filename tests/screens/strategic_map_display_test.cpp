// The strategic map and the map view in the installed game, driven by input
// scripts from the main menu. The demo operation, saved after its first
// battle, goes on from the scenario selection to the theatre map with the
// first battle's result and the second battle's marker and name; a demo
// battle's Map View shows its world above the briefing strip.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "battle/campaign.h"
#include "battle/data_bases.h"
#include "battle/options.h"
#include "battlefield/data_base.h"
#include "core/archive.h"
#include "core/counted_ref.h"
#include "tests/core/command_run.h"
#include "tests/core/demo_installation.h"
#include "tests/core/temp_folder.h"
#include "tests/screens/screen_shots.h"
#include "tests/shell/game_run.h"
#include "win/paths.h"

namespace {

namespace fs = std::filesystem;

// The start-up sequence skipped by a held button, then the main menu's play
// button.
std::string ToTheSelection() { return "2 move 512 400\n2 button-down 0\n8 button-up 0\n" + ClickAt(30, 245, 685); }

// The demo operation after a first battle won by the Allies, saved with the
// game's own writers as "first".
void WriteFirstOutcomeSave(const fs::path& install) {
    setenv("QOVA_INSTALL_PATH", install.c_str(), 1);
    win::ClearPathCache();
    load_data_bases();
    QV_Util::Ref<QV_GameSystem::Campaign> op(
        QV_GameSystem::Campaign::LoadOperation(QV_Util::String("game\\operations\\stclair_to_vire.op"), 1));
    ASSERT_TRUE(op && op->IsValid());
    op->ApplyResult(0);
    QV_AI::AIOptionsC setUp;
    setUp.SetDefaults();
    setUp.game_mode = 1;
    setUp.save_name = QV_Util::String("first");
    QV_Util::Archive save;
    ASSERT_TRUE(QV_GameSystem::AddToArchive(save, op.Get()));
    ASSERT_TRUE(setUp.WriteScenarioOptions(save));
    ASSERT_TRUE(save.WriteFile(QV_Util::String("game\\save\\operations\\first.sav")));
    free_data_base_tables();
    unsetenv("QOVA_INSTALL_PATH");
    win::ClearPathCache();
}

bool Near(const uint8_t* p, int r, int g, int b) {
    return std::abs(p[0] - r) <= 14 && std::abs(p[1] - g) <= 14 && std::abs(p[2] - b) <= 14;
}
bool AlliedBlue(const uint8_t* p) { return Near(p, 60, 110, 210); }
bool Amber(const uint8_t* p) { return Near(p, 214, 170, 60); }
bool Dark(const uint8_t* p) { return p[0] + p[1] + p[2] < 200; }
bool Paper(const uint8_t* p) { return Near(p, 226, 221, 196); }

CommandRun RunGame(const TempFolder& install, const std::string& script, int shotTick, const std::string& shot,
                   int quitTick) {
    const std::string scriptFile = install.File("input.txt");
    std::ofstream(scriptFile) << script;
    const std::string switches = "QOVA_TRACE=1 QOVA_INPUT_SCRIPT=" + scriptFile + " QOVA_QUIT_AFTER_TICKS=" +
                                 std::to_string(quitTick) + " QOVA_SCREENSHOT=" + std::to_string(shotTick) + ":" +
                                 shot + " QOVA_INSTALL_PATH=" + install.Path().string() + " ";
    CommandRun run = RunCommand(switches + (DemoGameDir() / "qova").string());
    for (int again = 0; again < 2 && LeakCheckerFailedItself(run.output); ++again) {
        fs::remove(install.Path() / "options.sav");
        run = RunCommand(switches + (DemoGameDir() / "qova").string());
    }
    return run;
}

// The mission type's operation third, the saved switch, then Next: the
// save is the only one listed and is selected.
TEST(StrategicMapDisplay, TheSavedDemoOperationShowsTheFirstResultAndTheSecondBattle) {
    TempFolder install;
    ASSERT_TRUE(install.Ok());
    LinkDemoInstallationWithOwnSaves(install.Path());
    WriteFirstOutcomeSave(install.Path());

    std::string script = ToTheSelection() + ClickAt(60, 525, 217) + ClickAt(63, 666, 218) + ClickAt(70, 710, 686);
    script += "76 move 1000 40\n";
    const std::string shot = install.File("strategic.png");
    const CommandRun run = RunGame(install, script, 92, shot, 94);
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_NE(run.output.find("trace: screen StrategicScreen 11\n"), std::string::npos) << run.output;

    const std::vector<uint8_t> rgba = Screen(shot);
    ASSERT_FALSE(rgba.empty());
    // St Clair (world 21): the Allied result marker; no current marker on
    // the part of its place Vire River's does not cover.
    EXPECT_GT(Count(rgba, {324, 404, 352, 434}, AlliedBlue), 150);
    EXPECT_LT(Count(rgba, {339, 411, 350, 424}, Amber), 5);
    // Vire River (world 23): the current marker; no result marker on the
    // part of its place St Clair's does not cover.
    EXPECT_GT(Count(rgba, {295, 425, 337, 467}, Amber), 200);
    EXPECT_EQ(Count(rgba, {310, 436, 323, 448}, AlliedBlue), 0);
    // The name in its caption box, on paper.
    const Box caption{418, 201, 608, 219};
    EXPECT_GT(Count(rgba, caption, Dark), 40);
    EXPECT_GT(Count(rgba, caption, Paper), 1500);
    // The theatre map: sea in the north, land in the south.
    EXPECT_TRUE(Near(&rgba[(size_t(170) * 1024 + 600) * 4], 88, 116, 132));
    EXPECT_FALSE(Near(&rgba[(size_t(600) * 1024 + 500) * 4], 88, 116, 132));
}

// The battle list's first demo battle, then Map View.
TEST(StrategicMapDisplay, MapViewShowsTheWorldAboveTheBriefingStrip) {
    TempFolder install;
    ASSERT_TRUE(install.Ok());
    LinkDemoInstallation(install.Path());

    const std::string script = ToTheSelection() + ClickAt(60, 728, 483) + "66 move 600 300\n";
    const std::string shot = install.File("map_view.png");
    const CommandRun run = RunGame(install, script, 86, shot, 88);
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_NE(run.output.find("trace: screen MapScreen 10\n"), std::string::npos) << run.output;

    const std::vector<uint8_t> rgba = Screen(shot);
    ASSERT_FALSE(rgba.empty());
    // The world: lit and varied above the strip, none of it the strip's.
    const Box world{0, 0, 1023, 560};
    EXPECT_LT(Count(rgba, world, Dark), 1024 * 561 / 4);
    EXPECT_LT(Count(rgba, world, Paper), 1000);
    // The strip: its paper with the briefing in dark letters.
    const Box paper{224, 604, 834, 743};
    EXPECT_GT(Count(rgba, paper, Paper), 40000);
    EXPECT_GT(Count(rgba, paper, Dark), 100);
}

}  // namespace
