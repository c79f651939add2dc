// Data-file checksums over a made-up installation, and the version text.
#include "core/data_checksums.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "core/temp_folder.h"
#include "tests/ui/game_dir.h"
#include "win/paths.h"

namespace fs = std::filesystem;
using QV_Util::kDataFileCount;
using QV_Util::String;

namespace {

// The data-base files in checksum order.
const char* const kFiles[kDataFileCount] = {
    "3D_Elements.txt", "animdatabase.azz", "GE_Groups.txt", "GE_Units.txt", "GE_Vehicle.txt",
    "GE_Weapons.txt",  "Mini_data.txt",    "US_Groups.txt", "US_Units.txt", "US_Vehicle.txt",
    "US_Weapons.txt",  "GENames.txt",      "USNames.txt",
};

// Runs each test on a fresh installation folder holding data/BASE (letter
// case as the resolver finds it) with all 13 files; file i holds the bytes
// i+1 and 0x10, so its checksum is (i+1) ^ 0x10.
class DataChecksumTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in the set-up makes GoogleTest skip the test body, so no test runs
        // without its folder.
        ASSERT_TRUE(folder_.Ok());
        dir_ = folder_.Path();
        const char* old = std::getenv("QOVA_INSTALL_PATH");
        // Remembers whether the variable was set at all, since unset and set to nothing must be
        // restored differently.
        hadOld_ = old != nullptr;
        // Copied before the variable is changed, because the pointer from getenv may not stay
        // valid after setenv.
        old_ = old ? old : "";
        fs::create_directories(dir_ / "data" / "BASE");
        for (int i = 0; i < kDataFileCount; ++i)
            Write(kFiles[i], std::string{static_cast<char>(i + 1), '\x10'});
        setenv("QOVA_INSTALL_PATH", dir_.c_str(), 1);
        // The table, the error text and the flag are globals that outlive a test, so each test
        // starts them from known values.
        std::memset(DataFileChecksums, 0, sizeof DataFileChecksums);
        DataFileChecksumError = String("No Error");
        DataFileChecksumsComputed = false;
    }
    void TearDown() override {
        if (hadOld_)
            setenv("QOVA_INSTALL_PATH", old_.c_str(), 1);
        else
            unsetenv("QOVA_INSTALL_PATH");
    }

    void Write(const char* name, const std::string& content) {
        std::ofstream(dir_ / "data" / "BASE" / name, std::ios::binary) << content;
    }
    // File 0 gives 1 ^ 0x10 = 0x11 and file 12 gives 13 ^ 0x10 = 0x1d. All 13 values are different
    // and none is 0, so an entry in the wrong place or never filled can be told apart.
    static uint8_t Expected(int i) { return static_cast<uint8_t>((i + 1) ^ 0x10); }

    TempFolder folder_;
    fs::path dir_;
    bool hadOld_ = false;
    std::string old_;
};

}  // namespace

TEST_F(DataChecksumTest, AllFilesPresentFillTheTable) {
    EXPECT_TRUE(QV_Util::ComputeDataFileChecksums());
    EXPECT_TRUE(DataFileChecksumsComputed);
    for (int i = 0; i < kDataFileCount; ++i)
        EXPECT_EQ(DataFileChecksums[i], Expected(i)) << i;
    EXPECT_EQ(DataFileChecksumError, String("No Error"));
}

TEST_F(DataChecksumTest, MissingFileStopsAndIsNamed) {
    fs::remove(dir_ / "data" / "BASE" / "GE_Units.txt");
    EXPECT_FALSE(QV_Util::ComputeDataFileChecksums());
    // The flag says that the pass has run, not that it succeeded; the return value and the error
    // text tell that.
    EXPECT_TRUE(DataFileChecksumsComputed);
    EXPECT_EQ(DataFileChecksumError, String("GE_Units.txt"));
    // The missing file is number 3 in checksum order: the three before it are already in the
    // table, and the rest keep the zeros from the set-up.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(DataFileChecksums[i], Expected(i)) << i;
    for (int i = 3; i < kDataFileCount; ++i)
        EXPECT_EQ(DataFileChecksums[i], 0) << i;
}

TEST_F(DataChecksumTest, FileChecksumIsXorOfItsBytes) {
    struct Case {
        std::string content;
        uint8_t checksum;
    };
    // 0x12 ^ 0x34 = 0x26, while equal bytes cancel in pairs, so two of 0x55 or 5000 of 0x01 come
    // to 0, the same as an empty file.
    const Case cases[] = {{"\x12\x34", 0x26}, {"", 0}, {"\x55\x55", 0}, {std::string(5000, '\x01'), 0}};
    for (const Case& c : cases) {
        Write("probe.bin", c.content);
        EXPECT_EQ(QV_Util::GetFileChecksum("Data\\Base\\probe.bin"), c.checksum);
    }
    // A missing file also gives 0, so the checksum alone does not tell it from an empty one.
    EXPECT_EQ(QV_Util::GetFileChecksum("Data\\Base\\missing.bin"), 0);
}

TEST_F(DataChecksumTest, TablesCompareByteForByte) {
    // The comparison is against the global table, so that has to be filled first.
    ASSERT_TRUE(QV_Util::ComputeDataFileChecksums());
    const uint8_t local[kDataFileCount] = {0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17,
                                           0x18, 0x19, 0x1a, 0x1b, 0x1c, 0x1d};
    uint8_t other[kDataFileCount];
    std::memcpy(other, local, sizeof other);
    EXPECT_TRUE(QV_Util::CompareDataFileChecksums(other));
    // Every byte counts, in its own place.
    for (int i = 0; i < kDataFileCount; ++i) {
        std::memcpy(other, local, sizeof other);
        // No entry has its top bit set, so this changes the byte whatever its place.
        other[i] ^= 0x80;
        EXPECT_FALSE(QV_Util::CompareDataFileChecksums(other)) << i;
    }
    std::memcpy(other, local, sizeof other);
    // The same bytes in another order have the same sum and XOR, so only a comparison place by
    // place notices the swap.
    std::swap(other[0], other[12]);
    EXPECT_FALSE(QV_Util::CompareDataFileChecksums(other));
}

// The installation the build lays out holds every file the pass reads, so a
// two-player game can start on it.
TEST(DataChecksumDemo, PassSucceedsOnTheBuiltInstallation) {
    const char* old = std::getenv("QOVA_INSTALL_PATH");
    const std::string previous = old ? old : "";
    setenv("QOVA_INSTALL_PATH", GameDir().c_str(), 1);
    // Paths resolved under another installation must not be reused here; the cache is cleared
    // again at the end for the tests that follow.
    win::ClearPathCache();
    std::memset(DataFileChecksums, 0, sizeof DataFileChecksums);
    DataFileChecksumError = String("No Error");
    DataFileChecksumsComputed = false;

    EXPECT_TRUE(QV_Util::ComputeDataFileChecksums());
    EXPECT_STREQ(DataFileChecksumError.GetNarrow(), "No Error");
    // Index 1 is the animation records' file as shipped.
    std::ifstream in(GameDir() / "data" / "base" / "animdatabase.azz", std::ios::binary);
    ASSERT_TRUE(in.good());
    // Worked out here from the file's bytes, apart from the code under test, to check the table
    // entry against it.
    uint8_t sum = 0;
    for (char c; in.get(c);) sum ^= static_cast<uint8_t>(c);
    EXPECT_EQ(DataFileChecksums[1], sum);

    if (old)
        setenv("QOVA_INSTALL_PATH", previous.c_str(), 1);
    else
        unsetenv("QOVA_INSTALL_PATH");
    win::ClearPathCache();
}

TEST(VersionText, IsProductNameAndVersion) {
    EXPECT_EQ(QV_Util::VersionText(), String("QOVA 1.00"));
}
