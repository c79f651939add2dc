#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "battlefield/cover_map.h"
#include "battlefield/octant.h"
#include "battlefield/small_map.h"
#include "core/temp_folder.h"
#include "win/debug.h"
#include "win/message_box.h"

namespace {

// What the computation shows: console lines, the visible flag's changes
// and the frames, with a world path in a fresh folder.
class RecordingSeam : public CoverMapSeam {
public:
    explicit RecordingSeam(std::string world) : world_(std::move(world)) { SetCoverMapSeam(this); }
    ~RecordingSeam() override { SetCoverMapSeam(nullptr); }
    std::string WorldPath() override { return world_; }
    void SetConsoleVisible(bool visible) override { shown.push_back(visible); }
    void ConsolePrint(const char* text) override {
        lines.push_back(text);
        EXPECT_TRUE(!shown.empty() && shown.back()) << "printed while hidden";
    }
    void RenderFrame() override { ++frames; }
    void Clear() {
        lines.clear();
        shown.clear();
        frames = 0;
    }

    std::string world_;
    std::vector<std::string> lines;
    std::vector<bool> shown;
    int frames = 0;
};

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The map in place as the battle's, a cover map allocated over it.
struct Cover {
    explicit Cover(SmallMap& m) {
        TheTerrainMap = &m.map;
        EXPECT_TRUE(cover.Allocate());
    }
    ~Cover() {
        cover.Free();
        TheTerrainMap = nullptr;
        CoverThreads = 0;
        CoverWalkLanes = true;
    }
    const uint8_t* Cell(int i, int j) const { return CoverCells[size_t(i) * size_t(TheTerrainMap->width) + j].bytes; }
    std::vector<uint8_t> AllCells() const {
        const uint8_t* b = CoverCells[0].bytes;
        return {b, b + 16 * TheTerrainMap->cell_count};
    }

    CoverMapClass cover;
};

// Every cell holds an opaque element taller than any ray: every walk longer
// than one cell stops at its second cell.
void AllOpaque(SmallMap& m) {
    ElementRecord& wall = elements_data_base[3];
    wall[8] = 200;
    wall[34] = 1;
    for (int i = 0; i < m.n_; ++i)
        for (int j = 0; j < m.n_; ++j) m.Element(i, j, 3);
}

}  // namespace

TEST(CoverCache, FirstBattleComputesAndWritesTheCacheThenReadsIt) {
    TempFolder folder;
    ASSERT_TRUE(folder.Ok());
    const std::string world = folder.File("field"), cache = world + ".cov";
    RecordingSeam seam(world);
    win::MessageBoxCapture boxes;
    SmallMap m(8);
    m.Build();
    SightCostPerCell = 3;
    {
        Cover c(m);
        EXPECT_TRUE(c.cover.LoadOrCompute());
        EXPECT_EQ(SightCostPerCell, 3);
        for (int r = 0; r < 8; ++r) EXPECT_EQ(c.cover.row_starts[r], r * 8);
    }
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_EQ(seam.frames, 8);
    ASSERT_EQ(seam.lines.size(), 8u);
    EXPECT_EQ(seam.lines[0], "Percent done =  0.000000  \n");
    EXPECT_EQ(seam.lines[1], "Percent done =  12.500000  \n");
    EXPECT_EQ(seam.lines[7], "Percent done =  87.500000  \n");
    EXPECT_EQ(seam.shown, (std::vector<bool>{true, false}));

    const std::vector<uint8_t> bytes = ReadFile(cache);
    ASSERT_EQ(bytes.size(), 1056u);
    // The row starts after the 64 records: 0, 8, ..., 56, little-endian.
    for (int r = 0; r < 8; ++r) {
        const uint8_t* p = &bytes[1024 + 4 * r];
        EXPECT_EQ(p[0], r * 8);
        EXPECT_EQ(p[1] | p[2] | p[3], 0);
    }

    // Its seal beside it.
    EXPECT_EQ(ReadFile(world + ".cvs").size(), 8u);

    // A second battle on the world reads the cache as it stands.
    std::vector<uint8_t> marked = bytes;
    for (size_t k = 0; k < 1024; ++k) marked[k] = uint8_t(k * 7);
    WriteFile(cache, marked);
    ASSERT_TRUE(SealCoverCache(m.map, world));
    seam.Clear();
    {
        win::DebugOutputCapture log;
        Cover c(m);
        EXPECT_TRUE(c.cover.LoadOrCompute());
        EXPECT_EQ(c.Cell(2, 3)[5], 115);  // byte 309 of the file, 309 x 7 as a byte
        EXPECT_EQ(c.cover.row_starts[7], 56);
        EXPECT_EQ(log.Text().find("Cover map:"), std::string::npos) << log.Text();
    }
    EXPECT_EQ(seam.frames, 0);
    EXPECT_TRUE(seam.lines.empty());
    EXPECT_TRUE(seam.shown.empty());
}

// Whatever the cache holds, it is used only with the seal of its world: a
// cache of other cells, or one of this world before an element changed, is
// computed afresh with one line in the log, and sealed again.
TEST(CoverCache, ACacheNotSealedForItsWorldIsComputedAfreshAndLogged) {
    TempFolder folder;
    ASSERT_TRUE(folder.Ok());
    const std::string world = folder.File("field"), cache = world + ".cov";
    SmallMap m(8);
    m.Build();
    {
        RecordingSeam seam(world);
        win::DebugOutputCapture log;
        Cover c(m);
        ASSERT_TRUE(c.cover.LoadOrCompute());
        EXPECT_NE(log.Text().find("Cover map: no cache for " + world + ", computing 8 x 8 cells.\n"),
                  std::string::npos)
            << log.Text();
    }
    const std::vector<uint8_t> computed = ReadFile(cache), seal = ReadFile(world + ".cvs");
    const std::vector<uint8_t> shortSeal(seal.begin(), seal.end() - 1);
    std::vector<uint8_t> otherCells = computed;
    otherCells[16 * 27 + 3] = 0xEE;  // one byte of cell (3, 3)
    struct Case {
        const char* what;
        std::vector<uint8_t> cache;
        const std::vector<uint8_t>* seal;  // null: none
        bool elementChanged;
    } cases[] = {
        {"other cells", otherCells, &seal, false},
        {"no seal", computed, nullptr, false},
        {"a short seal", computed, &shortSeal, false},
        {"an element's height changed", computed, &seal, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        WriteFile(cache, k.cache);
        std::filesystem::remove(world + ".cvs");
        if (k.seal) WriteFile(world + ".cvs", *k.seal);
        // The walk reads the element's height wherever it stands.
        if (k.elementChanged) elements_data_base[9][8] = 40;
        RecordingSeam seam(world);
        win::DebugOutputCapture log;
        Cover c(m);
        ASSERT_TRUE(c.cover.LoadOrCompute());
        EXPECT_EQ(seam.frames, 8);
        const std::string line =
            "Cover map: the cache " + cache + " does not belong to its world, computing 8 x 8 cells afresh.\n";
        EXPECT_EQ(log.Text().find(line), 0u) << log.Text();
        EXPECT_EQ(log.Text().find("Cover map:", line.size()), std::string::npos) << "logged once";
        EXPECT_EQ(c.Cell(3, 3)[3], computed[16 * 27 + 3]);
        EXPECT_EQ(ReadFile(world + ".cvs").size(), 8u);
    }
    // Sealed again: the next battle reads it without a word.
    RecordingSeam seam(world);
    win::DebugOutputCapture log;
    Cover c(m);
    ASSERT_TRUE(c.cover.LoadOrCompute());
    EXPECT_EQ(seam.frames, 0);
    EXPECT_EQ(log.Text().find("Cover map:"), std::string::npos) << log.Text();
}

// A cache is taken only as its world's writer left it: its exact length,
// row starts 0, 8, ..., 56 and its seal. Sealed as they stand, or grown
// after the seal, the others are computed afresh.
TEST(CoverCache, AWrongSizeOrRowStartIsComputedAfresh) {
    TempFolder folder;
    ASSERT_TRUE(folder.Ok());
    const std::string world = folder.File("field"), cache = world + ".cov";
    SmallMap m(8);
    m.Build();
    std::vector<uint8_t> good(1056, 0xEE);
    for (int r = 0; r < 8; ++r) good[1024 + 4 * r] = uint8_t(r * 8), good[1025 + 4 * r] = 0, good[1026 + 4 * r] = 0,
                                good[1027 + 4 * r] = 0;
    std::vector<uint8_t> shortOne(good.begin(), good.end() - 1), longOne = good, wrongRow = good;
    longOne.push_back(0);
    wrongRow[1024 + 4 * 5] = 41;
    struct Case {
        const char* name;
        std::vector<uint8_t> sealed, bytes;
        bool read;
    } cases[] = {
        {"as written", good, good, true},
        {"one byte short", shortOne, shortOne, false},
        {"one byte long", longOne, longOne, false},
        {"one byte added after the seal", good, longOne, false},
        {"row 5 starts at 41", wrongRow, wrongRow, false},
    };
    for (const Case& k : cases) {
        WriteFile(cache, k.sealed);
        ASSERT_TRUE(SealCoverCache(m.map, world)) << k.name;
        WriteFile(cache, k.bytes);
        RecordingSeam seam(world);
        Cover c(m);
        EXPECT_TRUE(c.cover.LoadOrCompute());
        EXPECT_EQ(seam.frames, k.read ? 0 : 8) << k.name;
        // An open field's 0, or the file's 0xEE.
        EXPECT_EQ(c.Cell(3, 3)[0], k.read ? 0xEE : 0) << k.name;
        EXPECT_EQ(ReadFile(cache).size(), 1056u) << k.name;
    }
    // Without a world there is no cache to read or write.
    RecordingSeam noWorld("");
    Cover c(m);
    EXPECT_TRUE(c.cover.LoadOrCompute());
    EXPECT_EQ(noWorld.frames, 8);
}

TEST(CoverCells, AnOpenFlatFieldBlocksNothing) {
    SmallMap m(8, 4.0f);
    m.Build();
    Cover c(m);
    ASSERT_TRUE(c.cover.LoadOrCompute());
    for (uint8_t b : c.AllCells()) ASSERT_EQ(b, 0);
}

TEST(CoverCells, TheThreeByThreeAroundACellNeverCount) {
    SmallMap m(8);
    AllOpaque(m);
    m.Build();
    Cover c(m);
    ASSERT_TRUE(c.cover.LoadOrCompute());
    // Every counted walk is blocked at its second cell, one cell or a
    // diagonal away: all blocked, at a mean distance of 1. Counting the
    // neighbours, whose walks stay in the start cell, would lower the share.
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(c.Cell(2, 2)[2 * k], 255) << "octant " << k;
        EXPECT_EQ(c.Cell(2, 2)[2 * k + 1], 1) << "octant " << k;
    }
    // The corner cell sees only toward +x and +z: octants 2 to 4.
    const int expected[8] = {0, 0, 255, 255, 255, 0, 0, 0};
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(c.Cell(0, 0)[2 * k], expected[k]) << "octant " << k;
        EXPECT_EQ(c.Cell(0, 0)[2 * k + 1], expected[k] ? 1 : 0) << "octant " << k;
    }
}

TEST(CoverSectors, WeightedMeansOfTheSixteenCells) {
    SmallMap m(8);
    ElementRecord& e = elements_data_base[5];
    e[10] = 40;
    e[14] = 300;  // the mean is kept as its low byte
    for (int i = 4; i < 8; ++i)
        for (int j = 0; j < 4; ++j) m.Element(i, j, 5);
    m.Build();
    Cover c(m);
    TempFolder folder;
    ASSERT_TRUE(folder.Ok());
    const std::string world = folder.File("sectors");
    // A cache whose cells are all 100 blocked and 10 cells away toward
    // octant 0 and 0 elsewhere; cell (5, 1) also 50 toward octant 2.
    std::vector<uint8_t> bytes(1056, 0);
    for (int cell = 0; cell < 64; ++cell) bytes[16 * cell] = 100, bytes[16 * cell + 1] = 10;
    bytes[16 * (5 * 8 + 1) + 4] = 50;
    for (int r = 0; r < 8; ++r) bytes[1024 + 4 * r] = uint8_t(r * 8);
    WriteFile(world + ".cov", bytes);
    ASSERT_TRUE(SealCoverCache(m.map, world));
    RecordingSeam seam(world);
    ASSERT_TRUE(c.cover.LoadOrCompute());
    EXPECT_EQ(seam.frames, 0);
    const uint8_t* s = CoverSectors[2].bytes;  // sector (1, 0): cells 4-7 by 0-3
    // Direction 0: (s7 + s1 + 3 s0) x 20 / 100 = 60 per cell; directions
    // 1 and 3 hold octant 0 as a neighbour: 20; 7 does not.
    EXPECT_EQ(s[0], 60);
    EXPECT_EQ(s[1], 20);
    EXPECT_EQ(s[7], 0);
    EXPECT_EQ(s[8], 6);
    EXPECT_EQ(s[9], 2);
    // Octant 2 of one cell: direction 2 gets 30 once (30 / 16), direction 3
    // 30 in that cell and 20 in the others (330 / 16).
    EXPECT_EQ(s[2], 1);
    EXPECT_EQ(s[3], 20);
    EXPECT_EQ(s[18], 40);
    EXPECT_EQ(s[19], 300 % 256);
    EXPECT_EQ(CoverSectors[0].bytes[18], 0);
    EXPECT_EQ(CoverSectors[0].bytes[0], 60);
}

namespace {

// The cover of every cell as the walk between the two eye points gives it,
// pair by pair, with no shortcut.
std::vector<uint8_t> PairByPair(const terrain_map& map) {
    const int n = map.width;
    auto eye = [&map](int r, int c) {
        Vec3 p{(float(r) + 1.25f) * 2.5f + map.origin_x, 0.0f, (float(c) + 1.25f) * 2.5f + map.origin_z};
        map.height_field()->GetHeight(p.x, p.z, &p.y);
        p.y += 1.5f;
        return p;
    };
    const int32_t kept = SightCostPerCell;
    SightCostPerCell = 10;
    std::vector<uint8_t> out(size_t(n) * n * 16, 0);
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c) {
            int count[8] = {}, blocked[8] = {};
            float distance[8] = {};
            const Vec3 e = eye(r, c);
            for (int r2 = 0; r2 < n; ++r2) {
                for (int c2 = 0; c2 < n; ++c2) {
                    if (std::abs(r - r2) < 2 && std::abs(c - c2) < 2) continue;
                    const Vec3 p = eye(r2, c2);
                    const int k = angle_to_octant(VectorHeading({p.x - e.x, p.y - e.y, p.z - e.z}));
                    ++count[k];
                    float d;
                    if (!cover_line_of_sight(map, e, p, &d)) ++blocked[k], distance[k] += d;
                }
            }
            for (int k = 0; k < 8; ++k) {
                if (!count[k]) continue;
                out[(size_t(r) * n + c) * 16 + 2 * k] = uint8_t(blocked[k] * 255 / count[k]);
                out[(size_t(r) * n + c) * 16 + 2 * k + 1] = uint8_t(int(distance[k]) / count[k]);
            }
        }
    }
    SightCostPerCell = kept;
    return out;
}

// Woods and walls of the given heights in eighths over hills.
void RollingWoods(SmallMap& m, int32_t woodHeight, int32_t wallHeight, float hillScale = 1.0f) {
    ElementRecord& wood = elements_data_base[1];
    wood[8] = woodHeight;
    wood[17] = 60, wood[18] = 90, wood[19] = 120, wood[20] = 150;
    ElementRecord& wall = elements_data_base[2];
    wall[8] = wallHeight;
    wall[34] = 1;
    for (int i = 0; i < m.n_; ++i)
        for (int j = 0; j < m.n_; ++j) m.Element(i, j, (i / 3 + j / 4) % 4 == 0 ? 1 : (i * 7 + j * 3) % 11 == 0 ? 2 : 0);
    const int side = int(m.n_ * 2.5f / HeightFieldClass::kSpacing) + 3;
    for (int k = 0; k < side * side; ++k) m.hills.push_back(float((k * 37) % 13) * 0.7f * hillScale);
}

}  // namespace

TEST(CoverCells, EveryCoreGivesTheSameBytesAsOneWalkPerPair) {
    struct Case {
        const char* name;
        float origin;
        int32_t woodHeight, wallHeight;
        float hillScale = 1.0f;
    } cases[] = {{"origin 0", 0.0f, 80, 24},
                 {"an origin that loses bits", 1000.3f, 80, 24},
                 // Woods above every ray, walls below the ground.
                 {"extreme heights", 0.0f, INT32_MAX, -40},
                 {"woods at the eye", 0.0f, 12, INT32_MIN},
                 // Undergrowth below the eye on low hills: long stretches
                 // of ray clear every top, walls still stop walks there.
                 {"low undergrowth", 0.0f, 4, 24, 0.1f}};
    for (const Case& k : cases) {
        SmallMap m(24);
        m.origin = k.origin;
        RollingWoods(m, k.woodHeight, k.wallHeight, k.hillScale);
        m.Build();
        const std::vector<uint8_t> expected = PairByPair(m.map);
        int blocked = 0;
        for (size_t b = 0; b < expected.size(); b += 2) blocked += expected[b] != 0;
        EXPECT_GT(blocked, 100) << k.name << ": the map blocks too little to show anything";
        // Eight walks at once (where the processor can) and one at a time.
        for (const auto& [threads, lanes] : {std::pair{1, true}, std::pair{4, true}, std::pair{1, false}}) {
            Cover c(m);
            CoverThreads = threads;
            CoverWalkLanes = lanes;
            ASSERT_TRUE(c.cover.LoadOrCompute());
            EXPECT_EQ(c.AllCells(), expected) << k.name << ", " << threads << " threads, lanes " << lanes;
        }
    }
}
