#pragma once
// Runs one of the built tools and collects what it prints.
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/polling.h"

// The tool NAME as built beside the test programs.
inline std::filesystem::path BuiltTool(const char* name) {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "../tools" / name / name;
}

// Exit code and standard output of the tool.
inline int RunBuiltTool(const std::filesystem::path& tool, const std::string& arguments, std::string& output) {
    std::string command = tool.string() + " " + arguments;
    FILE* pipe = popen(polling::Bounded(command).c_str(), "r");
    if (!pipe) return -1;
    output.clear();
    char buffer[512];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The lines of a tool's output that start with the prefix.
inline std::vector<std::string> OutputLines(const std::string& output, const std::string& prefix) {
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    return lines;
}

// The 16 hash digits of the first line of the text that starts with the
// prefix (a hash line "... tick T hash H ..."), or "".
inline std::string HashAfter(const std::string& text, const std::string& prefix) {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size(), 16);
    return "";
}

// The hash a traced qova-battle run printed, with a hash every tick, at the
// battle's turn T: its ticks count from the run's start, deployment
// included, and its k-th trace line is tick k; the trace's turns count
// again from the battle's start. "" when the run did not reach it.
inline std::string ToolHashAtBattleTurn(const std::string& output, int turn) {
    const std::vector<std::string> trace = OutputLines(output, "trace turn ");
    const std::string wanted = "trace turn " + std::to_string(turn) + " ";
    for (size_t k = trace.size(); k-- > 0;)
        if (trace[k].rfind(wanted, 0) == 0) return HashAfter(output, "tick " + std::to_string(k + 1) + " hash ");
    return "";
}

// Why a game run on the test field cannot be held against qova-battle's
// (the battle field world or the tool not built), or "" when it can.
inline std::string BattleFieldSkipReason(const char* gameDir) {
    if (!std::filesystem::exists(std::filesystem::path(gameDir) / "models" / "world" / "battle_field.wld"))
        return "the battle field world is not built";
    if (!std::filesystem::exists(BuiltTool("qova-battle"))) return "qova-battle is not built";
    return "";
}
