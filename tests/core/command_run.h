#pragma once
// Runs a shell command and keeps what it printed (standard error too) and
// its exit status, for tests that drive the game and its tools from outside.
// What every such run printed is shown when the test fails.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "support/polling.h"

namespace program_logs {

struct Log {
    std::string what, text;
};

// Runs may end on other threads (games side by side).
inline std::mutex& KeptLock() {
    static std::mutex lock;
    return lock;
}
inline std::vector<Log>& Kept() {
    static std::vector<Log> logs;
    return logs;
}

// At the end of a failed test, the logs of the programs it ran, each cut to
// its last lines (a test that reads the log for itself may say more).
class Printer : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        std::lock_guard<std::mutex> hold(KeptLock());
        Kept().clear();
    }
    void OnTestEnd(const ::testing::TestInfo& test) override {
        std::lock_guard<std::mutex> hold(KeptLock());
        if (test.result() && test.result()->Failed())
            for (const Log& log : Kept()) {
                constexpr size_t kLines = 150;
                size_t from = 0, lines = 0;
                for (size_t i = log.text.size(); i-- > 0;)
                    if (log.text[i] == '\n' && i + 1 < log.text.size() && ++lines == kLines) {
                        from = i + 1;
                        break;
                    }
                std::printf("---- %s printed%s:\n%s%s---- end\n", log.what.c_str(),
                            from > 0 ? " (its last lines)" : "", log.text.c_str() + from,
                            log.text.empty() || log.text.back() == '\n' ? "" : "\n");
                std::fflush(stdout);
            }
        Kept().clear();
    }
};

// Keeps a run's output for the test's failure; the printer is listed at the
// first run.
inline void Keep(const std::string& what, const std::string& text) {
    static const bool listed = [] {
        ::testing::UnitTest::GetInstance()->listeners().Append(new Printer);
        return true;
    }();
    (void)listed;
    std::lock_guard<std::mutex> hold(KeptLock());
    Kept().push_back({what, text});
}

}  // namespace program_logs

struct CommandRun {
    int status = -1;  // -1 when it did not exit normally
    std::string output;
};

inline CommandRun RunCommand(const std::string& command) {
    CommandRun run;
    FILE* out = ::popen((polling::Bounded(command) + " 2>&1").c_str(), "r");
    if (!out) return run;
    char buffer[4096];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, out)) run.output.append(buffer, n);
    const int status = ::pclose(out);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    program_logs::Keep(command.substr(0, 200) + " (status " + std::to_string(run.status) + ")", run.output);
    return run;
}

// In the sanitizer build the leak checker now and then fails in its own
// thread tracer while it stops the program's threads at exit ("Tracer caught
// signal 11"); that says nothing about the program, so such a run of the
// game is repeated, at most twice. A leak it reports still fails the test.
inline bool LeakCheckerFailedItself(const std::string& output) {
    return output.find("LeakSanitizer has encountered a fatal error") != std::string::npos;
}

inline CommandRun RunGameCommand(const std::string& command) {
    CommandRun run = RunCommand(command);
    for (int again = 0; again < 2 && LeakCheckerFailedItself(run.output); ++again) run = RunCommand(command);
    return run;
}
