#pragma once
// Where the build laid out the demo installation: QOVA_GAME_DIR, else
// "game" beside the folder of the test programs.
#include <cstdlib>
#include <filesystem>

inline std::filesystem::path GameDir() {
    if (const char* game = std::getenv("QOVA_GAME_DIR")) return game;
    return std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "game";
}
