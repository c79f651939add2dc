// The orders menu, the chat panel and the battle message panel over the
// in-battle screen of a small headless battle: the input layer's fake
// devices press the keys and the mouse, the net manager holds what the
// panels send, the text seam shows what they draw. Expected values are the
// panels' rules as literals.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ai/map_manager.h"
#include "ai/player_manager.h"
#include "battle/campaign.h"
#include "battle/options.h"
#include "battle/scenario.h"
#include "battlefield/map_bounds.h"
#include "battlefield/sector_map.h"
#include "battleui/chat_panel.h"
#include "battleui/game_message_panel.h"
#include "battleui/in_game_briefing_screen.h"
#include "battleui/in_game_panel.h"
#include "battleui/in_game_screen.h"
#include "battleui/jump_map_screen.h"
#include "battleui/order_plotting.h"
#include "battleui/orders_menu.h"
#include "battleui/surrender_popup_screen.h"
#include "core/stopwatch.h"
#include "core/util_library.h"
#include "input/input.h"
#include "network/chat.h"
#include "network/net_manager.h"
#include "presentation/camera_follow.h"
#include "shell/console.h"
#include "simulation/group_fixture.h"
#include "simulation/soldier.h"
#include "support/single_players.h"
#include "tests/battleui/in_game_screen_fixture.h"
#include "ui/current_screen.h"
#include "ui/drawing.h"
#include "ui/interface_controller.h"
#include "ui/text_edit.h"
#include "view/camera.h"
#include "view/input_controller.h"

namespace {

namespace inject = input::test;
namespace key = input::key;

uint32_t Argb(int a, int r, int g, int b) { return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b); }

}  // namespace

// The screen entered, its briefing popup (which stops the input) out of
// the way, the net manager standing still, our squad selected.
class BattlePanels : public InGameScreenTest {
protected:
    void SetUp() override {
        InGameScreenTest::SetUp();
        options.jump_map = 0;
        QAI::CPlayerManager::SetPlayerName(0, "Able");
        QAI::CPlayerManager::SetPlayerName(1, "Baker");
        Enter();
        stack->RemoveWindow(&InGameBriefingScreen::Get());
        runNet = false;
        SelectSquad();
    }

    // A key pressed in one tick and released in the next.
    void Tap(uint8_t k) {
        inject::PressKey(k);
        Tick();
        inject::ReleaseKey(k);
        Tick();
    }
    void Type(const std::string& letters) {
        for (char c : letters) Tap(c == 'x' ? key::X : c == 'w' ? key::W : key::A);
    }
    // The menu's own input pass with the cursor at (x, y): whether it
    // took the input.
    bool MenuTakes(int x, int y) {
        inject::MoveCursor(x, y);
        devices->Update(kTick);
        const bool taken = OrdersMenu::Get().HandleInput(kTick);
        tables->Update(kTick);
        return taken;
    }
    // The selection holds our squad; its second man is the selected soldier.
    void SelectSquad() {
        SelectOwn();
        TheSelection.SetPrimary(own->index);
        soldier* second = own->first_unit->next_in_group ? own->first_unit->next_in_group : own->first_unit;
        TheSelection.SetSelectedSoldier(second->index);
    }
    void OpenMenu() {
        OrdersMenu& menu = OrdersMenu::Get();
        if (!menu.IsOnStack()) stack->PushWindow(&menu, 0);
        inject::MoveCursor(500, 400);
        Tick();
    }
    int Entries(GameWindowClass& window) const {
        int n = 0;
        for (int i = 0; i < stack->GetWindowCount(); ++i) n += stack->GetWindow(i) == &window;
        return n;
    }
    QV_UI::Gadget* Button(int i) { return OrdersMenu::Get().GetGadget(i); }
    // A line of the chat executed now, as its event does.
    void ChatLine(int sender, const char* text) {
        auto* line = new QV_Net::Chat(sender, text, QV_Net::Chat::kEverybody);
        line->Execute();
    }
    void Advance(int ms) {
        TheNetManager->SetMsPerTurn(ms);
        TheNetManager->AdvanceTurn();
    }
    std::vector<QV_UI::DrawnText> ChatTexts() {
        g_texts.clear();
        ChatPanel::Get().Render();
        return g_texts;
    }
};

TEST_F(BattlePanels, TheMenuShowsWhatThePrimaryGroupMayDoAndOnlyThatReacts) {
    own->may_move = 0;
    own->may_smoke = 0;
    OpenMenu();
    // The move buttons show their greyed pictures and take neither keys nor clicks.
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(Button(i)->IsEnabled()) << i;
        EXPECT_EQ(Button(i)->GetImageIndex(), 3) << i;
        ASSERT_NE(Button(i)->GetImage(3), nullptr) << i;
    }
    EXPECT_FALSE(Button(6)->IsEnabled());
    for (int i : {3, 4, 5, 7}) EXPECT_TRUE(Button(i)->IsEnabled()) << i;
    // Outside deployment Deploy is greyed too.
    EXPECT_FALSE(Button(8)->IsEnabled());
    for (uint8_t k : {key::Z, key::X, key::C, key::M, key::Period}) Tap(k);
    Click(80, 60);   // Assault
    Click(80, 75);   // March
    Click(80, 180);  // Deploy
    EXPECT_FALSE(plotter.IsPlotting());
    EXPECT_TRUE(OrdersMenu::Get().IsOnStack());

    // The flags come back and the deployment begins: the buttons follow.
    own->may_move = 1;
    TheNetManager->SetPhase(3);
    Tick();
    for (int i : {0, 1, 2, 8}) EXPECT_TRUE(Button(i)->IsEnabled()) << i;
    EXPECT_FALSE(Button(6)->IsEnabled());
    Tap(key::Period);
    EXPECT_EQ(plotter.GetKind(), PlotDeploy);
}

TEST_F(BattlePanels, AButtonOrKeyBeginsItsKindForTheSelectedSoldierAndClosesTheMenu) {
    soldier* selected = TheSelection.GetSelectedSoldier();
    ASSERT_NE(selected, nullptr);
    ASSERT_NE(selected, own->first_unit) << "the selected soldier is not the focus unit";
    plotter.BeginPlot(PlotMarch, own->first_unit);
    ASSERT_EQ(plotter.GetPreviewCount(), 1);

    struct Case {
        const char* name;
        uint8_t key;  // 0: the button at (x, y)
        int x, y;
        int32_t kind;
    } cases[] = {
        {"V", key::V, 0, 0, PlotDefend},
        {"Ambush button", 0, 80, 119, PlotAmbush},
        {"comma", key::Comma, 0, 0, PlotFire},
        {"Hide button", 0, 60, 134, PlotHide},
        {"Z", key::Z, 0, 0, PlotAssault},
        {"Caution button", 0, 100, 90, PlotCaution},
    };
    int previews = 1;
    for (const Case& c : cases) {
        OpenMenu();
        if (c.key)
            Tap(c.key);
        else
            Click(c.x, c.y);
        // The running plot goes on as a chain under the new kind.
        EXPECT_EQ(plotter.GetKind(), c.kind) << c.name;
        EXPECT_EQ(plotter.GetPreviewCount(), ++previews) << c.name;
        EXPECT_EQ(plotter.GetOrderedUnit(), selected) << c.name;
        EXPECT_FALSE(OrdersMenu::Get().IsOnStack()) << c.name;
    }
    // Esc only closes it.
    OpenMenu();
    Tap(key::Escape);
    EXPECT_FALSE(OrdersMenu::Get().IsOnStack());
    EXPECT_EQ(plotter.GetPreviewCount(), previews);
    EXPECT_FALSE(SurrenderPopUpScreen::Get().IsOnStack());
}

TEST_F(BattlePanels, PausedWithoutOrdersWhilePausedOnlyTheCursorTestAndTheRightButtonCount) {
    TheNetManager->SetPaused(true);
    options.update_while_paused = 0;
    OpenMenu();
    for (uint8_t k : {key::V, key::Escape}) {
        inject::PressKey(k);
        EXPECT_FALSE(MenuTakes(500, 400)) << int(k);
        inject::ReleaseKey(k);
        EXPECT_TRUE(MenuTakes(113, 180)) << int(k);
    }
    Click(80, 104);  // Defend
    EXPECT_FALSE(plotter.IsPlotting());
    EXPECT_TRUE(OrdersMenu::Get().IsOnStack());
    // The right button still closes it.
    inject::MoveCursor(500, 400);
    inject::PressButton(1);
    Tick();
    inject::ReleaseButton(1);
    Tick();
    EXPECT_FALSE(OrdersMenu::Get().IsOnStack());

    // Allowed while paused, the same key plots.
    options.update_while_paused = 1;
    OpenMenu();
    Tap(key::V);
    EXPECT_EQ(plotter.GetKind(), PlotDefend);
}

TEST_F(BattlePanels, AClickOnTheMenuThatHitsNoButtonIsConsumed) {
    OpenMenu();
    // Right of the buttons' hit rectangles, inside the menu's, at both ends.
    for (auto [x, y] : {std::pair{113, 180}, std::pair{115, 191}, std::pair{50, 189}})
        EXPECT_TRUE(MenuTakes(x, y)) << x << "," << y;
    EXPECT_FALSE(MenuTakes(116, 100));
    EXPECT_FALSE(MenuTakes(80, 192));
    EXPECT_FALSE(plotter.IsPlotting());
}

TEST_F(BattlePanels, OTurnsTheFlagOffAndClosesTheMenuAndOnPushesNothing) {
    options.orders_menu = 1;
    OpenMenu();
    Tap(key::O);
    EXPECT_EQ(options.orders_menu, 0);
    EXPECT_FALSE(OrdersMenu::Get().IsOnStack());
    Tap(key::O);
    EXPECT_EQ(options.orders_menu, 1);
    EXPECT_FALSE(OrdersMenu::Get().IsOnStack());
}

TEST_F(BattlePanels, ShiftJPushesTheMenuOnceForPressesHalfASecondApart) {
    OrdersMenu& menu = OrdersMenu::Get();
    options.orders_menu = 1;
    inject::PressKey(key::LShift);
    Tap(key::J);
    EXPECT_EQ(Entries(menu), 1);
    // Again at once, after taking it off: too soon.
    stack->RemoveWindow(&menu);
    Tap(key::J);
    EXPECT_EQ(Entries(menu), 0);
    Ticks(6);  // half a second since the first press
    Tap(key::J);
    EXPECT_EQ(Entries(menu), 1);
    // On the stack already: never twice.
    Ticks(8);
    Tap(key::J);
    EXPECT_EQ(Entries(menu), 1);
    // Without Shift, or with the flag off, nothing.
    stack->RemoveWindow(&menu);
    Ticks(8);
    inject::ReleaseKey(key::LShift);
    Tap(key::J);
    EXPECT_EQ(Entries(menu), 0);
    options.orders_menu = 0;
    inject::PressKey(key::LShift);
    Tap(key::J);
    inject::ReleaseKey(key::LShift);
    EXPECT_EQ(Entries(menu), 0);
}

// Shift+J is the orders menu's key; J is the jump map's. Shift+J once also
// hid the jump map, so the player who asked for the menu lost his map.
TEST_F(BattlePanels, ShiftJLeavesTheJumpMapAsItIsAndJAloneTogglesIt) {
    JumpMapScreen& map = JumpMapScreen::Get();
    options.orders_menu = 1;
    options.jump_map = 0;
    Tap(key::J);
    ASSERT_EQ(options.jump_map, 1);
    ASSERT_EQ(Entries(map), 1);
    inject::PressKey(key::LShift);
    Tap(key::J);
    inject::ReleaseKey(key::LShift);
    EXPECT_EQ(Entries(OrdersMenu::Get()), 1) << "the menu opens";
    EXPECT_EQ(Entries(map), 1) << "the jump map stays";
    EXPECT_EQ(options.jump_map, 1);
    inject::PressKey(key::RShift);
    Tap(key::J);
    inject::ReleaseKey(key::RShift);
    EXPECT_EQ(Entries(map), 1) << "either Shift";
    Tap(key::J);
    Tick();
    EXPECT_EQ(options.jump_map, 0);
    EXPECT_EQ(Entries(map), 0) << "J alone hides it";
}

// While the camera follows, its move keys do nothing: the battle begins so,
// and a player who knew nothing of it found the keys dead. The screen says
// it and how to free the camera.
TEST_F(BattlePanels, WhileTheCameraFollowsTheScreenSaysHowToFreeIt) {
    const std::string notice = "The camera follows: a middle click frees it for the move keys.";
    auto drawn = [&] {
        g_texts.clear();
        InGameScreen::Get().Render();
        int n = 0;
        for (const QV_UI::DrawnText& t : g_texts) n += t.text.ToUtf8() == notice;
        return n;
    };
    const CameraFollowState kept = CameraFollow;
    for (int32_t mode : {2, 1}) {
        CameraFollow.mode = mode;
        EXPECT_EQ(drawn(), 1) << "mode " << mode;
    }
    CameraFollow.mode = 0;
    EXPECT_EQ(drawn(), 0) << "a free camera";
    CameraFollow = kept;
}

TEST_F(BattlePanels, TheChatEntrySendsANonEmptyLineOfAtMostFortyCharacters) {
    ChatPanel& panel = ChatPanel::Get();
    QV_UI::TextEdit* entry = panel.GetEntry();
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->IsHidden());
    // Enter with nothing typed: nothing sent, typing over.
    Tap(key::Return);
    EXPECT_TRUE(ChatPanel::IsTyping());
    EXPECT_FALSE(entry->IsHidden());
    Tap(key::Return);
    EXPECT_FALSE(ChatPanel::IsTyping());
    EXPECT_TRUE(entry->IsHidden());
    EXPECT_EQ(TheNetManager->GetQueue(0).Count(), 0);

    Tap(key::Return);
    Type(std::string(41, 'a'));
    EXPECT_EQ(entry->GetText().ToUtf8(), std::string(40, 'a'));
    Tap(key::Return);
    ASSERT_EQ(TheNetManager->GetQueue(0).Count(), 1);
    auto* line = dynamic_cast<QV_Net::Chat*>(TheNetManager->GetQueue(0).Get(0));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->GetPlayer(), 0);
    EXPECT_EQ(line->GetTarget(), -2);
    EXPECT_EQ(line->GetText().ToUtf8(), std::string(40, 'a'));
    EXPECT_TRUE(entry->GetText().Empty());
}

TEST_F(BattlePanels, TypingKeepsTheKeysFromTheScreenTheMenuAndTheCamera) {
    OpenMenu();
    Tap(key::Return);
    Type("x");
    EXPECT_FALSE(plotter.IsPlotting());
    EXPECT_TRUE(OrdersMenu::Get().IsOnStack());
    EXPECT_EQ(ChatPanel::Get().GetEntry()->GetText().ToUtf8(), "x");
    // The Esc that ends the line goes no further.
    Tap(key::Escape);
    EXPECT_FALSE(ChatPanel::IsTyping());
    EXPECT_FALSE(SurrenderPopUpScreen::Get().IsOnStack());
    EXPECT_TRUE(OrdersMenu::Get().IsOnStack());

    // The camera: W moves it, but not while typing.
    MapBounds::SetForTest({});
    uint8_t keys[256] = {};
    keys[key::W] = 0x80;
    CameraControls controls;
    controls.keys = keys;
    controls.cursorX = 512;
    int16_t wheel = 0;
    controls.wheelDelta = &wheel;
    const auto moved = [&] {
        CameraClass::Reset();
        CameraClass::ResetFollow();
        CameraFollow.mode = 0;
        CameraClass::SetPosition(100, 50, 100);
        CameraClass::SetAngles(0, 0, 0);
        CameraClass::HandleKeys(1.0f, controls);
        return CameraClass::GetPosition().z != 100.0f;
    };
    EXPECT_TRUE(moved());
    Tap(key::Return);
    Type("w");
    ASSERT_TRUE(ChatPanel::IsTyping());
    EXPECT_FALSE(moved());
    Tap(key::Escape);
}

TEST_F(BattlePanels, TheChatTellsTheViewBelowWhileItsEntryTakesTheKeyboard) {
    ChatPanel& panel = ChatPanel::Get();
    ASSERT_TRUE(panel.IsOnStack());
    EXPECT_FALSE(ChatTyping());
    Tap(key::Return);
    EXPECT_TRUE(ChatTyping());
    // Taken off the stack while typing, the entry takes no key; pushed again
    // it starts idle.
    stack->RemoveWindow(&panel);
    EXPECT_FALSE(ChatTyping());
    stack->PushWindow(&panel);
    EXPECT_FALSE(ChatTyping());

    // Esc ends the line: the rest of its pass still belongs to the chat, the
    // tick's update frees the keyboard.
    Tap(key::Return);
    ASSERT_TRUE(ChatTyping());
    inject::PressKey(key::Escape);
    devices->Update(kTick);
    panel.HandleInput(kTick);
    EXPECT_TRUE(ChatTyping());
    panel.Update(kTick);
    EXPECT_FALSE(ChatTyping());
    tables->Update(kTick);
    inject::ReleaseKey(key::Escape);
    Tick();
    EXPECT_FALSE(ChatTyping());
}

TEST_F(BattlePanels, ChatLinesKeepTheirRowsAndFadeOverTheSixteenthSecond) {
    ChatLine(-1, "Baker has joined the game.");
    Advance(10000);
    ChatLine(0, "north");
    ChatLine(1, "south");
    struct Row {
        const char* text;
        float y;
        uint32_t colour;  // alpha 255
    };
    const Row rows[] = {
        {"System: Baker has joined the game.", 36, Argb(255, 240, 249, 7)},
        {"Able: north", 51, Argb(255, 249, 121, 7)},
        {"Baker: south", 66, Argb(255, 249, 7, 172)},
    };
    std::vector<QV_UI::DrawnText> texts = ChatTexts();
    ASSERT_EQ(texts.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(texts[i].text.ToUtf8(), rows[i].text);
        EXPECT_FLOAT_EQ(texts[i].x, 15.0f);
        EXPECT_FLOAT_EQ(texts[i].y, rows[i].y);
        EXPECT_FLOAT_EQ(texts[i].scale, 0.5f);
        EXPECT_EQ(texts[i].color, rows[i].colour) << rows[i].text;
    }
    // The first line's age: 14,999 opaque, 15,500 half, 16,000 gone while
    // the younger ones keep their rows.
    struct Age {
        int step;
        int alpha;  // -1 not drawn
    } ages[] = {{4999, 255}, {501, 127}, {500, -1}};
    for (const Age& a : ages) {
        Advance(a.step);
        texts = ChatTexts();
        if (a.alpha < 0) {
            ASSERT_EQ(texts.size(), 2u);
            EXPECT_FLOAT_EQ(texts[0].y, 51.0f);
            EXPECT_FLOAT_EQ(texts[1].y, 66.0f);
        } else {
            ASSERT_EQ(texts.size(), 3u);
            EXPECT_EQ(texts[0].color >> 24, uint32_t(a.alpha)) << a.step;
            EXPECT_EQ(texts[1].color >> 24, 255u);
        }
    }
}

TEST_F(BattlePanels, TheChatKeepsFiveLinesFromEachPush) {
    for (int i = 0; i < 7; ++i) ChatLine(0, "line");
    EXPECT_EQ(QV_Net::ChatHistory::Count(), 5u);
    stack->RemoveWindow(&ChatPanel::Get());
    stack->PushWindow(&ChatPanel::Get());
    EXPECT_EQ(QV_Net::ChatHistory::Count(), 0u);
}

TEST_F(BattlePanels, TheMessagePanelKeepsTheSixNewestLinesInBlackRows) {
    for (int i = 1; i <= 7; ++i) TheScenario->messages.queue_message(("line " + std::to_string(i)).c_str(), -1, 0);
    Tick();
    const std::deque<QV_Util::String>& lines = GameMessagePanel::Get().GetLines();
    ASSERT_EQ(lines.size(), 6u);
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(lines[i].ToUtf8(), "line " + std::to_string(i + 2));

    g_texts.clear();
    GameMessagePanel::Get().Render();
    ASSERT_EQ(g_texts.size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(g_texts[i].text.ToUtf8(), "line " + std::to_string(i + 2));
        EXPECT_FLOAT_EQ(g_texts[i].x, 720.0f);
        EXPECT_FLOAT_EQ(g_texts[i].y, 512.0f + 16.0f * float(i));
        EXPECT_FLOAT_EQ(g_texts[i].scale, 0.35f);
        EXPECT_EQ(g_texts[i].color, Argb(255, 0, 0, 0));
    }

    // A long line wraps at 294 pixels and shows two rows at most, the
    // second on the row below the first; the oldest line gives way so the
    // rows stay six.
    std::string words;
    for (int i = 0; i < 60; ++i) words += "advance ";
    TheScenario->messages.queue_message(words.c_str(), -1, 0);
    Tick();
    g_texts.clear();
    GameMessagePanel::Get().Render();
    ASSERT_EQ(g_texts.size(), 6u);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(g_texts[i].text.ToUtf8(), "line " + std::to_string(i + 4));
    const QV_UI::DrawnText& first = g_texts[4];
    const QV_UI::DrawnText& second = g_texts[5];
    EXPECT_FLOAT_EQ(first.y, 512.0f + 16.0f * 4);
    EXPECT_FLOAT_EQ(second.y, 512.0f + 16.0f * 5);
    for (const QV_UI::DrawnText* row : {&first, &second}) {
        EXPECT_LE(float(QV_UI::TextWidth(*DefaultFont20, row->text)) * 0.35f, 294.0f);
        EXPECT_GT(float(QV_UI::TextWidth(*DefaultFont20, row->text + " advance")) * 0.35f, 294.0f);
    }
}

// Two wrapped messages with a short one between: each message's rows stand
// together and in order, one row under another, none over another's, all
// inside the window.
TEST_F(BattlePanels, AWrappedMessageKeepsItsRowsTogetherAndTheNextBelowThem) {
    const std::string refused = "Rifle Squad cannot deploy there: deploy it inside your territory.";
    const std::string ordered = "Rifle Squad ordered to deploy.";
    const std::string messages[] = {refused, ordered, refused};
    for (const std::string& m : messages) TheScenario->messages.queue_message(m.c_str(), -1, 0);
    Tick();
    g_texts.clear();
    GameMessagePanel::Get().Render();
    ASSERT_EQ(g_texts.size(), 5u);
    const size_t owner[] = {0, 0, 1, 2, 2};  // whose row each is
    std::string read[3];
    const float height = DefaultFont20->LineHeight() * 0.35f;
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const QV_UI::DrawnText& row = g_texts[i];
        EXPECT_FLOAT_EQ(row.x, 720.0f);
        EXPECT_FLOAT_EQ(row.y, 512.0f + 16.0f * float(i));
        if (i > 0) {
            EXPECT_GE(row.y, g_texts[i - 1].y + height);
        }
        EXPECT_LE(row.y + height, 620.0f);
        std::string& text = read[owner[i]];
        text += (text.empty() ? "" : " ") + row.text.ToUtf8();
    }
    for (size_t m = 0; m < 3; ++m) EXPECT_EQ(read[m], messages[m]);
}

TEST_F(BattlePanels, MessagesWaitWhileThePanelIsHiddenAndTheIKeyFollowsTheFlag) {
    GameMessagePanel& panel = GameMessagePanel::Get();
    // Off, yet shown as at the start: the first I only sets the flag.
    options.message_panel = 0;
    ASSERT_TRUE(panel.IsOnStack());
    Tap(key::I);
    EXPECT_EQ(options.message_panel, 1);
    EXPECT_EQ(Entries(panel), 1);
    Tap(key::I);
    EXPECT_EQ(options.message_panel, 0);
    EXPECT_FALSE(panel.IsOnStack());

    for (int i = 1; i <= 8; ++i) TheScenario->messages.queue_message(("wait " + std::to_string(i)).c_str(), -1, 0);
    Tick();
    EXPECT_EQ(TheScenario->messages.message_count(), 8);
    Tap(key::I);
    ASSERT_TRUE(panel.IsOnStack());
    EXPECT_EQ(TheScenario->messages.message_count(), 0);
    ASSERT_EQ(panel.GetLines().size(), 6u);
    EXPECT_EQ(panel.GetLines().front().ToUtf8(), "wait 3");
    EXPECT_EQ(panel.GetLines().back().ToUtf8(), "wait 8");
}
