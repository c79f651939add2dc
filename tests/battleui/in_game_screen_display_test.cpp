// The game with the march-then-contact battle under the in-battle screen,
// in deployment, the US squad selected with a click on its man (the
// battle's campaign given a briefing first): once the start-fade event has
// run, the frame shows the toolbar at the top left, the briefing panel with
// the local side's text and the HUD strip at the bottom with the squad's
// monitor, its men's slots and the battle clock. The frame is kept as
// in_game_screen_display.png in the build folder for a look.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "battle/campaign.h"
#include "battle/scenario.h"
#include "battleui/in_game_briefing_screen.h"
#include "battleui/in_game_panel.h"
#include "battleui/in_game_screen.h"
#include "input/input.h"
#include "shell/main_loop.h"
#include "shell/main_window.h"
#include "simulation/battle_tables.h"
#include "simulation/full_group.h"
#include "simulation/selection.h"
#include "simulation/soldier.h"
#include "support/current_campaign.h"
#include "tests/shell/battle_in_process.h"
#include "tests/shell/game_run.h"
#include "ui/current_screen.h"
#include "ui/drawing.h"
#include "ui/interface_controller.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 1024, kHeight = 768;
constexpr int kShotTick = 40;
bool g_pushed = false;

// What the panel held at the pass before the screen-shot's tick, and the
// texts of the frame that tick drew.
struct HudSeen {
    bool selected = false;
    int primary = -1, monitor = -1, selectedSlot = -1, filledSlots = 0, monitors = 0;
};
HudSeen g_hud;
bool g_recording = false;
std::vector<QV_UI::DrawnText> g_texts;
void RecordText(const QV_UI::DrawnText& drawn) {
    if (g_recording) g_texts.push_back(drawn);
}

void SeeTheHud() {
    InGamePanel& panel = InGamePanel::Get();
    if (!g_hud.selected && panel.IsOpen() && group_table[0] && group_table[0]->first_unit) {
        InGamePanel::SelectUnit(group_table[0]->first_unit->index);
        g_hud.selected = true;
    }
    g_recording = TicksRunForTest() < kShotTick;
    if (!g_recording) return;
    g_texts.clear();
    g_hud.primary = TheSelection.GetPrimaryIndex();
    g_hud.monitor = panel.MonitorOfGroup(g_hud.primary);
    g_hud.selectedSlot = panel.SlotOfUnit(TheSelection.GetSelectedIndex());
    g_hud.filledSlots = 0;
    while (g_hud.filledSlots < 12 && panel.UnitOfSlot(g_hud.filledSlots) >= 0) ++g_hud.filledSlots;
    g_hud.monitors = 0;
    while (g_hud.monitors < 20 && panel.GroupOfMonitor(g_hud.monitors) >= 0) ++g_hud.monitors;
}

// Once the game has built the battle and pushed the screen, before the
// screen's first update pushes the briefing: the battle's campaign with a
// briefing, and the popup built again to show it.
void BriefTheScreenOnce() {
    PumpWindowEvents();
    if (g_pushed) SeeTheHud();
    if (g_pushed || !InGameScreen::Get().IsOpen() || !QV_GameSystem::TheCampaign) return;
    // The script's battle has no briefing: the same world with one.
    const std::string world = QV_GameSystem::TheCampaign->GetWorldFileName().ToUtf8();
    if (!test_campaign::MakeCurrent("[Environment]\nWORLDFILE = \"" + world +
                                    "\"\n[BRIEFING_TEXT]\nBRIEFING_0 = \"Move the squad north along the road and take "
                                    "the farm.\"\nBRIEFING_1 = \"Hold the farm.\"\n"))
        return;
    InGameBriefingScreen& popup = InGameBriefingScreen::Get();
    if (!popup.IsOnStack()) {
        popup.Close();
        popup.Open();
    }
    g_pushed = true;
}

}  // namespace

TEST(InGameScreenDisplay, ShowsTheToolbarTheBriefingPanelAndTheHudStrip) {
    const char* game = std::getenv("QOVA_GAME_DIR");
    ASSERT_NE(game, nullptr);
    if (!fs::exists(fs::path(game) / "models" / "world" / "battle_field.wld"))
        GTEST_SKIP() << "the battle field world is not built";
    const std::string file = ::testing::TempDir() + "qova_in_game_screen.png";
    std::remove(file.c_str());
    QV_UI::SetTextRecorder(RecordText);
    const int result = RunBattleInProcess("march_then_contact.txt", "120,45,-20,180,45", kShotTick, file,
                                          &BriefTheScreenOnce);
    QV_UI::SetTextRecorder(nullptr);
    // The screen left its id behind as the current screen; no other screen
    // follows it here to set one.
    CurrentScreenId = 0;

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

    // The HUD strip: the squad's group selected on its monitor, its men in
    // the slots.
    ASSERT_TRUE(g_hud.selected);
    ASSERT_GE(g_hud.monitor, 0) << "the selected group has a monitor";
    ASSERT_GT(g_hud.filledSlots, 0);
    ASSERT_GE(g_hud.selectedSlot, 0);
    const int mx = 7 + 86 * (g_hud.monitor % 5), my = 629 + 34 * (g_hud.monitor / 5);
    EXPECT_TRUE(near(at(mx + 20, my), 240, 210, 40)) << "the selector's edge";
    EXPECT_TRUE(near(at(mx + 2, my + 3), 70, 100, 60)) << "the US group icon";
    if (g_hud.monitors < 20) {
        const int ex = 7 + 86 * (g_hud.monitors % 5), ey = 629 + 34 * (g_hud.monitors / 5);
        EXPECT_TRUE(near(at(ex + 40, ey + 15), 34, 38, 22)) << "no monitor past the last group";
    }
    static const int kSlotX[4] = {590, 699, 807, 915};
    for (int n = 0; n < 12; ++n) {
        const int sx = kSlotX[n % 4], sy = 629 + 46 * (n / 4);
        if (n >= g_hud.filledSlots) {
            EXPECT_TRUE(near(at(sx + 50, sy + 20), 34, 38, 22)) << "empty slot " << n;
        } else if (n != g_hud.selectedSlot) {
            EXPECT_TRUE(near(at(sx + 12, sy + 2), 200, 196, 170)) << "filled slot " << n;
        } else {
            EXPECT_TRUE(near(at(sx - 1, sy + 20), 240, 210, 40)) << "the selected man's frame";
        }
    }
    // The clock as this frame drew it, in dark letters on the parchment.
    const QV_UI::DrawnText* minutes = nullptr;
    const QV_UI::DrawnText* seconds = nullptr;
    for (const QV_UI::DrawnText& t : g_texts) {
        if (t.x == 480 && t.y == 682) minutes = &t;
        if (t.x == 483 && t.y == 682) seconds = &t;
    }
    ASSERT_NE(minutes, nullptr);
    ASSERT_NE(seconds, nullptr);
    EXPECT_EQ(minutes->text.ToUtf8(), "0");
    EXPECT_EQ(seconds->text.ToUtf8().size(), 3u);
    EXPECT_EQ(seconds->text.ToUtf8()[0], ':');
    int letters = 0;
    for (int y = 680; y < 700; ++y)
        for (int x = 460; x < 500; ++x) {
            const uint8_t* p = at(x, y);
            letters += p[0] < 90 && p[1] < 90 && p[2] < 90;
        }
    EXPECT_GT(letters, 8) << "the clock's letters";
}
