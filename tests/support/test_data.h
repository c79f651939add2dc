#pragma once
// The test tree's data folder. CTest names it; the compiler's form of
// __FILE__ may be relative to the build folder (a compiler cache rewrites
// it), so that is only the fallback for a test binary run by hand.
#include <cstdlib>
#include <filesystem>

inline std::filesystem::path TestDataDir() {
    if (const char* dir = std::getenv("QOVA_TEST_DATA")) return dir;
    return std::filesystem::path(__FILE__).parent_path().parent_path() / "data";
}
