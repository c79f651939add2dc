// The multiplayer choice over the fake devices: its opening, the host or
// join switch, Next's checks and its two-step session start over the
// in-process loopback, Back, the data-file check, and the address test.
#include "screens/multiplayer_screen.h"

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ai/player_manager.h"
#include "battle/options.h"
#include "core/data_checksums.h"
#include "core/font.h"
#include "core/util_library.h"
#include "net/net.h"
#include "network/dplay/directplay.h"
#include "network/dplay/dp_local.h"
#include "network/net_manager.h"
#include "screens/lobby.h"
#include "screens/main_menu_screen.h"
#include "screens/message_box_screen.h"
#include "tests/screens/screens_rig.h"
#include "tests/support/single_players.h"
#include "tests/support/work_folder.h"
#include "ui/drawing.h"
#include "ui/text_edit.h"
#include "win/paths.h"

namespace {

// Drives the multiplayer screen by clicks, typed field text and ticks, and reads the outcome from
// the options record, the message box, the window stack and the network state. SetUp puts a known
// options record, a player set and the loopback network behind the globals the screen works with,
// and TearDown takes them away in a set order. The cases put the screen on the stack first, mostly
// through Open, and use ToJoin when they need the address field editable. Starting a session takes
// two updates: the click on Next puts up the wait box, and the following Tick makes the call, so
// checks between the two see a pending start.
constexpr int kSwitchX = 485, kSwitchY = 400;
constexpr int kNextX = 710, kNextY = 686;
constexpr int kBackX = 310, kBackY = 686;
constexpr int kOkX = 512, kOkY = 437;

// Both lists are filled by RecordText for each text drawn: this one holds the bare strings,
// g_shown also the position and scale. SetUp empties this one alone, so a case that reads g_shown
// clears it first.
std::vector<std::string> g_drawn;
std::vector<QV_UI::DrawnText> g_shown;
void RecordText(const QV_UI::DrawnText& drawn) {
    g_drawn.push_back(drawn.text.GetNarrow());
    g_shown.push_back(drawn);
}

// A screen of a two-player game with nothing of its own for an ended
// session: Next leads to the main menu half a second later, fading out.
class GameOwnScreen : public MenuScreen {
public:
    GameOwnScreen() : MenuScreen("GameOwnScreen", 15, false, InSession) {}
    void ChooseNext() { MakeChoice(1, 0.5f); }

protected:
    // The ended-session case checks that the main menu does not come up; its appearance would mean
    // that the pending choice was still followed.
    GameWindowClass* NextScreen() override { return &MainMenuScreen::Get(); }
};

// The screens are singletons that outlive a case, so what a case needs to start from is set here
// and not left over from the one before.
class MultiplayerScreenTest : public ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        // The cases rely on these two values: the name shows in its field on opening, the address
        // on switching to join, and both must still be in the record after a refused Next.
        options.player_name = QV_Util::String("Hans");
        options.host_address = QV_Util::String("10.0.0.7");
        TheOptions = &options;
        // An optional lets the players be made here, after TheOptions is set, and destroyed at a
        // chosen point of TearDown instead of with the fixture.
        players.emplace(0);
        computedBefore_ = DataFileChecksumsComputed;
        // Marks the data files as already checked, so an opening does not go through them. The
        // case about an unreadable file sets this back to false; TearDown restores the value found
        // here.
        DataFileChecksumsComputed = true;
        dp_set_network_for_test(&loopback);
        g_drawn.clear();
        QV_UI::SetTextRecorder(RecordText);
    }
    void TearDown() override {
        // The recorder goes first, so nothing drawn while the screens are torn down is still
        // recorded.
        QV_UI::SetTextRecorder(nullptr);
        ScreensTest::TearDown();
        // The session is shut down while the loopback is still installed. The network pointer is
        // cleared afterwards, before the fixture destroys the loopback it points to.
        dp_shutdown();
        client_set_notify_callback(nullptr);
        dp_set_network_for_test(nullptr);
        DataFileChecksumsComputed = computedBefore_;
        players.reset();
        // TheOptions points at a member of this fixture and must not outlive it.
        TheOptions = nullptr;
    }

    MultiplayerScreen& Screen() { return MultiplayerScreen::Get(); }
    // The index must name a text field: for another kind of gadget the cast gives null, and the
    // result is dereferenced at once.
    QV_UI::TextEdit& Field(int index) { return *dynamic_cast<QV_UI::TextEdit*>(Screen().GetGadget(index)); }
    std::string Text(int index) { return Field(index).GetText().GetNarrow(); }
    void Type(int index, const char* text) { Field(index).SetText(QV_Util::String(text), true); }
    // Pushes the screen and ticks until its fade-in is over.
    void Open() {
        stack->PushWindow(&Screen(), 0);
        // The limit of ten ticks turns a fade that never ends into a failed assertion instead of a
        // hang. A failed ASSERT leaves this helper, not the test that called it.
        for (int i = 0; i < 10 && Screen().IsFading(); ++i) Tick();
        ASSERT_FALSE(Screen().IsFading());
    }
    void ToJoin() {
        // The click toggles the mode, so this must be called in host mode; from join mode it would
        // switch back to host and fail the assertion.
        Click(kSwitchX, kSwitchY);
        ASSERT_FALSE(Screen().IsHostMode());
    }
    // The message shown, closed again; empty when none.
    std::string TakeMessage() {
        if (!MessageBoxScreen::IsOpen()) return {};
        // The text is taken before the box closes. Closing it lets the next round of a loop begin
        // without a box from the last one.
        std::string text = MessageBoxScreen::GetText();
        MessageBoxScreen::Close();
        return text;
    }

    WorkFolder folder_{"multiplayer_screen"};
    net::Loopback loopback;
    QV_AI::AIOptionsC options;
    std::optional<SinglePlayers> players;
    bool computedBefore_ = false;
};

}  // namespace

TEST(MultiplayerAddress, OnlyFourGroupsOfDigitsPass) {
    struct Case {
        const char* text;
        bool valid;
    };
    // The form is tested, not the range, so 999 passes. An empty first group fails, as in
    // ".1.2.3", although the three dots are there, while an empty last group passes, as in
    // "1.2.3.". One trailing space is enough to refuse an otherwise good address.
    for (const Case& c : {Case{"192.168.0.1", true}, Case{"192.168.0", false}, Case{"192..168.0.1", false},
                          Case{".1.2.3", false}, Case{"1.2.3.4.5", false}, Case{"1.2.3.", true}, Case{"", false},
                          Case{"1.2.3.x", false}, Case{"999.0.0.1", true}, Case{"1.2.3.4 ", false}}) {
        EXPECT_EQ(MultiplayerScreen::IsValidAddress(c.text), c.valid) << '"' << c.text << '"';
    }
    // This machine's address is one the test accepts.
    EXPECT_TRUE(MultiplayerScreen::IsValidAddress(MultiplayerScreen::GetLocalAddressText().GetNarrow()));
}

TEST_F(MultiplayerScreenTest, OpeningMakesFreshPlayersAsksForPhaseTwoAndShowsTheHostSide) {
    // A name other than the record's, so that finding "Hans" below proves the opening renamed the
    // player.
    QAI::CPlayerManager::SetPlayerName(0, "Old");
    Open();
    EXPECT_EQ(CurrentScreenId, 5);
    // Only the low byte of the flags is compared; higher bits may differ without failing the case.
    EXPECT_EQ(Screen().GetFlags() & 0xFF, 0x18u);
    EXPECT_TRUE(Screen().IsHostMode());
    EXPECT_EQ(QAI::CPlayerManager::GetNumPlayers(), 2);
    EXPECT_EQ(QAI::CPlayerManager::GetPlayerName(0), "Hans");
    EXPECT_EQ(TheNetManager->GetRequestedPhase(), 2);
    EXPECT_EQ(Text(MultiplayerScreen::NameGadget), "Hans");
    // In host mode the field displays this machine's own address and is disabled, so it can be
    // read but not edited.
    EXPECT_EQ(Text(MultiplayerScreen::AddressGadget), MultiplayerScreen::GetLocalAddressText().GetNarrow());
    EXPECT_FALSE(Field(MultiplayerScreen::AddressGadget).IsEnabled());
    EXPECT_TRUE(Field(MultiplayerScreen::NameGadget).IsEnabled());
    EXPECT_FALSE(MessageBoxScreen::IsOpen());
}

// What is typed stays inside its field: each line of the name and the
// address, drawn from the field's top, ends above its bottom edge and
// within its width.
TEST_F(MultiplayerScreenTest, TypedTextStaysInsideItsField) {
    Open();
    ToJoin();
    Type(MultiplayerScreen::NameGadget, "Wilhelmina");
    Type(MultiplayerScreen::AddressGadget, "192.168.100.200");
    // The edges are screen coordinates: the name's box is 150 wide and 25 high, the address's 240
    // wide and 24 high.
    const struct {
        int gadget;
        const char* text;
        int left, top, right, bottom;
    } fields[] = {{MultiplayerScreen::NameGadget, "Wilhelmina", 414, 245, 564, 270},
                  {MultiplayerScreen::AddressGadget, "192.168.100.200", 390, 513, 630, 537}};
    for (const auto& f : fields) {
        SCOPED_TRACE(f.text);
        // Cleared for each field, so the search below sees the texts of one frame only.
        g_drawn.clear();
        g_shown.clear();
        stack->Render();
        const auto at = std::find_if(g_shown.begin(), g_shown.end(),
                                     [&](const QV_UI::DrawnText& d) { return std::string(d.text.GetNarrow()) == f.text; });
        ASSERT_NE(at, g_shown.end());
        // The fields write in the default font.
        QV_Util::Font2* font = DefaultFont20;
        ASSERT_NE(font, nullptr);
        EXPECT_GE(at->y, float(f.top));
        // The drawn height is the font's line height times the text's scale. A name drawn at y 245
        // therefore has at most 25 units before it crosses the edge at 270.
        EXPECT_LE(at->y + font->LineHeight() * at->scale, float(f.bottom));
        EXPECT_GE(at->x, float(f.left));
        EXPECT_LE(at->x + float(QV_UI::TextWidth(*font, at->text)) * at->scale, float(f.right));
    }
}

TEST_F(MultiplayerScreenTest, NextChecksTheAddressThenItsFormThenTheName) {
    Open();
    ToJoin();
    EXPECT_EQ(Text(MultiplayerScreen::AddressGadget), "10.0.0.7");
    EXPECT_TRUE(Field(MultiplayerScreen::AddressGadget).IsEnabled());
    struct Case {
        const char* address;
        const char* name;
        const char* message;
    };
    // Rows with two faults fix the order of the checks: with both fields empty the address is
    // named, and "1.2" with no name still complains about the address. The name's message appears
    // only once the address passes.
    for (const Case& c : {Case{"", "", "Please enter an IP address."}, Case{"", "Ann", "Please enter an IP address."},
                          Case{"1.2", "", "Please enter a valid IP address"},
                          Case{"1.2", "Ann", "Please enter a valid IP address"},
                          Case{"1.2.3.4", "", "Please enter a name."}}) {
        SCOPED_TRACE(std::string(c.address) + "/" + c.name);
        Type(MultiplayerScreen::AddressGadget, c.address);
        Type(MultiplayerScreen::NameGadget, c.name);
        Click(kNextX, kNextY);
        EXPECT_EQ(TakeMessage(), c.message);
        EXPECT_FALSE(MultiplayerScreen::IsStartRequested() || MultiplayerScreen::IsStartPending());
        // Nothing is stored for a refused Next.
        EXPECT_EQ(std::string(options.player_name.GetNarrow()), "Hans");
        EXPECT_EQ(std::string(options.host_address.GetNarrow()), "10.0.0.7");
    }
}

TEST_F(MultiplayerScreenTest, JoinModeStartsEmptyWhereNoHostAddressWasTypedAndNextAsksForOne) {
    options.SetDefaults();
    options.player_name = QV_Util::String("Hans");
    Open();
    ToJoin();
    EXPECT_EQ(Text(MultiplayerScreen::AddressGadget), "");
    EXPECT_TRUE(Field(MultiplayerScreen::AddressGadget).IsEnabled());
    Click(kNextX, kNextY);
    EXPECT_EQ(TakeMessage(), "Please enter an IP address.");
    EXPECT_FALSE(MultiplayerScreen::IsStartRequested() || MultiplayerScreen::IsStartPending());
    Type(MultiplayerScreen::AddressGadget, "192.168.1.9");
    // Going to host mode and back must bring the typed address back, although the field shows the
    // local address in between.
    Click(kSwitchX, kSwitchY);
    ToJoin();
    EXPECT_EQ(Text(MultiplayerScreen::AddressGadget), "192.168.1.9");
}

TEST_F(MultiplayerScreenTest, SwitchingToJoinAndBackStoresTheTypedAddress) {
    Open();
    ToJoin();
    Type(MultiplayerScreen::AddressGadget, "192.168.1.9");
    Click(kSwitchX, kSwitchY);
    EXPECT_TRUE(Screen().IsHostMode());
    // What gets stored is the address typed for joining. The local address that the field shows
    // next must not replace it, which the return to join mode confirms.
    EXPECT_EQ(std::string(options.host_address.GetNarrow()), "192.168.1.9");
    EXPECT_EQ(Text(MultiplayerScreen::AddressGadget), MultiplayerScreen::GetLocalAddressText().GetNarrow());
    EXPECT_FALSE(Field(MultiplayerScreen::AddressGadget).IsEnabled());
    ToJoin();
    EXPECT_EQ(Text(MultiplayerScreen::AddressGadget), "192.168.1.9");
}

TEST_F(MultiplayerScreenTest, AJoinThatFailsShowsWhyAfterOneUpdateOfTheWaitBoxAndKeepsTheScreen) {
    // A session with its one client already there.
    net::HostOptions hostOptions;
    // Port and application id match those the first client joins with, and the screen's own join
    // has to find this same session to be told that it is full.
    hostOptions.port = kDpGamePort;
    hostOptions.app = dp_local::AppId();
    auto fullHost = loopback.Host(hostOptions);
    ASSERT_TRUE(fullHost);
    net::JoinOptions first;
    first.address = "127.0.0.1";
    first.port = kDpGamePort;
    first.app = dp_local::AppId();
    first.name = "First";
    net::JoinResult result;
    // The client is kept in a variable so that it goes on holding the session's one place until
    // the second round releases it.
    auto firstClient = loopback.Join(first, result);
    ASSERT_EQ(result, net::JoinResult::Joined);

    Open();
    ToJoin();
    Type(MultiplayerScreen::NameGadget, "Ann");
    struct Case {
        const char* address;
        const char* message;
    };
    // The order of the rows matters: the first needs the full host still running, the second takes
    // client and host down before it joins.
    for (const Case& c : {Case{"127.0.0.1", "Game full, failed to join."},
                          Case{"127.0.0.2", "Failed to join game session."}}) {
        SCOPED_TRACE(c.address);
        if (std::string(c.address) == "127.0.0.2") {
            firstClient.reset();
            fullHost.reset();  // nothing answers any more
        }
        Type(MultiplayerScreen::AddressGadget, c.address);
        g_drawn.clear();
        Click(kNextX, kNextY);
        // The click's update put the wait box up and it was drawn; the call
        // is the next update's.
        EXPECT_TRUE(MultiplayerScreen::IsStartPending());
        EXPECT_EQ(MessageBoxScreen::GetText(), "Initializing TCP/IP. Please Wait.");
        EXPECT_EQ(MessageBoxScreen::GetMode(), 0);
        std::string drawn;
        // The box's text may be drawn in several pieces, so the pieces are joined and just the
        // first sentence is looked for.
        for (const std::string& line : g_drawn) drawn += line + "|";
        EXPECT_NE(drawn.find("Initializing TCP/IP."), std::string::npos) << drawn;
        // Name and address are stored before the join is tried, so they stay in the record even
        // when it fails.
        EXPECT_EQ(std::string(options.player_name.GetNarrow()), "Ann");
        EXPECT_EQ(std::string(options.host_address.GetNarrow()), c.address);
        Tick();
        EXPECT_FALSE(MultiplayerScreen::IsStartPending());
        EXPECT_EQ(TakeMessage(), c.message);
        // A choice of -1 means that none was made: the screen is not on its way out, and the
        // player can try again with both fields as typed.
        EXPECT_EQ(Screen().GetChoice(), -1);
        EXPECT_TRUE(Screen().IsOnStack());
        EXPECT_EQ(Text(MultiplayerScreen::AddressGadget), c.address);
        EXPECT_EQ(Text(MultiplayerScreen::NameGadget), "Ann");
        EXPECT_FALSE(TheNetManager->IsSessionActive());
    }
}

TEST_F(MultiplayerScreenTest, AHostedSessionLeadsToTheHostLobby) {
    Open();
    Click(kNextX, kNextY);
    // The click left the wait box up; this update hosts the session and closes the box.
    Tick();
    EXPECT_FALSE(MessageBoxScreen::IsOpen());
    EXPECT_TRUE(server_is_active());
    EXPECT_EQ(Screen().GetChoice(), MultiplayerScreen::SessionStarted);
    // The choice is set at once, but the lobby replaces the screen some ticks later, so the loop
    // waits for it within a limit.
    for (int i = 0; i < 10 && !MPHostScreen::Get().IsOnStack(); ++i) Tick();
    EXPECT_TRUE(MPHostScreen::Get().IsOnStack());
    EXPECT_FALSE(Screen().IsOnStack());
    EXPECT_EQ(CurrentScreenId, 6);
}

TEST_F(MultiplayerScreenTest, BackStoresTheNameEvenEmptyAndReturnsToTheMainMenu) {
    Open();
    ToJoin();
    // Next would refuse an empty name. Back makes no such check and stores what the fields hold.
    Type(MultiplayerScreen::NameGadget, "");
    Type(MultiplayerScreen::AddressGadget, "1.2.3.4");
    Click(kBackX, kBackY);
    EXPECT_EQ(std::string(options.player_name.GetNarrow()), "");
    EXPECT_EQ(std::string(options.host_address.GetNarrow()), "1.2.3.4");
    EXPECT_EQ(Screen().GetChoice(), MultiplayerScreen::BackToMainMenu);
    for (int i = 0; i < 12 && !MainMenuScreen::Get().IsOnStack(); ++i) Tick();
    EXPECT_TRUE(MainMenuScreen::Get().IsOnStack());
    EXPECT_FALSE(Screen().IsOnStack());
}

TEST_F(MultiplayerScreenTest, AnUnreadableDataFileIsToldOnceAndItsOkReopensTheScreen) {
    DataFileChecksumsComputed = false;
    // An installation without data bases: the first file fails.
    std::filesystem::create_directories("empty");
    // The path has to be wrong just while PushWindow opens the screen. The cache is cleared after
    // each change, or a path found earlier would still be used.
    setenv("QOVA_INSTALL_PATH", (std::filesystem::current_path() / "empty").c_str(), 1);
    win::ClearPathCache();
    stack->PushWindow(&Screen(), 0);
    setenv("QOVA_INSTALL_PATH", GameDir().c_str(), 1);
    win::ClearPathCache();
    ASSERT_TRUE(MessageBoxScreen::IsOpen());
    EXPECT_EQ(MessageBoxScreen::GetText(), "Error! Unable to open or locate file: 3D_Elements.txt");
    EXPECT_EQ(MessageBoxScreen::GetOnOk(), HandleLostSession);
    // The box is already open during the fade-in; the fade is waited out before its OK is clicked.
    for (int i = 0; i < 10 && Screen().IsFading(); ++i) Tick();
    Click(kOkX, kOkY);
    // OK does not reopen the screen within the click. It is first marked as leaving with the
    // session, and the ticks below carry that out.
    EXPECT_TRUE(stack->LeavesWithSession(&Screen()));
    for (int i = 0; i < 12 && stack->LeavesWithSession(&Screen()); ++i) Tick();
    // Opened afresh, and not told again.
    EXPECT_FALSE(stack->LeavesWithSession(&Screen()));
    EXPECT_TRUE(Screen().IsOnStack());
    EXPECT_FALSE(MessageBoxScreen::IsOpen());
    EXPECT_EQ(Screen().GetChoice(), -1);
}

// The session ends under a screen of the game's own, in the middle of a fade
// (opening, or leaving on a pending Next): the box that says so holds it
// past its countdown, and the box's OK leads it to the multiplayer screen,
// not where it had chosen to go.
TEST_F(MultiplayerScreenTest, AnEndedSessionLeadsAnyScreenOfTheGameFromItsPendingChoiceToThisScreen) {
    const char* const lost = "Connection lost. Press OK to abort.";
    for (bool next : {true, false}) {
        SCOPED_TRACE(next ? "Next pending, fading out" : "fading in");
        stack->CloseAllWindows();
        // The screen lives on this round's stack frame, so CloseAllWindows at the end of the round
        // must drop it from the window stack before it is destroyed.
        GameOwnScreen screen;
        stack->PushWindow(&screen, 0);
        Tick();
        if (next) {
            // Next may be chosen only after the fade-in is over, so that the fade found below is
            // the one going out. The other round skips this and is still fading in after its
            // single tick.
            for (int i = 0; i < 10 && screen.IsFading(); ++i) Tick();
            screen.ChooseNext();
        }
        ASSERT_TRUE(screen.IsFading());
        MessageBoxScreen::Show(lost, MessageBoxScreen::OkButton, HandleLostSession, nullptr);
        for (int i = 0; i < 15; ++i) Tick();
        EXPECT_TRUE(screen.IsOnStack());
        EXPECT_FALSE(MainMenuScreen::Get().IsOnStack());
        ASSERT_TRUE(MessageBoxScreen::IsOpen());
        EXPECT_EQ(MessageBoxScreen::GetText(), lost);

        Click(kOkX, kOkY);
        for (int i = 0; i < 10 && !Screen().IsOnStack(); ++i) Tick();
        EXPECT_TRUE(Screen().IsOnStack());
        EXPECT_FALSE(screen.IsOnStack());
        EXPECT_FALSE(MainMenuScreen::Get().IsOnStack());
        EXPECT_FALSE(MessageBoxScreen::IsOpen());
        // The way through OK also ends multiplayer play, so the screen opens as it would from the
        // main menu.
        EXPECT_FALSE(QAI::CPlayerManager::IsMultiplayer());
        stack->CloseAllWindows();
    }
}
