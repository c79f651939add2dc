#pragma once
// Runs a shell command and keeps what it printed (standard error too) and
// its exit status, for tests that drive the game and its tools from outside.
#include <sys/wait.h>

#include <cstdio>
#include <string>

struct CommandRun {
    int status = -1;  // -1 when it did not exit normally
    std::string output;
};

inline CommandRun RunCommand(const std::string& command) {
    CommandRun run;
    FILE* out = ::popen((command + " 2>&1").c_str(), "r");
    if (!out) return run;
    char buffer[4096];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, out)) run.output.append(buffer, n);
    const int status = ::pclose(out);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}
