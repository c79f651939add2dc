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
// options file a test left there. Other tests' games write into the
// installation meanwhile: their files half-written (beside the target, then
// renamed) are not copied, and a file gone while the copy runs is skipped.
inline void CopyDemoInstallation(const std::filesystem::path& to) {
    namespace fs = std::filesystem;
    const fs::path from = DemoGameDir();
    fs::create_directories(to);
    for (auto it = fs::recursive_directory_iterator(from); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path relative = fs::relative(it->path(), from);
        const std::string name = it->path().filename().string();
        if (it.depth() == 0 && (name == "qova" || name == "options.sav")) continue;
        if (it->path().extension() == ".tmp") continue;
        std::error_code error;
        if (it->is_directory(error)) {
            fs::create_directories(to / relative);
            continue;
        }
        fs::copy_file(it->path(), to / relative, fs::copy_options::overwrite_existing, error);
        if (error && fs::exists(it->path())) throw fs::filesystem_error("cannot copy", it->path(), error);
    }
}

// The installation's folders and files linked, not copied, without the
// program and any options file: a game or a test may write its options
// there while every picture, model and sound is read from the build.
inline void LinkDemoInstallation(const std::filesystem::path& to) {
    namespace fs = std::filesystem;
    const fs::path from = DemoGameDir();
    fs::create_directories(to);
    for (const fs::directory_entry& entry : fs::directory_iterator(from)) {
        const std::string name = entry.path().filename().string();
        if (name == "qova" || name == "options.sav" || entry.path().extension() == ".tmp") continue;
        fs::create_symlink(entry.path(), to / name);
    }
}

// The installation linked, but for a "game" folder of links whose save
// folders are the test's own: the saves a game or tool writes land there.
inline void LinkDemoInstallationWithOwnSaves(const std::filesystem::path& to) {
    namespace fs = std::filesystem;
    LinkDemoInstallation(to);
    fs::remove(to / "game");
    fs::create_directory(to / "game");
    for (const fs::directory_entry& entry : fs::directory_iterator(DemoGameDir() / "game")) {
        if (entry.path().filename() == "save") continue;
        fs::create_symlink(entry.path(), to / "game" / entry.path().filename());
    }
    for (const char* dir : {"game/save/operations", "game/save/campaigns", "game/save/custombattles"})
        fs::create_directories(to / dir);
}
