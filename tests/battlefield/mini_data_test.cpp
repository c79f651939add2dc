// The battle tuning file: thresholds, weather costs, tree data and the kit
// draws its randomisation takes.
#include <gtest/gtest.h>

#include "battlefield/mini_data.h"
#include "core/random.h"
#include "environment/environment_seam.h"
#include "environment/static_models.h"
#include "data_base_fixture.h"

namespace {

// Shared by the whole test program, so a test that reads it must set it to zero first.
int g_treeLoads = 0;

struct CountedTreeLoads : EnvironmentSeam {
    void LoadTreeModels() override { ++g_treeLoads; }
};

// Puts the global tuning tables back to their defaults before and after a test. The destructor's
// body runs before the seam member is destroyed, so the environment is unhooked while the object
// it may point to still exists.
struct Tuning {
    Tuning() { reset_tuning_defaults(); }
    ~Tuning() {
        reset_tuning_defaults();
        SetEnvironmentSeam(nullptr);
    }
    CountedTreeLoads seam;
};

}  // namespace

TEST(TuningFile, DamageTriggersAndWeather) {
    InstallFolder folder;
    Tuning tuning;
    folder.Write("MINI_DATA.TXT",
                 "[DAMAGE_TRIGGER]\nTRIGGER_3 = 50\nTRIGGER_20 = 9\n"
                 "[WEATHER]\nCLEAR = 1\nRAIN = 2\nLIGHTFOG = 3\nHEAVYFOG = 4\nNIGHT = 5\nSNOW = 6\n");
    load_damage_triggers_and_weather();
    // Trigger k lands in row k / 5, column k % 5, so TRIGGER_3 sets only [0][3]. TRIGGER_20 would
    // open a fifth row and has no effect. The fourth row stays zero.
    const int32_t expected[4][5] = {{40, 100, 170, 50, 300}, {40, 100, 170, 270, 300}, {40, 100, 170, 270, 300}, {0, 0, 0, 0, 0}};
    for (int c = 0; c < 4; ++c)
        for (int s = 0; s < 5; ++s) EXPECT_EQ(BuildingDamageTriggers[c][s], expected[c][s]) << c << "," << s;
    for (int w = 0; w < WeatherKinds; ++w) EXPECT_EQ(WeatherSightCosts[w], w + 1);

    std::string all = "[DAMAGE_TRIGGER]\n";
    // Fifteen keys fill three rows of five with k + 1, so the last key, 14, puts 15 at [2][4].
    for (int k = 0; k < 15; ++k) all += "TRIGGER_" + std::to_string(k) + " = " + std::to_string(k + 1) + "\n";
    folder.Write("MINI_DATA.TXT", all);
    load_damage_triggers_and_weather();
    EXPECT_EQ(BuildingDamageTriggers[2][4], 15);
    for (int s = 0; s < 5; ++s) EXPECT_EQ(BuildingDamageTriggers[3][s], 0);
    EXPECT_EQ(WeatherSightCosts[4], 5);  // no weather section: unchanged
}

TEST(TuningFile, MissingFileKeepsDefaults) {
    InstallFolder folder;
    Tuning tuning;
    // Nothing was written to the folder, so both loaders run without a tuning file.
    load_damage_triggers_and_weather();
    load_tree_and_ground_data();
    EXPECT_EQ(BuildingDamageTriggers[0][4], 300);
    EXPECT_EQ(TreeAlphaSort, 1);
    EXPECT_EQ(TreeKindCount, 36);
    EXPECT_EQ(WindSpeed, 1);
}

TEST(TuningFile, TreeDataAndItsDraws) {
    InstallFolder folder;
    Tuning tuning;
    SetEnvironmentSeam(&tuning.seam);
    g_treeLoads = 0;
    folder.Write("MINI_DATA.TXT",
                 "[USE_TREE_FLAG]\nTREE_0 = 1\nTREE_35 = 7\n"
                 "[TREE_LOD_DISTANCE]\nTREE_LOD_2 = 30\nTREE_LOD_9 = 1.5\n"
                 "[TREE_NUMBER_LODS]\n"
                 "TREE_LOD_NUMBER = 4\nTREE_RANDOM_HEADING = 1\nTREE_ANIMATE = 0\nWIND_SPEED = 30.9\n"
                 "TREE_X_DELTA = 1\nTREE_X_MAX = 2\nTREE_X_MIN = 3\nTREE_Y_DELTA = 4\nTREE_Y_MAX = 5\nTREE_Y_MIN = 6\n"
                 "NUMBER_OF_TREES_USED = 20\n"
                 "OAK_TREE_NAME = \"oak\"\n"
                 "OAK_B_TREE_ON = 1\nOAK_B_TREE_X_MIN = 11\nOAK_B_TREE_Y_DELTA = 12\n"
                 "MAPLE_TREE_ON = 0\nMAPLE_TREE_X_MIN = 99\n"
                 "APPLE_TREE_NAME = 1\n"
                 "SHRUBBY_TREE_NAME = \"shrub\"\nSHRUBBY_TREE_TREE_ON = 1\nSHRUBBY_TREE_TREE_X_MAX = 40\n"
                 "BUSH_D_TREE_ON = 0\n"
                 "TREE_ALPHASORT = 0\n");
    // The same seed is set again before the expected values are worked out below, so both passes
    // see the same random sequence.
    SeedKitRand(5);
    load_tree_and_ground_data();
    // Six draws are taken for each of the 36 kinds although the file says 20 trees are used: the
    // number of draws does not follow TreeKindCount.
    EXPECT_EQ(KitRandomDrawCount, 36u * 6u);
    EXPECT_EQ(g_treeLoads, 1);
    EXPECT_EQ(TreeAlphaSort, 0);
    EXPECT_EQ(TreeKindUsed[0], 1);
    EXPECT_EQ(TreeKindUsed[35], 7);
    // Distances are kept squared: 30 becomes 900 and 1.5 becomes 2.25.
    EXPECT_FLOAT_EQ(TreeLodDistanceSq[2], 900.0f);
    EXPECT_FLOAT_EQ(TreeLodDistanceSq[9], 2.25f);
    EXPECT_EQ(TreeLodCount, 4);
    // The level-of-detail parts' distance bands are the same.
    EXPECT_FLOAT_EQ(DistanceBandBoundaries[2], 900.0f);
    EXPECT_FLOAT_EQ(DistanceBandBoundaries[9], 2.25f);
    EXPECT_EQ(DistanceBandCount, 4);
    EXPECT_EQ(TreeRandomHeading, 1);
    EXPECT_EQ(TreeAnimate, 0);
    EXPECT_EQ(WindSpeed, 30);  // truncated
    EXPECT_EQ(TreeKindCount, 20);
    EXPECT_STREQ(TreeKindNames[0].GetNarrow(), "oak");
    EXPECT_STREQ(TreeKindNames[18].GetNarrow(), "shrub");
    EXPECT_FLOAT_EQ(TreeCommonSway.x_min, 3.0f);

    // Which kinds took their own values: 1 (on), 2 (inherits 1), 3 (off),
    // 4 (inherits 3), 5 (its name's boolean 1) and 6-16 after it, 17 (off),
    // 18 (doubled prefix) and the rest after it.
    TreeSway before[TreeKinds];
    for (int k = 0; k < TreeKinds; ++k) before[k] = TreeCommonSway;
    // The first value is X_MIN = 11 and the last Y_DELTA = 12. Once a kind has its own values,
    // those the file leaves out are zero and not the common ones.
    before[1] = TreeSway{11, 0, 0, 0, 0, 12};
    before[2] = TreeSway{0, 0, 0, 0, 0, 0};
    before[5] = TreeSway{0, 0, 0, 0, 0, 0};
    before[6] = before[7] = before[8] = before[9] = before[10] = before[11] = before[12] = before[13] = before[14] =
        before[15] = before[16] = TreeSway{};
    before[18] = TreeSway{0, 40, 0, 0, 0, 0};
    for (int k = 19; k < TreeKinds; ++k) before[k] = TreeSway{};  // inherit 18's own-values decision

    // The same draws, by the rule: five factors, then X_MAX's.
    SeedKitRand(5);
    // WIND_SPEED 30.9 was cut to 30, which gives a wind factor of 30 / 15 = 2.
    const float w = static_cast<float>(30 * 0.06666667);
    ASSERT_FLOAT_EQ(w, 2.0f);
    for (int k = 0; k < TreeKinds; ++k) {
        TreeSway s = before[k];
        // Each factor lies from 0.9 to just under 1.1. The draws must come in the order y_delta,
        // y_min, y_max, x_delta, x_min, x_max; swapping two statements would give each field the
        // other's random number.
        s.y_delta = static_cast<float>(s.y_delta * (0.9 + 0.2 * TreeRandomFactor()));
        s.y_min = static_cast<float>(s.y_min * (0.9 + 0.2 * TreeRandomFactor()));
        s.y_max = static_cast<float>(s.y_max * (0.9 + 0.2 * TreeRandomFactor()));
        s.x_delta = static_cast<float>(s.x_delta * (0.9 + 0.2 * TreeRandomFactor()));
        s.x_min = static_cast<float>(s.x_min * (0.9 + 0.2 * TreeRandomFactor()));
        s.y_delta *= w;
        s.y_max *= w;
        s.x_delta *= w;
        s.x_max = static_cast<float>(s.x_max * ((0.9 + 0.2 * TreeRandomFactor()) * w));
        // The minima shrink as a strong wind grows: at w = 2 the factor 2 - w wipes them out,
        // whatever was drawn.
        s.x_min = static_cast<float>(s.x_min * (2.0 - w));
        s.y_min = static_cast<float>(s.y_min * (2.0 - w));
        EXPECT_FLOAT_EQ(TreeKindSway[k].y_delta, s.y_delta) << k;
        EXPECT_FLOAT_EQ(TreeKindSway[k].y_max, s.y_max) << k;
        EXPECT_FLOAT_EQ(TreeKindSway[k].x_delta, s.x_delta) << k;
        EXPECT_FLOAT_EQ(TreeKindSway[k].x_max, s.x_max) << k;
        EXPECT_FLOAT_EQ(TreeKindSway[k].x_min, 0.0f) << k;  // factor 2 - w = 0
        EXPECT_FLOAT_EQ(TreeKindSway[k].y_min, 0.0f) << k;
    }
    // These bounds do not depend on the replay above: kind 1's own 12 and kind 0's common 4 are
    // scaled by at least 2 x 0.9, giving 21.6 and 7.2, less 0.001 for rounding.
    EXPECT_GT(TreeKindSway[1].y_delta, 12.0f * 2 * 0.9f - 0.001f);
    EXPECT_GT(TreeKindSway[0].y_delta, 4.0f * 2 * 0.9f - 0.001f);
}

TEST(TuningFile, GentleWindScalesTheMinimaByW) {
    InstallFolder folder;
    Tuning tuning;
    folder.Write("MINI_DATA.TXT", "[TREE_NUMBER_LODS]\nWIND_SPEED = 15\nTREE_Y_MIN = 2\nTREE_X_MIN = 1\nTREE_ALPHASORT = 1\n");
    load_tree_and_ground_data();
    // w = 15 / 15 = 1 (not above 1): minima keep only their random factor.
    for (int k = 0; k < TreeKinds; ++k) {
        // Y_MIN = 2 with a factor from 0.9 to 1.1 must end between 1.8 and 2.2; X_MIN = 1 must end
        // at 0.9 or more.
        EXPECT_GE(TreeKindSway[k].y_min, 2 * 0.9f - 0.001f);
        EXPECT_LE(TreeKindSway[k].y_min, 2 * 1.1f + 0.001f);
        EXPECT_GE(TreeKindSway[k].x_min, 0.9f - 0.001f);
    }
    EXPECT_EQ(TreeAlphaSort, 1);
}

TEST(TreeRandom, FactorRange) {
    SeedKitRand(1);
    for (int i = 0; i < 1000; ++i) {
        float r = TreeRandomFactor();
        ASSERT_GE(r, 0.0f);
        ASSERT_LE(r, 0.999f);
    }
    // One call takes exactly one draw, which is why six factors for each of 36 kinds make 216
    // draws.
    EXPECT_EQ(KitRandomDrawCount, 1000u);
}
