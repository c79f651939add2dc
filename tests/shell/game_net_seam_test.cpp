// The game's net seam: the player manager, the message window and the
// lost-session callback behind the net manager.
#include "shell/game_net_seam.h"

#include <gtest/gtest.h>

#include <memory>

#include "ai/player_manager.h"
#include "battleui/in_game_briefing_screen.h"
#include "battleui/in_game_flow.h"
#include "battleui/in_game_screen.h"
#include "network/net_manager.h"
#include "screens/message_box_screen.h"
#include "ui/interface_controller.h"
#include "win/clock.h"

namespace {

int64_t g_now = 0;
int64_t FakeNow() { return g_now; }

class GameNetSeamTest : public ::testing::Test {
protected:
    void SetUp() override {
        QV_Net::SetGameSeam(&TheGameNetSeam);
        QV_Net::Init();
        // The message window shows itself on the window stack.
        stack = std::make_unique<InterfaceControllerClass>();
        MessageBoxScreen::Close();
        QAI::CPlayerManager::SetupSinglePlayer();
        win::SetTimeSourceForTest(FakeNow);
    }
    void TearDown() override {
        win::SetTimeSourceForTest(nullptr);
        QV_Net::Shutdown();
        QV_Net::SetGameSeam(nullptr);
        MessageBoxScreen::Close();
        stack.reset();
        QAI::CPlayerManager::SetupSinglePlayer();
    }
    std::unique_ptr<InterfaceControllerClass> stack;
};

}  // namespace

TEST_F(GameNetSeamTest, PlayerIndicesFollowTheSetUp) {
    struct Case {
        void (*setup)();
        bool multiplayer;
        int local;
    };
    for (const Case& c : {Case{QAI::CPlayerManager::SetupHost, true, 0}, Case{QAI::CPlayerManager::SetupClient, true, 1},
                          Case{QAI::CPlayerManager::SetupSinglePlayer, false, 0}}) {
        c.setup();
        EXPECT_EQ(TheGameNetSeam.IsMultiplayer(), c.multiplayer);
        EXPECT_EQ(TheGameNetSeam.GetLocalPlayerIndex(), c.local);
    }
}

TEST_F(GameNetSeamTest, ALostSessionShowsTextSixtyFourWithOkBackToSinglePlay) {
    // A session whose other machine has gone silent: with no network game
    // up only the message is shown.
    QAI::CPlayerManager::SetupClient();
    QV_Net::NetManager& nm = *TheNetManager;
    nm.SetSessionActive(true);
    g_now = 0;
    nm.Update();  // waits for a frame and hears nothing: arms
    g_now = 30000;
    nm.Update();
    EXPECT_FALSE(MessageBoxScreen::IsOpen());
    g_now = 60000;
    nm.Update();
    nm.Update();
    ASSERT_TRUE(MessageBoxScreen::IsOpen());
    EXPECT_EQ(MessageBoxScreen::GetText(), "Connection lost. Press OK to abort.");
    EXPECT_EQ(MessageBoxScreen::GetMode(), MessageBoxScreen::OkButton);
    EXPECT_EQ(MessageBoxScreen::GetOnOk(), HandleLostSession);
    EXPECT_EQ(MessageBoxScreen::GetOnCancel(), nullptr);

    // A second message while one is open is ignored.
    MessageBoxScreen::Show("other", MessageBoxScreen::NoButton, nullptr, nullptr);
    EXPECT_EQ(MessageBoxScreen::GetText(), "Connection lost. Press OK to abort.");

    ASSERT_TRUE(QAI::CPlayerManager::IsMultiplayer());
    MessageBoxScreen::GetOnOk()();
    EXPECT_FALSE(QAI::CPlayerManager::IsMultiplayer());
}

TEST_F(GameNetSeamTest, DisconnectEndsTheSessionAndReturnsToSinglePlay) {
    QAI::CPlayerManager::SetupHost();
    TheNetManager->SetSessionActive(true);
    TheNetManager->Disconnect();
    EXPECT_FALSE(TheNetManager->IsSessionActive());
    EXPECT_FALSE(QAI::CPlayerManager::IsMultiplayer());
    EXPECT_EQ(QAI::CPlayerManager::GetLocalPlayerIndex(), 0);
}

TEST_F(GameNetSeamTest, TheFlowHooksReachThePlayersTheMessageWindowAndTheBattleScreens) {
    QAI::CPlayerManager::CreatePlayers();
    QAI::CPlayerManager::SetPlayerSide(0, 1);
    QAI::CPlayerManager::SetPlayerSide(1, 0);
    EXPECT_EQ(TheGameNetSeam.GetPlayerSide(0), 1);
    EXPECT_EQ(TheGameNetSeam.GetPlayerSide(1), 0);
    EXPECT_EQ(TheGameNetSeam.GetPlayerSide(2), -1);

    TheGameNetSeam.ShowMessage("Waiting", MessageBoxScreen::NoButton);
    ASSERT_TRUE(MessageBoxScreen::IsOpen());
    EXPECT_EQ(MessageBoxScreen::GetText(), "Waiting");
    EXPECT_EQ(MessageBoxScreen::GetMode(), MessageBoxScreen::NoButton);
    EXPECT_EQ(MessageBoxScreen::GetOnOk(), nullptr);
    EXPECT_EQ(MessageBoxScreen::GetOnCancel(), nullptr);

    // The screens' hooks: the surrender and the end data reach the
    // in-battle screen's flow, the window-stack tests the real windows.
    InterfaceControllerClass stack;
    TheGameNetSeam.OnSurrender();
    EXPECT_TRUE(InGameFlow::IsBattleOver());
    TheGameNetSeam.OnEndBattle();
    EXPECT_TRUE(InGameFlow::HasEndDataArrived());
    InGameFlow::Start();
    using Window = QV_Net::NetSeam::BattleWindow;
    EXPECT_FALSE(TheGameNetSeam.IsOnWindowStack(Window::InGame));
    EXPECT_FALSE(TheGameNetSeam.IsOnWindowStack(Window::InGameBriefing));
    stack.PushWindow(&InGameBriefingScreen::Get());
    EXPECT_FALSE(TheGameNetSeam.IsOnWindowStack(Window::InGame));
    EXPECT_TRUE(TheGameNetSeam.IsOnWindowStack(Window::InGameBriefing));
    TheGameNetSeam.OnStartInGameFade(Window::InGameBriefing);
    EXPECT_TRUE(InGameBriefingScreen::Get().IsFading());
    stack.CloseAllWindows();
    InGameBriefingScreen::Get().Close();
}

TEST_F(GameNetSeamTest, StartingAloneBeginsAtOnceWhileTheFirstOfTwoWaitsBehindTextFiftyNine) {
    // A host whose own start runs before the client's: the message, no
    // button, no callbacks.
    QAI::CPlayerManager::SetupHost();
    QV_Net::NetManager& nm = *TheNetManager;
    nm.StartTurnClock();
    nm.SetPhase(3);
    nm.SendStartGame();
    for (int i = 0; i < 11; ++i) nm.Update();
    ASSERT_TRUE(MessageBoxScreen::IsOpen());
    EXPECT_EQ(MessageBoxScreen::GetText(), "Waiting for other player to finish deployment...");
    EXPECT_EQ(MessageBoxScreen::GetMode(), MessageBoxScreen::NoButton);
    EXPECT_EQ(MessageBoxScreen::GetOnOk(), nullptr);
    EXPECT_FALSE(nm.IsBattleClockRunning());

    // Alone, the start completes at once and closes the message.
    QAI::CPlayerManager::SetupSinglePlayer();
    nm.SendStartGame();
    for (int i = 0; i < 10; ++i) nm.Update();
    EXPECT_FALSE(MessageBoxScreen::IsOpen());
    EXPECT_TRUE(nm.IsBattleClockRunning());
    EXPECT_EQ(nm.GetRequestedPhase(), 4);
}
