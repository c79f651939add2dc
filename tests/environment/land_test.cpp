// The land: its window around the camera, segment hits on a world written
// by qova-world, and the land textures read on demand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/temp_folder.h"
#include "core/texture.h"
#include "environment/clump.h"
#include "environment/collideable.h"
#include "environment/env_file.h"
#include "environment/environment.h"
#include "environment/land.h"
#include "environment/land_textures.h"
#include "environment/texture_cache.h"
#include "environment/world_layout.h"
#include "gfx/recording_device.h"
#include "support/run_tool.h"
#include "win/paths.h"

namespace fs = std::filesystem;

namespace {

// A land chunk payload of tilesX x tilesZ tiles without meshes.
std::vector<uint8_t> BareLand(int tilesX, int tilesZ) {
    world::Land land;
    land.tilesX = tilesX, land.tilesZ = tilesZ;
    // Two by two points make one cell, the smallest height field that can be read.
    land.heightWidth = land.heightDepth = 2;
    land.heights = {0, 0, 0, 0};
    land.tiles.resize(size_t(tilesX * tilesZ));
    // Tiles are stored row by row: with 20 columns, column 4 of row 2 is at 2 * 20 + 4 = 44.
    for (int r = 0; r < tilesZ; ++r)
        for (int c = 0; c < tilesX; ++c) land.tiles[size_t(r * tilesX + c)].column = c, land.tiles[size_t(r * tilesX + c)].row = r;
    world::Writer w;
    world::WriteLandChunk(w, land, {});
    // The writer puts 8 bytes of chunk header before the payload, and LandSystemClass::Read
    // expects to start after them.
    return std::vector<uint8_t>(w.bytes.begin() + 8, w.bytes.end());
}

// Returns nothing because ASSERT_TRUE needs a void function. A failure here leaves only this
// helper; the calling test runs on.
void ReadBare(LandSystemClass& land, int tilesX, int tilesZ) {
    std::vector<uint8_t> bytes = BareLand(tilesX, tilesZ);
    world::MemorySource in(bytes.data(), bytes.size());
    ASSERT_TRUE(land.Read(in, world::kCurrentVersion)) << in.Error();
}

// Counts the window's slots that hold a tile; slots off the land are null.
int Filled(const LandSystemClass& land) {
    int n = 0;
    for (int r = 0; r < LandSystemClass::kWindow; ++r)
        for (int c = 0; c < LandSystemClass::kWindow; ++c) n += land.WindowSlot(r, c) != nullptr;
    return n;
}

// At namespace scope because the hold check below is a lambda without captures.
bool g_hold = false;

TEST(LandWindow, FollowsTheCameraAndLeavesSlotsOffTheLandEmpty) {
    LandSystemClass land;
    ReadBare(land, 20, 20);
    SetEnvironmentCamera(1000, 50, 2000);
    land.Update(0);
    // First slot: column 1000 / 180 - 9 = -4, row 2000 / 180 - 9 = 2.
    EXPECT_EQ(land.WindowSlot(0, 0), nullptr);
    // WindowSlot takes the row first. Slot 3 is column -4 + 3 = -1, just off the land, and slot 4
    // is column 0.
    EXPECT_EQ(land.WindowSlot(0, 3), nullptr);
    ASSERT_NE(land.WindowSlot(0, 4), nullptr);
    EXPECT_EQ(land.WindowSlot(0, 4)->column, 0);
    EXPECT_EQ(land.WindowSlot(0, 4)->row, 2);
    // Slot (9, 9) is the tile under the camera, as the window starts 9 before it: column -4 + 9 =
    // 5, row 2 + 9 = 11. Its origin is 5 * 180 = 900 and 11 * 180 = 1980.
    const LandTile* middle = land.WindowSlot(9, 9);
    ASSERT_NE(middle, nullptr);
    EXPECT_EQ(middle->column, 5);
    EXPECT_EQ(middle->row, 11);
    EXPECT_EQ(middle->origin[0], 900.0f);
    EXPECT_EQ(middle->origin[2], 1980.0f);
    EXPECT_EQ(Filled(land), 15 * 18);  // columns 0..14 and rows 2..19 of -4..14 and 2..20

    // Held (stalled or paused): the window stays where it was.
    g_hold = true;
    SetClumpHoldCheck([] { return g_hold; });
    SetEnvironmentCamera(0, 50, 0);
    land.Update(0);
    EXPECT_EQ(land.WindowSlot(9, 9), middle);
    // g_hold is still true; it is the missing check that lets the next update move the window. The
    // camera was already moved during the hold, so Update alone brings column 0 to the middle.
    SetClumpHoldCheck(nullptr);
    land.Update(0);
    EXPECT_EQ(land.WindowSlot(9, 9)->column, 0);

    ReadBare(land, 3, 3);
    EXPECT_EQ(Filled(land), 0) << "a new land starts with an empty window";
    // 300 / 180 gives tile 1, so the window runs from -8 to 10 both ways and takes in all 3 x 3
    // tiles.
    SetEnvironmentCamera(300, 50, 300);
    land.Update(0);
    EXPECT_EQ(Filled(land), 9);
    EXPECT_EQ(land.TilesX(), 3);
    EXPECT_EQ(land.TilesZ(), 3);
    // The camera is shared by the whole process, so it goes back to the origin for later tests.
    SetEnvironmentCamera(0, 0, 0);
}

TEST(LandWindow, FarCamerasGiveAnEmptyWindow) {
    LandSystemClass land;
    ReadBare(land, 2, 2);
    // 1e30 / 180 fits no int, and converting it directly would be undefined in C++, so the
    // placement has to deal with such values before it has a column number.
    for (float v : {1e30f, -1e30f}) {
        land.PlaceWindow(v, v);
        EXPECT_EQ(Filled(land), 0);
    }
}

// A world of 2 x 2 tiles written by the tool from the test recipe; the
// payload of its land chunk, and the file.
class ToolWorld : public ::testing::Test {
protected:
    void SetUp() override {
        fs::path tool = BuiltTool("qova-world");
        // Skipping returns from this SetUp only; a derived fixture has to check for it before
        // going on.
        if (!fs::exists(tool)) GTEST_SKIP() << "qova-world is not built";
        // The test data the environment names: __FILE__ may be relative to the build folder.
        const char* data = std::getenv("QOVA_TEST_DATA");
        // Without the variable the recipes are looked for relative to this source file.
        fs::path recipes = data ? fs::path(data) / "worlds" : fs::path(__FILE__).parent_path() / "../data/worlds";
        ASSERT_TRUE(folder_.Ok());
        fs::copy_file(recipes / "barn.dff", folder_.File("barn.dff"));
        path_ = folder_.File("small.wld");
        std::string out;
        ASSERT_EQ(RunBuiltTool(tool, "write " + (recipes / "small.recipe").string() + " " + path_, out), 0) << out;
        // The file is kept in memory for reading the land, while the texture sets open it again
        // through path_.
        std::ifstream in(path_, std::ios::binary);
        bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        world::MemorySource all(bytes_.data(), bytes_.size());
        world::Contents contents;
        ASSERT_TRUE(world::ReadContents(all, contents)) << all.Error();
        for (const world::ChunkFrame& f : contents.frames)
            if (f.type == world::kChunkLand) landAt_ = f.offset + 8;
        // The payload starts 8 bytes after its frame, so a land that was found can't be at 0, and
        // 0 means there is none.
        ASSERT_GT(landAt_, 0);
    }
    TempFolder folder_;
    std::string path_;
    std::vector<uint8_t> bytes_;
    int64_t landAt_ = 0;
};

TEST_F(ToolWorld, VerticalSegmentsHitTheLandAtTheHeightFieldsHeight) {
    LandSystemClass land;
    world::MemorySource in(bytes_.data(), bytes_.size());
    ASSERT_TRUE(in.SeekTo(landAt_));
    ASSERT_TRUE(land.Read(in, world::kCurrentVersion)) << in.Error();
    // Points lie 10 apart: two tiles of 180 make 36 cells, which need 37 points.
    ASSERT_EQ(land.Heights().Width(), 37);
    // All lie short of the far edge at 360, where GetHeight would return false. 181 and 183 are
    // just past the seam between the tiles at 180.
    const float points[][2] = {{10, 10}, {25, 43}, {183, 97}, {355, 355}, {181, 181}, {90, 270}};
    for (const auto& p : points) {
        float ground;
        ASSERT_TRUE(land.Heights().GetHeight(p[0], p[1], &ground));
        const Vec3 top = {p[0], 500, p[1]}, bottom = {p[0], -500, p[1]};
        // The land is not passed in: the search finds the object by itself, and the hit names it
        // as owner. Hits go to the shared HitList, so they are checked before the next search.
        ASSERT_TRUE(Collideable::FindHits(top, bottom, CollideLand)) << p[0] << ", " << p[1];
        ASSERT_GE(HitList.count, 1);
        EXPECT_EQ(HitList.records[0].owner, &land);
        EXPECT_NEAR(HitList.records[0].y, ground, 1e-2f) << p[0] << ", " << p[1];
        EXPECT_TRUE(land.SegmentBlocked(top, bottom));
        // The same segment with a mask that leaves the land out must find nothing.
        EXPECT_FALSE(Collideable::FindHits(top, bottom, CollideDivider | CollideClump));

        // Ends 2 above the ground, so a test that treated the segment as an endless line would
        // wrongly report a hit.
        const Vec3 above = {p[0], ground + 2, p[1]};
        EXPECT_FALSE(Collideable::FindHits(top, above, CollideLand));
        EXPECT_FALSE(land.SegmentBlocked(top, above));
    }
    land.Clear();
    EXPECT_FALSE(Collideable::FindHits({10, 500, 10}, {10, -500, 10}, CollideLand));
    EXPECT_EQ(land.TilesX(), 0);
    EXPECT_EQ(land.Heights().Count(), 0);
}

// The texture set on the tool's world, through a texture manager on the
// recording device.
class LandTextures : public ToolWorld {
protected:
    void SetUp() override {
        ToolWorld::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that call, so it is checked
        // here; otherwise the code below would run without a world.
        if (IsSkipped() || HasFatalFailure()) return;
        manager_.InitFormats(&device_);
        world::MemorySource in(bytes_.data(), bytes_.size());
        ASSERT_TRUE(in.SeekTo(landAt_));
        // Reads the plain description instead of a LandSystemClass, so that a test can change
        // offsets before giving it to a texture set.
        ASSERT_TRUE(world::ReadLand(in, world::kCurrentVersion, land_)) << in.Error();
        ASSERT_EQ(land_.entries.size(), 4u);
    }
    gfx::RecordingDevice device_;
    // Declared after the device, so it is destroyed before it.
    TextureManager manager_;
    world::Land land_;
};

TEST_F(LandTextures, ATextureIsReadOnDemandReleasedBySeventhUpdateAndReadAgain) {
    LandTextureSet set;
    set.Read(land_, path_.c_str(), world::kCurrentVersion, &manager_);
    EXPECT_EQ(manager_.TextureCount(), 0) << "nothing is read with the world";
    // Find takes the entry and the level. Level 0 is 128 wide and each further level half of that:
    // 64, then 32.
    ManagedTexture* t = set.Find(2, 0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->width, 128);
    EXPECT_EQ(set.Entry(2)->loadCount, 1);
    EXPECT_EQ(set.Find(2, 0), t) << "kept while asked for";
    EXPECT_EQ(set.Entry(2)->loadCount, 1);
    ManagedTexture* small = set.Find(2, 2);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->width, 32);
    EXPECT_EQ(set.Entry(2)->loadCount, 2);
    EXPECT_EQ(manager_.TextureCount(), 2);
    // Level 2 stays in use; level 0 is asked for no more.
    for (int update = 1; update <= 6; ++update) {
        // Asking for level 2 after each update keeps it young, while level 0 grows older.
        set.Age();
        set.Find(2, 2);
        ASSERT_NE(set.Entry(2)->textures[0], nullptr) << "update " << update;
    }
    set.Age();  // the seventh: level 0 goes, but the entry's count still holds it
    EXPECT_NE(set.Entry(2)->textures[0], nullptr);
    EXPECT_EQ(set.Entry(2)->loadCount, 1);
    // The eighth update takes the count from 1 to 0 and lets level 0 go. Level 2 was last asked
    // for two updates ago and stays, so a count of 0 does not mean that the entry holds no
    // texture.
    set.Age();
    EXPECT_EQ(set.Entry(2)->textures[0], nullptr);
    EXPECT_EQ(set.Entry(2)->loadCount, 0);
    EXPECT_NE(set.Entry(2)->textures[2], nullptr);
    EXPECT_EQ(manager_.TextureCount(), 1);

    // Level 0 is read again: the count rises from 0 to 1, though with level 2 the manager now
    // holds two textures.
    ASSERT_NE(set.Find(2, 0), nullptr);
    EXPECT_EQ(set.Entry(2)->loadCount, 1);
    EXPECT_EQ(manager_.TextureCount(), 2);

    // A texture asked for once goes by the seventh update after.
    ASSERT_NE(set.Find(0, 1), nullptr);
    // Only one level of entry 0 is loaded, so its count reaches 0 on the seventh update and the
    // texture goes at once, without the extra update entry 2 needed.
    for (int update = 1; update <= 6; ++update) set.Age();
    EXPECT_NE(set.Entry(0)->textures[1], nullptr);
    set.Age();
    EXPECT_EQ(set.Entry(0)->textures[1], nullptr);
    ASSERT_NE(set.Find(0, 1), nullptr);
    EXPECT_EQ(set.Entry(0)->loadCount, 1);

    // Valid are entries 0 to 3 and levels 0 to 2. 1 << 30 is there because multiplying it by three
    // levels would overflow an int.
    for (auto [number, level] : {std::pair{-1, 0}, {4, 0}, {1 << 30, 0}, {0, -1}, {0, 3}})
        EXPECT_EQ(set.Find(number, level), nullptr) << number << " " << level;
    set.Clear();
    EXPECT_EQ(manager_.TextureCount(), 0);
    EXPECT_EQ(set.Count(), 0);
}

TEST_F(LandTextures, OldWorldsReadEverythingAtLoadAndReadAgedTexturesAgain) {
    LandTextureSet set;
    // The tool lays the block out as old files do too.
    set.Read(land_, path_.c_str(), world::kOldTextureVersion, &manager_);
    // Four entries of three levels each, with no Find called yet.
    EXPECT_EQ(manager_.TextureCount(), 12);
    for (int update = 1; update <= 7; ++update) set.Age();
    EXPECT_EQ(manager_.TextureCount(), 0);
    // Once aged out, a texture of an old world is read on demand like any other.
    ManagedTexture* t = set.Find(3, 1);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->width, 64);
    EXPECT_EQ(set.Entry(3)->loadCount, 1);
}

TEST_F(LandTextures, BadOffsetsAndMissingFilesGiveNoTexture) {
    LandTextureSet set;
    land_.textures[0].pixelOffset = int64_t(bytes_.size()) - 4;  // its size would run past the end
    land_.textures[1].pixelOffset = 2;                           // before the file
    set.Read(land_, path_.c_str(), world::kCurrentVersion, &manager_);
    EXPECT_EQ(set.Find(0, 0), nullptr);
    EXPECT_EQ(set.Find(0, 1), nullptr);
    // The third level's offset was left alone, so bad neighbours in the same entry don't stop it
    // from loading.
    EXPECT_NE(set.Find(0, 2), nullptr);

    LandTextureSet gone;
    gone.Read(land_, (path_ + ".missing").c_str(), world::kCurrentVersion, &manager_);
    EXPECT_EQ(gone.Find(1, 0), nullptr);
    LandTextureSet none;
    none.Read(land_, nullptr, world::kCurrentVersion, &manager_);
    EXPECT_EQ(none.Find(1, 0), nullptr);
    // A path longer than the 199 kept characters is cut, so it opens nothing.
    std::string longPath = folder_.Path().string() + "/" + std::string(200, 'a');
    fs::create_directory(longPath);
    longPath += "/small.wld";
    fs::copy_file(path_, longPath);
    // Shows that the file is there and opens under its full path, so the null below comes from the
    // cut path and not from a failed copy.
    EnvFile opens;
    ASSERT_TRUE(opens.Open(longPath.c_str(), "rb"));
    LandTextureSet cut;
    cut.Read(land_, longPath.c_str(), world::kCurrentVersion, &manager_);
    EXPECT_EQ(cut.Find(1, 0), nullptr);
}

}  // namespace

namespace {

// The detail texture's recipe language: seeded grey noise around a middle
// and the halved mip files down to 1 x 1.
TEST(DetailTexture, SeededNoiseKeepsItsMiddleAndHalvesIntoMipFiles) {
    fs::path tool = BuiltTool("qova-bitmap");
    if (!fs::exists(tool)) GTEST_SKIP() << "qova-bitmap is not built";
    TempFolder folder;
    ASSERT_TRUE(folder.Ok());
    // The temporary stream closes at the end of the statement, so the recipe is fully written
    // before the tool reads it.
    std::ofstream(folder.File("noise.txt")) << "size 16 8\nnoise 128 128 128 20 5\nmipfiles\n";
    std::string out;
    auto pixels = [](const std::string& path, int32_t& w, int32_t& h) {
        // ReadBmp gets a bare pointer and no size, so the buffer is made far larger than the 16 x
        // 8 picture and cut to the real size afterwards.
        std::vector<uint32_t> p(1024 * 768);
        EXPECT_TRUE(QV_Util::Texture::ReadBmp(QV_Util::String(path.c_str()), w, h, p.data())) << path;
        p.resize(size_t(w) * size_t(h));
        return p;
    };
    std::vector<uint32_t> runs[2];
    // Both runs write the same d.bmp, so each picture is read before the next run replaces it.
    for (auto& run : runs) {
        ASSERT_EQ(RunBuiltTool(tool, "make " + folder.File("noise.txt") + " " + folder.File("d.bmp"), out), 0) << out;
        int32_t w, h;
        run = pixels(folder.File("d.bmp"), w, h);
        ASSERT_EQ(w, 16);
        ASSERT_EQ(h, 8);
    }
    EXPECT_EQ(runs[0], runs[1]) << "the same seed draws the same noise";
    long sum = 0;
    int lo = 255, hi = 0;
    for (uint32_t p : runs[0]) {
        int r = int(p >> 16 & 255), g = int(p >> 8 & 255), b = int(p & 255);
        EXPECT_TRUE(r == g && g == b) << "grey";
        sum += r, lo = std::min(lo, r), hi = std::max(hi, r);
    }
    // The noise may move 20 from the middle: 128 - 20 = 108 and 128 + 20 = 148.
    EXPECT_GE(lo, 108);
    EXPECT_LE(hi, 148);
    // An even grey would pass the other checks; this one makes sure there is noise.
    EXPECT_LT(lo, hi);
    EXPECT_NEAR(double(sum) / double(runs[0].size()), 128.0, 6.0);
    // Sides halve but stop at 1, so 2 x 1 is followed by 1 x 1. The numbering starts at 2 because
    // the picture itself is the first level.
    const int sides[][2] = {{8, 4}, {4, 2}, {2, 1}, {1, 1}};
    for (int level = 2; level <= 5; ++level) {
        int32_t w = 0, h = 0;
        pixels(folder.File("d_MIP" + std::to_string(level) + ".bmp"), w, h);
        EXPECT_EQ(w, sides[level - 2][0]) << level;
        EXPECT_EQ(h, sides[level - 2][1]) << level;
    }
    // The chain ends with the 1 x 1 picture at level 5.
    EXPECT_FALSE(fs::exists(folder.File("d_MIP6.bmp")));
}

}  // namespace
