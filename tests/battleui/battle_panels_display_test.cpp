// The game with the march-then-contact battle under the in-battle screen,
// started at turn 1, the US squad selected with a click on its man and a chat
// line from the local player: once the start-fade event has run, the frame
// shows the orders menu at the left of the field, the chat line at the top
// and the battle's messages on the parchment at the lower right, each also
// a line of the trace. The frame
// is kept as battle_panels_display.png in the build folder for a look.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "battle/scenario.h"
#include "battleui/chat_panel.h"
#include "battleui/game_message_panel.h"
#include "battleui/in_game_panel.h"
#include "battleui/in_game_screen.h"
#include "battleui/orders_menu.h"
#include "network/chat.h"
#include "shell/main_loop.h"
#include "shell/main_window.h"
#include "shell/test_switches.h"
#include "simulation/battle_tables.h"
#include "simulation/full_group.h"
#include "simulation/soldier.h"
#include "tests/shell/battle_in_process.h"
#include "tests/shell/game_run.h"
#include "ui/current_screen.h"
#include "ui/drawing.h"
#include "ui/interface_controller.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 1024, kHeight = 768;
constexpr int kShotTick = kBattleBegun + 40;
constexpr const char* kChat = "Moving up to the hedge.";

bool g_chatted = false;
// What the panels held at the pass before the screen-shot's tick, and the
// texts of the frame that tick drew.
struct Seen {
    bool menu = false;
    size_t messages = 0;
    uint32_t chatLines = 0;
};
Seen g_seen;
bool g_recording = false;
std::vector<QV_UI::DrawnText> g_texts;
void RecordText(const QV_UI::DrawnText& drawn) {
    if (g_recording) g_texts.push_back(drawn);
}

// The lines the message panel drained, as the trace writes them.
std::vector<std::string> g_traced;
void Observe(const std::string& line) {
    if (line.rfind("message ", 0) == 0) g_traced.push_back(line);
}

void Look() {
    if (!g_chatted && ChatPanel::Get().IsOnStack() && group_table[0] && group_table[0]->first_unit) {
        InGamePanel::SelectUnit(group_table[0]->first_unit->index);
        // The selection may have pushed it already (its option is on).
        if (!OrdersMenu::Get().IsOnStack()) TheInterfaceController->PushWindow(&OrdersMenu::Get());
        (new QV_Net::Chat(0, kChat, QV_Net::Chat::kEverybody))->Execute();
        g_chatted = true;
    }
    g_recording = TicksRunForTest() < kShotTick;
    if (!g_recording) return;
    g_texts.clear();
    g_seen.menu = OrdersMenu::Get().IsOnStack();
    g_seen.messages = GameMessagePanel::Get().GetLines().size();
    g_seen.chatLines = QV_Net::ChatHistory::Count();
}

void LookOnceTheScreenIsUp() {
    PumpWindowEvents();
    if (InGameScreen::Get().IsOpen()) Look();
}

}  // namespace

TEST(BattlePanelsDisplay, ShowsTheOrdersMenuAChatLineAndTheBattlesMessages) {
    const char* game = std::getenv("QOVA_GAME_DIR");
    ASSERT_NE(game, nullptr);
    if (!fs::exists(fs::path(game) / "models" / "world" / "battle_field.wld"))
        GTEST_SKIP() << "the battle field world is not built";
    const std::string file = ::testing::TempDir() + "qova_battle_panels.png";
    std::remove(file.c_str());
    QV_UI::SetTextRecorder(RecordText);
    SetTraceObserverForTest(&Observe);
    const int result = RunBattleInProcess("march_then_contact.txt", "120,45,-20,180,45", kShotTick, file,
                                          &LookOnceTheScreenIsUp, 1);
    SetTraceObserverForTest(nullptr);
    QV_UI::SetTextRecorder(nullptr);
    // The screen left its id behind as the current screen.
    CurrentScreenId = 0;

    ASSERT_EQ(result, 0);
    ASSERT_TRUE(g_chatted);
    int width = 0, height = 0;
    const std::vector<uint8_t> pixels = ReadPng(file, &width, &height);
    ASSERT_EQ(width, kWidth);
    ASSERT_EQ(height, kHeight);
    std::error_code kept;
    fs::copy_file(file, fs::path(game).parent_path() / "battle_panels_display.png", fs::copy_options::overwrite_existing,
                  kept);
    std::remove(file.c_str());
    const auto at = [&](int x, int y) { return &pixels[(size_t(y) * size_t(width) + size_t(x)) * 4]; };
    const auto near = [](const uint8_t* p, int r, int g, int b) {
        return std::abs(p[0] - r) <= 12 && std::abs(p[1] - g) <= 12 && std::abs(p[2] - b) <= 12;
    };
    const auto count = [&](int left, int top, int right, int bottom, auto test) {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) n += test(at(x, y)) ? 1 : 0;
        return n;
    };

    // The menu: its olive column with the nine recessed rows and their
    // light letters, beside the field.
    ASSERT_TRUE(g_seen.menu);
    EXPECT_TRUE(near(at(113, 120), 52, 58, 36)) << "the menu's olive edge";
    EXPECT_GT(count(52, 52, 111, 188, [&](const uint8_t* p) { return near(p, 34, 38, 22); }), 3000) << "the rows";
    EXPECT_GT(count(52, 52, 111, 188, [](const uint8_t* p) { return p[0] > 170 && p[1] > 170 && p[2] > 130; }), 150)
        << "the order names";

    // The chat line at the top, in the local player's orange.
    ASSERT_EQ(g_seen.chatLines, 1u);
    const QV_UI::DrawnText* chat = nullptr;
    for (const QV_UI::DrawnText& t : g_texts)
        if (t.text.ToUtf8().find(kChat) != std::string::npos) chat = &t;
    ASSERT_NE(chat, nullptr);
    EXPECT_FLOAT_EQ(chat->x, 15.0f);
    EXPECT_FLOAT_EQ(chat->y, 36.0f);
    EXPECT_GT(count(15, 36, 400, 52, [](const uint8_t* p) { return p[0] > 200 && p[1] > 80 && p[1] < 160 && p[2] < 60; }),
              40)
        << "orange letters";

    // The battle's messages, black on the parchment at the lower right.
    ASSERT_GT(g_seen.messages, 0u);
    int drawn = 0;
    for (const QV_UI::DrawnText& t : g_texts) drawn += t.x == 720.0f && t.y == 512.0f;
    EXPECT_EQ(drawn, 1) << "the oldest line's first row";
    EXPECT_TRUE(near(at(1015, 610), 236, 226, 194)) << "the parchment";
    EXPECT_TRUE(near(at(712, 504), 58, 64, 38)) << "the frame";
    ASSERT_FALSE(g_traced.empty());
    EXPECT_EQ(g_traced.front(), "message The battle has begun!");
    EXPECT_GT(count(716, 508, 1018, 530, [](const uint8_t* p) { return p[0] < 90 && p[1] < 90 && p[2] < 90; }), 20)
        << "the first line's letters";
}
