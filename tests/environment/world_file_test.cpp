/*
 * Builds world files in memory, some word by word and some through the layout's writer, and checks
 * that good ones are read correctly and damaged ones refused. FullWorld fills a contents struct,
 * Write turns it into bytes and Parse reads them back; most malformed cases are that same world
 * with one thing changed. The WorldLayout tests stay in memory, while those on the WorldFileTest
 * fixture save the bytes into a temporary installation and load them through the global game
 * environment, which is started before each test and shut down after it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/picture_files.h"
#include "core/random.h"
#include "core/temp_folder.h"
#include "environment/environment.h"
#include "environment/terrain_element_grid.h"
#include "environment/world_file.h"
#include "environment/world_layout.h"
#include "gfx/kit_render.h"
#include "gfx/recording_device.h"
#include "platform/gfx/kit_scene.h"
#include "support/game_environment.h"
#include "win/debug.h"
#include "win/paths.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Appends v as four bytes, lowest first, whatever the machine's own byte order: 27 becomes 1B 00
// 00 00. Negative values go through the unsigned cast as two's complement, so -42 becomes D6 FF FF
// FF.
void I(Bytes& b, int32_t v) {
    for (int k = 0; k < 4; ++k) b.push_back(uint8_t(uint32_t(v) >> (8 * k)));
}
// Appends the bits of f unconverted, so 1.0f (0x3F800000) becomes 00 00 80 3F.
void F(Bytes& b, float f) {
    int32_t v;
    std::memcpy(&v, &f, 4);
    I(b, v);
}
void Z(Bytes& b, size_t n) { b.insert(b.end(), n, 0); }

void Header(Bytes& b, int32_t version) {
    // The size word 2056 counts what follows it: the version (4), the 28 (4) and 2048 zero bytes.
    I(b, 27), I(b, 2056), I(b, version), I(b, 28), Z(b, 2048);
}

// A grid chunk of 2 x 1 cells, by hand.
void Grid2x1(Bytes& b) {
    // The size 32 covers two counts and three floats (20 bytes), two cells of four bytes (8) and
    // the closing 14 (4). A cell is its element, its building and two extra bytes, so cell (1, 0)
    // is 255, 0, 9, 8.
    I(b, 13), I(b, 32), I(b, 2), I(b, 1), F(b, 10), F(b, 1), F(b, 20);
    b.insert(b.end(), {3, 7, 1, 2, 255, 0, 9, 8});
    I(b, 14);
}

// A land chunk of one tile without meshes and a 2 x 2 height field, its one
// texture entry pointing past four bytes of 0xFF: only the offsets find the
// textures.
void LandWithGap(Bytes& b, bool extended) {
    // The size word is 0 and files with this chunk still load, so the reader cannot rely on it to
    // find the chunk's end.
    I(b, 25), I(b, 0);
    if (extended) I(b, -42), Z(b, 12 + 512);
    I(b, 1), I(b, 1);              // tiles
    I(b, 2), I(b, 2), F(b, 4.5f), F(b, 0), F(b, 0), F(b, 0);  // height field
    I(b, 0), I(b, 0), Z(b, 24);    // tile column, row
    for (int k = 0; k < 6; ++k) I(b, 0);
    F(b, 0), F(b, 0), F(b, 0), I(b, 0);
    // block: count, entry (id, 3 offsets), gap, then 2 x 1, 1 x 1, 1 x 1
    I(b, 1), I(b, 5), I(b, 24), I(b, 36), I(b, 46);
    b.insert(b.end(), {0xFF, 0xFF, 0xFF, 0xFF});
    I(b, 2), I(b, 1), b.insert(b.end(), {1, 0, 2, 0});
    I(b, 1), I(b, 1), b.insert(b.end(), {3, 0});
    I(b, 1), I(b, 1), b.insert(b.end(), {4, 0});
    I(b, 26);
}

// The last chunk has no payload: 42 stands where other chunks hold their size, and the reader
// reports it as the frame's size.
void End(Bytes& b) { I(b, 12), I(b, 42); }

// A world with every chunk, made by the layout's writer.
world::Contents FullWorld() {
    world::Contents c;
    c.settings.fog[0] = 10;
    c.settings.fogStart = 0.5f;
    std::strcpy(c.settings.cloud, "textures\\Clouds.bmp");
    world::Divider d;
    d.thickness = 0.5f;
    d.height = 2;
    std::strcpy(d.texture, "textures\\wall.bmp");
    d.points.resize(3);
    for (int k = 0; k < 3; ++k) d.points[size_t(k)].position[0] = float(k * 10);
    c.dividers = {d, d};
    c.grid.header = {4, 3, {0, 0, 0}};
    // Four bytes per cell, so 4 x 3 cells need 48; the count must agree with the header above.
    c.grid.cells.assign(4 * 3 * 4, 1);
    c.trees = {{5, 6, 1, 1.5f}, {7, 8, 2, 0.5f}};
    world::Object o;
    std::strcpy(o.name, "models\\house.dff");
    o.heading = 1.5f;
    o.position[0] = 40, o.position[1] = 2, o.position[2] = 50;
    c.buildings = {o};
    std::strcpy(o.name, "models\\rock.dff");
    c.objects = {o, o};
    c.lights.lights[3].enabled = 1;
    std::strcpy(c.lights.lights[3].name, "sun");
    c.land.tilesX = c.land.tilesZ = 1;
    c.land.heightWidth = c.land.heightDepth = 2;
    c.land.heights = {0, 1, 2, 3};
    c.land.tiles.resize(1);
    world::TileLevel& l = c.land.tiles[0].levels[0];
    // Six floats per vertex, so this makes three vertices and 2 is the highest index the triangle
    // may use.
    l.vertices.assign(3 * 6, 0.0f);
    l.indices = {0, 1, 2};
    c.land.entries.resize(1);
    return c;
}

// One image for each of the three levels of FullWorld's single land entry. Only the side of level
// 0 varies, which lets a test push that texture over the pixel limit and leave the others small.
std::vector<world::LandImage> Images(int level0Side) {
    std::vector<world::LandImage> images(3);
    int sides[3] = {level0Side, 4, 2};
    for (int k = 0; k < 3; ++k) {
        images[size_t(k)].width = images[size_t(k)].height = sides[k];
        images[size_t(k)].pixels.assign(size_t(sides[k] * sides[k]), 0x1234);
    }
    return images;
}

// Writes the chunks in the order that WrittenWorldReadsBackEveryValue expects, so moving a call
// here breaks both its type list and its frame indexes.
Bytes Write(const world::Contents& c, int level0Side = 8) {
    world::Writer w;
    world::WriteHeaderChunk(w);
    world::WriteSettingsChunk(w, c.settings);
    world::WriteLandChunk(w, c.land, Images(level0Side));
    world::WriteGridChunk(w, c.grid);
    world::WriteLightsChunk(w, c.lights);
    for (const world::Divider& d : c.dividers) world::WriteDividerChunk(w, d);
    world::WriteObjectsChunk(w, world::kChunkBuildings, c.buildings);
    world::WriteObjectsChunk(w, world::kChunkObjects, c.objects);
    world::WriteTreesChunk(w, c.trees);
    world::WriteEndChunk(w);
    return w.bytes;
}

// The source ends with this call, so its error text is copied out first.
bool Parse(const Bytes& b, world::Contents& c, std::string* error = nullptr) {
    world::MemorySource source(b.data(), b.size());
    bool ok = world::ReadContents(source, c);
    if (error) *error = source.Error();
    return ok;
}

// The library started on a recording device, with an installation folder
// to hold world files.
class WorldFileTest : public ::testing::Test {
protected:
    WorldFileTest() : kitDrawing_(device_) {}
    void SetUp() override {
        // The folder is named and the path cache emptied before the library starts, so that
        // start-up looks for files in this test's folder and not in an earlier test's.
        setenv("QOVA_INSTALL_PATH", folder_.Path().c_str(), 1);
        win::ClearPathCache();
        ASSERT_TRUE(InitGameEnvironment(false, scene_.camera, scene_.world));
    }
    void TearDown() override {
        // Shutdown comes first, while the installation folder is still named; then variable and
        // cache are reset so the next test inherits neither.
        ShutdownGameEnvironment();
        unsetenv("QOVA_INSTALL_PATH");
        win::ClearPathCache();
    }
    bool Load(const Bytes& b) {
        test_pictures::WriteFile(folder_.File("models/world/w.wld"), b);
        // Emptied again because the file on disk has just been written or replaced since the last
        // lookup.
        win::ClearPathCache();
        return LoadEnvironment("models\\world\\w.wld");
    }
    TerrainElementGrid& Grid() {
        EnvironmentObjects o;
        GetEnvironmentObjects(&o);
        return *o.terrainElementGrid;
    }

    // Members are built in the order declared here: kitDrawing_ takes device_ in the constructor,
    // so device_ must stay above it.
    TempFolder folder_;
    gfx::RecordingDevice device_;
    gfx::KitRenderer kitDrawing_;
    gfx_test::KitScene scene_;
};

TEST_F(WorldFileTest, HandWrittenFileLogsItsHeaderAndSkipsWhatItDoesNotHandle) {
    Bytes b;
    Header(b, 2);
    // Type 99 must be logged with its size and its 8 payload bytes stepped over. Types 2 and 4 are
    // skipped without a log line, the latter with an empty payload. If any skip were off by a
    // byte, the grid behind them would not read.
    I(b, 99), I(b, 8), Z(b, 8);
    I(b, 2), I(b, 4), Z(b, 4);
    I(b, 4), I(b, 0);
    Grid2x1(b);
    End(b);
    win::DebugOutputCapture log;
    ASSERT_TRUE(Load(b));
    EXPECT_NE(log.Text().find("Read Header from WLD file. Version 2 found.\n"
                              "Got Unknown chunk: Type 99, size 8\n"),
              std::string::npos);
    EXPECT_EQ(log.Text().find("Type 2,"), std::string::npos);
    EXPECT_EQ(log.Text().find("Type 4,"), std::string::npos);
    EXPECT_EQ(WorldFileVersion, 2);
    TerrainElementGrid& g = Grid();
    ASSERT_EQ(g.Columns(), 2);
    ASSERT_EQ(g.Rows(), 1);
    EXPECT_FLOAT_EQ(g.OriginZ(), 20.0f);
    const TerrainCell* c = g.GetCell(1, 0);
    ASSERT_NE(c, nullptr);
    // 255 would come out as -1 if the element were kept as a signed byte.
    EXPECT_EQ(c->element, 255);
    EXPECT_EQ(c->extra[0], 9);
    EXPECT_EQ(g.GetCell(0, 0)->building, 7);
    EXPECT_EQ(g.GetCell(2, 0), nullptr);   // column = columns
    EXPECT_EQ(g.GetCell(0, -1), nullptr);  // row -1
    WorldExtent e = GetWorldExtent();
    EXPECT_EQ(e.gridWidth, 2);
    EXPECT_FLOAT_EQ(e.gridOriginX, 10.0f);
}

TEST_F(WorldFileTest, OldHeadersTheExtendedLandPrefixAndLateHeadersLoad) {
    struct Case {
        const char* name;
        int32_t word;  // old header's second word; 0: none
        bool extended, headerAfterLand;
        const char* log;
    } cases[] = {
        {"short old header", 1, false, false, "Read OLD Header from WLD file. Version 3 found.\n"},
        {"long old header", 5, false, false, "Read OLD Header from WLD file. Version 3 found.\n"},
        {"-42 land prefix", 0, true, false, "Read Header from WLD file. Version 2 found.\n"},
        {"header after land", 0, false, true, "Read Header from WLD file. Version 1 found.\n"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Bytes b;
        if (k.word) {
            // The size word again counts what follows it: version and second word take 8 bytes, so
            // the short form has 2048 bytes of fill (2056) and the long one 2056 (2064).
            I(b, 0), I(b, k.word == 1 ? 2056 : 2064), I(b, 3), I(b, k.word), Z(b, k.word == 1 ? 2048 : 2056);
        } else if (!k.headerAfterLand) {
            Header(b, 2);
        }
        LandWithGap(b, k.extended);
        // The land is read before this header is seen, so version 1, whose textures follow in
        // order, comes too late to affect it and the gap is still passed by offset.
        if (k.headerAfterLand) Header(b, 1);
        Grid2x1(b);
        End(b);
        win::DebugOutputCapture log;
        EXPECT_TRUE(Load(b));
        EXPECT_NE(log.Text().find(k.log), std::string::npos);
        // The grid lies behind the land, so its two columns show that the reader left header,
        // prefix and textures in step.
        EXPECT_EQ(Grid().Columns(), 2);
    }
}

TEST_F(WorldFileTest, EveryLoadStartsWithoutAVersion) {
    // A version-1 file first: its land textures follow the table in order.
    Bytes first;
    Header(first, 1);
    End(first);
    ASSERT_TRUE(Load(first));
    EXPECT_EQ(WorldFileVersion, 1);
    // This file has no header before its land; with the previous version
    // its textures would be read in order and the gap taken for a size.
    Bytes second;
    LandWithGap(second, false);
    End(second);
    EXPECT_TRUE(Load(second));
    // -1 means that no header was met. The variable is global, so a load that did not reset it
    // would still show the 1 from the first file.
    EXPECT_EQ(WorldFileVersion, -1);

    world::Contents c;
    world::MemorySource in(second.data(), second.size());
    // The last argument is the version that applies until a header is read. Reading directly gives
    // the textures themselves, which the load above does not show.
    ASSERT_TRUE(world::ReadContents(in, c, -1));
    ASSERT_EQ(c.land.textures.size(), 3u);
    EXPECT_EQ(c.land.textures[0].width, 2);
    EXPECT_EQ(c.land.textures[0].height, 1);
    EXPECT_FLOAT_EQ(c.land.heights[0], 4.5f);
}

TEST(WorldLayout, WrittenWorldReadsBackEveryValue) {
    const world::Contents in = FullWorld();
    Bytes b = Write(in);
    EXPECT_EQ(b, Write(in));  // one world, the same bytes
    world::Contents c;
    std::string error;
    ASSERT_TRUE(Parse(b, c, &error)) << error;
    EXPECT_EQ(c.version, 2);
    EXPECT_EQ(c.settings.fog[0], 10);
    EXPECT_FLOAT_EQ(c.settings.fogStart, 0.5f);
    EXPECT_STREQ(c.settings.cloud, "textures\\Clouds.bmp");
    // FullWorld never sets the horizon, so this is the struct's own default coming back through
    // the file.
    EXPECT_STREQ(c.settings.horizon, "textures\\Horizon2.bmp");
    ASSERT_EQ(c.dividers.size(), 2u);
    ASSERT_EQ(c.dividers[1].points.size(), 3u);
    EXPECT_FLOAT_EQ(c.dividers[1].points[2].position[0], 20.0f);
    EXPECT_STREQ(c.dividers[0].texture, "textures\\wall.bmp");
    EXPECT_EQ(c.grid.header.columns, 4);
    EXPECT_EQ(c.grid.cells.size(), 48u);
    ASSERT_EQ(c.trees.size(), 2u);
    EXPECT_EQ(c.trees[1].kind, 2);
    EXPECT_FLOAT_EQ(c.trees[1].scale, 0.5f);
    ASSERT_EQ(c.buildings.size(), 1u);
    EXPECT_STREQ(c.buildings[0].FileName(), "house.dff");
    EXPECT_FLOAT_EQ(c.buildings[0].heading, 1.5f);
    EXPECT_FLOAT_EQ(c.buildings[0].position[2], 50.0f);
    EXPECT_EQ(c.objects.size(), 2u);
    EXPECT_EQ(c.lights.lights[3].enabled, 1);
    EXPECT_STREQ(c.lights.lights[3].name, "sun");
    EXPECT_EQ(c.land.tiles.size(), 1u);
    EXPECT_EQ(c.land.tiles[0].levels[0].indices.size(), 3u);
    ASSERT_EQ(c.land.textures.size(), 3u);
    EXPECT_EQ(c.land.textures[0].width, 8);
    EXPECT_EQ(c.land.textures[2].height, 2);
    // The order and frames of a written file.
    std::vector<int32_t> types;
    for (const world::ChunkFrame& f : c.frames) types.push_back(f.type);
    EXPECT_EQ(types, (std::vector<int32_t>{27, 6, 25, 13, 23, 8, 8, 21, 29, 19, 12}));
    EXPECT_EQ(c.frames[1].size, 2364);
    EXPECT_EQ(c.frames[5].size, 336);
    EXPECT_EQ(c.frames.back().size, 42);
    // One word (4), four ambient floats (16) and 64 lights of 182 bytes (11648) make 11668; the
    // other 4 are the closing word.
    EXPECT_EQ(c.frames[4].size, 11668 + 4);
}

TEST(WorldLayout, RecordFieldsLieAtTheirOffsets) {
    // A building record and a light record, by hand.
    Bytes b;
    // A building chunk by hand: type, a size of 0 and a count of one. The record takes 80 bytes of
    // name, 4 of heading, 21 skipped and 12 of position, 117 in all. The position thus starts at
    // the odd offset 105, so the fields cannot be read as an ordinary aligned struct.
    I(b, 21), I(b, 0), I(b, 1);
    Bytes name(80, 0);
    std::memcpy(name.data(), "models\\barn.dff", 15);
    b.insert(b.end(), name.begin(), name.end());
    F(b, 0.25f);
    Z(b, 4 + 4 + 12 + 1);
    F(b, 1), F(b, 2), F(b, 3);
    I(b, 22);
    I(b, 23), I(b, 0), I(b, 0);
    F(b, 0.1f), F(b, 0.2f), F(b, 0.3f), F(b, 1);
    // 64 records of 182 bytes, all zero but the first, in which only the bytes under test are set.
    Bytes light(182 * 64, 0);
    light[0] = 1, light[1] = 1;
    std::memcpy(&light[2], "lamp", 4);
    light[22] = 2;               // spot
    // Floats are stored lowest byte first, so the byte at +3 is the highest, and setting it alone
    // gives 0x41000000. In the same way 98 + 4 + 3 is the top byte of the second position float,
    // y.
    light[30 + 3] = 0x41;        // radius 8.0 (0x41000000)
    light[98 + 4 + 3] = 0x40;    // position y 2.0
    light[126 + 3] = 0x3F;       // outer cone 0.5 (0x3F000000)
    b.insert(b.end(), light.begin(), light.end());
    I(b, 24);
    End(b);
    world::Contents c;
    std::string error;
    ASSERT_TRUE(Parse(b, c, &error)) << error;
    ASSERT_EQ(c.buildings.size(), 1u);
    EXPECT_STREQ(WorldFileReader::BuildingModelPath(c.buildings[0]).c_str(), "models\\Buildings\\barn.dff");
    EXPECT_FLOAT_EQ(c.buildings[0].heading, 0.25f);
    EXPECT_FLOAT_EQ(c.buildings[0].position[1], 2.0f);
    EXPECT_FLOAT_EQ(c.lights.ambient[2], 0.3f);
    const world::Light& l = c.lights.lights[0];
    EXPECT_EQ(l.inWorld, 1);
    EXPECT_STREQ(l.name, "lamp");
    EXPECT_EQ(l.type, 2);
    EXPECT_FLOAT_EQ(l.radius, 8.0f);
    EXPECT_FLOAT_EQ(l.position[1], 2.0f);
    EXPECT_FLOAT_EQ(l.outerCone, 0.5f);
}

TEST(WorldLayout, NamesThatLeaveTheirFolderAreUnreadable) {
    struct Case {
        const char* name;
        const char* file;  // null: unreadable
    } cases[] = {
        {"models\\house.dff", "house.dff"}, {"models\\..", nullptr},         {"models\\a\\b.dff", nullptr},
        {"models\\a/b.dff", nullptr},       {"models\\C:x.dff", nullptr},    {"models\\", nullptr},
        {"short", nullptr},
    };
    // A name is usable only if a plain file name follows the folder: the cases fail on a second
    // separator of either kind, a colon, a bare "..", nothing after the folder, or no folder at
    // all.
    for (const Case& k : cases) {
        world::Object o;
        std::strcpy(o.name, k.name);
        if (k.file) {
            EXPECT_STREQ(o.FileName(), k.file) << k.name;
        } else {
            EXPECT_EQ(o.FileName(), nullptr) << k.name;
            // An unreadable name does not fail the load; the building gets this stock model
            // instead.
            EXPECT_EQ(WorldFileReader::BuildingModelPath(o), "models\\buildings\\house_a_01.dff");
        }
    }
    world::Contents in = FullWorld();
    // Four ways out of the folder: climbing from the start, a rooted path, climbing after a valid
    // folder, and a drive letter. The read as a whole must still succeed, and the bad name in the
    // first divider must leave the second's intact.
    std::strcpy(in.settings.cloud, "..\\..\\etc\\x.bmp");
    std::strcpy(in.settings.horizon, "\\abs.bmp");
    std::strcpy(in.settings.background, "textures\\..\\..\\x.bmp");
    std::strcpy(in.dividers[0].texture, "D:\\x.bmp");
    world::Contents c;
    ASSERT_TRUE(Parse(Write(in), c));
    EXPECT_STREQ(c.settings.cloud, "");
    EXPECT_STREQ(c.settings.horizon, "");
    EXPECT_STREQ(c.settings.background, "");
    EXPECT_STREQ(c.dividers[0].texture, "");
    EXPECT_STREQ(c.dividers[1].texture, "textures\\wall.bmp");
}

TEST(WorldLayout, BuildingsPastTheTableAreReadAndDropped) {
    world::Contents in = FullWorld();
    // One more than the 100 that are kept. The last record must still be consumed, or the chunks
    // behind it would be read from the wrong place.
    in.buildings.assign(101, in.buildings[0]);
    world::Contents c;
    ASSERT_TRUE(Parse(Write(in), c));
    EXPECT_EQ(c.buildings.size(), 100u);
    EXPECT_EQ(c.trees.size(), 2u);  // and the file reads on in step
}

// Copies of a valid file, each broken in one way.
std::vector<std::pair<std::string, Bytes>> MalformedWorlds() {
    // Pairs of a label for the trace and the file's bytes. Most cases depend on the writer putting
    // down inconsistent contents as given, so a check added to the writer would defeat them.
    std::vector<std::pair<std::string, Bytes>> out;
    const world::Contents base = FullWorld();
    {
        world::Writer w;
        world::WriteHeaderChunk(w);
        world::WriteSkippedChunk(w, 2, {});
        // The skipped chunk is empty, so its size is the last word written and sits 4 before the
        // mark. A skip of -8 after the 8 bytes of type and size would land on the same chunk
        // again, without end.
        w.PatchI32(w.Mark() - 4, -8);  // a negative skip
        world::WriteEndChunk(w);
        out.push_back({"negative skip size", w.bytes});
    }
    {
        world::Contents c = base;
        c.dividers[0].points.resize(257);
        out.push_back({"257 divider points", Write(c)});
    }
    {
        world::Contents c = base;
        c.land.tiles[0].levels[0].indices[1] = 3;  // three vertices
        out.push_back({"index past its vertices", Write(c)});
    }
    {
        world::Contents c = base;
        // One vertex more than the 361 a tile has in the recipe world of world_tool_test.cpp,
        // which reads back.
        c.land.tiles[0].levels[1].vertices.assign(362 * 6, 0.0f);
        out.push_back({"362 vertices", Write(c)});
    }
    {
        world::Contents c = base;
        c.grid.header.columns = -4;
        out.push_back({"negative grid size", Write(c)});
    }
    {
        // Its cover map would take hours: 257 a side is refused, with its
        // cells all there.
        world::Contents c = base;
        c.grid.header.columns = 257;
        c.grid.header.rows = 4;
        c.grid.cells.assign(size_t(257 * 4 * 4), 0);
        out.push_back({"grid 257 cells wide", Write(c)});
    }
    {
        world::Contents c = base;
        c.land.heightWidth = 0;
        out.push_back({"empty height field", Write(c)});
    }
    {
        world::Contents c = base;
        c.land.tilesX = 0;
        out.push_back({"no tiles", Write(c)});
    }
    {
        world::Contents c = base;
        // With a single tree the count's low byte is 1, which the search below uses to tell the
        // chunk from a stray 19.
        c.trees.resize(1);
        Bytes b = Write(c);
        // The tree count claims far more records than the file holds.
        for (size_t k = 0; k + 8 < b.size(); ++k)
            if (b[k] == 19 && b[k + 1] == 0 && b[k + 2] == 0 && b[k + 3] == 0 && b[k + 8] == 1) {
                // The count lies 8 bytes into the chunk, behind type and size, so this is its top
                // byte: 1 becomes 0x40000001, over a billion records.
                b[k + 11] = 0x40;
                break;
            }
        out.push_back({"tree count past the file", b});
    }
    // Truncated at every chunk boundary and inside every chunk.
    const Bytes whole = Write(base);
    world::Contents c;
    Parse(whole, c);
    for (const world::ChunkFrame& f : c.frames) {
        // Cuts before the chunk, in the middle of its size word, and four bytes behind its size.
        // The first chunk starts at 0, so an empty file is among the cases.
        for (int64_t cut : {f.offset, f.offset + 6, f.offset + 12}) {
            // The end chunk is only 8 bytes long, so its cut at 12 would lie past the file and
            // leave it whole.
            if (cut >= int64_t(whole.size())) continue;
            out.push_back({"cut at " + std::to_string(cut), Bytes(whole.begin(), whole.begin() + cut)});
        }
    }
    return out;
}

TEST_F(WorldFileTest, MalformedCopiesAreRefusedAndLeaveNoWorld) {
    ASSERT_TRUE(Load(Write(FullWorld())));
    ASSERT_EQ(Grid().Columns(), 4);
    for (const auto& [name, bytes] : MalformedWorlds()) {
        SCOPED_TRACE(name);
        world::Contents c;
        std::string error;
        EXPECT_FALSE(Parse(bytes, c, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(error.find('\n'), std::string::npos);
        // Loaded anew for every case so that there is a world to lose: the refused load must then
        // leave an empty grid, not the 4 columns from here.
        ASSERT_TRUE(Load(Write(FullWorld())));
        EXPECT_FALSE(Load(bytes));
        EXPECT_EQ(Grid().Columns(), 0);
        EXPECT_EQ(Grid().GetCell(0, 0), nullptr);
    }
}

TEST_F(WorldFileTest, AnOversizedLandTextureLoadsWithoutIt) {
    win::DebugOutputCapture log;
    ASSERT_TRUE(Load(Write(FullWorld(), 200)));  // 40,000 pixels
    EXPECT_NE(log.Text().find("Land texture 0 level 0 is 200 x 200 pixels; not loaded.\n"), std::string::npos);
    world::Contents c;
    ASSERT_TRUE(Parse(Write(FullWorld(), 200), c));
    EXPECT_TRUE(c.land.textures[0].refused);
    EXPECT_FALSE(c.land.textures[1].refused);
    // 181 x 181 is accepted and 200 x 200 is not, so the limit lies between 32,761 and 40,000
    // pixels.
    ASSERT_TRUE(Parse(Write(FullWorld(), 181), c));  // 32,761 pixels
    EXPECT_FALSE(c.land.textures[0].refused);
}

TEST(TerrainElementGrid, EveryNewCellTakesOneKitDraw) {
    Bytes b;
    // Read starts behind the type and size words: columns, rows, three floats, then four bytes per
    // cell.
    I(b, 250), I(b, 200), F(b, 0), F(b, 0), F(b, 0);
    Z(b, size_t(250) * 200 * 4);
    world::MemorySource in(b.data(), b.size());
    TerrainElementGrid grid;
    const uint64_t before = KitRandomDrawCount;
    ASSERT_TRUE(grid.Read(in));
    // 250 x 200 cells at one draw each. The counter is global and keeps running, so only the
    // difference counts.
    EXPECT_EQ(KitRandomDrawCount - before, 50000u);
    EXPECT_NE(grid.GetCell(249, 199), nullptr);
    EXPECT_EQ(grid.GetCell(250, 0), nullptr);
    grid.Clear();
    EXPECT_EQ(grid.Columns(), 0);
    EXPECT_EQ(grid.GetCell(0, 0), nullptr);
}

}  // namespace

TEST(WorldLayout, AGridOf256ASideIsTheLargestRead) {
    for (int32_t side : {256, 257}) {
        world::Contents in = FullWorld();
        in.grid.header.columns = in.grid.header.rows = side;
        // All the cells are really there, 264,196 bytes for 257 a side, so the refusal comes from
        // the limit and not from a short file.
        in.grid.cells.assign(size_t(side) * size_t(side) * 4, 0);
        world::Contents c;
        std::string error;
        EXPECT_EQ(Parse(Write(in), c, &error), side == 256) << side << ": " << error;
        if (side == 257) {
            EXPECT_EQ(error, "the element grid of 257 x 257 cells has more than 256 a side");
        }
    }
}
