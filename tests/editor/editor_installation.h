#pragma once
// Installations for the editor's files outside the test process: the demo
// installation linked, with save folders of the test's own and a stock
// battle folder of links, so that a test can add its own battles.
#include <filesystem>

#include "tests/core/demo_installation.h"

inline void LinkEditorInstallation(const std::filesystem::path& to) {
    namespace fs = std::filesystem;
    LinkDemoInstallationWithOwnSaves(to);
    fs::remove(to / "game" / "battles");
    fs::create_directories(to / "game" / "battles");
    for (const fs::directory_entry& e : fs::directory_iterator(DemoGameDir() / "game" / "battles"))
        fs::create_symlink(e.path(), to / "game" / "battles" / e.path().filename());
}
