// Ctrl+C in the terminal (SIGINT) and SIGTERM close the game the way its
// window's close command does, so it can be quit without a window manager.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/core/command_run.h"
#include "tests/ui/game_dir.h"

namespace {

// Ticks after which the game ends by itself, should the signal be lost.
constexpr int kBackstopTicks = 1500;

struct SignalledRun {
    bool exited = false;
    int status = -1;
    std::vector<std::string> trace;  // the lines after "trace: "
};

// Starts the installed game, sends it `signal` once start-up is done and
// keeps its trace until it ends.
SignalledRun RunAndSignal(int signal) {
    SignalledRun run;
    int out[2];
    if (::pipe(out) != 0) return run;
    const std::string dir = GameDir().string();
    const std::string game = dir + "/qova";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::dup2(out[1], 2);
        ::close(out[0]);
        ::close(out[1]);
        ::setenv("QOVA_TRACE", "1", 1);
        ::setenv("QOVA_QUIT_AFTER_TICKS", std::to_string(kBackstopTicks).c_str(), 1);
        ::setenv("QOVA_INSTALL_PATH", dir.c_str(), 1);
        ::execl(game.c_str(), game.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    if (pid < 0) {
        ::close(out[0]);
        return run;
    }
    FILE* log = ::fdopen(out[0], "r");
    char line[4096];
    bool sent = false;
    std::string all;
    while (std::fgets(line, sizeof line, log)) {
        std::string text(line);
        all += text;
        if (text.rfind("trace: ", 0) != 0) continue;
        run.trace.push_back(text.substr(7, text.find('\n') - 7));
        if (!sent && run.trace.back().rfind("start 28 ", 0) == 0) {
            ::kill(pid, signal);
            sent = true;
        }
    }
    std::fclose(log);
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.exited = WIFEXITED(status);
    run.status = run.exited ? WEXITSTATUS(status) : -1;
    program_logs::Keep("the game signalled " + std::to_string(signal), all);
    return run;
}

}  // namespace

TEST(GameSignals, InterruptAndTerminateShutDownNormally) {
    for (int signal : {SIGINT, SIGTERM}) {
        SignalledRun run = RunAndSignal(signal);
        ASSERT_TRUE(run.exited) << "signal " << signal << " killed the game";
        EXPECT_EQ(run.status, 0) << signal;
        ASSERT_FALSE(run.trace.empty()) << signal;
        // Every shutdown step ran, and the signal ended the loop, not the backstop.
        EXPECT_EQ(run.trace.back().rfind("shutdown 16 ", 0), 0u) << signal << ": " << run.trace.back();
        bool backstop = false;
        for (const std::string& t : run.trace) backstop |= t == "tick " + std::to_string(kBackstopTicks);
        EXPECT_FALSE(backstop) << signal;
    }
}
