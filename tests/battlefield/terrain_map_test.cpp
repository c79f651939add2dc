/*
 * Covers the packed cell words of terrain_map and the lines of sight and fire that are walked over
 * them. A SmallMap takes element bytes first; Build turns them and the heights into words, and
 * later changes are made on the map. In a word the low 7 bits are the element, 0x80 is burning,
 * 0x100 marks a nearby obstacle, bits 12 and 13 hold smoke and the top 16 bits the height in
 * eighths of a unit. The walks also read the global element table, the sight cost and the memo
 * pointer, so those are set after the SmallMap is made.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "battlefield/data_base.h"
#include "battlefield/line_of_sight.h"
#include "battlefield/terrain_map.h"
#include "battlefield/small_map.h"
#include "environment/height_field.h"
#include "environment/terrain_element_grid.h"
#include "environment/world_layout.h"

namespace {

// The rows belong to a global table that SmallMap zeroes when made and when destroyed, so a test
// fills them after making its map. The columns used here are 8 for height in eighths, 17 to 20 for
// obscurement, 27 plus the class for passability and 34 for blocking sight.
ElementRecord& ElementRow(int e) { return elements_data_base[e]; }

}  // namespace

TEST(TerrainMapCells, BuildStoresHeightInEighthsAndOnlyTheElementBits) {
    // 12.3 units x 8 = 98.4, stored as 98 in the upper half of the word.
    SmallMap m(8, 12.3f);
    m.Element(2, 3, 255);  // "none" in the world file
    m.Element(4, 1, 12);
    m.Build();
    EXPECT_EQ(m.map.width, 8);
    EXPECT_FLOAT_EQ(m.map.world_extent_x, 20.0f);
    EXPECT_EQ(m.Word(0, 0) >> 16, 98u);
    EXPECT_EQ(m.Word(4, 1) & 0x7F, 12u);
    EXPECT_EQ(m.Word(2, 3) & 0x80, 0u) << "byte 255 must not read as burning";
    ASSERT_EQ(m.map.row_starts.size(), 8u);
    EXPECT_EQ(m.map.row_starts[3], 24);
}

TEST(TerrainMapCells, NonSquareGridTakesTheSmallerSide) {
    // 10 columns, 6 rows, as a world file would hold them.
    std::vector<uint8_t> b;
    auto put = [&b](const void* p, size_t k) { b.insert(b.end(), (const uint8_t*)p, (const uint8_t*)p + k); };
    int32_t cols = 10, rows = 6;
    float origin = 0;
    put(&cols, 4), put(&rows, 4), put(&origin, 4), put(&origin, 4), put(&origin, 4);
    for (int k = 0; k < cols * rows; ++k) {
        // k runs along the first index, so cell (i, j) is k = i + 10 j. The stride stays 10
        // although only 6 x 6 cells are taken.
        uint8_t cell[4] = {uint8_t(k % 5), 0, 0, 0};
        put(cell, 4);
    }
    world::MemorySource in(b.data(), b.size());
    TerrainElementGrid grid;
    ASSERT_TRUE(grid.Read(in));
    terrain_map map;
    map.set_world(&grid, nullptr);
    EXPECT_EQ(map.init_size(), 36);
    map.build_cells();
    EXPECT_EQ(map.width, 6);
    EXPECT_EQ(map.cell(5, 5) & 0x7F, uint32_t((5 + 10 * 5) % 5));
    EXPECT_EQ(map.cell(3, 1) >> 16, 40u) << "no heights: 2 cells up from the origin, in eighths";
}

TEST(TerrainMapCells, NearObstacleMarksReachThreeOrOneCell) {
    SmallMap m(16);
    m.Element(0, 0, 56);
    m.Element(10, 10, 27);
    m.Element(10, 3, 28);
    m.Element(3, 12, 33);
    m.Element(13, 6, 41);
    m.Build();
    auto near = [&](int i, int j) { return (m.Word(i, j) & 0x100) != 0; };
    // The reach is a square: an obstacle in the corner marks rows and columns 0 to 3, and the part
    // outside the map is dropped.
    for (int i = 0; i <= 3; ++i)
        for (int j = 0; j <= 3; ++j) EXPECT_TRUE(near(i, j)) << i << "," << j;
    EXPECT_FALSE(near(4, 0));
    EXPECT_FALSE(near(0, 4));
    struct { int i, j; } small[] = {{10, 10}, {10, 3}, {3, 12}, {13, 6}};
    for (auto c : small) {
        EXPECT_TRUE(near(c.i - 1, c.j - 1) && near(c.i + 1, c.j + 1) && near(c.i, c.j)) << c.i << "," << c.j;
        EXPECT_FALSE(near(c.i + 2, c.j)) << c.i << "," << c.j;
        EXPECT_FALSE(near(c.i, c.j - 2)) << c.i << "," << c.j;
    }
}

TEST(TerrainMapCells, SmokeOfRadiusTwoRaisesFourCellsAndTheCentreTwiceUpToThree) {
    SmallMap m(10);
    m.Build();
    Vec3 p = SmallMap::At(5, 5);
    m.map.add_smoke(p, 2);
    // Radius 2 covers cells 4 and 5 each way: one before the centre and the centre's own, but not
    // the one after. The centre is raised once more, to 2.
    EXPECT_EQ(m.Smoke(4, 4), 1);
    EXPECT_EQ(m.Smoke(4, 5), 1);
    EXPECT_EQ(m.Smoke(5, 4), 1);
    EXPECT_EQ(m.Smoke(5, 5), 2);
    EXPECT_EQ(m.Smoke(6, 5), 0);
    EXPECT_EQ(m.Smoke(5, 6), 0);
    // The centre would reach 4, which does not fit in two bits, so it has to stop at 3.
    m.map.add_smoke(p, 2);
    EXPECT_EQ(m.Smoke(5, 5), 3);
    EXPECT_EQ(m.Smoke(4, 4), 2);
    m.map.add_smoke(p, 2);
    EXPECT_EQ(m.Smoke(5, 5), 3);
    EXPECT_EQ(m.Smoke(4, 4), 3);
    EXPECT_EQ(m.Word(5, 5) & 0x0000C000u, 0u) << "smoke must not spill into the movement bits";
    m.map.clear_smoke(p, 1);
    EXPECT_EQ(m.Smoke(4, 4), 0);
    EXPECT_EQ(m.Smoke(5, 5), 0);
}

TEST(TerrainMapCells, BurningWindowIsHalfOpenAndClears) {
    SmallMap m(12);
    m.Element(8, 8, 11);  // reaches three cells, as element 56 does
    m.Build();
    EXPECT_NE(m.Word(11, 5) & 0x100, 0u);
    EXPECT_EQ(m.Word(8, 4) & 0x100, 0u);
    // 7.9 units: truncated to 7, 7 x 10 / 25 = 2 cells; x from 3 to 6, z from 2 to 5.
    m.map.mark_burning(SmallMap::At(5, 4), 7.9f, true);
    auto burning = [&](int i, int j) { return (m.Word(i, j) & 0x80) != 0; };
    EXPECT_TRUE(burning(3, 2) && burning(6, 5) && burning(5, 4));
    EXPECT_FALSE(burning(7, 4) || burning(5, 6) || burning(2, 4));
    m.map.mark_burning(SmallMap::At(5, 4), 7.9f, false);
    EXPECT_FALSE(burning(3, 2) || burning(5, 4));
}

TEST(TerrainMapCells, CraterLeavesElement59AndKeepsTheOtherBits) {
    SmallMap m(8);
    m.Element(3, 2, 12);
    m.Build();
    // Static, so that the launcher below can change it without a capture; it outlives the test and
    // is therefore set to zero by hand.
    static int launched;
    launched = 0;
    CraterRoundLauncher = [](int, const Vec3&) { ++launched; };
    m.SetSmoke(3, 2, 2);
    m.map.mark_burning(SmallMap::At(3, 2), 5.0f, true);  // radius 2 cells
    // Smoke and fire are set before the word is saved, so the comparison shows that a crater
    // replaces the low 7 bits and nothing else.
    uint32_t before = m.Word(3, 2);
    EXPECT_NE(before & 0x80, 0u);
    m.map.make_crater(SmallMap::At(3, 2));
    EXPECT_EQ(m.Word(3, 2), (before & ~0x7Fu) | 59u);
    EXPECT_EQ(m.grid.GetCell(3, 2)->element, 59);
    EXPECT_EQ(launched, 0) << "no weapon 1018 in the tables: no round";

    // One row with 1018 in column 9, and a count that includes it, is enough for the round to be
    // launched.
    Weapon_data_base->rows[0][9] = 1018;
    Weapon_data_base->count = 1;
    m.map.make_crater_at_cell(1, 6);
    EXPECT_EQ(launched, 1);
    EXPECT_EQ(m.Word(1, 6) & 0x7F, 59u);
    // SmallMap resets the count but not the contents of this row, so the row is put back by hand.
    Weapon_data_base->rows[0][9] = 0;
    Weapon_data_base->count = 0;
}

TEST(TerrainMapCells, NeighboursPassableNeedsAllEightInsideAndPassable) {
    SmallMap m(8);
    // Every cell holds element 0, so this one entry opens the whole map to class 2 and to no other
    // class.
    ElementRow(0)[27 + 2] = 1;
    m.Build();
    EXPECT_FALSE(m.map.neighbours_passable(0, 4, 2));
    EXPECT_FALSE(m.map.neighbours_passable(4, 7, 2));
    EXPECT_TRUE(m.map.neighbours_passable(4, 4, 2));
    EXPECT_FALSE(m.map.neighbours_passable(4, 4, 1)) << "class 1 has no passability";
    // The row of element 3 is all zero, which closes cell (5, 5): it fails as a neighbour of (4,
    // 4) but plays no part in its own check.
    m.map.set_cell_element(5 * 8 + 5, 3);
    EXPECT_FALSE(m.map.neighbours_passable(4, 4, 2));
    EXPECT_TRUE(m.map.neighbours_passable(5, 5, 2)) << "the cell itself is not looked at";
}

TEST(TerrainMapCells, FootprintStaysInsideTheMap) {
    SmallMap m(12);
    m.Build();
    auto cells = [&](int count) { return std::vector<int>(m.map.footprint, m.map.footprint + count); };
    // A footprint near the edge is shifted, not cut: 4 x 4 around (0, 0) still gives 16 cells, in
    // rows and columns 0 to 3.
    ASSERT_EQ(m.map.footprint_cells(SmallMap::At(0, 0), 4), 16);
    std::vector<int> corner;
    for (int i = 0; i <= 3; ++i)
        for (int j = 0; j <= 3; ++j) corner.push_back(i * 12 + j);
    EXPECT_EQ(cells(16), corner);

    ASSERT_EQ(m.map.footprint_cells(SmallMap::At(11, 11), 3), 9);
    std::vector<int> far;
    for (int i = 9; i <= 11; ++i)
        for (int j = 9; j <= 11; ++j) far.push_back(i * 12 + j);
    EXPECT_EQ(cells(9), far);

    EXPECT_EQ(m.map.footprint_cells(SmallMap::At(5, 5), 40), 144) << "n is at most N";
    for (int c : cells(144)) EXPECT_TRUE(c >= 0 && c < 144);
}

TEST(TerrainMapCells, ClampToGridConvertsAllThreeCoordinates) {
    SmallMap m(8);
    m.Build();
    // -3 clamps to 0 and 7.6 / 2.5 = 3.04 gives 3. The height, 500 / 2.5 = 200, stops at 79, a
    // limit of its own that is not the map's side of 8.
    GridPoint g = m.map.clamp_to_grid({-3.0f, 500.0f, 7.6f});
    EXPECT_EQ(g.i, 0);
    EXPECT_EQ(g.y, 79);
    EXPECT_EQ(g.j, 3);
    CellWindow w = m.map.clamp_window(1, 6, 2);
    EXPECT_EQ(w.i0, 0);
    EXPECT_EQ(w.i1, 3);
    EXPECT_EQ(w.j0, 4);
    EXPECT_EQ(w.j1, 7);
}

// The walks over flat ground at height 0; rays 2 units up (16 eighths).
TEST(LineOfSightWalk, SameCellIsVisibleWithNoObscurement) {
    SmallMap m(8);
    m.Build();
    SightCostPerCell = 50;
    // Both ends fall in cell (2, 2): x gives 2.04 and 2.76, z gives 2.08 and 2.96. Not even the
    // cost of 50 for a cell is charged.
    SightWalk w = walk_line_of_sight(m.map, {5.1f, 2.0f, 5.2f}, {6.9f, 0.0f, 7.4f});
    EXPECT_TRUE(w.visible);
    EXPECT_EQ(w.obscurement, 0);
}

TEST(LineOfSightWalk, TallerElementsAddTheBandForTheClearance) {
    // The ray runs at 16 eighths, so an element of 16 counts and one of 15 does not. The clearance
    // of 16 picks column 19, worth 15. Cells 1 to 4 add it; the elements of the start and end
    // cells are left out.
    struct Case {
        int height, expected;
    } cases[] = {{20, 4 * 15}, {10, 0}, {16, 4 * 15}, {15, 0}};
    for (const Case& c : cases) {
        SmallMap m(8);
        for (int j = 0; j < 8; ++j) m.Element(2, j, 1);
        ElementRow(1)[8] = c.height;
        ElementRow(1)[17] = 5, ElementRow(1)[18] = 10, ElementRow(1)[19] = 15, ElementRow(1)[20] = 20;
        m.Build();
        SightWalk w = walk_line_of_sight(m.map, SmallMap::At(2, 0), SmallMap::At(2, 5));
        EXPECT_TRUE(w.visible) << c.height;
        EXPECT_EQ(w.obscurement, c.expected) << c.height;
    }
}

TEST(LineOfSightWalk, SmokeLevelTwoBlocksAtTheFourthCell) {
    SmallMap m(12);
    m.Build();
    SightCostPerCell = 10;
    // Level 2 adds 256 to a cell's cost of 10. The total runs 10, 276, 542, 808, 1074, and the
    // walk is blocked on cell 4. With cell 4 as the target the walk ends before it, at 808.
    for (int i = 1; i <= 6; ++i) m.SetSmoke(i, 3, 2);
    SightWalk w = walk_line_of_sight(m.map, SmallMap::At(0, 3), SmallMap::At(10, 3));
    EXPECT_FALSE(w.visible);
    EXPECT_FLOAT_EQ(w.distance, 4.0f);
    SightWalk three = walk_line_of_sight(m.map, SmallMap::At(0, 3), SmallMap::At(4, 3));
    EXPECT_TRUE(three.visible);
    EXPECT_EQ(three.obscurement, 4 * 10 + 3 * 256);
    float d = -1;
    EXPECT_TRUE(cover_line_of_sight(m.map, SmallMap::At(0, 3), SmallMap::At(10, 3), &d)) << "cover ignores smoke";
    EXPECT_FLOAT_EQ(d, -1.0f);
}

TEST(LineOfSightWalk, OpaqueElementBlocksFromTheSecondCellOn) {
    SmallMap m(10);
    m.Element(2, 2, 7);
    ElementRow(7)[8] = 100;
    ElementRow(7)[34] = 1;
    m.Build();
    EXPECT_TRUE(walk_line_of_sight(m.map, SmallMap::At(2, 2), SmallMap::At(2, 8)).visible);
    SightWalk w = walk_line_of_sight(m.map, SmallMap::At(2, 1), SmallMap::At(2, 8));
    EXPECT_FALSE(w.visible);
    float d = 0;
    // The blocking cell (2, 2) is two cells from the start; the distance is in cells, not in world
    // units.
    EXPECT_FALSE(cover_line_of_sight(m.map, SmallMap::At(2, 0), SmallMap::At(2, 8), &d));
    EXPECT_FLOAT_EQ(d, 2.0f);
}

TEST(LineOfSightWalk, GroundAtTheRayBlocksAndTheEndCellIsNeverLookedAt) {
    SmallMap m(10);
    m.Build();
    EXPECT_FALSE(walk_line_of_sight(m.map, SmallMap::At(1, 1, 0.0f), SmallMap::At(1, 6, 0.0f)).visible);
    // Raises the ground by 400 eighths, or 50 units, far above a ray at 16 eighths.
    m.map.cells[size_t(1) * 10 + 6] |= uint32_t(400) << 16;  // a wall in the end cell
    EXPECT_TRUE(walk_line_of_sight(m.map, SmallMap::At(1, 1), SmallMap::At(1, 6)).visible);
    m.map.cells[size_t(1) * 10 + 5] |= uint32_t(400) << 16;
    EXPECT_FALSE(walk_line_of_sight(m.map, SmallMap::At(1, 1), SmallMap::At(1, 6)).visible);
}

TEST(LineOfSightWalk, ARaySinkingBelowHeightZeroIsBlockedWhereItsRoundedHeightReachesTheGround) {
    // From 8 eighths down to -8 over ten cells: the ray's whole eighths
    // (halves rounded up) run 8, 6, 5, 3, 2, 0, so flat ground at 0 blocks
    // in the sixth cell, five from the start.
    SmallMap m(12);
    m.Build();
    SightWalk w = walk_line_of_sight(m.map, SmallMap::At(1, 0, 1.0f), SmallMap::At(1, 10, -1.0f));
    EXPECT_FALSE(w.visible);
    EXPECT_FLOAT_EQ(w.distance, 5.0f);
}

TEST(LineOfSightWalk, ExactDiagonalStepsThroughTheDiagonalCells) {
    SmallMap m(10);
    ElementRow(7)[8] = 100;
    ElementRow(7)[34] = 1;
    // These two cells touch the diagonal only at corners. A walk that moved along one axis at a
    // time would have to enter one of them on its way from (2, 2) to (3, 3).
    m.Element(3, 2, 7);
    m.Element(2, 3, 7);
    m.Build();
    EXPECT_TRUE(walk_line_of_sight(m.map, SmallMap::At(0, 0), SmallMap::At(6, 6)).visible);
    m.map.set_cell_element(3 * 10 + 3, 7);
    float d = 0;
    EXPECT_FALSE(cover_line_of_sight(m.map, SmallMap::At(0, 0), SmallMap::At(6, 6), &d));
    EXPECT_FLOAT_EQ(d, std::sqrt(18.0f));
}

// The battle's kept walks: a repeated walk is answered without walking,
// and smoke, elements and the weather's cost each forget what was kept.
TEST(LineOfSightWalk, KeptWalksForgetEveryChangeOfWhatTheyRead) {
    SmallMap m(12);
    ElementRow(7)[8] = 100;
    ElementRow(7)[34] = 1;
    m.Build();
    SightCostPerCell = 10;
    SightWalkMemo memo;
    // With SightWalks set, sight_line_visible works through the memo. The pointer is global and
    // the memo local, so it must be cleared before the test ends.
    SightWalks = &memo;
    const Vec3 from = SmallMap::At(0, 3), to = SmallMap::At(10, 3);
    struct Step {
        const char* change;
        bool visible;
        int32_t obscurement;
    };
    // Changes build up from step to step. Ten cells at 10 give 100, and the smoke adds 3 x 128 +
    // 256 = 640. At 100 a cell the cells alone add 1000, and the line is blocked.
    const Step steps[] = {
        {"none", true, 100}, {"none again", true, 100},
        {"smoke: level 1 on cells 3, 4 and 6, level 2 on cell 5", true, 100 + 3 * 128 + 256},
        {"an opaque element on cell 5", false, 0}, {"the element gone, the smoke kept", true, 740},
        {"a cost of 100 a cell", false, 0},
    };
    for (const Step& s : steps) {
        const std::string change = s.change;
        if (change.rfind("smoke", 0) == 0) m.map.add_smoke(SmallMap::At(5, 3), 5);
        if (change == "an opaque element on cell 5") m.map.set_cell_element(5 * 12 + 3, 7);
        if (change == "the element gone, the smoke kept") m.map.set_cell_element(5 * 12 + 3, 0);
        // The cost is written straight to the global with no call on the map, so the memo has to
        // notice the change on the next walk.
        if (change == "a cost of 100 a cell") SightCostPerCell = 100;
        int32_t obscurement = -1;
        EXPECT_EQ(sight_line_visible(m.map, from, to, &obscurement), s.visible) << s.change;
        if (s.visible) { EXPECT_EQ(obscurement, s.obscurement) << s.change; }
    }
    EXPECT_EQ(memo.walks, 6u);
    EXPECT_EQ(memo.kept, 1u) << "only the unchanged repeat is answered from the memo";
    SightWalks = nullptr;
}

namespace {

// A map of 12 x 12 open cells but for an opaque wall off the row j = 3,
// with the battle's memo of walks while it lasts.
struct WalledRowWithMemo {
    SmallMap m{12};
    SightWalkMemo memo;
    WalledRowWithMemo() {
        ElementRow(7)[8] = 100;
        ElementRow(7)[34] = 1;
        m.Build();
        for (int j = 4; j <= 7; ++j) m.map.set_cell_element(5 * 12 + j, 7);
        SightCostPerCell = 10;
        // The global points into this object, so a WalledRowWithMemo must not be copied or moved
        // while it is in use.
        SightWalks = &memo;
    }
    ~WalledRowWithMemo() { SightWalks = nullptr; }
};

}  // namespace

// A pair's own slot answers only a walk with the same ends and heights and
// forgets with the cells: a moved target or observer is walked afresh.
TEST(LineOfSightWalk, APairsKeptWalkHoldsOnlyForItsOwnEnds) {
    WalledRowWithMemo walled;
    SmallMap& m = walled.m;
    SightWalkMemo& memo = walled.memo;
    constexpr int Pair = 41;
    struct Step {
        const char* what;
        Vec3 from, to;
        bool visible;
        int32_t obscurement;
        bool kept;
    };
    // Raising the target to 40 units makes the ray climb from 16 to 320 eighths; halfway it is at
    // 168, above the wall's 100. Going back to the open row needs a fresh walk because a slot
    // holds only the pair's last one.
    const Step steps[] = {
        {"open row", SmallMap::At(0, 3), SmallMap::At(10, 3), true, 100, false},
        {"open row again", SmallMap::At(0, 3), SmallMap::At(10, 3), true, 100, true},
        {"target moved behind the element", SmallMap::At(0, 3), SmallMap::At(10, 6), false, 0, false},
        {"observer moved too", SmallMap::At(0, 6), SmallMap::At(10, 6), false, 0, false},
        {"target raised: other heights", SmallMap::At(0, 6), SmallMap::At(10, 6, 40.0f), true, 100, false},
        {"back on the open row", SmallMap::At(0, 3), SmallMap::At(10, 3), true, 100, false},
        {"there again", SmallMap::At(0, 3), SmallMap::At(10, 3), true, 100, true},
        {"smoke on the open row", SmallMap::At(0, 3), SmallMap::At(10, 3), true, 100 + 3 * 128 + 256, false},
    };
    for (const Step& s : steps) {
        if (std::string(s.what) == "smoke on the open row") m.map.add_smoke(SmallMap::At(5, 3), 5);
        // Read in each turn just before the pair's own call, so that what the second pair adds to
        // the counter stays out of the difference.
        const uint64_t kept = memo.kept;
        int32_t obscurement = -1;
        EXPECT_EQ(sight_line_visible(m.map, s.from, s.to, &obscurement, Pair), s.visible) << s.what;
        if (s.visible) { EXPECT_EQ(obscurement, s.obscurement) << s.what; }
        EXPECT_EQ(memo.kept - kept, s.kept ? 1u : 0u) << s.what;
        // Another pair asking the same walk gets the same answer.
        int32_t other = -1;
        EXPECT_EQ(sight_line_visible(m.map, s.from, s.to, &other, Pair + 1), s.visible) << s.what;
        if (s.visible) { EXPECT_EQ(other, s.obscurement) << s.what; }
    }
}

// A pair's kept answer read straight from its slot: nothing before the
// walk, the answer after it (a walk made afresh keeps it too), nothing once
// the pair walks elsewhere, nothing once the cells change and the memo is
// made ready again.
TEST(LineOfSightWalk, APairsKeptAnswerIsReadWithoutWalking) {
    WalledRowWithMemo walled;
    SmallMap& m = walled.m;
    SightWalkMemo& memo = walled.memo;
    constexpr int Pair = 7;
    const WalkEnd eye = walk_end(m.map, SmallMap::At(0, 3));
    const WalkEnd open = walk_end(m.map, SmallMap::At(10, 3)), walled_off = walk_end(m.map, SmallMap::At(10, 6));
    // pair_answer only looks a slot up, so ready is called first, and again after the smoke below,
    // to drop answers that no longer fit the cells.
    memo.ready(m.map);
    int32_t obscurement = -1, kept = -1;
    // The result is 0 when nothing is kept, 1 for a visible line and -1 for a blocked one.
    EXPECT_EQ(memo.pair_answer(Pair, eye, open, &kept), 0) << "not yet walked";
    EXPECT_TRUE(sight_line_walk(m.map, eye, open, &obscurement, Pair)) << "walked afresh";
    EXPECT_EQ(obscurement, 100);
    EXPECT_EQ(memo.pair_answer(Pair, eye, open, &kept), 1) << "and kept";
    EXPECT_EQ(kept, 100);
    EXPECT_EQ(memo.pair_answer(Pair + 1, eye, open, &kept), 0) << "another pair's slot";
    EXPECT_EQ(memo.pair_answer(-1, eye, open, &kept), 0) << "no pair";
    // This walk takes over the pair's slot, so the answer for the open row is gone afterwards.
    EXPECT_FALSE(sight_line_visible(m.map, SmallMap::At(0, 3), SmallMap::At(10, 6), &obscurement, Pair));
    kept = -1;
    EXPECT_EQ(memo.pair_answer(Pair, eye, walled_off, &kept), -1);
    EXPECT_EQ(kept, -1) << "a blocked walk leaves the obscurement";
    EXPECT_EQ(memo.pair_answer(Pair, eye, open, &kept), 0) << "the slot holds the pair's last walk";
    m.map.add_smoke(SmallMap::At(5, 3), 5);
    memo.ready(m.map);
    EXPECT_EQ(memo.pair_answer(Pair, eye, walled_off, &kept), 0) << "forgotten with the cells";
}

// A memo made for so many pairs keeps a slot for each of them; a pair past
// them is walked and kept as a walk without a pair.
TEST(LineOfSightWalk, AMemoKeepsSlotsForThePairsItIsMadeFor) {
    WalledRowWithMemo walled;
    SmallMap& m = walled.m;
    SightWalkMemo memo(8);
    SightWalks = &memo;
    const Vec3 from = SmallMap::At(0, 3), to = SmallMap::At(10, 3);
    int32_t obscurement = -1, kept = -1;
    // A memo for 8 pairs has slots 0 to 7, so 7 is the last pair with a slot and 8 the first
    // without.
    for (int pair : {7, 8}) {
        EXPECT_TRUE(sight_line_visible(m.map, from, to, &obscurement, pair)) << pair;
        EXPECT_EQ(obscurement, 100) << pair;
    }
    const WalkEnd eye = walk_end(m.map, from), open = walk_end(m.map, to);
    EXPECT_EQ(memo.pair_answer(7, eye, open, &kept), 1);
    EXPECT_EQ(kept, 100);
    EXPECT_EQ(memo.pair_answer(8, eye, open, &kept), 0) << "no slot of its own";
    const uint64_t before = memo.kept;
    EXPECT_TRUE(sight_line_visible(m.map, from, to, &obscurement));
    EXPECT_EQ(memo.kept - before, 1u) << "pair 8's walk was kept by its cells";
}

// With the battle's memo the walk passes over blocks of 8 x 8 cells the ray
// clears at once: what it gathers must be what a walk cell by cell gathers,
// with an element exactly as high as the ray, smoke, the limit reached
// within a clear block, and a slanting line's cells two blocks along.
TEST(LineOfSightWalk, PassingClearBlocksGathersWhatEveryCellAdds) {
    SmallMap m(40);
    ElementRow(7)[8] = 100;  // opaque
    ElementRow(7)[34] = 1;
    ElementRow(8)[8] = 15;  // just under a ray 2 units up (16 eighths)
    ElementRow(8)[19] = 50;
    ElementRow(9)[8] = 16;  // as high as the ray: it counts
    ElementRow(9)[19] = 50;
    m.Build();
    SightWalkMemo memo;
    SightWalks = &memo;
    // The line from (0, 0) to (30, 21) visits (20, 14) and (21, 15).
    const Vec3 a = SmallMap::At(0, 3), b = SmallMap::At(30, 3), c = SmallMap::At(0, 0), d = SmallMap::At(30, 21);
    struct Step {
        const char* change;
        int cell, element, cost;  // cell i * 40 + j gets the element
        Vec3 from, to;
        bool visible;
        int32_t obscurement;
    };
    const Step steps[] = {
        {"open ground", -1, 0, 10, a, b, true, 300},
        {"an element under the ray", 20 * 40 + 3, 8, 10, a, b, true, 300},
        {"an element as high as the ray", 12 * 40 + 3, 9, 10, a, b, true, 350},
        {"smoke level 1 on cell 26", -1, 0, 10, a, b, true, 478},
        {"an opaque element on cell 28", 28 * 40 + 3, 7, 10, a, b, false, 0},
        {"slanting, open", -1, 0, 10, c, d, true, 300},
        {"slanting, an element beside the line", 20 * 40 + 13, 9, 10, c, d, true, 300},
        {"slanting, another beside it", 20 * 40 + 15, 9, 10, c, d, true, 300},
        {"slanting, one on the line", 20 * 40 + 14, 9, 10, c, d, true, 350},
        {"slanting, the limit just missed", -1, 0, 31, c, d, true, 980},
        {"slanting, the limit reached", -1, 0, 32, c, d, false, 0},
    };
    for (const Step& s : steps) {
        if (s.cell >= 0) m.map.set_cell_element(s.cell, s.element);
        if (std::string(s.change) == "smoke level 1 on cell 26") {
            m.SetSmoke(26, 3, 1);
            // SetSmoke writes the cell word directly, so the map has to be told that what the
            // walks read is no longer the same.
            m.map.sight_changed();
        }
        SightCostPerCell = s.cost;
        int32_t obscurement = -1;
        EXPECT_EQ(sight_line_visible(m.map, s.from, s.to, &obscurement), s.visible) << s.change;
        if (s.visible) { EXPECT_EQ(obscurement, s.obscurement) << s.change; }
    }
    SightWalks = nullptr;
}

TEST(LineOfFire, ThresholdsAreReachedAtTheTenthTwentiethAndThirtiethCell) {
    SmallMap m(40);
    m.Build();
    SightCostPerCell = 10;
    // The two numbers passed after the points pick entries here: 2 puts the eyes 2 units above
    // points that lie at height 0, and 0 leaves them on the ground.
    const float eyes[4] = {0.0f, 1.0f, 2.0f, 0.0f};
    LineOfFireEyeHeights = eyes;
    struct Case {
        Vec3 from, to;
    } cases[] = {{SmallMap::At(0, 5, 0.0f), SmallMap::At(39, 5, 0.0f)},
                 {SmallMap::At(7, 39, 0.0f), SmallMap::At(7, 0, 0.0f)}};
    for (const Case& c : cases) {
        float d1 = -1, d2 = -1, d3 = -1, d4 = -1;
        // At 10 a cell, 100 is reached in the tenth cell, nine cells from the start. The whole
        // line adds 39 x 10 = 390, under the limit of 1000, so it is clear and d4 is zero.
        EXPECT_TRUE(line_of_fire(m.map, c.from, c.to, 2, 2, &d1, &d2, &d3, &d4, 100, 200, 300, 1000));
        EXPECT_FLOAT_EQ(d1, 9.0f);
        EXPECT_FLOAT_EQ(d2, 19.0f);
        EXPECT_FLOAT_EQ(d3, 29.0f);
        EXPECT_FLOAT_EQ(d4, 0.0f);
        // A limit of 350 is reached in the 35th cell, 34 cells from the start.
        EXPECT_FALSE(line_of_fire(m.map, c.from, c.to, 2, 2, &d1, &d2, &d3, &d4, 100, 200, 300, 350));
        EXPECT_FLOAT_EQ(d4, 34.0f);
    }
    float d1, d2, d3, d4;
    // Lying on the ground the ray starts at it: blocked in the start cell,
    // which counts as a clear line.
    EXPECT_TRUE(line_of_fire(m.map, cases[0].from, cases[0].to, 0, 2, &d1, &d2, &d3, &d4, 100, 200, 300, 1000));
    EXPECT_FLOAT_EQ(d4, 0.0f);
    EXPECT_FLOAT_EQ(d1, 0.0f);
    // Thresholds are unsigned: a "negative" one is never reached.
    EXPECT_TRUE(line_of_fire(m.map, cases[0].from, cases[0].to, 2, 2, &d1, &d2, &d3, &d4, uint32_t(-1), 200, 300, 0));
    EXPECT_FLOAT_EQ(d1, 0.0f);
}

TEST(TerrainMapSafety, PointsFarOffTheMapReadOnlyItsCells) {
    SmallMap m(8);
    m.Build();
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN is neither less nor greater than a bound, so a clamp written as plain comparisons can
    // let it through; it needs points of its own.
    const Vec3 far[] = {{-1e9f, 2.0f, 5.0f}, {1e30f, 2.0f, -1e30f}, {inf, nan, -inf}, {nan, 1e20f, nan}, {4.0f, -1e30f, 1e9f}};
    SightCostPerCell = 10;
    for (const Vec3& a : far) {
        for (const Vec3& b : far) {
            // The results are not compared: for all 25 pairs of ends the calls have to return and
            // stay within the map's cells.
            walk_line_of_sight(m.map, a, b);
            float d = 0, d1, d2, d3, d4;
            cover_line_of_sight(m.map, a, b, &d);
            line_of_fire(m.map, a, b, 7, -1, &d1, &d2, &d3, &d4, 1, 2, 3, 4);
        }
        m.map.add_smoke(a, 1 << 30);
        m.map.add_smoke(a, -5);
        m.map.clear_smoke(a, 100);
        m.map.mark_burning(a, 1e30f, true);
        m.map.mark_burning(a, nan, false);
        m.map.make_crater(a);
        EXPECT_EQ(m.map.footprint_cells(a, 3), 9);
    }
    // The craters show where the points were clamped: a huge x with a hugely negative z gives (7,
    // 0), and x = 4, which is 4 / 2.5 = 1.6, with a huge z gives (1, 7).
    EXPECT_EQ(m.Word(0, 0) & 0x7F, 59u);
    EXPECT_EQ(m.Word(7, 0) & 0x7F, 59u);
    EXPECT_EQ(m.Word(1, 7) & 0x7F, 59u);
    // 64 is the first index past the 8 x 8 cells.
    EXPECT_FALSE(m.map.set_cell_element(64, 1));
    EXPECT_FALSE(m.map.set_cell_element(-1, 1));
}
