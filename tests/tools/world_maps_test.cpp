// qova-world map: the overlay and jump maps' pictures drawn from a world
// file. A flat test world with a red road across it, a pond and a barn is
// written from its recipe; the picture's pixels over each show the
// recipe's colours (the roof's for the barn), with column 0 at world x = 0
// and row 0 at world z = 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "battlefield/demo_installation.h"
#include "support/run_tool.h"

namespace fs = std::filesystem;

namespace {

fs::path Tool() { return BuiltTool("qova-world"); }

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> bgr;  // bottom row first, as the file holds it
    // Red, green, blue of column x, row y (top row 0).
    std::vector<int> At(int x, int y) const {
        const size_t row = (size_t(width) * 3 + 3) & ~size_t(3);
        const uint8_t* p = &bgr[size_t(height - 1 - y) * row + size_t(x) * 3];
        return {p[2], p[1], p[0]};
    }
};

// Our writer's 24-bit BMP: the 54-byte header, then the rows.
bool ReadBmp(const fs::path& path, Picture& out) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> b{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M' || b[28] != 24) return false;
    auto i32 = [&](size_t at) { return int(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | b[at + 3] << 24); };
    out.width = i32(18), out.height = i32(22);
    out.bgr.assign(b.begin() + 54, b.end());
    return out.width > 0 && out.height > 0 && out.bgr.size() >= size_t(out.height) * ((size_t(out.width) * 3 + 3) & ~size_t(3));
}

void ExpectNear(const std::vector<int>& got, int r, int g, int b, int tolerance, const char* what) {
    EXPECT_NEAR(got[0], r, tolerance) << what;
    EXPECT_NEAR(got[1], g, tolerance) << what;
    EXPECT_NEAR(got[2], b, tolerance) << what;
}

class WorldMaps : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(Tool())) GTEST_SKIP() << "qova-world is not built";
        // ctest runs the cases side by side: each gets its own folder.
        dir_ = fs::path(testing::TempDir()) /
               (std::string("world_maps_") + testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    int Run(const std::string& arguments, std::string& out) { return RunBuiltTool(Tool(), arguments, out); }
    fs::path dir_;
};

// 2 x 2 tiles, 360 units square, flat, grain-free colours. The road runs
// along z = 90 from x = 0 to 360; the pond covers x 250-330, z 250-330;
// the barn (12 x 8) stands at (100, 250).
constexpr char kRecipe[] = R"(size 2 2
height 5
element grass
colour grass 0.2 0.6 0.2 0
colour road 0.9 0.1 0.1 0
colour shallow_water 0.1 0.2 0.9 0
strip road 10 0,90 360,90
water shallow_water 250 250 330 330 water_pond.DFF
building barn.dff 100 250 model=barn.dff
)";

TEST_F(WorldMaps, ThePicturesShowTheLandsColoursAndBuildingsWhereTheyLie) {
    std::ofstream(dir_ / "flat.recipe") << kRecipe;
    const fs::path models = SourceDir() / "tests" / "data" / "worlds";
    const fs::path world = dir_ / "flat.wld", editor = dir_ / "flat.bmp", jump = dir_ / "flat_jump.bmp";
    std::string out;
    ASSERT_EQ(Run("write " + (dir_ / "flat.recipe").string() + " " + world.string() + " --models " + models.string(), out), 0)
        << out;
    ASSERT_EQ(Run("map " + world.string() + " " + editor.string() + " " + jump.string(), out), 0) << out;
    Picture big, small;
    ASSERT_TRUE(ReadBmp(editor, big));
    ASSERT_TRUE(ReadBmp(jump, small));
    ASSERT_EQ(big.width, 512);
    ASSERT_EQ(big.height, 512);
    ASSERT_EQ(small.width, 256);
    ASSERT_EQ(small.height, 256);
    // A pixel's world point: (column + 0.5) x 360 / side, likewise z.
    auto px = [](const Picture& p, float world) { return int(world * float(p.width) / 360.0f); };
    for (const Picture* p : {&big, &small}) {
        // 5-6-5 land textures: within a step of 8.
        ExpectNear(p->At(px(*p, 200), px(*p, 90)), 230, 26, 26, 9, "road");
        ExpectNear(p->At(px(*p, 200), px(*p, 60)), 51, 153, 51, 9, "grass beside the road");
        ExpectNear(p->At(px(*p, 290), px(*p, 290)), 26, 51, 230, 9, "water");
        ExpectNear(p->At(px(*p, 100), px(*p, 250)), 128, 62, 48, 0, "the barn's roof");
        ExpectNear(p->At(px(*p, 100), px(*p, 270)), 51, 153, 51, 9, "grass beside the barn");
        // Not turned: the road's row is near the top, not the bottom.
        ExpectNear(p->At(px(*p, 200), px(*p, 270)), 51, 153, 51, 9, "no road at z = 270");
    }
}

// A river across the flat world at z 240-280, a road along x = 180 and a
// stone bridge 10 wide carrying it over the water: the land under the deck
// is painted as the water it spans, yet the picture shows the deck, its
// parapets along the water and none where the road runs on.
constexpr char kBridgeRecipe[] = R"(size 2 2
height 5
element grass
colour grass 0.2 0.6 0.2 0
colour road 0.55 0.5 0.42 0
colour shallow_water 0.1 0.2 0.9 0
colour bridge 0.1 0.2 0.9 0
area shallow_water 0 240 360 280
strip road 7 180,0 180,360
strip bridge 10 180,236 180,284
)";

TEST_F(WorldMaps, ABridgesDeckIsDrawnOverTheWaterItSpans) {
    std::ofstream(dir_ / "bridge.recipe") << kBridgeRecipe;
    const fs::path world = dir_ / "bridge.wld", editor = dir_ / "bridge.bmp", jump = dir_ / "bridge_jump.bmp";
    std::string out;
    ASSERT_EQ(Run("write " + (dir_ / "bridge.recipe").string() + " " + world.string(), out), 0) << out;
    ASSERT_EQ(Run("map " + world.string() + " " + editor.string() + " " + jump.string(), out), 0) << out;
    Picture big;
    ASSERT_TRUE(ReadBmp(editor, big));
    auto at = [&](float x, float z) { return big.At(int(x * 512.0f / 360.0f), int(z * 512.0f / 360.0f)); };
    auto stone = [](const std::vector<int>& p) {
        const int lo = std::min({p[0], p[1], p[2]}), hi = std::max({p[0], p[1], p[2]});
        return lo >= 150 && hi - lo <= 40;
    };
    auto dark = [](const std::vector<int>& p) { return std::max({p[0], p[1], p[2]}) < 110; };
    ExpectNear(at(150, 260), 26, 51, 230, 9, "the river beside the bridge");
    EXPECT_TRUE(stone(at(180, 260))) << "the deck's middle";
    EXPECT_TRUE(stone(at(180, 238))) << "the deck's end, where the road runs on";
    EXPECT_TRUE(dark(at(175.5f, 260))) << "the west parapet";
    EXPECT_TRUE(dark(at(184.5f, 260))) << "the east parapet";
    ExpectNear(at(180, 120), 140, 128, 107, 9, "the road off the bridge");
}

TEST_F(WorldMaps, TheDemoWorldsGetBothPicturesAtTheirSizes) {
    const fs::path worlds = GameDir() / "models" / "world";
    for (const char* name : {"crossroads", "rivercrossing"}) {
        const fs::path world = worlds / (std::string(name) + ".wld");
        if (!fs::exists(world)) GTEST_SKIP() << name << ".wld is not built";
        const fs::path editor = dir_ / (std::string(name) + ".bmp"), jump = dir_ / (std::string(name) + "_jump.bmp");
        std::string out;
        ASSERT_EQ(Run("map " + world.string() + " " + editor.string() + " " + jump.string(), out), 0) << out;
        Picture big, small;
        ASSERT_TRUE(ReadBmp(editor, big)) << name;
        ASSERT_TRUE(ReadBmp(jump, small)) << name;
        EXPECT_EQ(big.width, 512) << name;
        EXPECT_EQ(big.height, 512) << name;
        EXPECT_EQ(small.width, 256) << name;
        EXPECT_EQ(small.height, 256) << name;
    }
}

TEST_F(WorldMaps, AFileThatIsNoWorldIsRefusedWithOneLine) {
    std::ofstream(dir_ / "junk.wld") << "not a world";
    std::string out;
    EXPECT_EQ(Run("map " + (dir_ / "junk.wld").string() + " " + (dir_ / "a.bmp").string() + " " +
                      (dir_ / "b.bmp").string(),
                  out),
              1);
    EXPECT_NE(out.find("qova-world: "), std::string::npos) << out;
    EXPECT_FALSE(fs::exists(dir_ / "a.bmp"));
}

}  // namespace
