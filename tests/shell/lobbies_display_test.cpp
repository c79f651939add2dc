// Two games started from their command lines, "host-anna" and
// "client-127.0.0.1-ben", each on a display of its own and played through
// the X server as two players play them: each step waits for what the
// other game did, which no input script written in advance can know. Both
// reach their lobbies by the automatic start, the client started once the
// host's session is up; a line typed on each shows on both; the host's
// Next brings the client the host's wait message; the client killed while
// the host is in the scenario selection brings the host the lost
// connection, whose OK leads to the multiplayer screen. Each game saves
// its frame every few ticks, and the test looks at the first saved after
// each step; those are kept in the build folder for a look (lobbies_*.png).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/polling.h"
#include "tests/screens/screen_shots.h"
#include "tests/shell/two_games.h"
#include "tests/shell/x_input.h"

namespace fs = std::filesystem;

namespace {

constexpr int kShotEvery = 10;
// The scenario selection takes clicks once its fade-in is over.
constexpr int kFadeTicks = 15;
// Where a click lands once the game has polled its input.
constexpr int kInputTicks = 10;

// The switch that saves the frame every kShotEvery ticks into the game's
// own folder, as shot_TICK.png.
std::string EveryFewTicks() {
    std::string shots;
    for (int tick = kShotEvery; tick < 3000; tick += kShotEvery) {
        if (!shots.empty()) shots += ',';
        shots += std::to_string(tick) + ":shot_" + std::to_string(tick) + ".png";
    }
    return "QOVA_SCREENSHOT=" + shots;
}

// The frame the game saved first after the tick (empty when it saved none
// in time), kept in the build folder as lobbies_NAME.png.
std::vector<uint8_t> FrameAfter(const Game& game, int tick, const std::string& name) {
    const int shot = (tick / kShotEvery + 1) * kShotEvery;
    const std::string file = game.File("shot_" + std::to_string(shot) + ".png");
    // The game writes beside the file and renames it when it is whole.
    if (!polling::WaitUntil([&] { return fs::exists(file); }, std::chrono::seconds(120))) return {};
    std::error_code kept;
    fs::copy_file(file, DemoGameDir().parent_path() / ("lobbies_" + name + ".png"),
                  fs::copy_options::overwrite_existing, kept);
    return Screen(file);
}

// The game's window, once it has one.
Window WindowOn(const std::string& display) {
    Window window;
    polling::WaitUntil(
        [&] {
            window = FindWindow(display);
            // xdotool is a process a try: a few tries a second.
            if (!window.found) std::this_thread::sleep_for(std::chrono::milliseconds(100));
            return window.found;
        },
        std::chrono::seconds(120));
    return window;
}

bool Dark(const uint8_t* p) { return p[0] + p[1] + p[2] < 60; }
bool Light(const uint8_t* p) { return p[0] > 200 && p[1] > 200 && p[2] > 170; }

// The left part of the chat area's row of line n (50 pixels apart from
// y 250), clear of the cursor.
Box ChatRow(int n) { return {213, 252 + 50 * n, 380, 282 + 50 * n}; }

// The message window's text field: its light ground with dark letters.
constexpr Box kMessageText{406, 329, 618, 414};
bool ShowsMessage(const std::vector<uint8_t>& frame) {
    const int area = (kMessageText.right - kMessageText.left + 1) * (kMessageText.bottom - kMessageText.top + 1);
    return Count(frame, kMessageText, Light) > area / 2 && Count(frame, kMessageText, Dark) > 100;
}

bool Near(const std::vector<uint8_t>& rgba, int x, int y, int r, int g, int b) {
    const uint8_t* p = &rgba[(size_t(y) * 1024 + size_t(x)) * 4];
    return std::abs(p[0] - r) <= 12 && std::abs(p[1] - g) <= 12 && std::abs(p[2] - b) <= 12;
}

// The start-up films skipped by a button held until the lobby is up, the
// pointer where the lobbies have nothing.
bool IntoLobby(const Game& game, const Window& window, const std::string& lobby) {
    window.Xdotool("mousemove --window " + window.id + " " + window.At(1000, 740) + " mousedown 1");
    const bool reached = game.WaitFor("screen " + lobby);
    window.Xdotool("mouseup 1");
    return reached;
}

}  // namespace

TEST(LobbiesDisplay, HostAndClientFromTheCommandLineChatMoveOnAndTheHostIsToldWhenTheClientIsKilled) {
    if (Output("command -v xdotool").empty()) GTEST_SKIP() << "xdotool is not installed (scripts/packages.txt)";
    OwnDisplay clientDisplay;
    ASSERT_FALSE(clientDisplay.Name().empty()) << "no second display";
    const uint16_t port = polling::FreeUdpPort();
    ASSERT_NE(port, 0);
    Game host, client;

    // The host's automatic start: its wait box, then the hosted session.
    host.Start("", port, "", "host-anna", EveryFewTicks());
    const Window hostWindow = WindowOn("");
    ASSERT_TRUE(hostWindow.found) << host.Log();
    ASSERT_TRUE(IntoLobby(host, hostWindow, "MPHostScreen 6")) << host.Log();
    ASSERT_TRUE(host.WaitFor("message 0 Initializing TCP/IP. Please Wait.")) << host.Log();
    // The host is hosted in the update after the one that showed the box.
    ASSERT_TRUE(host.WaitForTick(host.TickOf("message 0 Initializing TCP/IP. Please Wait.") + 2));

    // The client's: its box, then the join.
    client.Start(clientDisplay.Name(), port, "", "client-127.0.0.1-ben", EveryFewTicks());
    const Window clientWindow = WindowOn(clientDisplay.Name());
    ASSERT_TRUE(clientWindow.found) << client.Log();
    ASSERT_TRUE(IntoLobby(client, clientWindow, "MPJoinScreen 7")) << client.Log();
    EXPECT_TRUE(client.WaitFor("message 0 Initializing TCP/IP. Please Wait.")) << client.Log();
    ASSERT_TRUE(client.WaitFor("session active 1")) << client.Log();
    ASSERT_TRUE(host.WaitFor("session active 1")) << host.Log();
    ASSERT_TRUE(host.WaitFor("chat ben has joined the game.")) << host.Log();
    for (const Game* game : {&host, &client}) {
        EXPECT_EQ(game->Log().find("trace: screen MainMenuScreen"), std::string::npos);
        EXPECT_EQ(game->Log().find("trace: screen MultiplayerScreen"), std::string::npos);
        EXPECT_EQ(game->Log().find("Failed to create game session."), std::string::npos);
    }

    // A line typed on each machine shows on both.
    hostWindow.TypeLine("hello ben");
    ASSERT_TRUE(host.WaitFor("chat hello ben")) << host.Log();
    ASSERT_TRUE(client.WaitFor("chat hello ben")) << client.Log();
    clientWindow.TypeLine("hi anna");
    ASSERT_TRUE(client.WaitFor("chat hi anna")) << client.Log();
    ASSERT_TRUE(host.WaitFor("chat hi anna")) << host.Log();
    {
        // The host: the system's line of the join, its own, the client's.
        const std::vector<uint8_t> frame = FrameAfter(host, host.TickOf("chat hi anna"), "host_chat");
        ASSERT_FALSE(frame.empty());
        for (int row = 0; row < 3; ++row) EXPECT_GT(Count(frame, ChatRow(row), Dark), 150) << row;
        EXPECT_EQ(Count(frame, ChatRow(3), Dark), 0);
    }
    {
        // The client: the host's line, its own.
        const std::vector<uint8_t> frame = FrameAfter(client, client.TickOf("chat hi anna"), "client_chat");
        ASSERT_FALSE(frame.empty());
        for (int row = 0; row < 2; ++row) EXPECT_GT(Count(frame, ChatRow(row), Dark), 150) << row;
        EXPECT_EQ(Count(frame, ChatRow(2), Dark), 0);
        EXPECT_FALSE(ShowsMessage(frame));
    }

    // The host's Next: the host in its scenario selection, the client told
    // to wait, with Cancel.
    const std::string wait = "message 2 The host has entered the game scenario screen.  Please wait.";
    hostWindow.Click(710, 686);
    ASSERT_TRUE(host.WaitFor("screen GameScreen 8")) << host.Log();
    ASSERT_TRUE(client.WaitFor(wait)) << client.Log();
    EXPECT_TRUE(ShowsMessage(FrameAfter(client, client.TickOf(wait), "client_wait")));

    // The host plays operations: the lost connection of a single battle
    // ends without a word.
    ASSERT_TRUE(host.WaitForTick(host.TickOf("screen GameScreen 8") + kFadeTicks));
    const int operationClick = host.Tick();
    hostWindow.Click(525, 217);
    const std::vector<uint8_t> selection = FrameAfter(host, operationClick + kInputTicks, "host_selection");
    ASSERT_FALSE(selection.empty());
    // Lit: the operation third (beside the cursor on it), not the battle's.
    EXPECT_TRUE(Near(selection, 500, 204, 214, 170, 57));
    EXPECT_FALSE(Near(selection, 455, 204, 214, 170, 57));
    EXPECT_FALSE(ShowsMessage(selection));

    // The client dies: the host tells its player, and OK goes back to the
    // multiplayer screen.
    const std::string lost = "message 1 Connection lost. Press OK to abort.";
    client.Kill();
    ASSERT_TRUE(host.WaitFor(lost)) << host.Log();
    EXPECT_TRUE(host.WaitFor("session active 0")) << host.Log();
    EXPECT_TRUE(ShowsMessage(FrameAfter(host, host.TickOf(lost), "host_lost")));
    hostWindow.Click(512, 437);
    EXPECT_TRUE(host.WaitFor("screen MultiplayerScreen 5")) << host.Log();
    EXPECT_EQ(host.Finish(), 0) << host.Log();
}
