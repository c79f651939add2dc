// The battle map's size from "data\\MapSize.txt": a section per world, 360
// for every value that cannot be read, divided by 10 for the ownership grid.
#include <gtest/gtest.h>

#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <string>

#include "battle/custom_battle_file.h"
#include "temp_installation.h"
#include "win/paths.h"

namespace {

// Gives each test a temporary installation and a way to put its own MapSize.txt there.
class MapSize : public TempInstallation {
protected:
    void Write(const char* text) {
        std::filesystem::create_directories(install_.Path() / "data");
        // The stream is a temporary, so the file is closed when this statement ends, before a
        // reader opens it; binary mode keeps the carriage returns as given.
        std::ofstream(install_.Path() / "data" / "MapSize.txt", std::ios::binary) << text;
    }
};

TEST_F(MapSize, EachValueReadsOrFallsBackTo360) {
    // Zero, negative, quoted and fractional values all fall back, and so does 3001, while 3000
    // still passes. Width and height fall back separately, as "no_z" keeps its 1800.
    Write("# sizes\r\n"
          "[field]\r\nSIZE_X = 1800\r\nSIZE_Z = 540\r\n"
          "[no_z]\r\nSIZE_X = 1800\r\n"
          "[zero]\r\nSIZE_X = 0\r\nSIZE_Z = -20\r\n"
          "[text]\r\nSIZE_X = \"wide\"\r\nSIZE_Z = 12.5\r\n"
          "[huge]\r\nSIZE_X = 3001\r\nSIZE_Z = 3000\r\n");
    struct Case {
        const char* section;
        int32_t raw_width, raw_height;
        bool found;
    } cases[] = {
        {"field", 1800, 540, true}, {"no_z", 1800, 360, false},   {"zero", 360, 360, false},
        {"text", 360, 360, false},  {"missing", 360, 360, false}, {"huge", 360, 3000, false},
    };
    for (const Case& c : cases) {
        // Starting from -1 shows that both outputs are written even when the result is false.
        int32_t w = -1, h = -1;
        EXPECT_EQ(read_map_size_raw(c.section, w, h), c.found) << c.section;
        EXPECT_EQ(w, c.raw_width) << c.section;
        EXPECT_EQ(h, c.raw_height) << c.section;
        EXPECT_EQ(read_map_size(c.section, w, h), c.found) << c.section;
        // For example 1800 becomes 180 cells, and the fallback 360 becomes 36.
        EXPECT_EQ(w, c.raw_width / 10) << c.section;
        EXPECT_EQ(h, c.raw_height / 10) << c.section;
    }
}

TEST_F(MapSize, WithoutTheFileAGridOf36By36) {
    int32_t w = 0, h = 0;
    EXPECT_FALSE(read_map_size("field", w, h));
    EXPECT_EQ(w, 36);
    EXPECT_EQ(h, 36);
}

// The demo installation names every world it has and the tests' field.
TEST(DemoMapSize, NamesEveryDemoAndTestWorld) {
    const char* source = std::getenv("QOVA_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    ::setenv("QOVA_INSTALL_PATH", source, 1);
    // The variable has just changed, so paths found earlier must be dropped here and again after
    // it is unset.
    win::ClearPathCache();
    struct Case {
        const char* world;
        int32_t cells;
    } cases[] = {{"village", 36},       {"crossroads", 54},    {"crossroads_nobuildings", 54},
                 {"rivercrossing", 54}, {"rivercrossing_nobuildings", 54}, {"battle_field", 18},
                 {"st clair", 54},      {"vire river", 54}};
    for (const Case& c : cases) {
        int32_t w = 0, h = 0;
        // The result matters for "village": its 36 cells are also what the fallback gives.
        EXPECT_TRUE(read_map_size(c.world, w, h)) << c.world;
        EXPECT_EQ(w, c.cells) << c.world;
        EXPECT_EQ(h, c.cells) << c.world;
    }
    ::unsetenv("QOVA_INSTALL_PATH");
    win::ClearPathCache();
}

}  // namespace
