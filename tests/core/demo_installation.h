#pragma once
// The demo installation the build lays out, and copies of it for tests that
// let the game write into its installation folder.
#include <cstdlib>
#include <filesystem>
#include <string>

// The test environment names it; without it, it sits beside the test's
// working folder (build/tests).
inline std::filesystem::path DemoGameDir() {
    if (const char* dir = std::getenv("QOVA_GAME_DIR")) return dir;
    return std::filesystem::current_path().parent_path() / "game";
}

// The installation's data, copied without the program and without any
// options file a test left there.
inline void CopyDemoInstallation(const std::filesystem::path& to) {
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(DemoGameDir())) {
        const std::string name = entry.path().filename().string();
        if (name == "qova" || name == "options.sav") continue;
        std::filesystem::copy(entry.path(), to / name, std::filesystem::copy_options::recursive);
    }
}
