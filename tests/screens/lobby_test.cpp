// The host and join lobbies over the fake devices and the in-process
// loopback: the chat entry and the chat lines drawn, the host's Next and
// Back, the join lobby's wait for the host, and where an ended session leads.
#include "screens/lobby.h"
#include <cstdlib>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include "tests/core/temp_folder.h"
#include "win/paths.h"

#include "ai/player_manager.h"
#include "battle/campaign.h"
#include "battle/data_bases.h"
#include "battle/options.h"
#include "battlefield/data_base.h"
#include "core/data_checksums.h"
#include "input/input.h"
#include "net/net.h"
#include "network/chat.h"
#include "network/dplay/directplay.h"
#include "network/dplay/dp_local.h"
#include "network/lobby_events.h"
#include "network/net_manager.h"
#include "screens/briefing_text_screen.h"
#include "screens/game_screen.h"
#include "screens/main_menu_screen.h"
#include "screens/message_box_screen.h"
#include "screens/multiplayer_screen.h"
#include "shell/game_net_seam.h"
#include "tests/screens/screens_rig.h"
#include "tests/support/single_players.h"
#include "ui/drawing.h"
#include "ui/text_edit.h"

namespace {

constexpr int kNextX = 710, kNextY = 686;
constexpr int kBackX = 310, kBackY = 686;
constexpr int kEnter = 0x1C, kEscape = 0x01;

struct Drawn {
    std::string text;
    float x, y;
};
std::vector<Drawn> g_drawn;
void RecordText(const QV_UI::DrawnText& drawn) { g_drawn.push_back({drawn.text.GetNarrow(), drawn.x, drawn.y}); }

class LobbyTest : public ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        // The scenario selection the lobbies lead to reads the data bases.
        load_data_bases();
        options.SetDefaults();
        options.player_name = QV_Util::String("Anna");
        TheOptions = &options;
        players.emplace(0);
        computedBefore_ = DataFileChecksumsComputed;
        DataFileChecksumsComputed = true;
        dp_set_network_for_test(&loopback);
        g_drawn.clear();
        QV_UI::SetTextRecorder(RecordText);
        ScenarioDataReceived = false;
    }
    void TearDown() override {
        QV_UI::SetTextRecorder(nullptr);
        MessageBoxScreen::Close();
        ScreensTest::TearDown();
        guest.reset();
        dp_shutdown();
        client_set_notify_callback(nullptr);
        dp_set_network_for_test(nullptr);
        DataFileChecksumsComputed = computedBefore_;
        players.reset();
        TheOptions = nullptr;
        ScenarioDataReceived = false;
        QV_GameSystem::SetCurrentCampaign(nullptr);
        free_data_base_tables();
    }

    // Pushes the lobby and ticks until its fade-in is over.
    void Open(GameWindowClass& lobby) {
        stack->PushWindow(&lobby, 0);
        for (int i = 0; i < 10 && lobby.IsFading(); ++i) Tick();
        ASSERT_FALSE(lobby.IsFading());
    }
    void Host() {
        QAI::CPlayerManager::CreatePlayers();
        QAI::CPlayerManager::SetupHost();
        dp_startup();
        ASSERT_TRUE(TheNetManager->HostSession());
    }
    // A bare client of the layer joins the hosted session; the host learns
    // it in its next network update.
    void Join() {
        net::JoinOptions join;
        join.address = "127.0.0.1";
        join.port = kDpGamePort;
        join.app = dp_local::AppId();
        join.name = "Ben";
        net::JoinResult result;
        guest = loopback.Join(join, result);
        ASSERT_EQ(result, net::JoinResult::Joined);
        for (int i = 0; i < 20 && !TheNetManager->IsSessionActive(); ++i) TheNetManager->Update();
        ASSERT_TRUE(TheNetManager->IsSessionActive());
    }
    QV_UI::TextEdit& Entry(GameWindowClass& lobby, int index) {
        return *dynamic_cast<QV_UI::TextEdit*>(lobby.GetGadget(index));
    }
    void Press(int key) {
        input::test::PressKey(static_cast<uint8_t>(key));
        Tick();
        input::test::ReleaseKey(static_cast<uint8_t>(key));
        Tick();
    }
    // Lower-case letters by their key codes.
    void Type(const std::string& letters) {
        static const uint8_t codes[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                          0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                          0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
        for (char c : letters) Press(codes[c - 'a']);
    }
    // The queued events of a phase, by class name.
    static std::vector<std::string> Queued(int phase) {
        std::vector<std::string> names;
        const QV_Net::EventQueue& queue = TheNetManager->GetQueue(phase);
        for (int32_t i = 0; i < queue.Count(); ++i)
            names.push_back(queue.Get(i)->GetClassInfo()->GetClassName().GetNarrow());
        return names;
    }
    static void AddLine(int32_t sender, const std::string& text) {
        QV_Util::Ref<QV_Net::Chat> line(new QV_Net::Chat(sender, QV_Util::String(text.c_str()), -2));
        QV_Net::ChatHistory::Append(line.Get());
    }

    net::Loopback loopback;
    std::unique_ptr<net::Endpoint> guest;
    QV_AI::AIOptionsC options;
    std::optional<SinglePlayers> players;
    bool computedBefore_ = false;
};

}  // namespace

TEST_F(LobbyTest, TheChatEntrySendsATypedLineOnEnterAndEmptiesOnEscape) {
    Open(MPHostScreen::Get());
    QV_UI::TextEdit& entry = Entry(MPHostScreen::Get(), MPHostScreen::ChatGadget);
    EXPECT_EQ(CurrentScreenId, 6);
    // An empty entry sends nothing.
    Press(kEnter);
    EXPECT_TRUE(Queued(0).empty());
    // Typed letters reach the focused entry; Esc empties it.
    Type("hi");
    EXPECT_EQ(std::string(entry.GetText().GetNarrow()), "hi");
    Press(kEscape);
    EXPECT_EQ(std::string(entry.GetText().GetNarrow()), "");
    Type("hello");
    Press(kEnter);
    EXPECT_EQ(std::string(entry.GetText().GetNarrow()), "");
    ASSERT_EQ(Queued(0), std::vector<std::string>{"Chat"});
    const auto* line = static_cast<const QV_Net::Chat*>(TheNetManager->GetQueue(0).Get(0));
    EXPECT_EQ(std::string(line->GetText().GetNarrow()), "hello");
    EXPECT_EQ(line->GetPlayer(), 0);
    EXPECT_EQ(line->GetTarget(), -2);
    // In the next frame it is in the history.
    TheNetManager->StartTurnClock();
    for (int i = 0; i < 20 && QV_Net::ChatHistory::Count() == 0; ++i) TheNetManager->Update();
    ASSERT_EQ(QV_Net::ChatHistory::Count(), 1u);
}

TEST_F(LobbyTest, SixLinesDrawTheLastFiveFromTheTopRowAndTheSystemsAsSystem) {
    Open(MPJoinScreen::Get());
    QAI::CPlayerManager::SetPlayerName(0, "Anna");
    for (int n = 1; n <= 6; ++n) AddLine(n == 6 ? -1 : 0, "line " + std::to_string(n));
    g_drawn.clear();
    stack->Render();
    std::vector<Drawn> chat;
    for (const Drawn& d : g_drawn)
        if (d.text.find("line ") != std::string::npos) chat.push_back(d);
    ASSERT_EQ(chat.size(), 5u);
    EXPECT_EQ(chat[0].text, "Anna: line 2");
    EXPECT_EQ(chat[0].y, 250.0f);
    EXPECT_EQ(chat[0].x, 213.0f);
    EXPECT_EQ(chat[3].y, 400.0f);
    EXPECT_EQ(chat[4].text, "System: line 6");
}

// A line stands under the name it was written under, also once the players
// have gone back to single play's names as a session ends.
TEST_F(LobbyTest, AChatLineKeepsItsWritersNameWhenThePlayersNamesChange) {
    Open(MPJoinScreen::Get());
    QAI::CPlayerManager::SetPlayerName(0, "Anna");
    QV_Util::Ref<QV_Net::Event> line(new QV_Net::Chat(0, QV_Util::String("hello"), -2));
    TheNetManager->Enqueue(line.Get());
    TheNetManager->StartTurnClock();
    for (int i = 0; i < 20 && QV_Net::ChatHistory::Count() == 0; ++i) TheNetManager->Update();
    ASSERT_EQ(QV_Net::ChatHistory::Count(), 1u);
    QAI::CPlayerManager::SetPlayerName(0, "Player");
    g_drawn.clear();
    stack->Render();
    std::vector<std::string> chat;
    for (const Drawn& d : g_drawn)
        if (d.text.find("hello") != std::string::npos) chat.push_back(d.text);
    EXPECT_EQ(chat, std::vector<std::string>{"Anna: hello"});
}

TEST_F(LobbyTest, TheHostsNextWaitsForAReadyClientAndBackTellsAJoinedClient) {
    Host();
    Open(MPHostScreen::Get());
    MPHostScreen& lobby = MPHostScreen::Get();
    QV_UI::Gadget& next = *lobby.GetGadget(MPHostScreen::NextGadget);
    Tick();
    EXPECT_FALSE(next.IsEnabled());
    Join();
    Tick();
    EXPECT_TRUE(next.IsEnabled());
    // A client gone from the lobby: its line, Next disabled again.
    guest.reset();
    for (int i = 0; i < 20 && TheNetManager->IsSessionActive(); ++i) TheNetManager->Update();
    Tick();
    EXPECT_FALSE(next.IsEnabled());
    EXPECT_FALSE(MessageBoxScreen::IsOpen());

    // Back without a client queues nothing (the line of its leaving aside).
    for (int phase = 0; phase < 6; ++phase) TheNetManager->ClearQueue(phase);
    Click(kBackX, kBackY);
    EXPECT_EQ(lobby.GetChoice(), MPHostScreen::BackChosen);
    EXPECT_TRUE(Queued(0).empty());
}

// The host lobby draws no text of its own, a client joined or not: what it
// writes stands in the chat area or the chat entry.
TEST_F(LobbyTest, TheHostLobbyDrawsOnlyTheChatAndItsEntry) {
    Host();
    Open(MPHostScreen::Get());
    const auto outside = [this] {
        g_drawn.clear();
        stack->Render();
        return std::count_if(g_drawn.begin(), g_drawn.end(), [](const Drawn& d) {
            const bool chat = d.x >= 213 && d.x <= 800 && d.y >= 250 && d.y <= 579;
            const bool entry = d.x >= 213 && d.x <= 800 && d.y >= 595 && d.y <= 614;
            return !chat && !entry;
        });
    };
    EXPECT_EQ(outside(), 0);
    Join();
    Tick();
    EXPECT_EQ(outside(), 0);
}

TEST_F(LobbyTest, TheHostsBackWithAClientQueuesOneQuitAndNextTellsTheClientToWait) {
    Host();
    Open(MPHostScreen::Get());
    Join();
    for (const bool back : {true, false}) {
        SCOPED_TRACE(back ? "Back" : "Next");
        if (!back) {
            stack->CloseAllWindows();
            Open(MPHostScreen::Get());
        }
        for (int phase = 0; phase < 6; ++phase) TheNetManager->ClearQueue(phase);
        Tick();
        Click(back ? kBackX : kNextX, back ? kBackY : kNextY);
        if (back) {
            EXPECT_EQ(Queued(0), std::vector<std::string>{"EventPlayerQuit"});
            EXPECT_EQ(TheNetManager->GetQueue(0).Get(0)->GetTurn(), -1);
        } else {
            EXPECT_EQ(Queued(TheNetManager->GetPhase()), std::vector<std::string>{"EventHostToScenario"});
        }
    }
    EXPECT_EQ(MPHostScreen::Get().GetChoice(), MPHostScreen::NextChosen);
}

TEST_F(LobbyTest, TheJoinLobbyWaitsForTheScenarioDataWithInputIgnoredThenMovesHalfASecondLater) {
    for (int time = 0; time < 2; ++time) {
        SCOPED_TRACE(time);
        stack->CloseAllWindows();
        Open(MPJoinScreen::Get());
        MPJoinScreen& lobby = MPJoinScreen::Get();
        MessageBoxScreen::Show("The host has entered the game scenario screen.  Please wait.",
                               MessageBoxScreen::CancelButton, nullptr, SendClientCanceled);
        MPJoinScreen::RequestNextScreen();
        for (int i = 0; i < 20; ++i) Tick();
        EXPECT_TRUE(lobby.IsOnStack());
        // Typing and Back do nothing meanwhile.
        MessageBoxScreen::Close();
        Type("x");
        EXPECT_EQ(std::string(Entry(lobby, MPJoinScreen::ChatGadget).GetText().GetNarrow()), "");
        Click(kBackX, kBackY);
        EXPECT_EQ(lobby.GetChoice(), -1);

        ScenarioDataReceived = true;
        Tick();
        EXPECT_TRUE(lobby.IsFading());
        // 0.5 s is seven and a half ticks of 1/15 s.
        for (int i = 0; i < 7; ++i) Tick();
        EXPECT_TRUE(lobby.IsOnStack());
        Tick();
        EXPECT_FALSE(lobby.IsOnStack());
        EXPECT_TRUE(GameScreen::Get().IsOnStack());
        EXPECT_FALSE(lobby.IsNextScreenRequested());
        ScenarioDataReceived = false;
    }
}

// The host moved on and its data arrived, then the session ended before the
// lobby left: the box that says so holds the lobby, and its OK leads to the
// multiplayer screen, not to the scenario selection.
TEST_F(LobbyTest, TheJoinLobbyFollowsNoHostOnceItsSessionHasEnded) {
    Open(MPJoinScreen::Get());
    MPJoinScreen::RequestNextScreen();
    ScenarioDataReceived = true;
    Tick();
    ASSERT_TRUE(MPJoinScreen::Get().IsFading());
    MessageBoxScreen::Show("Connection lost. Press OK to abort.", MessageBoxScreen::OkButton, HandleLostSession,
                           nullptr);
    for (int i = 0; i < 12; ++i) Tick();
    EXPECT_TRUE(MPJoinScreen::Get().IsOnStack());
    Click(512, 437);
    for (int i = 0; i < 10; ++i) Tick();
    EXPECT_TRUE(MultiplayerScreen::Get().IsOnStack());
    EXPECT_FALSE(GameScreen::Get().IsOnStack());
    ScenarioDataReceived = false;
}

// The session ends under each screen: those of a two-player game fade out
// and the multiplayer screen (afresh, for itself) follows half a second
// later; without a screen, on the main menu and on the editor's briefing
// page nothing moves. The players go back to single play in every case.
TEST_F(LobbyTest, AnEndedSessionLeadsTheGamesScreensToTheMultiplayerScreenAndThePlayersToSinglePlay) {
    struct Case {
        const char* name;
        GameWindowClass* screen;  // null: none
        bool leaves;
    } cases[] = {
        {"none", nullptr, false},
        {"multiplayer", &MultiplayerScreen::Get(), true},
        {"host lobby", &MPHostScreen::Get(), true},
        {"join lobby", &MPJoinScreen::Get(), true},
        {"main menu", &MainMenuScreen::Get(), false},
        {"briefing text", &BriefingTextScreen::Get(), false},
    };
    const auto reopened = [] {
        return std::count(Lines().begin(), Lines().end(), "screen MultiplayerScreen 5") > 0;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stack->CloseAllWindows();
        if (c.screen) Open(*c.screen);
        QAI::CPlayerManager::SetupHost();
        ASSERT_TRUE(QAI::CPlayerManager::IsMultiplayer());
        Lines().clear();
        HandleLostSession();
        EXPECT_FALSE(QAI::CPlayerManager::IsMultiplayer());
        if (c.screen) {
            EXPECT_EQ(c.screen->IsFading(), c.leaves);
        }
        int ticks = 0;
        while (ticks < 12 && !reopened()) ++ticks, Tick();
        if (!c.leaves) {
            EXPECT_FALSE(reopened());
            EXPECT_TRUE(!c.screen || c.screen->IsOnStack());
            continue;
        }
        // 0.5 s at 15 ticks a second.
        EXPECT_EQ(ticks, 8);
        EXPECT_TRUE(MultiplayerScreen::Get().IsOnStack());
        EXPECT_EQ(stack->GetWindowCount(), 1);
    }
}

TEST_F(LobbyTest, CancelOnTheHostsWaitMessageTakesTheClientToTheMultiplayerScreenWithoutAMessage) {
    QAI::CPlayerManager::CreatePlayers();
    QAI::CPlayerManager::SetupClient();
    Open(MPJoinScreen::Get());
    // As the host's EventHostToScenario shows it on the client.
    TheGameNetSeam.ShowWaitWithCancel("The host has entered the game scenario screen.  Please wait.");
    ASSERT_TRUE(MessageBoxScreen::IsOpen());
    EXPECT_EQ(MessageBoxScreen::GetMode(), 2);
    for (int phase = 0; phase < 6; ++phase) TheNetManager->ClearQueue(phase);
    Tick();
    // The Cancel button in the middle of the window's foot.
    Click(512, 437);
    ASSERT_EQ(Queued(TheNetManager->GetPhase()), std::vector<std::string>{"EventClientCanceled"});
    const QV_Net::Event* cancel = TheNetManager->GetQueue(TheNetManager->GetPhase()).Get(0);
    EXPECT_EQ(cancel->GetTurn(), TheNetManager->GetNextFrameTurn());
    EXPECT_EQ(cancel->GetPlayer(), 1);

    // Its own cancel runs on this machine in the next frame: no message,
    // the lobby fades out and the multiplayer screen opens.
    TheNetManager->StartTurnClock();
    for (int i = 0; i < 40 && !MultiplayerScreen::Get().IsOnStack(); ++i) {
        TheNetManager->Update();
        Tick();
        EXPECT_FALSE(MessageBoxScreen::IsOpen() && MessageBoxScreen::GetMode() != 2) << MessageBoxScreen::GetText();
    }
    EXPECT_TRUE(MultiplayerScreen::Get().IsOnStack());
    EXPECT_FALSE(MPJoinScreen::Get().IsOnStack());
    EXPECT_FALSE(MessageBoxScreen::IsOpen());
    EXPECT_FALSE(QAI::CPlayerManager::IsMultiplayer());
}

// The automatic start stays armed for the rest of a run, so it runs in a
// child process. A missing data file must be said: the wait box is shown
// while the files are checked, and a second box would be dropped.
TEST_F(LobbyTest, TheAutomaticHostSaysAFailedDataFileCheckOverItsWaitBox) {
    TempFolder empty;
    ASSERT_TRUE(empty.Ok());
    EXPECT_EXIT(
        {
            setenv("QOVA_INSTALL_PATH", empty.Path().c_str(), 1);
            win::ClearPathCache();
            DataFileChecksumsComputed = false;
            MPHostScreen::SetAutoHost("Carl", "127.0.0.1");
            Open(MPHostScreen::Get());
            for (int i = 0; i < 4; ++i) Tick();
            const std::string said = MessageBoxScreen::IsOpen() ? MessageBoxScreen::GetText() : "";
            std::_Exit(said.rfind("Error! Unable to open or locate file: ", 0) == 0 &&
                               MessageBoxScreen::GetMode() == 1
                           ? 0
                           : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
