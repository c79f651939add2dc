#pragma once
// Runs a shell command and keeps what it printed (standard error too) and
// its exit status, for tests that drive the game and its tools from outside.
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "support/polling.h"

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
