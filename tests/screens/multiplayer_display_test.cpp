// Two games on one machine form a session through the multiplayer screen,
// each driven by an input script and each on a display of its own
// (two_games.h says why).
#include <gtest/gtest.h>

#include <string>

#include "support/polling.h"
#include "tests/shell/two_games.h"

namespace {

// Presses and releases the left button over a point over three ticks from
// tick: the move, the press, the release.
std::string ClickAt(int tick, int x, int y) {
    return std::to_string(tick) + " move " + std::to_string(x) + " " + std::to_string(y) + "\n" +
           std::to_string(tick + 1) + " button-down 0\n" + std::to_string(tick + 2) + " button-up 0\n";
}

// Keys by their codes, one every two ticks from tick; the tick after.
int Keys(std::string& script, int tick, std::initializer_list<int> codes) {
    for (int code : codes) {
        script += std::to_string(tick) + " key-down " + std::to_string(code) + "\n" + std::to_string(tick + 1) +
                  " key-up " + std::to_string(code) + "\n";
        tick += 2;
    }
    return tick;
}

// The start-up films skipped by a held button, then the main menu's
// multiplayer button.
std::string IntoMultiplayer() { return "2 move 512 400\n2 button-down 0\n8 button-up 0\n" + ClickAt(30, 376, 685); }

constexpr int kNextX = 710, kNextY = 686;
constexpr int kEnd = 0xCF, kBackspace = 0x0E, kPeriod = 0x34, kEnter = 0x1C, kH = 0x23, kI = 0x17;
constexpr int k1 = 0x02, k2 = 0x03, k7 = 0x08, k0 = 0x0B;

}  // namespace

TEST(MultiplayerDisplay, AHostAndAClientMeetInTheLobbiesChatAndTheHostSeesTheClientLeave) {
    OwnDisplay clientDisplay;
    ASSERT_FALSE(clientDisplay.Name().empty()) << "no second display";
    const uint16_t port = polling::FreeUdpPort();
    ASSERT_NE(port, 0);
    Game host, client;

    // The host: host mode is the screen's first, so Next alone hosts.
    host.Start("", port, IntoMultiplayer() + ClickAt(60, kNextX, kNextY));
    ASSERT_TRUE(host.WaitFor("screen MPHostScreen 6")) << host.Log();

    // The client: join, the options' "0.0.0.0" replaced by the host's
    // address, Next; in its lobby "hi" and Enter.
    std::string script = IntoMultiplayer() + ClickAt(60, 485, 400) + ClickAt(65, 510, 525);
    int tick = Keys(script, 69, {kEnd, kBackspace, kBackspace, kBackspace, kBackspace, kBackspace, kBackspace,
                                 kBackspace, k1, k2, k7, kPeriod, k0, kPeriod, k0, kPeriod, k1});
    script += ClickAt(tick + 2, kNextX, kNextY);
    Keys(script, tick + 40, {kH, kI, kEnter});
    client.Start(clientDisplay.Name(), port, script);

    // The session stands in both lobbies; the host's system line names the
    // client; the typed line reaches both.
    EXPECT_TRUE(client.WaitFor("screen MPJoinScreen 7")) << client.Log();
    EXPECT_TRUE(client.WaitFor("session active 1")) << client.Log();
    EXPECT_TRUE(host.WaitFor("session active 1")) << host.Log();
    EXPECT_TRUE(host.WaitFor("chat Player has joined the game.")) << host.Log();
    EXPECT_TRUE(client.WaitFor("chat hi")) << client.Log();
    EXPECT_TRUE(host.WaitFor("chat hi")) << host.Log();

    // The client closes its game: the host's lobby says so and goes on.
    EXPECT_EQ(client.Finish(), 0) << client.Log();
    EXPECT_TRUE(host.WaitFor("chat Player has left the game.")) << host.Log();
    EXPECT_TRUE(host.WaitFor("session active 0")) << host.Log();
    EXPECT_EQ(host.Finish(), 0) << host.Log();
    EXPECT_EQ(host.Log().find("trace: message 1"), std::string::npos) << "no message on the host";
    EXPECT_EQ(client.Log().find("trace: screen MPHostScreen"), std::string::npos);
}
