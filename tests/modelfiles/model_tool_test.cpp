// qova-model on files written from recipes: it writes, checks and dumps them,
// and refuses a damaged file with a one-line error.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "battlefield/demo_installation.h"
#include "support/run_tool.h"

namespace fs = std::filesystem;

namespace {

fs::path Tool() { return BuiltTool("qova-model"); }

// From the source tree named in the environment: __FILE__ may be relative to
// the build folder, not to where the test runs.
fs::path Data(const char* name) { return SourceDir() / "tests" / "data" / "models" / name; }

// Exit code and standard output of the tool.
int RunTool(const std::string& arguments, std::string& output) { return RunBuiltTool(Tool(), arguments, output); }

}  // namespace

TEST(ModelTool, WritesChecksAndDumpsRecipeFiles) {
    if (!fs::exists(Tool())) GTEST_SKIP() << "qova-model is not built";
    std::string dir = testing::TempDir(), out;
    std::string model = dir + "/tool_figure.dff", legacy = dir + "/tool_legacy.dff", anim = dir + "/tool_walk.anm";
    ASSERT_EQ(RunTool("model " + Data("figure.recipe").string() + " " + model, out), 0) << out;
    ASSERT_EQ(RunTool("model " + Data("figure.recipe").string() + " " + legacy + " --legacy", out), 0) << out;
    ASSERT_EQ(RunTool("animation " + Data("walk.recipe").string() + " " + anim, out), 0) << out;
    for (const std::string& file : {model, legacy}) {
        EXPECT_EQ(RunTool("check " + file, out), 0) << out;
        EXPECT_NE(out.find("clump of 6 frames, 3 atomics"), std::string::npos) << out;
        EXPECT_EQ(RunTool("dump " + file, out), 0) << out;
        EXPECT_NE(out.find("0x10 clump"), std::string::npos);
        EXPECT_NE(out.find("atomic 0: frame 0, geometry 0, flags 0x05, name \"body\""), std::string::npos) << out;
        EXPECT_NE(out.find("texture \"wood\" mask \"woodmask\""), std::string::npos) << out;
    }
    EXPECT_EQ(RunTool("check " + anim, out), 0) << out;
    EXPECT_EQ(RunTool("dump " + anim, out), 0) << out;
    EXPECT_NE(out.find("animation: 5 keyframes, duration 1.5 s"), std::string::npos) << out;
}

TEST(ModelTool, RefusesBadInputWithOneLine) {
    if (!fs::exists(Tool())) GTEST_SKIP() << "qova-model is not built";
    std::string dir = testing::TempDir(), out;
    std::string damaged = dir + "/tool_damaged.dff";
    fs::copy_file(Data("figure.dff"), damaged, fs::copy_options::overwrite_existing);
    fs::resize_file(damaged, 2000);
    EXPECT_EQ(RunTool("check " + damaged, out), 1);
    EXPECT_EQ(out.find('\n'), out.size() - 1) << out;
    EXPECT_NE(out.find("qova-model: "), std::string::npos);
    std::string recipe = dir + "/tool_bad.recipe";
    std::ofstream(recipe) << "frame root\nbox b frame=nowhere\n";
    EXPECT_EQ(RunTool("model " + recipe + " " + dir + "/tool_bad.dff", out), 1);
    EXPECT_NE(out.find("line 2"), std::string::npos) << out;
    EXPECT_EQ(RunTool("frobnicate x", out), 2);
}

TEST(ModelTool, WritesTheUnitAnimationsOfAnAnimationTable) {
    if (!fs::exists(Tool())) GTEST_SKIP() << "qova-model is not built";
    const fs::path dir = fs::path(testing::TempDir()) / "tool_unit_animations";
    fs::remove_all(dir);
    const fs::path table = fs::path(testing::TempDir()) / "tool_table.azz";
    std::ofstream(table) << "Id\tFireFrame\tFlashFrames\tStride\tLoop\tNext\tFrames\tFireKind\tDirection\tChain\n"
                            "10\t3\t2\t0.000\t0\t11\t12\t1\t1\t-1\n"
                            "31\t0\t0\t0.000\t0\t-1\t40\t0\t1\t-1\n"
                            "8005\t0\t0\t0.000\t1\t-1\t30\t0\t1\t-1\n"
                            "20000\t0\t0\t0.000\t0\t-1\t30\t0\t1\t-1\n";
    std::string out;
    ASSERT_EQ(RunTool("animation-set " + table.string() + " " + dir.string(), out), 0) << out;
    struct Case {
        const char* file;
        const char* duration;
    } cases[] = {
        {"rifle/010.anm", "duration 0.737 s"},    // 11 frames of 0.067 s
        {"rifle/031.anm", "duration 2.613 s"},    // 39
        {"vehicle/8005.anm", "duration 1.943 s"},  // 29, a crew row
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RunTool("dump " + (dir / c.file).string(), out), 0) << c.file << out;
        EXPECT_NE(out.find(c.duration), std::string::npos) << c.file << out;
    }
    EXPECT_TRUE(fs::exists(dir / "22001.anm"));
    EXPECT_TRUE(fs::exists(dir / "22002.anm"));
    EXPECT_FALSE(fs::exists(dir / "heavybritish")) << "row 20000 has no folder";
}

// A tank and a gun from a small vehicle table: one frame a part below the
// root, every part a node of one hierarchy, the wheels, turret, muzzles,
// figures and hatches tagged; the crew set's rows (from one below the model
// id) keyed for every node, rows past the set left alone.
TEST(ModelTool, WritesEachVehicleTypesModelAndKeysItsCrewRowsForEveryNode) {
    if (!fs::exists(Tool())) GTEST_SKIP() << "qova-model is not built";
    const fs::path dir = fs::path(testing::TempDir()) / "tool_vehicles";
    fs::remove_all(dir);
    const fs::path types = fs::path(testing::TempDir()) / "tool_vehicles.txt";
    std::ofstream(types) << "Test vehicle types\n0\tversion\n"
                            "Name\tTypeCode\tId\tModelClass\tClass\tW0_0\tW0_1\tW0_2\tW0_3\tW1_0\tW1_1\tW1_2\tW1_3\n"
                            "Tank\t1001\t1101\t8001\t2\t1025\t-1\t-1\t-1\t1023\t-1\t-1\t-1\n"
                            "Gun\t12010\t12110\t8031\t4\t12040\t-1\t-1\t-1\t-1\t-1\t-1\t-1\n";
    const fs::path table = fs::path(testing::TempDir()) / "tool_vehicles.azz";
    std::ofstream(table) << "Id\tFireFrame\tFlashFrames\tStride\tLoop\tNext\tFrames\tFireKind\tDirection\tChain\n"
                            "8010\t2\t3\t0.000\t0\t8001\t15\t1\t1\t-1\n"
                            "8029\t0\t0\t0.000\t0\t-1\t45\t0\t1\t-1\n"
                            "8032\t0\t0\t2.021\t1\t-1\t30\t0\t1\t-1\n"
                            "8060\t0\t0\t0.000\t0\t-1\t20\t0\t1\t-1\n";
    std::string out;
    ASSERT_EQ(RunTool("vehicles " + types.string() + " " + table.string() + " " + dir.string(), out), 0) << out;
    struct Model {
        const char* file;
        const char* frames;
        const char* hierarchy;
        const char* skinned;  // atomics skinned to the hierarchy
        bool has_skin;
        size_t tagged;  // frames carrying a tag text
    } models[] = {
        // Root, body, ten wheels, turret, gun, breech, muzzle, commander,
        // lid, hull gun, its muzzle, driver's lid: all but body and gun tagged.
        {"vehicle/8001.dff", "clump of 21 frames", "hierarchy of 20 nodes", "render rights", false, 18},
        // Root, body, two wheels, shield, barrel, breech, muzzle, four
        // crewmen of seven bones: the wheels, breech and muzzle tagged.
        {"vehicle/8031.dff", "clump of 36 frames", "hierarchy of 35 nodes", "render rights", true, 4},
    };
    for (const Model& m : models) {
        ASSERT_EQ(RunTool("check " + (dir / m.file).string(), out), 0) << m.file << out;
        EXPECT_NE(out.find(m.frames), std::string::npos) << m.file << out;
        ASSERT_EQ(RunTool("dump " + (dir / m.file).string(), out), 0) << m.file << out;
        EXPECT_NE(out.find(m.hierarchy), std::string::npos) << m.file;
        EXPECT_EQ(out.find(m.skinned) != std::string::npos, m.has_skin) << m.file;
        size_t tagged = 0;
        for (size_t at = out.find("1 user-data arrays"); at != std::string::npos; at = out.find("1 user-data arrays", at + 1))
            ++tagged;
        EXPECT_EQ(tagged, m.tagged) << m.file;
    }
    struct Row {
        const char* file;
        const char* says;
    } rows[] = {
        {"vehicle/8010.anm", "animation of 300 keyframes, 20 nodes, 0.938 s"},   // 15 frames of 20 nodes
        {"vehicle/8029.anm", "animation of 900 keyframes, 20 nodes, 2.948 s"},   // 45
        {"vehicle/8032.anm", "animation of 1050 keyframes, 35 nodes, 1.943 s"},  // 30
    };
    for (const Row& r : rows) {
        ASSERT_EQ(RunTool("check " + (dir / r.file).string(), out), 0) << r.file << out;
        EXPECT_NE(out.find(r.says), std::string::npos) << r.file << out;
    }
    EXPECT_FALSE(fs::exists(dir / "vehicle/8060.anm")) << "no type's crew set holds row 8060";
    // A table that is not there ends with one line.
    EXPECT_EQ(RunTool("vehicles " + (dir / "none.txt").string() + " " + table.string() + " " + dir.string(), out), 1);
    EXPECT_EQ(out.find('\n'), out.size() - 1) << out;
}

TEST(ModelTool, TheBuiltGameHasTheRiflemansFiringAnimation) {
    const char* game = std::getenv("QOVA_GAME_DIR");
    if (!fs::exists(Tool()) || !game) GTEST_SKIP() << "no built game";
    const fs::path fire = fs::path(game) / "models/rifle/010.anm";
    ASSERT_TRUE(fs::exists(fire)) << fire;
    std::string out;
    ASSERT_EQ(RunTool("dump " + fire.string(), out), 0) << out;
    // Row 10 of the demo's animation table has 12 frames.
    EXPECT_NE(out.find("duration 0.737 s"), std::string::npos) << out;
    EXPECT_TRUE(fs::exists(fs::path(game) / "models/22001.anm"));
    EXPECT_TRUE(fs::exists(fs::path(game) / "models/22002.anm"));
}
