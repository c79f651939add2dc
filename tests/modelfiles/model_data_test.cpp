// The model fixtures under tests/data/models: they load through the game's
// readers and match what the recipe writer makes of their recipes today.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "kit/kit.h"
#include "model_fixtures.h"

using namespace modelfiles;

namespace {

// The fixtures beside this file's folder when the test data root is not given.
std::string DataPath(const char* name) {
    const char* root = std::getenv("QOVA_TEST_DATA");
    std::string here = __FILE__;
    // The fallback cuts __FILE__ at its last slash, so tests/modelfiles/model_data_test.cpp leads
    // to tests/modelfiles/../data. A relative __FILE__ then counts from the working directory.
    std::string data = root ? root : here.substr(0, here.rfind('/')) + "/../data";
    return data + "/models/" + name;
}

// Binary mode keeps newline bytes as they are for the byte comparisons. A file that does not open
// reads as an empty string, so a missing fixture only shows in the caller's parse or comparison.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

}  // namespace

TEST(ModelData, FixturesMatchTheirRecipes) {
    ClumpRecord figure;
    std::string error;
    ASSERT_TRUE(ParseModelRecipe(ReadAll(DataPath("figure.recipe")), figure, error)) << error;
    // The comparison is byte for byte, so a change in the writer's output fails here until the
    // stored files are written anew.
    EXPECT_EQ(fixtures::ClumpBytes(figure), Bytes(ReadAll(DataPath("figure.dff"))));
    EXPECT_EQ(fixtures::ClumpBytes(figure, true), Bytes(ReadAll(DataPath("figure_legacy.dff"))));
    AnimationRecord walk;
    ASSERT_TRUE(ParseAnimationRecipe(ReadAll(DataPath("walk.recipe")), walk, error)) << error;
    EXPECT_EQ(fixtures::WriteToMemory([&](ChunkStream* s) { return WriteAnimationChunk(s, walk); }),
              Bytes(ReadAll(DataPath("walk.anm"))));
}

TEST(ModelData, FixturesLoadFromTheirFiles) {
    for (const char* name : {"figure.dff", "figure_legacy.dff"}) {
        ClumpRecord record;
        ASSERT_TRUE(ReadClumpFile(DataPath(name), record)) << name << ": " << PendingModelErrorText();
        kit::Clump* clump = BuildClump(record);
        ASSERT_NE(clump, nullptr);
        EXPECT_EQ(clump->CountAtomics(), 3);
        kit::Clump::Destroy(clump);
    }
    kit::Animation* walk = LoadAnimationFile(DataPath("walk.anm"));
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(walk->NumNodes(), 2);
    kit::Animation::Destroy(walk);
}

TEST(ModelData, WrittenFilesReplaceTheirTargetWhole) {
    std::string path = testing::TempDir() + "/replaced.dff";
    // The unnamed stream closes at the end of this statement, so the old text is written out
    // before the writer replaces it.
    std::ofstream(path) << "old";
    ASSERT_TRUE(WriteClumpFile(path, fixtures::Figure()));
    ClumpRecord back;
    EXPECT_TRUE(ReadClumpFile(path, back));
    // A record that cannot be written leaves the old file.
    ClumpRecord broken = fixtures::Figure();
    // Index 9 is past the figure's geometries, so this write has to fail.
    broken.atomics[0].geometry = 9;
    EXPECT_FALSE(WriteClumpFile(path, broken));
    EXPECT_TRUE(ReadClumpFile(path, back));
    // rfind with position 0 matches only at the start of a name: replaced.dff itself lacks the
    // trailing dot and passes, while a leftover replaced.dff.x would fail.
    for (const auto& entry : std::filesystem::directory_iterator(testing::TempDir()))
        EXPECT_NE(entry.path().filename().string().rfind("replaced.dff.", 0), 0u) << entry.path();  // no temporary left
}
