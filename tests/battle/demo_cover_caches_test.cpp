// Every demo battle's world comes with its cover cache from the build, so no
// battle computes one while its player waits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/demo_installation.h"

namespace fs = std::filesystem;

namespace {

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// The world file a battle names ("models\world\village.wld"), as a name
// within the world folder.
std::string WorldOf(const fs::path& battle) {
    std::ifstream in(battle);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("WORLDFILE", 0) != 0) continue;
        const size_t open = line.find('"'), close = line.rfind('"');
        if (open == std::string::npos || close <= open) return "";
        const std::string path = line.substr(open + 1, close - open - 1);
        return path.substr(path.find_last_of("\\/") + 1);
    }
    return "";
}

}  // namespace

TEST(DemoCoverCaches, EveryDemoBattlesWorldHasAWholeCacheBesideIt) {
    const fs::path worlds = DemoGameDir() / "models" / "world";
    std::vector<std::string> names;  // lower case, as the game's paths match
    for (const auto& e : fs::directory_iterator(worlds)) names.push_back(Lower(e.path().filename().string()));
    if (std::none_of(names.begin(), names.end(), [](const std::string& n) { return n.ends_with(".cov"); }))
        GTEST_SKIP() << "no cover cache is built (QOVA_WORLD_COVER=ON)";

    int battles = 0;
    for (const auto& e : fs::directory_iterator(DemoGameDir() / "game" / "battles")) {
        if (Lower(e.path().extension().string()) != ".btl") continue;
        ++battles;
        const std::string world = Lower(WorldOf(e.path()));
        ASSERT_TRUE(world.ends_with(".wld")) << e.path();
        const std::string cache = world.substr(0, world.size() - 4) + ".cov";
        const auto found = std::find(names.begin(), names.end(), cache);
        ASSERT_NE(found, names.end()) << e.path().filename() << ": " << cache << " is not built";
        // 16 bytes a cell and 4 a row start: 16 N^2 + 4 N for a map of N x N.
        fs::path file;
        for (const auto& w : fs::directory_iterator(worlds))
            if (Lower(w.path().filename().string()) == cache) file = w.path();
        const uintmax_t size = fs::file_size(file);
        bool whole = false;
        for (uintmax_t n = 1; 16 * n * n + 4 * n <= size; ++n) whole |= 16 * n * n + 4 * n == size;
        EXPECT_TRUE(whole) << file << ": " << size << " bytes";
    }
    EXPECT_GE(battles, 5);
}
