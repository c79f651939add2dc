// Two games on one machine set up a battle together, each on a display of
// its own and driven by an input script: the host chooses the first demo
// battle, which the client's installation lacks; the client asks for it,
// writes it and follows to a read-only scenario selection; both pass the
// strategic map and meet on the task-force selection, the first to press
// Next waiting for the other, until both load the battlefield.
#include <signal.h>
#include <sys/types.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>

#include "support/polling.h"
#include "tests/core/command_run.h"
#include "tests/core/demo_installation.h"
#include "tests/core/temp_folder.h"
#include "tests/shell/two_games.h"

namespace {

namespace fs = std::filesystem;

// One game on its own installation: linked to the demo one, except that
// the battles folder is a real one without the battle left out.
class SetUpGame {
public:
    explicit SetUpGame(const std::string& withoutBattle = "") {
        LinkDemoInstallation(install_.Path());
        if (withoutBattle.empty()) return;
        const fs::path game = install_.Path() / "game";
        fs::remove(game);
        fs::create_directories(game / "battles");
        for (const fs::directory_entry& e : fs::directory_iterator(DemoGameDir() / "game"))
            if (e.path().filename() != "battles") fs::create_symlink(e.path(), game / e.path().filename());
        for (const fs::directory_entry& e : fs::directory_iterator(DemoGameDir() / "game" / "battles"))
            if (e.path().filename() != withoutBattle)
                fs::create_symlink(e.path(), game / "battles" / e.path().filename());
    }
    ~SetUpGame() {
        Stop();
        if (run_.valid()) run_.wait();
    }
    void Start(const std::string& display, uint16_t port, const std::string& script) {
        std::ofstream(install_.File("input.txt")) << script;
        const std::string command = "cd " + install_.Path().string() + " && " +
                                    (display.empty() ? "" : "DISPLAY=" + display + " ") +
                                    "QOVA_TRACE=1 QOVA_NET_PORT=" + std::to_string(port) +
                                    " QOVA_INPUT_SCRIPT=input.txt QOVA_QUIT_AFTER_TICKS=4000 QOVA_INSTALL_PATH=" +
                                    install_.Path().string() + " sh -c 'echo $$ > pid; exec " +
                                    (DemoGameDir() / "qova").string() + "' > log.txt 2>&1";
        run_ = std::async(std::launch::async, [command] { return RunCommand(command); });
    }
    std::string Log() const {
        std::ifstream in(install_.File("log.txt"));
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    bool WaitFor(const std::string& text) const {
        return polling::WaitUntil([&] { return Log().find(text) != std::string::npos; }, std::chrono::seconds(180));
    }
    void Stop() {
        pid_t pid = 0;
        std::ifstream(install_.File("pid")) >> pid;
        if (pid > 0 && !stopped_) ::kill(pid, SIGTERM);
        stopped_ = true;
    }
    const fs::path& Path() const { return install_.Path(); }

private:
    TempFolder install_;
    std::future<CommandRun> run_;
    bool stopped_ = false;
};

std::string ClickAt(int tick, int x, int y) {
    return std::to_string(tick) + " move " + std::to_string(x) + " " + std::to_string(y) + "\n" +
           std::to_string(tick + 1) + " button-down 0\n" + std::to_string(tick + 2) + " button-up 0\n";
}

// Next (the same place on the lobby, the scenario selection, the strategic
// map and the task-force selection) every 40 ticks; the cursor rests aside
// between clicks.
std::string NextEvery40(int from, int to) {
    std::string script;
    for (int tick = from; tick < to; tick += 40)
        script += ClickAt(tick, 710, 686) + std::to_string(tick + 4) + " move 1000 100\n";
    return script;
}

std::string IntoMultiplayer() { return "2 move 512 400\n2 button-down 0\n8 button-up 0\n" + ClickAt(30, 376, 685); }

int Keys(std::string& script, int tick, std::initializer_list<int> codes) {
    for (int code : codes) {
        script += std::to_string(tick) + " key-down " + std::to_string(code) + "\n" + std::to_string(tick + 1) +
                  " key-up " + std::to_string(code) + "\n";
        tick += 2;
    }
    return tick;
}

constexpr int kEnd = 0xCF, kBackspace = 0x0E, kPeriod = 0x34;
constexpr int k1 = 0x02, k2 = 0x03, k7 = 0x08, k0 = 0x0B;

}  // namespace

TEST(TwoPlayerSetUpDisplay, TheClientFetchesTheHostsBattleFollowsReadOnlyAndBothMeetOnTheTaskForces) {
    OwnDisplay clientDisplay;
    ASSERT_FALSE(clientDisplay.Name().empty()) << "no second display";
    const uint16_t port = polling::FreeUdpPort();
    ASSERT_NE(port, 0);
    // The list is sorted: the host's first row is crossroads.
    SetUpGame host, client("crossroads.btl");
    ASSERT_FALSE(fs::exists(client.Path() / "game" / "battles" / "crossroads.btl"));

    host.Start("", port, IntoMultiplayer() + ClickAt(60, 710, 686) + NextEvery40(200, 1400));
    ASSERT_TRUE(host.WaitFor("trace: screen MPHostScreen 6")) << host.Log();

    std::string script = IntoMultiplayer() + ClickAt(60, 485, 400) + ClickAt(65, 510, 525);
    int tick = Keys(script, 69, {kEnd, kBackspace, kBackspace, kBackspace, kBackspace, kBackspace, kBackspace,
                                 kBackspace, k1, k2, k7, kPeriod, k0, kPeriod, k0, kPeriod, k1});
    script += ClickAt(tick + 2, 710, 686) + NextEvery40(tick + 300, 1600);
    client.Start(clientDisplay.Name(), port, script);

    // The client asked once, wrote the battle whole and followed the host.
    EXPECT_TRUE(client.WaitFor("trace: screen GameScreen 8")) << client.Log();
    const std::string written = client.Log();
    EXPECT_NE(written.find("File transfer written: game\\battles\\crossroads.btl"), std::string::npos) << written;
    std::ifstream original(DemoGameDir() / "game" / "battles" / "crossroads.btl", std::ios::binary);
    std::ifstream copy(client.Path() / "game" / "battles" / "crossroads.btl", std::ios::binary);
    std::stringstream a, b;
    a << original.rdbuf();
    b << copy.rdbuf();
    EXPECT_FALSE(a.str().empty());
    EXPECT_EQ(a.str(), b.str());
    EXPECT_FALSE(fs::is_symlink(client.Path() / "game" / "battles" / "crossroads.btl"));

    // Both pass the strategic map; the first on the task-force selection
    // waits for the other, then both load.
    EXPECT_TRUE(host.WaitFor("trace: screen TaskForceScreen 12")) << host.Log();
    EXPECT_TRUE(client.WaitFor("trace: screen TaskForceScreen 12")) << client.Log();
    EXPECT_TRUE(host.WaitFor("trace: message 0 Loading Battlefield...")) << host.Log();
    EXPECT_TRUE(client.WaitFor("trace: message 0 Loading Battlefield...")) << client.Log();
    const bool hostWaited = host.Log().find("trace: message 0 Waiting for remote player...") != std::string::npos;
    const bool clientWaited = client.Log().find("trace: message 0 Waiting for remote player...") != std::string::npos;
    EXPECT_TRUE(hostWaited || clientWaited);
    EXPECT_EQ(client.Log().find("Error! Unable to open"), std::string::npos);
    EXPECT_EQ(client.Log().find("trace: screen MPHostScreen"), std::string::npos);
    host.Stop();
    client.Stop();
}
