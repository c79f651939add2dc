// The game with the march-then-contact battle and the in-battle screen
// pushed over it (the screen that leads into a battle comes later): once
// the start-fade event has run, the frame shows the toolbar at the top
// left and the briefing panel with the local side's text. The frame is kept
// as in_game_screen_display.png in the build folder for a look.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "battle/campaign.h"
#include "battle/scenario.h"
#include "battleui/in_game_screen.h"
#include "input/input.h"
#include "screens/current_screen.h"
#include "shell/app.h"
#include "shell/main_window.h"
#include "support/current_campaign.h"
#include "tests/shell/game_run.h"
#include "ui/interface_controller.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 1024, kHeight = 768;
bool g_pushed = false;

// Once the battle is built: the briefing text, then the screen.
void PushTheScreenOnce() {
    PumpWindowEvents();
    if (g_pushed || !TheScenario || !TheInterfaceController || !QV_GameSystem::TheCampaign) return;
    // The script's battle has no briefing: the same world with one.
    const std::string world = QV_GameSystem::TheCampaign->GetWorldFileName().ToUtf8();
    if (!test_campaign::MakeCurrent("[Environment]\nWORLDFILE = \"" + world +
                                    "\"\n[BRIEFING_TEXT]\nBRIEFING_0 = \"Move the squad north along the road and take "
                                    "the farm.\"\nBRIEFING_1 = \"Hold the farm.\"\n"))
        return;
    TheInterfaceController->PushWindow(&InGameScreen::Get());
    g_pushed = true;
}

std::string Script() {
    const char* source = std::getenv("QOVA_SOURCE_DIR");
    return std::string(source ? source : ".") + "/tests/data/battles/march_then_contact.txt";
}

}  // namespace

TEST(InGameScreenDisplay, ShowsTheToolbarAndTheBriefingPanelWithItsText) {
    const char* game = std::getenv("QOVA_GAME_DIR");
    ASSERT_NE(game, nullptr);
    if (!fs::exists(fs::path(game) / "models" / "world" / "battle_field.wld"))
        GTEST_SKIP() << "the battle field world is not built";
    const std::string file = ::testing::TempDir() + "qova_in_game_screen.png";
    std::remove(file.c_str());
    input::test::UseFakeDevices(true, true, false);
    input::test::SetWindowRect({0, 0, kWidth, kHeight});
    const std::string battle = Script();
    setenv("QOVA_INSTALL_PATH", game, 1);
    setenv("QOVA_BATTLE", battle.c_str(), 1);
    setenv("QOVA_VIEW", "120,45,-20,180,45", 1);
    setenv("QOVA_SCREENSHOT", ("40:" + file).c_str(), 1);
    setenv("QOVA_QUIT_AFTER_TICKS", "41", 1);
    SetMessagePumpForTest(&PushTheScreenOnce);
    const int result = QovaMain({"qova"});
    SetMessagePumpForTest(nullptr);
    // The screen left its id behind as the current screen; no other screen
    // follows it here to set one.
    CurrentScreenId = 0;
    for (const char* name : {"QOVA_INSTALL_PATH", "QOVA_BATTLE", "QOVA_VIEW", "QOVA_SCREENSHOT", "QOVA_QUIT_AFTER_TICKS"})
        unsetenv(name);
    input::test::UseRealDevices();

    ASSERT_EQ(result, 0);
    ASSERT_TRUE(g_pushed);
    int width = 0, height = 0;
    const std::vector<uint8_t> pixels = ReadPng(file, &width, &height);
    ASSERT_EQ(width, kWidth);
    ASSERT_EQ(height, kHeight);
    std::error_code kept;
    fs::copy_file(file, fs::path(game).parent_path() / "in_game_screen_display.png", fs::copy_options::overwrite_existing,
                  kept);
    std::remove(file.c_str());
    const auto at = [&](int x, int y) { return &pixels[(size_t(y) * size_t(width) + size_t(x)) * 4]; };
    const auto near = [](const uint8_t* p, int r, int g, int b) {
        return std::abs(p[0] - r) <= 12 && std::abs(p[1] - g) <= 12 && std::abs(p[2] - b) <= 12;
    };
    // The toolbar: dark olive between the symbols (gadget 3 is hidden).
    EXPECT_TRUE(near(at(1, 1), 58, 64, 38));
    EXPECT_TRUE(near(at(21, 1), 58, 64, 38));
    EXPECT_TRUE(near(at(41, 1), 58, 64, 38));
    // The briefing panel: its olive frame and its paper.
    EXPECT_TRUE(near(at(255, 263), 58, 64, 38));
    EXPECT_TRUE(near(at(300, 480), 236, 226, 194));
    // The text: dark letters on the paper of the text field's first lines.
    int dark = 0, paper = 0;
    for (int y = 283; y < 320; ++y)
        for (int x = 274; x < 749; ++x) {
            const uint8_t* p = at(x, y);
            dark += p[0] < 90 && p[1] < 90 && p[2] < 90;
            paper += near(p, 236, 226, 194);
        }
    EXPECT_GT(dark, 200) << "letters";
    EXPECT_GT(paper, 5000) << "paper";
}
