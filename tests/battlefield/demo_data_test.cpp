// The demo installation's data bases load whole through the real loaders,
// and qova-db dumps them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "battle/data_bases.h"
#include "battlefield/data_base.h"
#include "battlefield/mini_data.h"
#include "core/file_helpers.h"
#include "data_base_fixture.h"
#include "win/message_box.h"

namespace {


// The test environment names the source and game folders; without it they
// are found from this file and the test's working folder (build/tests).
std::filesystem::path SourceDir() {
    if (const char* dir = std::getenv("QOVA_SOURCE_DIR")) return dir;
    return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path();
}
std::filesystem::path GameDir() {
    if (const char* dir = std::getenv("QOVA_GAME_DIR")) return dir;
    return std::filesystem::current_path().parent_path() / "game";
}

class DemoData : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(SourceDir());
        ::setenv("QOVA_INSTALL_PATH", SourceDir().c_str(), 1);
        free_data_base_tables();
        reset_tuning_defaults();
        load_data_bases();
    }
    void TearDown() override {
        free_data_base_tables();
        reset_tuning_defaults();
        ::unsetenv("QOVA_INSTALL_PATH");
        std::filesystem::current_path(previous_);
    }
    std::filesystem::path previous_;
    win::MessageBoxCapture boxes_;
};

}  // namespace

TEST_F(DemoData, LoadsWithoutAnyBox) {
    EXPECT_TRUE(boxes_.Boxes().empty()) << boxes_.Boxes().front().text;
    EXPECT_GE(Unit_data_base->count, 20);
    EXPECT_GE(Weapon_data_base->count, 20);
    EXPECT_EQ(Vehicle_data_base->count, 4);
    EXPECT_GE(Group_data_base->count, 12);
    EXPECT_GE(ElementCount, 60);
}

TEST_F(DemoData, EveryIdResolves) {
    for (int i = 0; i < Unit_data_base->count; ++i) {
        const UnitTypeRecord& u = Unit_data_base->rows[i];
        for (int slot = 0; slot < 4; ++slot) {
            bool hasAmmo = false;
            for (int t = 0; t < 5; ++t) hasAmmo |= u[21 + 5 * slot + t] > 0;
            EXPECT_EQ(u[17 + slot] >= 0, hasAmmo) << u.text(0) << " slot " << slot;
        }
    }
    for (int i = 0; i < Group_data_base->count; ++i) {
        GroupTypeRecord& g = Group_data_base->rows[i];
        EXPECT_GT(g[180], 0) << g.text(0);
        for (int m = 0; m < g[180]; ++m) EXPECT_GE(g[24 + m], 0) << g.text(0) << " member " << m;
        if (g[178] != 0) {
            EXPECT_GE(g[23], 0) << g.text(0);
        }
        EXPECT_TRUE(Group_data_base->derive_type_indices(i)) << g.text(0);
    }
    for (int i = 0; i < Vehicle_data_base->count; ++i) {
        const VehicleTypeRecord& v = Vehicle_data_base->rows[i];
        EXPECT_GE(v[40], 0) << v.text(0);
        EXPECT_GT(v.real(29), 0.0f) << v.text(0);
    }
}

TEST_F(DemoData, AnimationSetsAndElementRoles) {
    // Each infantry set the defaults borrow from, and each vehicle's crew set.
    for (int base : {0, 500, 1500, 4000})
        for (int n : {1, 2, 10, 19, 200, 208, 211}) EXPECT_TRUE(AnimRecordRead[base + n]) << base + n;
    for (int i = 0; i < Vehicle_data_base->count; ++i)
        EXPECT_TRUE(AnimRecordRead[Vehicle_data_base->rows[i][10] - 1 + 10]) << Vehicle_data_base->rows[i].text(0);
    EXPECT_STREQ(elements_data_base[59].text(0), "crater");
    EXPECT_TRUE(elements_data_base[18][34] & 8);  // building floor
    EXPECT_EQ(elements_data_base[19][34] & 1, 1);  // walls stop sight
    EXPECT_EQ(WeatherSightCosts[3], 5);
    EXPECT_EQ(BuildingDamageTriggers[2][4], 540);
    EXPECT_EQ(BuildingDamageTriggers[3][4], 0);
}

TEST_F(DemoData, SoldierNamesForBothSides) {
    char name[26];
    for (int nation : {0, 1, 2, 3, 4}) {
        pick_soldier_name(nation, name);
        EXPECT_STRNE(name, "Unknown") << nation;
    }
}

TEST(QovaDb, DumpsTheDemoInstallation) {
    const std::string game = GameDir().string();
    const std::string tool = (GameDir().parent_path() / "tools" / "qova-db" / "qova-db").string();
    if (!std::filesystem::exists(tool)) GTEST_SKIP() << "qova-db not built";
    FILE* out = ::popen((tool + " dump " + game + " 2>&1").c_str(), "r");
    ASSERT_NE(out, nullptr);
    std::string text;
    char buffer[4096];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, out)) text.append(buffer, n);
    EXPECT_EQ(::pclose(out), 0) << text.substr(0, 200);
    EXPECT_NE(text.find("# units "), std::string::npos);
    EXPECT_NE(text.find("unit 0\t0-6=\"Rifleman\"\t7=0\t8=1001"), std::string::npos);
    EXPECT_NE(text.find("# elements 60"), std::string::npos);

    out = ::popen((tool + " dump /no/such/folder 2>&1").c_str(), "r");
    ASSERT_NE(out, nullptr);
    text.clear();
    while (size_t n = std::fread(buffer, 1, sizeof buffer, out)) text.append(buffer, n);
    EXPECT_NE(::pclose(out), 0);
    EXPECT_EQ(text, "qova-db: cannot enter /no/such/folder\n");

    // An installation without data bases: one line, the first box.
    const std::filesystem::path empty = std::filesystem::temp_directory_path() / ("qova_db_empty_" + std::to_string(::getpid()));
    std::filesystem::create_directories(empty);
    out = ::popen((tool + " dump " + empty.string() + " 2>&1").c_str(), "r");
    ASSERT_NE(out, nullptr);
    text.clear();
    while (size_t n = std::fread(buffer, 1, sizeof buffer, out)) text.append(buffer, n);
    EXPECT_NE(::pclose(out), 0);
    EXPECT_EQ(text, "qova-db: Unable to open data\\base\\3d_elements.txt\n");
    std::filesystem::remove_all(empty);
}
