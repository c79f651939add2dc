// Truncated and corrupted copies of the demo data bases load without a
// crash: every reader bounds what it copies and stores.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "battle/data_bases.h"
#include "battlefield/data_base.h"
#include "battlefield/mini_data.h"
#include "data_base_fixture.h"

namespace {

// Three parent_path steps climb from tests/battlefield/damaged_files_test.cpp to the source root;
// QOVA_SOURCE_DIR replaces that root when set. A file that can't be opened comes back as an empty
// string, which the caller asserts against.
std::string ReadDemoFile(const std::string& name) {
    std::filesystem::path source = std::filesystem::path(__FILE__).parent_path().parent_path().parent_path();
    if (const char* dir = std::getenv("QOVA_SOURCE_DIR")) source = dir;
    std::ifstream in(source / "data" / "base" / name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

const char* const DemoFiles[] = {"US_UNITS.TXT",   "GE_UNITS.TXT",  "US_WEAPONS.TXT", "GE_WEAPONS.TXT",
                                 "US_VEHICLE.TXT", "GE_VEHICLE.TXT", "US_GROUPS.TXT",  "GE_GROUPS.TXT",
                                 "3d_elements.txt", "animdatabase.azz", "MINI_DATA.TXT"};

// A small deterministic byte scrambler, so failures repeat.
uint32_t Next(uint32_t& state) {
    // Unsigned arithmetic wraps modulo 2^32. The low bits of such a generator repeat after short
    // periods, so the lowest eight are dropped before callers take a remainder.
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

}  // namespace

TEST(DamagedDataBases, TruncatedAndCorruptedCopiesLoad) {
    // The damage rotates with round % 3: a cut, 40 flipped bytes, or an oversized tail, with 5
    // flips in the first and last kinds. Twelve rounds give each kind four seeds.
    for (int round = 0; round < 12; ++round) {
        InstallFolder folder;
        uint32_t state = 77u + static_cast<uint32_t>(round);
        for (const char* name : DemoFiles) {
            std::string text = ReadDemoFile(name);
            ASSERT_FALSE(text.empty()) << name;
            // The remainder is at most size - 1, so at least one byte goes and the text may end up
            // empty; the flip loop checks for that before dividing by its size.
            if (round % 3 == 0) text.resize(Next(state) % text.size());
            const int flips = round % 3 == 1 ? 40 : 5;
            for (int i = 0; i < flips && !text.empty(); ++i) {
                const char junk[] = {'\t', '\n', '\r', '-', '9', '[', '"', '<', '=', '#', '\0', 'x'};
                text[Next(state) % text.size()] = junk[Next(state) % sizeof junk];
            }
            // One field of 20000 digits, 3000 empty fields and a number too large for 32 bits.
            if (round % 3 == 2) text += std::string(20000, '7') + "\t" + std::string(3000, '\t') + "\n-99999999999\n";
            folder.Write(name, text);
        }
        free_data_base_tables();
        load_data_bases();
        EXPECT_LE(Unit_data_base->count, MaxUnitTypes);
        EXPECT_LE(Group_data_base->count, MaxGroupTypes);
        EXPECT_LE(ElementCount, MaxElements);
        load_tree_and_ground_data();
        for (int i = 0; i < Group_data_base->count; ++i) {
            const GroupTypeRecord& g = Group_data_base->rows[i];
            // Holds only if the terminator survived within the field, however long the description
            // read.
            EXPECT_LE(std::strlen(g.text(GroupDescriptionAt)), static_cast<size_t>(GroupDescriptionChars));
        }
    }
    free_data_base_tables();
    reset_tuning_defaults();
}
