#pragma once
// Installations for the editor's files outside the test process: the demo
// installation linked, with a "game" folder of its own (the demo battles,
// operations and campaigns linked, the save folders empty and the test's),
// and group-type files whose type codes are replaced type by type.
//
// The editor takes a type's side from its code (side 0 from 1000 to 1999),
// while the demo numbers its American types from 2001: a copy renumbers
// them so that a battle made in the editor names types of both sides.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/core/demo_installation.h"

// The file's lines with the type code (the fourth field of each line after
// the three heading lines) of type k replaced by codes[k] while there is
// one.
inline void RenumberGroupTypes(const std::filesystem::path& from, const std::filesystem::path& to,
                               const std::vector<int>& codes) {
    std::ifstream in(from);
    std::ofstream out(to);
    std::string line;
    for (size_t n = 0, type = 0; std::getline(in, line); ++n) {
        if (n >= 3 && !line.empty()) {
            size_t at = 0;
            for (int tab = 0; tab < 3; ++tab) at = line.find('\t', at) + 1;
            const size_t end = line.find('\t', at);
            if (type < codes.size()) line.replace(at, end - at, std::to_string(codes[type]));
            ++type;
        }
        out << line << "\n";
    }
}

inline void LinkEditorInstallation(const std::filesystem::path& to, const std::vector<int>& usCodes,
                                   const std::vector<int>& germanCodes) {
    namespace fs = std::filesystem;
    LinkDemoInstallation(to);
    const fs::path demo = DemoGameDir();
    fs::remove(to / "data");
    fs::create_directories(to / "data" / "base");
    for (const fs::directory_entry& e : fs::directory_iterator(demo / "data"))
        if (e.path().filename() != "base") fs::create_symlink(e.path(), to / "data" / e.path().filename());
    for (const fs::directory_entry& e : fs::directory_iterator(demo / "data" / "base")) {
        const std::string name = e.path().filename().string();
        if (name == "US_GROUPS.TXT") RenumberGroupTypes(e.path(), to / "data" / "base" / name, usCodes);
        else if (name == "GE_GROUPS.TXT") RenumberGroupTypes(e.path(), to / "data" / "base" / name, germanCodes);
        else fs::create_symlink(e.path(), to / "data" / "base" / name);
    }
    fs::remove(to / "game");
    fs::create_directories(to / "game");
    for (const fs::directory_entry& e : fs::directory_iterator(demo / "game"))
        if (e.path().filename() != "save" && e.path().filename() != "battles")
            fs::create_symlink(e.path(), to / "game" / e.path().filename());
    // Battles linked one by one, so a test can add its own.
    fs::create_directories(to / "game" / "battles");
    for (const fs::directory_entry& e : fs::directory_iterator(demo / "game" / "battles"))
        fs::create_symlink(e.path(), to / "game" / "battles" / e.path().filename());
    for (const char* dir : {"custombattles", "operations", "campaigns"})
        fs::create_directories(to / "game" / "save" / dir);
}
