// Screen bitmaps: tiling, tile geometry and what a draw hands the device,
// through the recording device.
#include "core/bitmap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "core/missing_files.h"
#include "gfx/recording_device.h"
#include "picture_files.h"
#include "win/debug.h"

namespace {

using QV_Util::Bitmap;
using QV_Util::String;
using namespace test_pictures;

// Each test writes BMP files of a known size into a scratch installation, builds bitmaps from them
// by name, and compares the results with numbers worked out by hand. Loading cuts the picture into
// tiles, the geometry step turns the source and destination rectangles into corners and texture
// coordinates for each tile, and drawing sends those to a recording device that keeps the
// vertices, the indices and the state each draw ran with. Later tests check when a bitmap hides
// what lies behind it, and how hidden rectangles are subtracted from a tile before it is drawn.
class BitmapTest : public ::testing::Test {
protected:
    // Must stay above the installation, which is given its address: members are built in this
    // order and destroyed in reverse.
    gfx::RecordingDevice device;
    ScratchInstall install{&device};

    // The recorded vertices are raw bytes, so they are copied into typed ones rather than cast.
    // This holds only for draws made with the screen vertex layout.
    std::vector<gfx::ScreenVertex> Vertices(const gfx::RecordedDraw& draw) {
        std::vector<gfx::ScreenVertex> v(size_t(draw.vertexCount));
        std::memcpy(v.data(), draw.vertices.data(), v.size() * sizeof(gfx::ScreenVertex));
        return v;
    }
};

TEST_F(BitmapTest, PictureIsCutIntoPowerOfTwoTiles) {
    WriteBmp(install.File("menus/wide.bmp"), 300, 100, Solid(0x336699));
    Bitmap b(String("wide.bmp"));
    ASSERT_TRUE(b.loaded);
    ASSERT_EQ(b.tileCount, 2);
    // A bitmap keeps the tiles its picture has, not room for the most.
    ASSERT_EQ(b.tiles.size(), 2u);
    // 300 pixels give one tile of 256 and a rest of 44, which is rounded up to a 64-wide texture;
    // the height of 100 is rounded up to 128.
    EXPECT_EQ(b.tilesAcross, 2);
    EXPECT_EQ(b.tilesDown, 1);
    EXPECT_EQ(b.tiles[0].width, 256);
    EXPECT_EQ(b.tiles[0].height, 128);
    EXPECT_EQ(b.tiles[1].width, 64);
    EXPECT_EQ(b.tiles[1].height, 128);
    // The rectangle is in picture pixels and ends at the picture's edge, 300 and 100, not at the
    // larger texture's edge, which would be 320 and 128.
    EXPECT_EQ(b.tiles[1].rect.left, 256);
    EXPECT_EQ(b.tiles[1].rect.right, 300);
    EXPECT_EQ(b.tiles[1].rect.bottom, 100);
    ASSERT_NE(b.tiles[1].texture, nullptr);
    EXPECT_EQ(b.tiles[1].texture->GetFileName(), String("menus\\wide.bmp Tile(256,0,300,100)"));
    EXPECT_EQ(b.tiles[1].texture->GetFlags(), QV_Util::TextureTile);
    EXPECT_EQ(b.tiles[1].texture->GetSurface()->Width(), 64);
    EXPECT_EQ(b.destRect.right, 300);
    EXPECT_EQ(b.sourceRect.bottom, 100);

    WriteBmp(install.File("menus/full.bmp"), 1024, 768, Solid(0));
    Bitmap full(String("full.bmp"), QV_Util::TextureColourKey);
    // 1024 / 256 = 4 across and 768 / 256 = 3 down, with no rest to round up.
    ASSERT_EQ(full.tileCount, 12);
    ASSERT_EQ(full.tiles.size(), 12u);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(full.tiles[i].width, 256);
        EXPECT_EQ(full.tiles[i].height, 256);
        ASSERT_NE(full.tiles[i].texture, nullptr);
        EXPECT_EQ(full.tiles[i].texture->GetFlags(), QV_Util::TextureColourKey | QV_Util::TextureTile);
    }
    // A second bitmap of the same picture shares its tiles.
    Bitmap again(String("wide.bmp"));
    EXPECT_EQ(again.tiles[0].texture, b.tiles[0].texture);
    // One reference for each of the two bitmaps of the wide picture; the full-screen one has tiles
    // of its own.
    EXPECT_EQ(b.tiles[0].texture->GetRefCount(), 2);
}

// A picture that is there but cannot be read (too large, cut short) is
// named in the log, once a run; a missing one is not.
TEST_F(BitmapTest, MissingOrOversizedPictureIsNotLoadedAndDrawsNothing) {
    // One pixel over the widest picture the reader takes.
    WriteBmp(install.File("menus/big.bmp"), 1025, 4, Solid(0));
    std::vector<uint8_t> cut = BmpBytes(8, 8, Solid(0x336699));
    // Each row of 8 pixels is 24 bytes without padding, so 20 bytes less leaves the header whole
    // and only the last row short.
    cut.resize(cut.size() - 20);
    WriteFile(install.File("menus/Gizmos/cut.bmp"), cut);
    // A picture is named only once a run, so what earlier tests had logged must be forgotten for
    // the first pass to see its line.
    ForgetMissingFilesForTest();
    const struct {
        const char* name;
        const char* line;
    } cases[] = {{"nothing.bmp", ""},
                 {"big.bmp", "menus\\big.bmp cannot be read: the picture is drawn as nothing\n"},
                 {"Gizmos\\cut.bmp", "menus\\Gizmos\\cut.bmp cannot be read: the picture is drawn as nothing\n"}};
    for (const auto& c : cases)
        for (int again = 0; again < 2; ++again) {
            SCOPED_TRACE(std::string(c.name) + (again ? " again" : ""));
            // A new capture for each pass, so that the second one shows only what the repeated
            // load logs, which must be nothing.
            win::DebugOutputCapture log;
            Bitmap b{String(c.name)};
            EXPECT_FALSE(b.loaded);
            EXPECT_TRUE(b.tiles.empty());
            EXPECT_FALSE(b.Draw(0));
            EXPECT_EQ(log.Text(), again ? "" : c.line);
        }
    EXPECT_TRUE(device.Draws().empty());
}

TEST_F(BitmapTest, GeometryMapsTheSourceOntoTheDestination) {
    WriteBmp(install.File("menus/wide.bmp"), 300, 100, Solid(0x336699));
    Bitmap b(String("wide.bmp"));
    // A source inside the second tile, stretched to twice its size.
    b.sourceRect = {260, 10, 280, 30};
    b.destRect = {100, 200, 140, 240};
    b.dirty = true;
    b.UpdateGeometry();
    // The source starts at x 260, past tile 0's right edge at 256.
    EXPECT_FALSE(b.tiles[0].visible);
    ASSERT_TRUE(b.tiles[1].visible);
    // Texture coordinates count from the tile's own left edge and divide by the texture's size:
    // (260 - 256) / 64 and (280 - 256) / 64 across, 10 / 128 and 30 / 128 down.
    EXPECT_FLOAT_EQ(b.tiles[1].leftU, 4.0f / 64);
    EXPECT_FLOAT_EQ(b.tiles[1].rightU, 24.0f / 64);
    EXPECT_FLOAT_EQ(b.tiles[1].topV, 10.0f / 128);
    EXPECT_FLOAT_EQ(b.tiles[1].bottomV, 30.0f / 128);
    // Corner 0 is top-left and 3 bottom-right. These are plain destination positions; the
    // half-pixel shift shows only in the vertices a draw sends.
    EXPECT_FLOAT_EQ(b.tiles[1].corners[0].x, 100);
    EXPECT_FLOAT_EQ(b.tiles[1].corners[0].y, 200);
    EXPECT_FLOAT_EQ(b.tiles[1].corners[3].x, 140);
    EXPECT_FLOAT_EQ(b.tiles[1].corners[3].y, 240);

    // A quarter turn clockwise about the destination centre (120, 220).
    b.angle = 90;
    // With y pointing down, a clockwise quarter turn takes an offset (dx, dy) from the centre to
    // (-dy, dx): the top-left (-20, -20) becomes (20, -20), which is (140, 200).
    b.UpdateGeometry();
    EXPECT_NEAR(b.tiles[1].corners[0].x, 140, 1e-3);  // top-left goes to the top-right
    EXPECT_NEAR(b.tiles[1].corners[0].y, 200, 1e-3);
    EXPECT_NEAR(b.tiles[1].corners[2].x, 100, 1e-3);  // bottom-left goes to the top-left
    EXPECT_NEAR(b.tiles[1].corners[2].y, 200, 1e-3);

    // A source narrower than a pixel puts every corner at the origin.
    b.angle = 0;
    b.sourceRect = {260, 10, 260, 30};
    b.UpdateGeometry();
    // The source still lies within tile 1's columns, so it is the zero width that hides the tile
    // here.
    EXPECT_FALSE(b.tiles[1].visible);
}

TEST_F(BitmapTest, GeometryWaitsForDirty) {
    WriteBmp(install.File("menus/small.bmp"), 16, 16, Solid(0xFFFFFF));
    Bitmap b(String("small.bmp"));
    ASSERT_TRUE(b.Draw(0));
    // Moving the rectangle alone has no effect: the second draw reuses the old corners until the
    // flag is set.
    b.destRect = {50, 50, 66, 66};
    ASSERT_TRUE(b.Draw(0));
    b.dirty = true;
    ASSERT_TRUE(b.Draw(0));
    ASSERT_EQ(device.Draws().size(), 3u);
    // A draw takes half a pixel off each corner, so the old left edge 0 is sent as -0.5 and the
    // new one, 50, as 49.5.
    EXPECT_FLOAT_EQ(Vertices(device.Draws()[1])[0].x, -0.5f);
    EXPECT_FLOAT_EQ(Vertices(device.Draws()[2])[0].x, 49.5f);
}

TEST_F(BitmapTest, DrawSendsOneQuadPerVisibleTileAndRestoresTheStates) {
    WriteBmp(install.File("menus/wide.bmp"), 300, 100, Solid(0x336699));
    Bitmap b(String("wide.bmp"));
    b.alpha = 0.5f;
    b.red = 10;
    b.green = 20;
    b.blue = 30;
    // Becomes the viewport of the draw: left 5, top 6, width 105 - 5 = 100, height 56 - 6 = 50.
    b.clipRect = {5, 6, 105, 56};
    // Both values differ from what the draw itself sets, so a state that was not put back would
    // show.
    device.SetRenderState(gfx::RenderState::ZEnable, 1);
    device.SetRenderState(gfx::RenderState::SrcBlend, gfx::BlendOne);
    // A copy, not a reference, since the draw changes the device's state.
    const gfx::DeviceState before = device.State();

    ASSERT_TRUE(b.Draw(1));
    ASSERT_EQ(device.Draws().size(), 2u);
    const gfx::RecordedDraw& d = device.Draws()[1];
    EXPECT_EQ(d.fvf, uint32_t(gfx::FvfScreen));
    // Two triangles sharing the diagonal from corner 0 to corner 3, both wound clockwise on the
    // screen.
    EXPECT_EQ(d.indices, (std::vector<uint16_t>{0, 3, 2, 0, 1, 3}));
    auto v = Vertices(d);
    EXPECT_FLOAT_EQ(v[0].x, 255.5f);
    EXPECT_FLOAT_EQ(v[3].x, 299.5f);
    EXPECT_FLOAT_EQ(v[3].y, 99.5f);
    EXPECT_FLOAT_EQ(v[0].rhw, 2.0f);
    // Alpha 0.5 of 255 is 127.5, cut down to 127.
    EXPECT_EQ(v[0].diffuse, gfx::MakeColor(10, 20, 30, 127));
    // Only the part of the texture the picture fills is shown: 300 - 256 = 44 of 64 columns and
    // 100 of 128 rows.
    EXPECT_FLOAT_EQ(v[3].u, 44.0f / 64);
    EXPECT_FLOAT_EQ(v[3].v, 100.0f / 128);
    // What the draw ran with.
    EXPECT_EQ(d.state.texture[0], b.tiles[1].texture->GetSurface());
    EXPECT_EQ(d.state.viewport, (gfx::Viewport{5, 6, 100, 50, 0, 1}));
    EXPECT_EQ(d.state.render[size_t(gfx::RenderState::ZEnable)], 0u);
    EXPECT_EQ(d.state.render[size_t(gfx::RenderState::AlphaBlendEnable)], 1u);
    EXPECT_EQ(d.state.render[size_t(gfx::RenderState::SrcBlend)], uint32_t(gfx::BlendSrcAlpha));
    EXPECT_EQ(d.state.render[size_t(gfx::RenderState::CullMode)], uint32_t(gfx::CullNone));
    EXPECT_EQ(d.state.stage[0][size_t(gfx::StageState::MinFilter)], uint32_t(gfx::FilterLinear));
    EXPECT_EQ(d.state.stage[0][size_t(gfx::StageState::AlphaArg1)], uint32_t(gfx::ArgDiffuse));
    EXPECT_EQ(d.state.stage[0][size_t(gfx::StageState::AlphaOp)], uint32_t(gfx::OpModulate));

    // Afterwards: the saved states and viewport are back; culling is clockwise.
    const gfx::DeviceState& after = device.State();
    EXPECT_EQ(after.viewport, before.viewport);
    for (auto s : {gfx::RenderState::ZEnable, gfx::RenderState::ZWriteEnable,
                   gfx::RenderState::SrcBlend, gfx::RenderState::DestBlend,
                   gfx::RenderState::AlphaBlendEnable})
        EXPECT_EQ(after.render[size_t(s)], before.render[size_t(s)]) << gfx::RenderStateName(s);
    EXPECT_EQ(after.stage[0], before.stage[0]);
    EXPECT_EQ(after.render[size_t(gfx::RenderState::CullMode)], uint32_t(gfx::CullCW));
}

}  // namespace

namespace {

// What hides the screen: a plain picture placed on all of it at full alpha.
TEST(BitmapCoverTest, OnlyAnOpaquePictureOnTheWholeAreaCoversIt) {
    gfx::RecordingDevice device;
    ScratchInstall install{&device};
    WriteBmp(install.File("menus/screen.bmp"), 1024, 768, Solid(0x336699));
    const QV_Util::PixelRect screen{0, 0, 1024, 768};
    struct Case {
        const char* what;
        int32_t flags;
        QV_Util::PixelRect dest;
        float alpha;
        int32_t angle;
        // All -1 means no clipping, as the first case shows by covering the screen.
        QV_Util::PixelRect clip;
        bool covers;
    } cases[] = {
        {"placed on the screen", 0, screen, 1.0f, 0, {-1, -1, -1, -1}, true},
        {"black see-through", QV_Util::TextureColourKey, screen, 1.0f, 0, {-1, -1, -1, -1}, false},
        {"smaller", 0, {0, 0, 1024, 700}, 1.0f, 0, {-1, -1, -1, -1}, false},
        {"fading", 0, screen, 0.99f, 0, {-1, -1, -1, -1}, false},
        {"turned", 0, screen, 1.0f, 90, {-1, -1, -1, -1}, false},
        {"clipped", 0, screen, 1.0f, 0, {0, 0, 512, 768}, false},
    };
    // Every case after the first differs from it in one respect, so a failure points at a single
    // condition.
    for (const Case& c : cases) {
        Bitmap b(String("screen.bmp"), c.flags);
        ASSERT_TRUE(b.loaded) << c.what;
        b.destRect = c.dest;
        b.alpha = c.alpha;
        b.angle = c.angle;
        b.clipRect = c.clip;
        b.dirty = true;
        EXPECT_EQ(b.CoversOpaquely(screen), c.covers) << c.what;
    }
    // A picture that did not load draws nothing, so it must not count as hiding what is behind it.
    Bitmap missing(String("absent.bmp"));
    EXPECT_FALSE(missing.CoversOpaquely(screen));
}

}  // namespace

namespace QV_Util {
// GoogleTest finds this by argument-dependent lookup, so it has to be in the namespace of the
// rectangle type; without it a failed comparison would print raw bytes.
void PrintTo(const PixelRect& r, std::ostream* os) {
    *os << "{" << r.left << "," << r.top << "," << r.right << "," << r.bottom << "}";
}
}  // namespace QV_Util

namespace {

using QV_Util::PixelRect;

// Rectangles are left/top inside, right/bottom outside; pieces come band by
// band from the top, left to right, a band's pieces growing down while the
// span stays the same.
TEST(SubtractRectsTest, LeavesWhatNoHoleCoversInBands) {
    const PixelRect from{0, 0, 10, 10};
    struct Case {
        const char* what;
        std::vector<PixelRect> holes;
        // Compared in order. A piece grows down only while the whole band's list of spans stays
        // the same: with the overlapping holes the left span 0 to 2 is cut at y 4, because the
        // right piece's start moves there from 6 to 8. The stacked holes leave the same spans on
        // both sides of y 3, so their pieces run from 1 to 6.
        std::vector<PixelRect> pieces;
    } cases[] = {
        {"no hole", {}, {{0, 0, 10, 10}}},
        {"hole outside", {{10, 0, 20, 10}, {0, -5, 10, 0}}, {{0, 0, 10, 10}}},
        {"empty hole", {{3, 3, 3, 8}}, {{0, 0, 10, 10}}},
        {"hole over all", {{-1, -1, 11, 11}}, {}},
        {"hole in the middle", {{3, 4, 6, 7}},
         {{0, 0, 10, 4}, {0, 4, 3, 7}, {6, 4, 10, 7}, {0, 7, 10, 10}}},
        {"hole across the bottom", {{-2, 8, 12, 12}}, {{0, 0, 10, 8}}},
        {"two holes side by side in one band", {{1, 2, 3, 5}, {6, 2, 8, 5}},
         {{0, 0, 10, 2}, {0, 2, 1, 5}, {3, 2, 6, 5}, {8, 2, 10, 5}, {0, 5, 10, 10}}},
        {"overlapping holes", {{2, 2, 6, 6}, {4, 4, 8, 8}},
         {{0, 0, 10, 2}, {0, 2, 2, 4}, {6, 2, 10, 4}, {0, 4, 2, 6}, {8, 4, 10, 6},
          {0, 6, 4, 8}, {8, 6, 10, 8}, {0, 8, 10, 10}}},
        {"holes meeting edge to edge", {{0, 0, 5, 10}, {5, 0, 10, 5}}, {{5, 5, 10, 10}}},
        {"stacked holes of one span", {{2, 1, 4, 3}, {2, 3, 4, 6}},
         {{0, 0, 10, 1}, {0, 1, 2, 6}, {4, 1, 10, 6}, {0, 6, 10, 10}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QV_Util::SubtractRects(from, c.holes), c.pieces) << c.what;
    // A rectangle of no width gives no pieces at all, not one empty piece, even without holes.
    EXPECT_TRUE(QV_Util::SubtractRects({4, 4, 4, 9}, {}).empty()) << "empty rectangle";
}

// A tile with part of it hidden is drawn as the pieces left open, in one
// draw, each corner with the texture coordinate the whole quad has there.
TEST(BitmapHiddenTest, HiddenPartsOfATileAreLeftOutOfItsDraw) {
    gfx::RecordingDevice device;
    ScratchInstall install{&device};
    // 300 x 100: tile 0 is 256 x 100 in a 256 x 128 texture, tile 1 44 x 100 in 64 x 128.
    WriteBmp(install.File("menus/wide.bmp"), 300, 100, Solid(0x336699));
    Bitmap b(String("wide.bmp"));
    ASSERT_TRUE(b.loaded);
    // Moved by (10, 20) at its own size, so tile 0 covers x 10 to 266 and tile 1 x 266 to 310,
    // both y 20 to 120.
    b.destRect = {10, 20, 310, 120};
    b.dirty = true;
    // Over tile 0 from x 100 to 140, y 20 to 70; over all of tile 1.
    const PixelRect hidden[] = {{100, 0, 140, 70}, {266, 10, 400, 200}};
    // Hidden rectangles are in destination coordinates and may reach past the tile: the first
    // starts at y 0 but cuts only from y 20.
    ASSERT_TRUE(b.Draw(0, hidden));
    ASSERT_EQ(device.Draws().size(), 1u) << "tile 1 is hidden whole";
    const gfx::RecordedDraw& d = device.Draws()[0];
    EXPECT_EQ(d.state.texture[0], b.tiles[0].texture->GetSurface());
    // Pieces {10,20,100,70}, {140,20,266,70}, {10,70,266,120}.
    ASSERT_EQ(d.vertexCount, 12);
    // Each piece adds four vertices and repeats the quad's index pattern, 4 higher than the piece
    // before.
    EXPECT_EQ(d.indices, (std::vector<uint16_t>{0, 3, 2, 0, 1, 3, 4, 7, 6, 4, 5, 7, 8, 11, 10, 8, 9, 11}));
    std::vector<gfx::ScreenVertex> v(12);
    std::memcpy(v.data(), d.vertices.data(), v.size() * sizeof(gfx::ScreenVertex));
    // Vertex k is corner k % 4 of piece k / 4. Texture coordinates come from the position before
    // the half-pixel shift: vertex 3 ends at x 100, y 70, so u is (100 - 10) / 256 and v is (70 -
    // 20) / 128.
    struct Corner {
        int k;
        float x, y, u, v;
    } corners[] = {
        {0, 9.5f, 19.5f, 0.0f, 0.0f},
        {3, 99.5f, 69.5f, 90.0f / 256, 50.0f / 128},
        {4, 139.5f, 19.5f, 130.0f / 256, 0.0f},
        {7, 265.5f, 69.5f, 1.0f, 50.0f / 128},
        {8, 9.5f, 69.5f, 0.0f, 50.0f / 128},
        {11, 265.5f, 119.5f, 1.0f, 100.0f / 128},
    };
    for (const Corner& c : corners) {
        EXPECT_FLOAT_EQ(v[c.k].x, c.x) << c.k;
        EXPECT_FLOAT_EQ(v[c.k].y, c.y) << c.k;
        EXPECT_FLOAT_EQ(v[c.k].u, c.u) << c.k;
        EXPECT_FLOAT_EQ(v[c.k].v, c.v) << c.k;
    }

    // The plain device draws every tile whole, and so does a turned bitmap.
    device.SetPlainDrawing(true);
    ASSERT_TRUE(b.Draw(0, hidden));
    device.SetPlainDrawing(false);
    b.angle = 90;
    b.dirty = true;
    ASSERT_TRUE(b.Draw(0, hidden));
    // One draw with pieces, then two whole tiles from the plain device and two from the turned
    // bitmap; tile 1 is sent both times although it is hidden.
    ASSERT_EQ(device.Draws().size(), 5u);
    for (size_t i = 1; i < 5; ++i) EXPECT_EQ(device.Draws()[i].vertexCount, 4) << i;
}

}  // namespace
