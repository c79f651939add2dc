// The in-battle screen, its briefing and surrender popups over a small
// headless battle: the input layer's fake devices press the keys, the net
// manager runs its frames on the game's seam, the text seam shows what is
// drawn. Expected values are the screen's rules as literals.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ai/map_manager.h"
#include "ai/ownership_map.h"
#include "ai/player_manager.h"
#include "battle/campaign.h"
#include "battle/life_cycle.h"
#include "battle/options.h"
#include "battlefield/sector_map.h"
#include "battleui/chat_panel.h"
#include "battleui/game_message_panel.h"
#include "battleui/in_game_briefing_screen.h"
#include "battleui/in_game_flow.h"
#include "battleui/in_game_panel.h"
#include "battleui/in_game_screen.h"
#include "battleui/jump_map_screen.h"
#include "battleui/order_plotting.h"
#include "battleui/surrender_popup_screen.h"
#include "core/draw_device.h"
#include "core/font.h"
#include "core/picture.h"
#include "core/stopwatch.h"
#include "core/util_library.h"
#include "gfx/recording_device.h"
#include "input/input.h"
#include "network/data_sync.h"
#include "network/flow_events.h"
#include "network/net_manager.h"
#include "screens/debriefing_screen.h"
#include "screens/multiplayer_screen.h"
#include "services/direct_input.h"
#include "services/input_tables.h"
#include "shell/console.h"
#include "shell/game_net_seam.h"
#include "simulation/group_fixture.h"
#include "support/current_campaign.h"
#include "support/single_players.h"
#include "tests/battleui/in_game_screen_fixture.h"
#include "ui/current_screen.h"
#include "ui/drawing.h"
#include "ui/game_dir.h"
#include "ui/interface_controller.h"
#include "view/input_controller.h"
#include "win/paths.h"

namespace {

enum Key : uint8_t {
    Esc = 1, U = 22, I = 23, O = 24, P = 25, J = 36,
    Z = 44, X = 45, C = 46, V = 47, B = 48, N = 49, M = 50, Comma = 51, Period = 52,
};

}  // namespace

TEST_F(InGameScreenTest, BuildStartsTheBattleBlackAndSwallowsInputUntilTheStartFadeHasRun) {
    SelectOwn();
    TheSelection.Add(enemy->index);
    {
        QV_Util::Ref<QV_Net::Event> early(new QV_Net::EventPauseGame(3, 0, 0));
        TheNetManager->Enqueue(early.Get());
        QV_Util::Ref<QV_Net::Event> late(new QV_Net::EventPauseGame(4, 0, 0));
        TheNetManager->Enqueue(late.Get());
    }
    stack->PushWindow(&InGameScreen::Get());
    EXPECT_EQ(CurrentScreenId, 13);
    EXPECT_EQ(QAI::CPlayerManager::GetPendingInput(), 5);
    ASSERT_NE(QAI::CMapManager::GetCurrentMap(), nullptr);
    EXPECT_TRUE(QAI::CMapManager::GetCurrentMap()->IsActive());
    // Emptied by the build; the HUD panel then selects the group of its
    // first monitor.
    EXPECT_EQ(TheSelection.GetCount(), 1);
    EXPECT_EQ(TheSelection.GetPrimaryIndex(), own->index);
    EXPECT_EQ(TheNetManager->GetQueue(3).Count(), 0);
    ASSERT_EQ(TheNetManager->GetQueue(4).Count(), 1);
    auto* fade = dynamic_cast<QV_Net::EventStartInGameFade*>(TheNetManager->GetQueue(4).Get(0));
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->GetPlayer(), -1);
    EXPECT_EQ(options.overlay_rotation, 2);
    EXPECT_TRUE(TheNetManager->IsTurnClockRunning());
    EXPECT_FLOAT_EQ(InGameScreen::Get().GetFadeAlpha(), 1.0f);

    // Black, and every key swallowed, until the fade event runs.
    Press(Esc);
    EXPECT_FALSE(OnStack(SurrenderPopUpScreen::Get()));
    // The first update pushed the panels with the briefing popup on top,
    // under the chat panel, which stays above every window.
    EXPECT_EQ(stack->GetWindow(0), &ChatPanel::Get());
    EXPECT_EQ(stack->GetWindow(1), &InGameBriefingScreen::Get());
    EXPECT_TRUE(OnStack(JumpMapScreen::Get()));
    EXPECT_TRUE(OnStack(InGamePanel::Get()));
    EXPECT_TRUE(OnStack(ChatPanel::Get()));
    EXPECT_TRUE(OnStack(GameMessagePanel::Get()));
    EXPECT_FLOAT_EQ(InGameBriefingScreen::Get().GetFadeAlpha(), 1.0f);
    // The fade-in runs over 0.4 s from the update after the event: five
    // ticks of 1/15 s leave it part dark, seven have ended it.
    ASSERT_TRUE(TickUntil([] { return InGameScreen::Get().GetFadeAlpha() < 1.0f; }));
    Ticks(4);
    EXPECT_GT(InGameScreen::Get().GetFadeAlpha(), 0.0f);
    Ticks(2);
    EXPECT_FLOAT_EQ(InGameScreen::Get().GetFadeAlpha(), 0.0f);
    EXPECT_FLOAT_EQ(InGameBriefingScreen::Get().GetFadeAlpha(), 0.0f);
}

// A run's log shows the battle screen was reached, as every screen's
// opening does.
TEST_F(InGameScreenTest, OpeningWritesTheScreensTraceLine) {
    struct Recorder : BattleLifeCycleSeam {
        std::vector<std::string> lines;
        void Trace(const std::string& text) override { lines.push_back(text); }
    } recorder;
    SetBattleLifeCycleSeam(&recorder);
    stack->PushWindow(&InGameScreen::Get());
    InGameScreen::Get().Open();
    SetBattleLifeCycleSeam(nullptr);
    EXPECT_EQ(std::count(recorder.lines.begin(), recorder.lines.end(), "screen InGameScreen 13"), 1);
}

TEST_F(InGameScreenTest, TheMapTurnsByTheLocalSide) {
    for (int side : {0, 1}) {
        SinglePlayers::SetLocalSide(side);
        stack->PushWindow(&InGameScreen::Get());
        EXPECT_EQ(options.overlay_rotation, side == 0 ? 2 : 0) << side;
        stack->CloseAllWindows();
    }
}

TEST_F(InGameScreenTest, PanelKeysActUntilTheBattleIsOverAndNeverWhileTheConsoleIsOpen) {
    Enter();
    // The briefing popup stops the input: out of the way first.
    stack->RemoveWindow(&InGameBriefingScreen::Get());

    runNet = false;
    ConsoleVisible = 1;
    for (uint8_t key : {Esc, P, I, U, J, O}) Press(key);
    EXPECT_FALSE(OnStack(SurrenderPopUpScreen::Get()));
    EXPECT_EQ(Count<QV_Net::EventPauseGame>(4), 0);
    EXPECT_TRUE(OnStack(InGamePanel::Get()));
    EXPECT_EQ(options.orders_menu, 1);
    ConsoleVisible = 0;

    Press(P);
    EXPECT_EQ(Count<QV_Net::EventPauseGame>(4), 1);
    runNet = true;
    ASSERT_TRUE(TickUntil([] { return TheNetManager->IsPaused(); }));
    runNet = false;
    Press(P);
    EXPECT_EQ(Count<QV_Net::EventUnpauseGame>(4), 1);
    runNet = true;
    ASSERT_TRUE(TickUntil([] { return !TheNetManager->IsPaused(); }));
    runNet = false;

    Press(U);
    EXPECT_FALSE(OnStack(InGamePanel::Get()));
    Press(I);
    EXPECT_FALSE(OnStack(GameMessagePanel::Get()));
    Press(J);
    EXPECT_FALSE(OnStack(JumpMapScreen::Get()));
    Press(O);
    EXPECT_EQ(options.orders_menu, 0);

    // Esc: the surrender popup, a plot cancelled, the delay at 0.
    SelectOwn();
    plotter.BeginPlot(PlotMarch, own->first_unit);
    Press(Esc);
    EXPECT_EQ(stack->GetWindow(1), &SurrenderPopUpScreen::Get());  // under the chat
    EXPECT_FALSE(plotter.IsPlotting());
    EXPECT_FLOAT_EQ(InGameFlow::GetDebriefingDelay(), 0.0f);
    Press(Esc);  // the popup answers no
    Tick();
    EXPECT_FALSE(OnStack(SurrenderPopUpScreen::Get()));

    // Over: the panel keys do nothing, the order keys still plot.
    InGameScreen::OnSurrender();
    EXPECT_TRUE(InGamePanel::IsLocked());
    for (uint8_t key : {Esc, P, I, U, J, O}) Press(key);
    EXPECT_FALSE(OnStack(SurrenderPopUpScreen::Get()));
    EXPECT_FALSE(OnStack(InGamePanel::Get()));
    EXPECT_FALSE(OnStack(GameMessagePanel::Get()));
    EXPECT_FALSE(OnStack(JumpMapScreen::Get()));
    EXPECT_EQ(options.orders_menu, 0);
    EXPECT_EQ(Count<QV_Net::EventPauseGame>(4), 0);
    Press(V);
    EXPECT_EQ(plotter.GetKind(), PlotDefend);
}

TEST_F(InGameScreenTest, OrderKeysNeedAFocusUnitAFitGroupAndTheirGate) {
    Enter();
    stack->RemoveWindow(&InGameBriefingScreen::Get());
    struct Case {
        const char* name;
        uint8_t key;
        bool focus, can_move, deployment, paused, orders_while_paused;
        int32_t status;
        int32_t kind;  // plotted afterwards, 0 none
    } cases[] = {
        {"assault", Z, true, true, false, false, true, 0, PlotAssault},
        {"march", X, true, true, false, false, true, 0, PlotMarch},
        {"caution", C, true, true, false, false, true, 0, PlotCaution},
        {"defend", V, true, true, false, false, true, 0, PlotDefend},
        {"ambush", B, true, true, false, false, true, 0, PlotAmbush},
        {"hide", N, true, true, false, false, true, 0, PlotHide},
        {"smoke", M, true, true, false, false, true, 0, PlotSmoke},
        {"fire", Comma, true, true, false, false, true, 0, PlotFire},
        {"no focus unit", V, false, true, false, false, true, 0, PlotNone},
        {"group not fit", V, true, true, false, false, true, 2, PlotNone},
        {"march cannot move", X, true, false, false, false, true, 0, PlotNone},
        {"defend cannot move", V, true, false, false, false, true, 0, PlotDefend},
        {"deploy outside deployment", Period, true, true, false, false, true, 0, PlotNone},
        {"deploy in deployment", Period, true, true, true, false, true, 0, PlotDeploy},
        {"paused, orders allowed", V, true, true, false, true, true, 0, PlotDefend},
        {"paused, orders not allowed", V, true, true, false, true, false, 0, PlotNone},
    };
    for (const Case& c : cases) {
        plotter.CancelPlot();
        SelectOwn();
        if (!c.focus) input->SetFocusUnit(nullptr);
        own->status = c.status;
        own->may_move = c.can_move;
        own->may_smoke = 1;
        own->may_attack = 1;
        TheNetManager->SetPhase(c.deployment ? 3 : 4);
        // The screen reads the phase at its update, after the keys.
        Tick();
        TheNetManager->SetPaused(c.paused);
        options.update_while_paused = c.orders_while_paused;
        Press(c.key);
        EXPECT_EQ(plotter.GetKind(), c.kind) << c.name;
        TheNetManager->SetPaused(false);
    }
    own->status = 0;
    own->may_move = 1;
    TheNetManager->SetPhase(4);
    // A key during a plot changes its kind.
    plotter.CancelPlot();
    SelectOwn();
    Press(Z);
    Press(N);
    EXPECT_EQ(plotter.GetKind(), PlotHide);
    EXPECT_EQ(plotter.GetPreviewCount(), 1);
}

TEST_F(InGameScreenTest, SurrenderEndsTheBattleAndTheDebriefingFollowsAtOnceAfterEsc) {
    Enter();
    stack->RemoveWindow(&InGameBriefingScreen::Get());
    runNet = false;
    Press(Esc);
    ASSERT_EQ(stack->GetWindow(1), &SurrenderPopUpScreen::Get());  // under the chat
    // Other keys are swallowed: no pause, no plot.
    SelectOwn();
    Press(P);
    Press(V);
    EXPECT_EQ(Count<QV_Net::EventPauseGame>(4), 0);
    EXPECT_FALSE(plotter.IsPlotting());
    Click(570, 360);  // yes
    EXPECT_EQ(Count<QV_Net::EventSurrender>(4), 1);
    Click(570, 360);
    EXPECT_EQ(Count<QV_Net::EventSurrender>(4), 1);
    runNet = true;
    ASSERT_TRUE(TickUntil([] { return InGameFlow::IsBattleOver(); }));
    EXPECT_FALSE(OnStack(SurrenderPopUpScreen::Get()));
    EXPECT_EQ(TheScenario->beaten_side, 0);
    EXPECT_EQ(InGameFlow::GetEndReason(), InGameFlow::EndReason::Surrender);
    // The next update sends the end: the data first, then the end event.
    runNet = false;
    Tick();
    std::vector<std::string> sent;
    for (const std::string& name : Queued(4))
        if (name == "DataSync" || name == "EventEndBattle") sent.push_back(name);
    EXPECT_EQ(sent, (std::vector<std::string>{"DataSync", "EventEndBattle"}));
    runNet = true;
    TheNetManager->SetBattleClockRunning(true);
    ASSERT_TRUE(TickUntil([] { return InGameFlow::HasEndDataArrived(); }));
    EXPECT_FALSE(OnStack(DebriefingScreen::Get()));
    Tick();
    EXPECT_TRUE(OnStack(DebriefingScreen::Get()));
    EXPECT_FALSE(OnStack(InGameScreen::Get()));
    EXPECT_TRUE(TheScenario->stopped);
    EXPECT_FALSE(TheNetManager->IsBattleClockRunning());
}

TEST_F(InGameScreenTest, WithoutEscTheDebriefingComesOneSecondAfterTheEndData) {
    Enter();
    InGameScreen::OnSurrender();
    ASSERT_TRUE(TickUntil([] { return InGameFlow::HasEndDataArrived(); }));
    // 15 ticks of 1/15 s make the second (one more for the rounding).
    Ticks(13);
    EXPECT_FALSE(OnStack(DebriefingScreen::Get()));
    Ticks(3);
    EXPECT_TRUE(OnStack(DebriefingScreen::Get()));
}

// The delay runs on the turns: updates that see no new turn (a machine
// waiting for the other's frame) bring the debriefing no nearer, so both
// machines of a two-player game stop their battles at the same turn.
TEST_F(InGameScreenTest, TheDebriefingComesFifteenTurnsAfterTheEndHoweverManyUpdatesWaitBetween) {
    Enter();
    InGameScreen::OnSurrender();
    ASSERT_TRUE(TickUntil([] { return InGameFlow::HasEndDataArrived(); }));
    const int64_t end = TheNetManager->GetCurrentTurn();
    runNet = false;
    Ticks(40);
    EXPECT_FALSE(OnStack(DebriefingScreen::Get()));
    runNet = true;
    ASSERT_TRUE(TickUntil([this] { return OnStack(DebriefingScreen::Get()); }));
    EXPECT_EQ(TheNetManager->GetCurrentTurn() - end, 15);
}

// Esc is one machine's key: in a two-player game it leaves the delay as
// both machines have it.
TEST_F(InGameScreenTest, EscMakesTheDebriefingImmediateInSinglePlayOnly) {
    Enter();
    stack->RemoveWindow(&InGameBriefingScreen::Get());
    runNet = false;
    QAI::CPlayerManager::SetFlags(true, true);
    Press(Esc);
    EXPECT_TRUE(OnStack(SurrenderPopUpScreen::Get()));
    EXPECT_FLOAT_EQ(InGameFlow::GetDebriefingDelay(), 1.0f);
    QAI::CPlayerManager::SetFlags(false, true);
}

TEST_F(InGameScreenTest, ATimeLimitEndsTheBattleAtTheFirstTickItIsReached) {
    Enter();
    TheNetManager->SetBattleTimeLimit(300000);
    SetGameClock(299999);
    Tick();
    EXPECT_FALSE(InGameFlow::IsBattleOver());
    SetGameClock(300000);
    Tick();
    EXPECT_TRUE(InGameFlow::IsBattleOver());
    EXPECT_EQ(InGameFlow::GetEndReason(), InGameFlow::EndReason::TimeLimit);
}

TEST_F(InGameScreenTest, ADefeatedSideEndsTheBattle) {
    Enter();
    EXPECT_EQ(InGameFlow::GetEndReason(), InGameFlow::EndReason::None);
    TheScenario->side_beaten = true;
    Tick();
    EXPECT_TRUE(InGameFlow::IsBattleOver());
    EXPECT_TRUE(InGamePanel::IsLocked());
    EXPECT_EQ(InGameFlow::GetEndReason(), InGameFlow::EndReason::SideDefeated);
}

// The end keeps the condition that held first: a side beaten after the
// time limit, or with it on the same tick, does not rename it.
TEST_F(InGameScreenTest, TheFirstEndConditionThatHeldIsTheReason) {
    Enter();
    TheNetManager->SetBattleTimeLimit(300000);
    SetGameClock(300000);
    TheScenario->side_beaten = true;
    Tick();
    EXPECT_EQ(InGameFlow::GetEndReason(), InGameFlow::EndReason::TimeLimit);
    InGameScreen::OnSurrender();
    Tick();
    EXPECT_EQ(InGameFlow::GetEndReason(), InGameFlow::EndReason::TimeLimit);
    EXPECT_STREQ(InGameFlow::EndReasonName(InGameFlow::GetEndReason()), "time_limit");
    const std::pair<InGameFlow::EndReason, const char*> names[] = {
        {InGameFlow::EndReason::SideDefeated, "side_defeated"},
        {InGameFlow::EndReason::VictoryCountdown, "victory_countdown"},
        {InGameFlow::EndReason::Surrender, "surrender"},
        {InGameFlow::EndReason::None, "none"}};
    for (const auto& [reason, name] : names) EXPECT_STREQ(InGameFlow::EndReasonName(reason), name);
}

TEST_F(InGameScreenTest, HoldingEveryVictoryLocationEndsTheBattleTwoMinutesLaterOnlyWithTheOption) {
    QAI::CMapManager::SetVictoryLocation(1, 1, {2, 2, 10});
    for (bool option : {false, true}) {
        SCOPED_TRACE(option);
        options.all_locations_win = option;
        SetGameClock(1000);
        Enter();
        stack->RemoveWindow(&InGameBriefingScreen::Get());
        QV_Util::String text;
        int32_t subject = 0, priority = 0;
        while (TheScenario->messages.pop_message(text, subject, priority)) {
        }
        Hold(0);
        // Neither while the battle loads nor in deployment.
        for (int phase : {2, 3}) {
            TheNetManager->SetPhase(phase);
            Tick();
            EXPECT_FALSE(InGameFlow::IsCountdownRunning()) << phase;
            EXPECT_FALSE(TheScenario->messages.pop_message(text, subject, priority)) << phase;
        }
        TheNetManager->SetPhase(4);
        Tick();
        EXPECT_EQ(InGameFlow::IsCountdownRunning(), option);
        const bool posted = TheScenario->messages.pop_message(text, subject, priority);
        EXPECT_EQ(posted, option);
        if (posted) { EXPECT_NE(text.ToUtf8().find(" forces captured all victory locations!"), std::string::npos); }
        // Lost by the holder, the countdown stops; the other side taking
        // it starts a fresh one.
        SetGameClock(60000);
        Hold(255);
        Tick();
        EXPECT_FALSE(InGameFlow::IsCountdownRunning());
        SetGameClock(70000);
        Hold(1);
        Tick();
        EXPECT_EQ(InGameFlow::IsCountdownRunning(), option);
        SetGameClock(190000 - 1);
        Tick();
        EXPECT_FALSE(InGameFlow::IsBattleOver());
        SetGameClock(190000);
        Tick();
        EXPECT_EQ(InGameFlow::IsBattleOver(), option);
        if (option) { EXPECT_EQ(InGameFlow::GetEndReason(), InGameFlow::EndReason::VictoryCountdown); }
        stack->CloseAllWindows();
        Hold(255);
    }
}

TEST_F(InGameScreenTest, ABattleWithoutVictoryLocationsHasNoCountdown) {
    options.all_locations_win = 1;
    Enter();
    SetGameClock(500000);
    Ticks(2);
    EXPECT_FALSE(InGameFlow::IsCountdownRunning());
    EXPECT_FALSE(InGameFlow::IsBattleOver());
}

TEST_F(InGameScreenTest, PausePointsAdvanceEveryIntervalWhetherOrNotTheOptionIsOn) {
    options.auto_pause_interval = 60;
    for (bool option : {false, true}) {
        SCOPED_TRACE(option);
        options.auto_pause = option;
        SetGameClock(0);
        Enter();
        EXPECT_EQ(InGameFlow::GetNextPausePoint(), 60000);
        SetGameClock(60001);
        stack->Update(kTick);
        EXPECT_EQ(InGameFlow::GetLastPausePoint(), 60000);
        EXPECT_EQ(InGameFlow::GetNextPausePoint(), 120000);
        EXPECT_EQ(Count<QV_Net::EventPauseGame>(4), option ? 1 : 0);
        stack->CloseAllWindows();
    }
}

TEST_F(InGameScreenTest, PausedIsDrawnWhileTheBriefingIsClosedAndTheCountdownInRed) {
    QAI::CMapManager::SetVictoryLocation(1, 1, {2, 2, 10});
    options.all_locations_win = 1;
    Enter();
    TheNetManager->SetPaused(true);
    stack->Render();
    EXPECT_TRUE(TextsOf("PAUSED").empty());
    stack->RemoveWindow(&InGameBriefingScreen::Get());
    g_texts.clear();
    stack->Render();
    const auto paused = TextsOf("PAUSED");
    ASSERT_EQ(paused.size(), 1u);
    EXPECT_EQ(paused[0].x, 512.0f);
    EXPECT_EQ(paused[0].y, 300.0f);
    EXPECT_FLOAT_EQ(paused[0].scale, 1.05f);
    EXPECT_EQ(paused[0].flags & 1, 1);
    // The default size-20 font, not its bold face, white whatever colour
    // the panels drawn before left it in.
    EXPECT_EQ(paused[0].font, DefaultFont20);
    EXPECT_EQ(paused[0].color, 0xFFFFFFFFu);
    TheNetManager->SetPaused(false);
    g_texts.clear();
    stack->Render();
    EXPECT_TRUE(TextsOf("PAUSED").empty());

    // 1 min 5.5 s left: "1" right-aligned, ":05" after it.
    SetGameClock(10000);
    TheNetManager->SetPhase(4);
    Hold(1);
    Tick();
    ASSERT_TRUE(InGameFlow::IsCountdownRunning());
    SetGameClock(10000 + 120000 - 65500);
    g_texts.clear();
    stack->Render();
    // The HUD panel's battle clock draws its own "1" lower down. The digits
    // stand at 609 or higher, where their whole line ends above the panel
    // (its top at 619).
    const auto seconds = TextsOf(":05");
    ASSERT_EQ(seconds.size(), 1u);
    std::vector<QV_UI::DrawnText> minutes;
    for (const QV_UI::DrawnText& t : TextsOf("1"))
        if (t.y == seconds[0].y) minutes.push_back(t);
    ASSERT_EQ(minutes.size(), 1u);
    EXPECT_EQ(minutes[0].x, 491.0f);
    EXPECT_EQ(minutes[0].flags & 2, 2);
    EXPECT_EQ(seconds[0].x, 496.0f);
    EXPECT_LE(seconds[0].y, 609.0f);
    ASSERT_TRUE(DefaultFont20);
    EXPECT_LE(seconds[0].y + DefaultFont20->LineHeight() * 0.75f, 619.0f);
    for (const auto& t : {minutes[0], seconds[0]}) {
        EXPECT_FLOAT_EQ(t.scale, 0.75f);
        EXPECT_EQ(t.color, 0xFFFF1E32u);
    }
}

TEST_F(InGameScreenTest, TheBriefingShowsTheLocalSidesTextAndWaitsAfterOkUntilTheGameRuns) {
    Enter();
    stack->CloseAllWindows();
    ASSERT_TRUE(test_campaign::MakeCurrent(
        "[Environment]\nWORLDFILE = \"models\\world\\one.wld\"\n[BRIEFING_TEXT]\nBRIEFING_0 = \"Take the bridge.\"\nBRIEFING_1 = \"Hold the bridge.\"\n"));
    SinglePlayers::SetLocalSide(1);
    Enter();
    InGameBriefingScreen& popup = InGameBriefingScreen::Get();
    ASSERT_EQ(stack->GetWindow(1), &popup);  // under the chat
    g_texts.clear();
    stack->Render();
    EXPECT_FALSE(TextsOf("Hold the bridge.").empty());
    EXPECT_TRUE(TextsOf("Take the bridge.").empty());

    runNet = false;
    TheNetManager->SetPaused(true);
    Click(694, 486);  // OK
    EXPECT_EQ(popup.GetChoice(), 1);
    EXPECT_EQ(Count<QV_Net::EventUnpauseGame>(4), 1);
    // Still paused (the other player's pause): the popup stays.
    TheNetManager->ClearQueue(4);
    Ticks(3);
    EXPECT_TRUE(OnStack(popup));
    TheNetManager->SetPaused(false);
    Tick();
    EXPECT_FALSE(OnStack(popup));
}

TEST_F(InGameScreenTest, WithoutACampaignTheBriefingSaysSo) {
    Enter();
    g_texts.clear();
    stack->Render();
    EXPECT_FALSE(TextsOf("Scenario not loaded.").empty());
}

TEST_F(InGameScreenTest, CloseReportsTheBattleAndALostConnectionLeadsToTheMultiplayerScreen) {
    Enter();
    // As the net manager tells it: the box, whose OK ends the session.
    TheGameNetSeam.ShowLostConnection("Connection lost");
    Tick();
    Click(512, 437);  // OK
    Tick();
    EXPECT_TRUE(OnStack(MultiplayerScreen::Get()));
    EXPECT_FALSE(OnStack(InGameScreen::Get()));
    EXPECT_FALSE(InGameScreen::Get().IsOpen());
    EXPECT_FALSE(QAI::CMapManager::GetCurrentMap()->IsActive());
    // The player manager's end of battle: its end input.
    EXPECT_EQ(QAI::CPlayerManager::GetPendingInput(), 8);
    for (GameWindowClass* panel : std::initializer_list<GameWindowClass*>{
             &ChatPanel::Get(), &GameMessagePanel::Get(), &InGamePanel::Get(), &InGameBriefingScreen::Get(),
             &JumpMapScreen::Get()})
        EXPECT_FALSE(panel->IsOpen());
}
