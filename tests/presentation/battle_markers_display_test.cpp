// The game with the march-then-contact battle and the US squad selected
// (set here, as no screen selects yet): the frame it saves shows badges
// over the men, the march's orange arrow at its destination and the
// scorch marks of three shell holes laid on the field through the game's
// own AddHole. The frame is kept as battle_markers_display.png in the
// build folder for a look.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "battle/scenario.h"
#include "environment/clump.h"
#include "presentation/shell_holes.h"
#include "presentation/soldier_markers.h"
#include "shell/main_window.h"
#include "simulation/battle_effects.h"
#include "simulation/battle_tables.h"
#include "simulation/full_group.h"
#include "simulation/selection.h"
#include "simulation/soldier.h"
#include "tests/shell/battle_in_process.h"
#include "tests/shell/game_run.h"
#include "ui/current_screen.h"
#include "view/camera.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 1024, kHeight = 768;  // the window RunBattleInProcess opens
constexpr int kShotTick = kBattleBegun + 24;
constexpr int kHoles = 3;
const float kHoleAt[kHoles][2] = {{100, 40}, {130, 60}, {80, 80}};
constexpr int kMaxMen = 12;

struct Point {
    float x = -1, y = -1;
    bool on = false;
};

// What the pass before the screen-shot's tick saw.
struct MarksSeen {
    bool begun = false;
    int holes = 0;
    int men = 0;
    Point badge[kMaxMen];
    int orderKind = -1;
    Point target;
    Point hole[kHoles];
};
MarksSeen g_seen;

Point OnScreen(const Vec3& p) {
    Point s;
    s.on = CameraScreenPoint(p, &s.x, &s.y) && s.x >= 0 && s.y >= 0 && s.x < kWidth && s.y < kHeight;
    return s;
}

void MarkWhileTheBattleRuns() {
    PumpWindowEvents();
    ClearTheField();
    if (!TheScenario || !group_table[0] || !TheShellHoles || !TheBattleEffects) return;
    if (!g_seen.begun) {
        TheSelection.Clear();
        TheSelection.Add(0);
        // The camera stays where the view put it rather than follow the
        // selected group.
        CameraFollow.mode = 0;
        for (const auto& at : kHoleAt)
            g_seen.holes += TheBattleEffects->shell_holes.Add(on_ground({at[0], 0, at[1]}), 0, 0, 20.0f, 0) >= 0;
        g_seen.begun = true;
    }
    if (TicksRunForTest() >= kShotTick) return;
    g_seen.men = 0;
    for (soldier* u = group_table[0]->first_unit; u && g_seen.men < kMaxMen; u = u->next_in_group) {
        const ClumpWrapperClass* model = MarkerUnitModel(*u);
        if (!model || u->is_vehicle_unit()) continue;
        g_seen.badge[g_seen.men++] = OnScreen(model->GetPosition() + Vec3{0, 3.0f, 0});
    }
    AIGroupOrder order;
    if (group_table[0]->peek_current_order(order)) {
        g_seen.orderKind = order.kind;
        g_seen.target = OnScreen(order.start_point);
    }
    for (int i = 0; i < kHoles; ++i) g_seen.hole[i] = OnScreen(on_ground({kHoleAt[i][0], 0, kHoleAt[i][1]}));
}

// The selected badge's yellow rim and green disc, added over the ground.
bool Badge(const uint8_t* p) { return p[1] > 170 && p[1] > p[2] + 70; }
// The march arrow's orange (250, 140, 20), blended over the grass.
bool Orange(const uint8_t* p) { return p[0] > 170 && p[0] > p[1] + 50 && p[1] > p[2] + 40; }
// Scorched earth: dark brown to black.
bool Scorched(const uint8_t* p) { return p[0] < 70 && p[1] < 60 && p[2] < 50; }

}  // namespace

TEST(BattleMarkersDisplay, TheSelectedSquadWearsBadgesItsMarchEndsInAnArrowAndShellHolesScorchTheField) {
    const char* game = std::getenv("QOVA_GAME_DIR");
    ASSERT_NE(game, nullptr);
    if (!fs::exists(fs::path(game) / "models" / "world" / "battle_field.wld"))
        GTEST_SKIP() << "the battle field world is not built";
    const std::string file = ::testing::TempDir() + "qova_battle_markers.png";
    std::remove(file.c_str());
    // High over the field's south edge (the view cannot leave the map),
    // looking steeply north over the squad's start at (120, 5) to the
    // march's end at (90, 150).
    const int result =
        RunBattleInProcess("march_then_contact.txt", "110,200,2,180,70", kShotTick, file, &MarkWhileTheBattleRuns, 1);
    TheSelection.Clear();
    CameraFollow = CameraFollowState{};
    // The in-battle screen left its id behind as the current screen.
    CurrentScreenId = 0;

    ASSERT_EQ(result, 0);
    ASSERT_TRUE(g_seen.begun);
    EXPECT_EQ(g_seen.holes, kHoles);
    ASSERT_GT(g_seen.men, 0);
    ASSERT_EQ(g_seen.orderKind, 1) << "the march is under way";
    ASSERT_TRUE(g_seen.target.on) << "its end is in the picture";
    int width = 0, height = 0;
    const std::vector<uint8_t> pixels = ReadPng(file, &width, &height);
    ASSERT_EQ(width, kWidth);
    ASSERT_EQ(height, kHeight);
    std::error_code kept;
    fs::copy_file(file, fs::path(game).parent_path() / "battle_markers_display.png",
                  fs::copy_options::overwrite_existing, kept);
    std::remove(file.c_str());

    const auto count = [&](const Point& at, int reach, bool (*test)(const uint8_t*)) {
        int n = 0;
        for (int dy = -reach; dy <= reach; ++dy)
            for (int dx = -reach; dx <= reach; ++dx) {
                const int px = int(std::lround(at.x)) + dx, py = int(std::lround(at.y)) + dy;
                if (px < 0 || py < 0 || px >= width || py >= height) continue;
                n += test(&pixels[(size_t(py) * size_t(width) + size_t(px)) * 4]);
            }
        return n;
    };
    int badged = 0, shown = 0;
    for (int i = 0; i < g_seen.men; ++i) {
        if (!g_seen.badge[i].on) continue;
        ++shown;
        badged += count(g_seen.badge[i], 10, Badge) >= 4;
    }
    ASSERT_GT(shown, 0) << "the first man at " << g_seen.badge[0].x << ", " << g_seen.badge[0].y;
    EXPECT_EQ(badged, shown) << "a badge over every man in the picture";
    EXPECT_GE(count(g_seen.target, 12, Orange), 20) << "the orange arrow at the march's end";
    for (int i = 0; i < kHoles; ++i) {
        ASSERT_TRUE(g_seen.hole[i].on) << i;
        EXPECT_GE(count(g_seen.hole[i], 6, Scorched), 40) << "scorched ground at hole " << i;
    }
}
