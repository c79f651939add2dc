#pragma once
// Games of one test run side by side, each from its own linked installation
// (options and logs are written there), on a display of its own and on a
// port of the test's own: a window shown on a display without a window
// manager takes the input focus, and a game whose window lost it runs no
// ticks, as when a player switches to another program. The test follows
// their traces and ends each game as closing its window would, or kills it.
#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <future>
#include <sstream>
#include <string>

#include "support/polling.h"
#include "tests/core/command_run.h"
#include "tests/core/demo_installation.h"
#include "tests/core/temp_folder.h"

inline std::string SourceDir() {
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
        program_logs::Keep("the game in " + install_.Path().string(), Log());
    }

    // Starts the game in the background with its arguments (the command
    // line) and further switches; its log goes to a file the test reads
    // while it runs. Without a script the game reads the display's real
    // keyboard and mouse.
    void Start(const std::string& display, uint16_t port, const std::string& script, const std::string& args = "",
               const std::string& switches = "") {
        std::string command = "cd " + install_.Path().string() + " && " +
                              (display.empty() ? "" : "DISPLAY=" + display + " ") +
                              "QOVA_TRACE=1 QOVA_NET_PORT=" + std::to_string(port) + " ";
        if (!script.empty()) {
            std::ofstream(install_.File("input.txt")) << script;
            command += "QOVA_INPUT_SCRIPT=input.txt ";
        }
        command += switches + " QOVA_QUIT_AFTER_TICKS=3000 QOVA_INSTALL_PATH=" + install_.Path().string() +
                   " sh -c 'echo $$ > pid; exec " + (DemoGameDir() / "qova").string() + " " + args +
                   "' > log.txt 2>&1";
        run_ = std::async(std::launch::async, [command] { return RunCommand(command); });
    }
    // The log so far; read on from where the last call stopped.
    std::string Log() const {
        std::ifstream in(install_.File("log.txt"), std::ios::binary);
        in.seekg(read_);
        std::stringstream more;
        more << in.rdbuf();
        log_ += more.str();
        read_ = std::streamoff(log_.size());
        return log_;
    }
    // Until the log has the trace line; false when the bound passes first.
    bool WaitFor(const std::string& line) const {
        const std::string wanted = "trace: " + line + "\n";
        return polling::WaitUntil([&] { return Log().find(wanted) != std::string::npos; },
                                  std::chrono::seconds(120));
    }
    // The tick the trace last named; 0 before the first.
    int Tick() const { return TickBefore(Log().size()); }
    // The tick during which the trace line first came; -1 while it has not.
    int TickOf(const std::string& line) const {
        const size_t at = Log().find("trace: " + line + "\n");
        return at == std::string::npos ? -1 : TickBefore(at);
    }
    // Until the game has run the tick; false when the bound passes first.
    bool WaitForTick(int tick) const {
        return polling::WaitUntil([&] { return Tick() >= tick; }, std::chrono::seconds(120));
    }
    // As the window's close: the game shuts down normally.
    void Stop() { Signal(SIGTERM); }
    // As a crash or a power cut: the game says nothing to anybody.
    void Kill() { Signal(SIGKILL); }
    int Finish() {
        Stop();
        return run_.valid() ? run_.get().status : -1;
    }
    std::string File(const std::string& name) const { return install_.File(name); }

private:
    void Signal(int signal) {
        pid_t pid = 0;
        std::ifstream(install_.File("pid")) >> pid;
        if (pid > 0 && !stopped_) ::kill(pid, signal);
        stopped_ = true;
    }
    int TickBefore(size_t end) const {
        const std::string key = "trace: tick ";
        const size_t at = log_.rfind(key, end);
        return at == std::string::npos ? 0 : std::atoi(log_.c_str() + at + key.size());
    }

    TempFolder install_;
    std::future<CommandRun> run_;
    bool stopped_ = false;
    mutable std::string log_;
    mutable std::streamoff read_ = 0;
};
