// Two games on one machine form a session, each driven by an input script
// and each on a display of its own: a window shown on a display without a
// window manager takes the input focus, and a game whose window lost it
// runs no ticks, as when a player switches to another program. Each game
// plays from its own linked installation (options and logs are written
// there) on a port of the test's own. The test follows their traces and
// ends each game as closing its window would.
#include <signal.h>
#include <sys/types.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <future>
#include <sstream>
#include <string>

#include "support/polling.h"
#include "tests/core/command_run.h"
#include "tests/core/demo_installation.h"
#include "tests/core/temp_folder.h"

namespace {

std::string SourceDir() {
    const char* dir = std::getenv("QOVA_SOURCE_DIR");
    return dir ? dir : "";
}

// A virtual display of the test's own, stopped when it goes.
class OwnDisplay {
public:
    OwnDisplay() {
        const CommandRun started = RunCommand(SourceDir() + "/tests/xvfb.sh start " + folder_.Path().string());
        std::ifstream(folder_.File("xvfb.display")) >> number_;
        if (started.status != 0) number_.clear();
    }
    ~OwnDisplay() { RunCommand(SourceDir() + "/tests/xvfb.sh stop " + folder_.Path().string()); }
    std::string Name() const { return number_.empty() ? std::string() : ":" + number_; }

private:
    TempFolder folder_;
    std::string number_;
};

// One game, its installation, its log and its process.
class Game {
public:
    Game() { LinkDemoInstallation(install_.Path()); }
    ~Game() {
        Stop();
        if (run_.valid()) run_.wait();
    }

    // Starts the game in the background; its log goes to a file the test
    // reads while it runs.
    void Start(const std::string& display, uint16_t port, const std::string& script, const std::string& args = "") {
        std::ofstream(install_.File("input.txt")) << script;
        const std::string command = "cd " + install_.Path().string() + " && " + (display.empty() ? "" : "DISPLAY=" + display + " ") +
                                    "QOVA_TRACE=1 QOVA_NET_PORT=" + std::to_string(port) +
                                    " QOVA_INPUT_SCRIPT=input.txt QOVA_QUIT_AFTER_TICKS=3000 QOVA_INSTALL_PATH=" +
                                    install_.Path().string() + " sh -c 'echo $$ > pid; exec " +
                                    (DemoGameDir() / "qova").string() + " " + args + "' > log.txt 2>&1";
        run_ = std::async(std::launch::async, [command] { return RunCommand(command); });
    }
    std::string Log() const {
        std::ifstream in(install_.File("log.txt"));
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Until the log has the trace line; false when the bound passes first.
    bool WaitFor(const std::string& line) const {
        const std::string wanted = "trace: " + line + "\n";
        return polling::WaitUntil([&] { return Log().find(wanted) != std::string::npos; },
                                  std::chrono::seconds(120));
    }
    // As the window's close: the game shuts down normally.
    void Stop() {
        pid_t pid = 0;
        std::ifstream(install_.File("pid")) >> pid;
        if (pid > 0 && !stopped_) ::kill(pid, SIGTERM);
        stopped_ = true;
    }
    int Finish() {
        Stop();
        return run_.valid() ? run_.get().status : -1;
    }

private:
    TempFolder install_;
    std::future<CommandRun> run_;
    bool stopped_ = false;
};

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
