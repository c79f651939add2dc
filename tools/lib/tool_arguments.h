#pragma once
// The file arguments of a tool as absolute paths: the game's readers resolve
// relative names from the installation folder, the tool's names are
// relative to where it runs. Options (starting with '-') stay as given.
#include <filesystem>
#include <string>
#include <vector>

inline std::vector<std::string> ToolArguments(int argc, char** argv, int first) {
    std::vector<std::string> args;
    for (int i = first; i < argc; ++i)
        args.push_back(argv[i][0] == '-' ? argv[i] : std::filesystem::absolute(argv[i]).string());
    return args;
}
