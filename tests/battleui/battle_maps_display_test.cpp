// The game over the test field (the march-then-contact battle: the demo
// worlds' cover caches are not built for tests) with the in-battle screen
// up: first the jump map in the top-right corner with the camera's arrow,
// then the overlay map with the group icons, each side's territory and a
// march being plotted on it. The pictures come from the world file: the
// hedge across the field shows where the land has it. The frames are kept as
// jump_map_display.png and overlay_map_display.png in the build folder for
// a look.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ai/map_manager.h"
#include "ai/ownership_map.h"
#include "battle/campaign.h"
#include "battle/options.h"
#include "battle/scenario.h"
#include "battleui/in_game_briefing_screen.h"
#include "battleui/in_game_panel.h"
#include "battleui/in_game_screen.h"
#include "battleui/jump_map_screen.h"
#include "battleui/order_plotting.h"
#include "battleui/overlay_map_screen.h"
#include "input/input.h"
#include "network/net_manager.h"
#include "shell/app.h"
#include "shell/game_tick.h"
#include "shell/main_loop.h"
#include "shell/main_window.h"
#include "simulation/battle_tables.h"
#include "simulation/full_group.h"
#include "simulation/selection.h"
#include "simulation/soldier.h"
#include "tests/shell/game_run.h"
#include "ui/current_screen.h"
#include "ui/interface_controller.h"
#include "view/camera.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 1024, kHeight = 768;
constexpr int kJumpShot = 36, kOverlayShot = 42;
bool g_pushed = false;
std::string g_jumpFile, g_overlayFile;

// What the maps held at the pass before each screen-shot's tick.
struct Seen {
    bool jumpOnStack = false, overlayOnStack = false;
    Vec3 arrowTip{0, 0, 0};
    int turns = -1;
    QV_UI::Rect ownIcon;
    int previews = 0;
    bool previewsHidden = true;
    bool territory = false;
};
Seen g_seen;
bool g_jumped = false, g_jumpRequested = false, g_overlayRequested = false, g_overlayShown = false;
int g_framesAtJumpShot = 0;

void ShowTheOverlay() {
    // Out of the way: the briefing popup stops the input.
    TheInterfaceController->RemoveWindow(&InGameBriefingScreen::Get());
    full_group* group = group_table[0];
    if (group && group->first_unit) InGamePanel::SelectUnit(group->first_unit->index);
    // Territory: each side's start ground and a contested strip between.
    if (QAI::COwnershipMap* grid = QAI::CMapManager::GetCurrentMap(); grid && grid->GetWidth() > 0) {
        for (int x = 0; x < grid->GetWidth(); ++x) {
            grid->SetControlValue({x, 2, 10, 0});
            grid->SetControlValue({x, grid->GetHeight() - 3, 10, 1});
        }
        g_seen.territory = true;
    }
    OverlayMapScreen::Toggle();
    g_overlayShown = true;
}

void WatchTheMaps() {
    const int ticks = TicksRunForTest();
    // A jump as a click on the map makes it, into the field south of the
    // hedge: the follow ends and the arrow stands there.
    if (!g_jumped && ticks >= kJumpShot - 4) {
        JumpMapScreen::JumpCamera(929, 140);
        g_jumped = true;
    }
    if (!g_jumpRequested && ticks >= kJumpShot - 1) {
        g_seen.jumpOnStack = JumpMapScreen::Get().IsOnStack();
        g_seen.arrowTip = CameraClass::GetPosition();
        JumpMapScreen::WorldToMap(g_seen.arrowTip);
        g_seen.turns = TheOptions ? TheOptions->overlay_rotation : -1;
        RequestFrameScreenshot(g_jumpFile);
        g_framesAtJumpShot = FramesDrawnForTest();
        g_jumpRequested = true;
        return;
    }
    // Not before the jump map's shot is drawn: the overlay hides the jump
    // map, and a loaded machine may pass here again before the next frame.
    if (g_jumpRequested && !g_overlayShown) {
        if (FramesDrawnForTest() > g_framesAtJumpShot) ShowTheOverlay();
        return;
    }
    OrderPlottingController* plotter = TheOrderPlottingController;
    if (g_overlayShown && plotter && !plotter->IsPlotting() && !g_overlayRequested) {
        full_group* group = group_table[0];
        if (group && group->first_unit) plotter->BeginPlot(PlotMarch, group->first_unit);
        // The cursor over the map, north of the hedge.
        input::test::MoveCursor(520, 300);
    }
    if (!g_overlayRequested && ticks >= kOverlayShot - 1) {
        // The deployment phase for the frame's territory.
        if (TheNetManager) TheNetManager->SetPhase(3);
        OverlayMapScreen& map = OverlayMapScreen::Get();
        g_seen.overlayOnStack = map.IsOnStack();
        if (QV_UI::Gadget* icon = map.OwnIcon(0)) g_seen.ownIcon = icon->GetRect();
        if (plotter) g_seen.previews = plotter->GetPreviewCount(), g_seen.previewsHidden = plotter->ArePreviewsHidden();
        RequestFrameScreenshot(g_overlayFile);
        g_overlayRequested = true;
    }
}

void Pump() {
    PumpWindowEvents();
    // The game pushed the in-battle screen over the battle it built.
    g_pushed = g_pushed || InGameScreen::Get().IsOpen();
    if (g_pushed && InGameScreen::Get().IsOpen()) WatchTheMaps();
}

}  // namespace

TEST(BattleMapsDisplay, TheJumpMapAndTheOverlayShowTheField) {
    const char* game = std::getenv("QOVA_GAME_DIR");
    const char* source = std::getenv("QOVA_SOURCE_DIR");
    ASSERT_NE(game, nullptr);
    ASSERT_NE(source, nullptr);
    if (!fs::exists(fs::path(game) / "menus" / "JumpMaps" / "battle_field_jump.bmp"))
        GTEST_SKIP() << "the map pictures are not built";
    g_jumpFile = ::testing::TempDir() + "qova_jump_map.png";
    g_overlayFile = ::testing::TempDir() + "qova_overlay_map.png";
    for (const std::string& f : {g_jumpFile, g_overlayFile}) std::remove(f.c_str());
    input::test::UseFakeDevices(true, true, false);
    input::test::SetWindowRect({0, 0, kWidth, kHeight});
    const std::string battle = std::string(source) + "/tests/data/battles/march_then_contact.txt";
    setenv("QOVA_INSTALL_PATH", game, 1);
    setenv("QOVA_BATTLE", battle.c_str(), 1);
    // Over the south of the field, looking north.
    setenv("QOVA_VIEW", "120,45,20,180,45", 1);
    setenv("QOVA_QUIT_AFTER_TICKS", std::to_string(kOverlayShot + 1).c_str(), 1);
    SetMessagePumpForTest(&Pump);
    const int result = QovaMain({"qova"});
    SetMessagePumpForTest(nullptr);
    CurrentScreenId = 0;
    for (const char* name : {"QOVA_INSTALL_PATH", "QOVA_BATTLE", "QOVA_VIEW", "QOVA_QUIT_AFTER_TICKS"}) unsetenv(name);
    input::test::UseRealDevices();

    ASSERT_EQ(result, 0);
    ASSERT_TRUE(g_pushed);
    ASSERT_TRUE(g_jumpRequested);
    ASSERT_TRUE(g_overlayRequested);
    int width = 0, height = 0;
    const std::vector<uint8_t> jump = ReadPng(g_jumpFile, &width, &height);
    ASSERT_EQ(width, kWidth);
    ASSERT_EQ(height, kHeight);
    const std::vector<uint8_t> overlay = ReadPng(g_overlayFile, &width, &height);
    ASSERT_EQ(width, kWidth);
    ASSERT_EQ(height, kHeight);
    std::error_code kept;
    fs::copy_file(g_jumpFile, fs::path(game).parent_path() / "jump_map_display.png", fs::copy_options::overwrite_existing, kept);
    fs::copy_file(g_overlayFile, fs::path(game).parent_path() / "overlay_map_display.png",
                  fs::copy_options::overwrite_existing, kept);
    for (const std::string& f : {g_jumpFile, g_overlayFile}) std::remove(f.c_str());
    auto at = [&](const std::vector<uint8_t>& p, int x, int y) { return &p[(size_t(y) * size_t(width) + size_t(x)) * 4]; };
    auto greenish = [](const uint8_t* p) { return p[1] > p[0] + 15 && p[1] > p[2] + 30; };

    // The local side is 0: both maps are turned twice, (x, z) showing at
    // (180 - x, 180 - z) of the 180-unit field.
    ASSERT_TRUE(g_seen.jumpOnStack);
    ASSERT_EQ(g_seen.turns, 2);
    auto jx = [](float x) { return int(839 + (180 - x)); };
    auto jy = [](float z) { return int(5 + (180 - z)); };
    auto sum = [](const uint8_t* p) { return int(p[0]) + p[1] + p[2]; };
    auto darker = [&](const uint8_t* hedge, const uint8_t* ground) { return sum(hedge) + 60 < sum(ground); };
    // The darkest pixel of a column within a few rows of y.
    auto darkest = [&](const std::vector<uint8_t>& p, int x, int y) {
        const uint8_t* best = at(p, x, y);
        for (int r = y - 4; r <= y + 4; ++r)
            if (sum(at(p, x, r)) < sum(best)) best = at(p, x, r);
        return best;
    };
    // The hedge along z = 90 from x = 10 to 170, darker than the open ground.
    EXPECT_TRUE(darker(darkest(jump, jx(90), jy(90)), at(jump, jx(90), jy(60)))) << "the hedge on the jump map";
    EXPECT_TRUE(greenish(at(jump, jx(90), jy(60)))) << "open ground on the jump map";
    // The arrow: its yellow pixels round the camera's point.
    int arrow = 0;
    const int tx = int(g_seen.arrowTip.x), ty = int(g_seen.arrowTip.z);
    for (int y = ty - 17; y <= ty + 17; ++y)
        for (int x = tx - 17; x <= tx + 17; ++x) {
            if (x < 0 || y < 0 || x >= width || y >= height) continue;
            const uint8_t* p = at(jump, x, y);
            arrow += p[0] > 220 && p[1] > 200 && p[2] < 170;
        }
    EXPECT_GT(arrow, 10) << "the camera arrow at " << tx << ", " << ty;
    EXPECT_NEAR(tx, 929, 1) << "where the jump put the camera";
    EXPECT_NEAR(ty, 140, 1);

    ASSERT_TRUE(g_seen.overlayOnStack);
    auto ox = [](float x) { return int(245 + (180 - x) * 533 / 180); };
    auto oy = [](float z) { return int(50 + (180 - z) * 533 / 180); };
    EXPECT_TRUE(darker(darkest(overlay, ox(50), oy(90)), at(overlay, ox(50), oy(40)))) << "the hedge on the overlay";
    // Past the hedge's west end the ground runs on unbroken.
    EXPECT_FALSE(darker(darkest(overlay, ox(4), oy(90)), at(overlay, ox(4), oy(40))));
    // The US group's icon on the overlay.
    ASSERT_GT(g_seen.ownIcon.right, g_seen.ownIcon.left);
    const uint8_t* icon = at(overlay, g_seen.ownIcon.left + 2, g_seen.ownIcon.top + 3);
    EXPECT_NEAR(icon[0], 70, 12);
    EXPECT_NEAR(icon[1], 100, 12);
    EXPECT_NEAR(icon[2], 60, 12);
    // The march being plotted, its legs shown on the map.
    EXPECT_GT(g_seen.previews, 0);
    EXPECT_FALSE(g_seen.previewsHidden);
}
