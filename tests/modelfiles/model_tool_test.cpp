// qova-model on files written from recipes: it writes, checks and dumps them,
// and refuses a damaged file with a one-line error.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/run_tool.h"

namespace fs = std::filesystem;

namespace {

fs::path Tool() { return BuiltTool("qova-model"); }

fs::path Data(const char* name) { return fs::path(__FILE__).parent_path() / "../data/models" / name; }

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
