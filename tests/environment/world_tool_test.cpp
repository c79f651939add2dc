// qova-world on worlds written from recipes: it writes, checks and dumps
// them, and refuses damaged files with a one-line error.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/picture_files.h"
#include "environment/world_layout.h"

#include "battlefield/demo_installation.h"
#include "support/run_tool.h"

namespace fs = std::filesystem;

namespace {

fs::path Tool() { return BuiltTool("qova-world"); }

// From the source tree named in the environment: __FILE__ may be relative to
// the build folder, not to where the test runs.
fs::path Recipe() { return SourceDir() / "tests" / "data" / "worlds" / "small.recipe"; }

int RunTool(const std::string& arguments, std::string& output) { return RunBuiltTool(Tool(), arguments, output); }

std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::string Text(const fs::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class WorldTool : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(Tool())) GTEST_SKIP() << "qova-world is not built";
        // ctest runs the cases side by side: each gets its own folder.
        dir_ = testing::TempDir() + "world_tool_" +
               testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(dir_);
    }
    // Writes the small recipe with extra lines into the temporary folder,
    // with the model it reads.
    std::string WriteRecipe(const std::string& name, const std::string& extra, std::string& out) {
        fs::copy_file(Recipe().parent_path() / "barn.dff", fs::path(dir_) / "barn.dff",
                      fs::copy_options::overwrite_existing);
        std::string recipe = dir_ + "/" + name + ".recipe";
        std::ofstream(recipe) << Text(Recipe()) << extra;
        std::string world = dir_ + "/" + name + ".wld";
        return RunTool("write " + recipe + " " + world, out) == 0 ? world : "";
    }
    std::string dir_;
};

TEST_F(WorldTool, WritesChecksAndDumpsTheRecipeWorld) {
    std::string out, first = dir_ + "/small_a.wld", second = dir_ + "/small_b.wld";
    ASSERT_EQ(RunTool("write " + Recipe().string() + " " + first, out), 0) << out;
    ASSERT_EQ(RunTool("write " + Recipe().string() + " " + second, out), 0) << out;
    EXPECT_EQ(ReadAll(first), ReadAll(second));  // deterministic
    EXPECT_EQ(RunTool("check " + first, out), 0) << out;
    EXPECT_EQ(RunTool("dump " + first, out), 0) << out;
    for (const char* line : {"chunk 27 size 2056 at 0\n", "chunk 6 size 2364 at 2064\n", "land 2 x 2 tiles",
                             "height field 37 x 37", "361 vertices 1944 indices", "128x128 64x64 32x32",
                             "grid 144 x 144 cells", "light 1 \"lamp\" type 1", "divider 0: 3 points",
                             "\"models\\barn.dff\" at 250,", "13 trees", "chunk 12 size 42"})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;

    // The game's layout reads back the recipe's values.
    std::vector<uint8_t> bytes = ReadAll(first);
    world::MemorySource in(bytes.data(), bytes.size());
    world::Contents c;
    ASSERT_TRUE(world::ReadContents(in, c)) << in.Error();
    EXPECT_EQ(c.settings.fog[1], 170);
    EXPECT_FLOAT_EQ(c.settings.fogEnd, 0.95f);
    EXPECT_EQ(c.grid.header.columns, 144);
    // Cell (4, 72) lies on the road strip, cell (100, 20) in the field,
    // cell (20, 110) in the water and cell (0, 0) on the default grass.
    auto element = [&](int i, int j) { return c.grid.cells[size_t(i + 144 * j) * 4]; };
    EXPECT_EQ(element(0, 0), 1);      // grass
    EXPECT_EQ(element(4, 72), 3);     // road
    EXPECT_EQ(element(100, 20), 5);   // field
    EXPECT_EQ(element(20, 110), 11);  // shallow_water
    EXPECT_EQ(element(100, 100), 18); // building_floor under the barn
    EXPECT_EQ(c.grid.cells[size_t(100 + 144 * 100) * 4 + 1], 1);
    EXPECT_STREQ(c.lights.lights[0].name, "sun");
    EXPECT_EQ(c.lights.lights[0].inWorld, 1);
    EXPECT_FLOAT_EQ(c.lights.lights[1].radius, 20.0f);
    ASSERT_EQ(c.dividers.size(), 1u);
    EXPECT_FLOAT_EQ(c.dividers[0].points[2].position[0], 110.0f);
    ASSERT_EQ(c.buildings.size(), 1u);
    EXPECT_NEAR(c.buildings[0].heading, 0.5235988f, 1e-5f);
    ASSERT_EQ(c.objects.size(), 2u);
    EXPECT_STREQ(c.objects[0].FileName(), "water_pond.DFF");
    ASSERT_EQ(c.trees.size(), 13u);
    EXPECT_FLOAT_EQ(c.trees[0].scale, 1.2f);
    EXPECT_EQ(c.land.tiles.size(), 4u);
    EXPECT_EQ(c.land.textures[5].width, 32);
}

TEST_F(WorldTool, WritesTheOlderFormsTheGameReads) {
    for (const char* form : {"old-header-short", "old-header-long", "land-prefix", "version-1", "header-after-land"}) {
        std::string out;
        std::string world = WriteRecipe(std::string("form_") + form, std::string("form ") + form + "\n", out);
        ASSERT_FALSE(world.empty()) << form << ": " << out;
        EXPECT_EQ(RunTool("check " + world, out), 0) << form << ": " << out;
        EXPECT_EQ(RunTool("dump " + world, out), 0) << form;
    }
}

TEST_F(WorldTool, TakesHeightsAndLandTexturesFromPictures) {
    // Black on the left half, white on the right.
    test_pictures::WriteFile(dir_ + "/heights.bmp",
                             test_pictures::BmpBytes(4, 4, [](int x, int) { return x < 2 ? 0x000000u : 0xFFFFFFu; }));
    test_pictures::WriteFile(dir_ + "/ground.bmp", test_pictures::BmpBytes(2, 2, test_pictures::Solid(0xFF0000)));
    std::string out;
    std::string world = WriteRecipe("pictures", "heightmap heights.bmp 5 25\nlandtexture ground.bmp\n", out);
    ASSERT_FALSE(world.empty()) << out;
    std::vector<uint8_t> bytes = ReadAll(world);
    world::MemorySource in(bytes.data(), bytes.size());
    world::Contents c;
    ASSERT_TRUE(world::ReadContents(in, c)) << in.Error();
    EXPECT_FLOAT_EQ(c.land.heights[0], 5.0f);    // x 0: black
    EXPECT_FLOAT_EQ(c.land.heights[36], 25.0f);  // x 360: white
    // Every land texture pixel is pure red in 5-6-5.
    const world::LandTexture& t = c.land.textures[0];
    ASSERT_EQ(t.width, 128);
    EXPECT_EQ(bytes[size_t(t.pixelOffset)], 0x00);
    EXPECT_EQ(bytes[size_t(t.pixelOffset) + 1], 0xF8);
}

TEST_F(WorldTool, RefusesHeightsBelowZeroAndBadRecipes) {
    for (const char* extra : {"height x - 100\n", "area no_such_element 0 0 10 10\n", "height sin(x\n", "bogus 1\n"}) {
        std::string out;
        EXPECT_EQ(WriteRecipe("bad", extra, out), "") << extra;
        EXPECT_EQ(out.find('\n'), out.size() - 1) << out;
        EXPECT_EQ(out.rfind("qova-world: ", 0), 0u) << out;
    }
}

TEST_F(WorldTool, RefusesDamagedFilesWithOneLine) {
    std::string out, world = dir_ + "/small_damaged_base.wld";
    ASSERT_EQ(RunTool("write " + Recipe().string() + " " + world, out), 0) << out;
    const std::vector<uint8_t> whole = ReadAll(world);
    world::MemorySource in(whole.data(), whole.size());
    world::Contents c;
    ASSERT_TRUE(world::ReadContents(in, c));
    std::vector<std::vector<uint8_t>> damaged;
    for (const world::ChunkFrame& f : c.frames) {
        if (f.offset > 0) damaged.emplace_back(whole.begin(), whole.begin() + f.offset);
        const size_t payload = size_t(f.offset) + 8;
        std::vector<uint8_t> b = whole;
        if (f.type == world::kChunkGrid) {
            b[payload + 3] = 0xFF;  // columns negative
            damaged.push_back(b);
        } else if (f.type == world::kChunkDivider) {
            b[payload + 268] = 1, b[payload + 269] = 1;  // 257 points
            damaged.push_back(b);
        } else if (f.type == world::kChunkLand) {
            // Tile 0's first index (after 37 x 37 heights, the tile's 56
            // bytes and 361 vertices) names vertex 361.
            size_t index = payload + 16 + 37 * 37 * 4 + 56 + 361 * 24;
            b[index] = 0x69, b[index + 1] = 0x01;
            damaged.push_back(b);
        } else if (f.type == world::kChunkEnd) {
            // A skipped chunk whose size would step backwards.
            const uint8_t skip[] = {2, 0, 0, 0, 0xF8, 0xFF, 0xFF, 0xFF};
            b.insert(b.begin() + f.offset, std::begin(skip), std::end(skip));
            damaged.push_back(b);
        }
    }
    ASSERT_EQ(damaged.size(), c.frames.size() - 1 + 4);
    for (size_t k = 0; k < damaged.size(); ++k) {
        std::string file = dir_ + "/small_damaged.wld";
        WriteAll(file, damaged[k]);
        EXPECT_EQ(RunTool("check " + file, out), 1) << k;
        EXPECT_EQ(out.find('\n'), out.size() - 1) << out;
    }
}

// A recipe that takes its palette and an area from included files (one in a
// folder of its own, which includes a second beside it), and its building
// model from the folder --models names.
TEST_F(WorldTool, IncludesFilesTakesModelsFromTheirFolderAndWritesWithoutBuildings) {
    const fs::path root = fs::path(dir_) / "including";
    fs::create_directories(root / "shared");
    fs::create_directories(root / "models");
    fs::copy_file(Recipe().parent_path() / "barn.dff", root / "models" / "barn.dff", fs::copy_options::overwrite_existing);
    std::ofstream(root / "shared" / "palette.recipe") << "colour field 1 0 0 0\ninclude corner.recipe\n";
    std::ofstream(root / "shared" / "corner.recipe") << "area road 0 0 20 20\n";
    std::string text = Text(Recipe());
    text.insert(text.find("area field"), "include shared/palette.recipe\n");
    std::ofstream(root / "village.recipe") << text;
    const std::string recipe = (root / "village.recipe").string(), models = " --models " + (root / "models").string();
    std::string out;
    // Beside the recipe there is no barn.
    EXPECT_EQ(RunTool("write " + recipe + " " + dir_ + "/no_models.wld", out), 1) << out;
    EXPECT_NE(out.find("\"barn.dff\" cannot be read"), std::string::npos) << out;

    struct Case {
        const char* extra;
        size_t buildings;
    } cases[] = {{"", 1}, {" --without-buildings", 0}};
    for (const Case& k : cases) {
        const std::string world = dir_ + "/including.wld";
        ASSERT_EQ(RunTool("write " + recipe + " " + world + models + k.extra, out), 0) << k.extra << out;
        std::vector<uint8_t> bytes = ReadAll(world);
        world::MemorySource in(bytes.data(), bytes.size());
        world::Contents c;
        ASSERT_TRUE(world::ReadContents(in, c)) << in.Error();
        auto cell = [&](int i, int j, int byte) { return c.grid.cells[size_t(i + 144 * j) * 4 + size_t(byte)]; };
        EXPECT_EQ(cell(2, 2, 0), 3) << k.extra;      // road, from the nested include
        EXPECT_EQ(cell(100, 100, 0), 18) << k.extra;  // the barn's floor stays painted
        EXPECT_EQ(cell(100, 100, 1), 1) << k.extra;   // with the building's number
        EXPECT_EQ(c.buildings.size(), k.buildings) << k.extra;
        EXPECT_EQ(c.objects.size(), 2u) << k.extra;
        // The field (x 250, z 60) in tile 1's texture is pure red in 5-6-5.
        const world::LandTexture& t = c.land.textures[3];
        ASSERT_EQ(t.width, 128);
        const size_t pixel = size_t(t.pixelOffset) + 2 * (49 + 128 * 42);
        EXPECT_EQ(bytes[pixel], 0x00) << k.extra;
        EXPECT_EQ(bytes[pixel + 1], 0xF8) << k.extra;
    }

    // A missing include and one that includes itself fail with one line.
    std::ofstream(root / "shared" / "self.recipe") << "include self.recipe\n";
    for (const char* line : {"include shared/none.recipe\n", "include shared/self.recipe\n", "include\n"}) {
        std::ofstream(root / "bad.recipe") << "size 1 1\n" << line;
        EXPECT_EQ(RunTool("write " + (root / "bad.recipe").string() + " " + dir_ + "/bad.wld", out), 1) << line;
        EXPECT_EQ(out.find('\n'), out.size() - 1) << out;
        EXPECT_NE(out.find("line 2: "), std::string::npos) << out;
    }
}

TEST_F(WorldTool, ReportsAnOversizedLandTexture) {
    world::Land land;
    land.tilesX = land.tilesZ = 1;
    land.heightWidth = land.heightDepth = 2;
    land.heights = {0, 0, 0, 0};
    land.tiles.resize(1);
    land.entries.resize(1);
    std::vector<world::LandImage> images(3);
    images[0].width = 256, images[0].height = 129;  // 33,024 pixels
    images[0].pixels.assign(256 * 129, 0);
    world::Writer w;
    world::WriteHeaderChunk(w);
    world::WriteLandChunk(w, land, images);
    world::WriteEndChunk(w);
    std::string out, file = dir_ + "/big_texture.wld";
    WriteAll(file, w.bytes);
    EXPECT_EQ(RunTool("check " + file, out), 0) << out;
    EXPECT_NE(out.find("Land texture 0 level 0 is 256 x 129 pixels; not loaded."), std::string::npos) << out;
}

// check --install names each model and texture the world names that the
// installation lacks, where the game would look for it.
TEST_F(WorldTool, CheckWithAnInstallationNamesWhatItLacks) {
    std::string out, world = dir_ + "/install_check.wld";
    ASSERT_EQ(RunTool("write " + Recipe().string() + " " + world, out), 0) << out;
    const std::string read = world + ": world version 2 read\n";
    const fs::path empty = fs::path(dir_) / "empty_installation";
    fs::create_directories(empty);
    const std::string lacks = ", which " + empty.string() + " lacks\n";
    EXPECT_EQ(RunTool("check " + world + " --install " + empty.string(), out), 1) << out;
    EXPECT_EQ(out, read +
                       world + ": names model models\\Buildings\\barn.dff" + lacks +
                       world + ": names model models\\pellams_objects\\rock_01.dff" + lacks +
                       world + ": names model models\\pellams_objects\\water_pond.DFF" + lacks +
                       world + ": names texture textures\\Horizon2.bmp" + lacks +
                       world + ": names texture textures\\Sky7.bmp" + lacks +
                       world + ": names texture textures\\SkyBG_Standardblue2.bmp" + lacks +
                       world + ": names texture textures\\wall.bmp" + lacks);
    // The demo installation has the sky (under textures\\Sky), the wall and
    // the rock, but neither this barn nor this pond.
    const char* game = std::getenv("QOVA_GAME_DIR");
    ASSERT_NE(game, nullptr);
    const std::string demoLacks = std::string(", which ") + game + " lacks\n";
    EXPECT_EQ(RunTool("check " + world + " --install " + game, out), 1) << out;
    EXPECT_EQ(out, read + world + ": names model models\\Buildings\\barn.dff" + demoLacks + world +
                       ": names model models\\pellams_objects\\water_pond.DFF" + demoLacks);
}

// Every world the demo installation ships finds each model and texture it
// names there: a battle on it logs no missing file.
TEST_F(WorldTool, EveryDemoWorldFindsWhatItNamesInTheInstallation) {
    const char* game = std::getenv("QOVA_GAME_DIR");
    ASSERT_NE(game, nullptr);
    int worlds = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(fs::path(game) / "models" / "world")) {
        if (e.path().extension() != ".wld") continue;
        ++worlds;
        std::string out;
        EXPECT_EQ(RunTool("check \"" + e.path().string() + "\" --install " + game, out), 0) << out;
    }
    EXPECT_GE(worlds, 1);
}

}  // namespace
