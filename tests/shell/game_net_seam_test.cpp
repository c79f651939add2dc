// The game's net seam: the player manager, the message window and the
// lost-session callback behind the net manager.
#include "shell/game_net_seam.h"

#include <gtest/gtest.h>

#include "ai/player_manager.h"
#include "network/net_manager.h"
#include "screens/message_box_screen.h"
#include "win/clock.h"

namespace {

int64_t g_now = 0;
int64_t FakeNow() { return g_now; }

class GameNetSeamTest : public ::testing::Test {
protected:
    void SetUp() override {
        QV_Net::SetGameSeam(&TheGameNetSeam);
        QV_Net::Init();
        MessageBoxScreen::Close();
        QAI::CPlayerManager::SetupSinglePlayer();
        win::SetTimeSourceForTest(FakeNow);
    }
    void TearDown() override {
        win::SetTimeSourceForTest(nullptr);
        QV_Net::Shutdown();
        QV_Net::SetGameSeam(nullptr);
        MessageBoxScreen::Close();
        QAI::CPlayerManager::SetupSinglePlayer();
    }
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
    EXPECT_EQ(MessageBoxScreen::GetOnOk(), &HandleLostSession);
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
