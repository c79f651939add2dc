/*
 * Exercises the coarse grids laid over the terrain map: sectors of 4 x 4 cells and regions of 3 x
 * 3 sectors. Grids builds both from a bare map; danger then enters through blasts, casualties and
 * vehicle losses, fades in decay and is averaged into regions by recompute. A sector's owner is
 * decided by the units that TestUnits publishes through TheSectorUnits, so one is alive whenever
 * owners are updated here. The decay timer and the game clock are global, and the test that moves
 * them puts them back.
 */
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "battlefield/octant.h"
#include "battlefield/sector_map.h"
#include "battlefield/terrain_map.h"
#include "core/stopwatch.h"

namespace {

// A bare terrain map of n x n cells at the origin: the grids only read its
// size and clamp points into it.
struct Grids {
    // The number of sectors and regions a side is rounded down: 40 cells give 10 sectors and 10 /
    // 3 = 3 regions.
    explicit Grids(int n) {
        terrain.width = terrain.depth = n;
        terrain.width_f = terrain.depth_f = float(n);
        terrain.cell_count = n * n;
        sectors.build(&terrain, &regions);
    }
    grid_cell& Sector(int r, int c) { return sectors.cells[size_t(r * sectors.width + c)]; }
    // The middle of sector (r, c) in world units (10 units a sector).
    static Vec3 Middle(int r, int c) { return {r * 10.0f + 5.0f, 0.0f, c * 10.0f + 5.0f}; }

    terrain_map terrain;
    sector_map sectors;
    region_map regions;
};

// Units placed on terrain cells, as the movement grid holds them.
class TestUnits : public sector_units {
public:
    // The newest instance becomes the current source of units. Destroying one clears the pointer
    // and does not bring back an earlier instance.
    TestUnits() { TheSectorUnits = this; }
    ~TestUnits() override { TheSectorUnits = nullptr; }

    // A unit's index is its position in units_. A second unit on the same cell replaces the first
    // as occupant, but both stay in the list. The returned reference holds only until the next
    // Add, which may move the vector's storage.
    sector_unit& Add(int side, int cell, int health = 1, int vehicleKind = 0) {
        sector_unit u;
        u.index = int32_t(units_.size());
        u.side = side;
        u.cell = cell;
        u.health = health;
        u.vehicle_kind = vehicleKind;
        units_.push_back(u);
        on_cell_[cell] = u.index;
        return units_.back();
    }
    int32_t unit_count() const override { return count_ >= 0 ? count_ : int32_t(units_.size()); }
    bool unit(int32_t index, sector_unit* out) const override {
        if (index < 0 || index >= int32_t(units_.size())) return false;
        *out = units_[size_t(index)];
        return true;
    }
    void battle_units(std::vector<int32_t>& out) const override {
        out.clear();
        for (const sector_unit& u : units_) out.push_back(u.index);
    }
    int32_t occupant(int32_t cell) const override {
        auto it = on_cell_.find(cell);
        return it == on_cell_.end() ? -1 : it->second;
    }

    std::vector<sector_unit> units_;
    std::map<int32_t, int32_t> on_cell_;
    int32_t count_ = -1;
};

// Terrain cell (i, j) of an n-wide map.
int32_t Cell(int n, int i, int j) { return i * n + j; }

void ExpectCurrents(const grid_cell& c, int32_t value) {
    for (int s = 0; s < kDangerSlots; ++s) EXPECT_EQ(c.current[s], value) << "slot " << s;
}

}  // namespace

TEST(SectorGrid, SizesAndNumbersFollowTheTerrainMap) {
    Grids g(40);  // 10 x 10 sectors, 3 x 3 regions
    EXPECT_EQ(g.sectors.width, 10);
    EXPECT_EQ(g.sectors.count, 100);
    EXPECT_EQ(g.sectors.row_starts[3], 30);
    EXPECT_EQ(g.regions.width, 3);
    EXPECT_EQ(g.regions.count, 9);
    EXPECT_EQ(g.Sector(2, 7).owner, kOwnerNone);

    // Cell (13, 2) is in sector row 13 / 4 = 3, column 0, so number 30, and in region row 3 / 3 =
    // 1, so number 3. Cell (35, 35) is in sector (8, 8) and region (2, 2), numbers 88 and 8.
    struct Case {
        int i, j, sector, region;
    } cases[] = {{0, 0, 0, 0}, {5, 9, 12, 0}, {13, 2, 30, 3}, {39, 39, 99, 0}, {35, 35, 88, 8}};
    // Region (3, 3) does not exist on a 3 x 3 region grid: region 0.
    for (const Case& c : cases) {
        EXPECT_EQ(g.sectors.sector_of_cell(Cell(40, c.i, c.j)), c.sector) << c.i << "," << c.j;
        EXPECT_EQ(g.regions.region_of_cell(Cell(40, c.i, c.j)), c.region) << c.i << "," << c.j;
    }
    // Past the grid: sector 0.
    EXPECT_EQ(g.sectors.sector_of_cell(40 * 40 + 5), 0);
    EXPECT_EQ(g.sectors.sector_of_cell(-50), 0);

    // Direction 0 is the row before, and the others go round by way of the next column: (-1, 0),
    // (-1, +1), (0, +1), (+1, +1) and so on. Direction 8 is the sector itself.
    const int32_t expected[9] = {45 - 10, 45 - 9, 46, 56, 55, 54, 44, 34, 45};
    for (int d = 0; d < 8; ++d) EXPECT_EQ(g.sectors.neighbour(45, d), expected[d]) << d;
    EXPECT_EQ(g.sectors.neighbour(45, 8), 45);

    sector_map::window w = g.sectors.clamp_window(1, 8, 2);
    EXPECT_EQ(w.r0, 0);
    EXPECT_EQ(w.r1, 3);
    EXPECT_EQ(w.c0, 6);
    EXPECT_EQ(w.c1, 9);
}

TEST(SectorDanger, BlastsMoveCurrentValuesTowardTheMaximumByRing) {
    Grids g(40);
    const Vec3 p = Grids::Middle(5, 5);
    EXPECT_TRUE(g.sectors.add_blast(&p, 100, 4));  // one sector
    ExpectCurrents(g.Sector(5, 5), 100);
    for (int s = 0; s < kDangerSlots; ++s) EXPECT_EQ(g.Sector(5, 5).floor[s], 0);
    ExpectCurrents(g.Sector(5, 6), 0);

    Grids h(40);
    h.Sector(6, 6).current[2] = 500;
    EXPECT_TRUE(h.sectors.add_blast(&p, 300, 15));  // two rings, step 100
    // The ring number is the larger of the row and column distances, and each ring loses 100.
    // Sector (7, 5) is two rows away and gets 100; (8, 5) is three away and gets nothing.
    struct Ring {
        int r, c, current;
    } rings[] = {{5, 5, 300}, {4, 4, 200}, {5, 6, 200}, {7, 5, 100}, {3, 7, 100}, {8, 5, 0}, {5, 2, 0}};
    for (const Ring& r : rings) ExpectCurrents(h.Sector(r.r, r.c), r.current);
    // The ring's 200 counts as a share of 1000, applied to what is left up to the maximum: 500 +
    // (1000 - 500) x 0.2 = 600. A sector at zero therefore ends at the ring's own value.
    EXPECT_EQ(h.Sector(6, 6).current[2], 600);  // 20 % of the way from 500
    EXPECT_FALSE(h.sectors.add_blast(nullptr, 300, 15));
}

TEST(SectorDanger, BlastsAtTheEdgeOrWithHostileValuesStayInTheGrid) {
    Grids g(40);
    const Vec3 corner{-100.0f, -5.0f, 1.0e9f};  // clamps to cell (0, 39)
    EXPECT_TRUE(g.sectors.add_blast(&corner, 300, 15));
    ExpectCurrents(g.Sector(0, 9), 300);
    ExpectCurrents(g.Sector(2, 7), 100);
    // A negative radius would divide by zero; it hits one sector.
    const Vec3 p = Grids::Middle(3, 3);
    EXPECT_TRUE(g.sectors.add_blast(&p, 100, -40));
    ExpectCurrents(g.Sector(3, 3), 100);
    ExpectCurrents(g.Sector(3, 4), 0);
}

TEST(SectorDanger, CasualtiesRaiseFloorAndCurrentOfTheirSide) {
    Grids g(40);
    sector_unit rifleman;
    rifleman.side = 1;
    rifleman.rank = 2;
    rifleman.sector_index = 23;
    EXPECT_TRUE(g.sectors.add_casualty(&rifleman));
    // Rank 2 moves the floor 5 % and the current value 10 % of the way to 1000, fractions rounded
    // up. The second casualty gives 50 + 47.5, stored as 98, and 100 + 90 = 190.
    EXPECT_EQ(g.sectors.cells[23].floor[1], 50);
    EXPECT_EQ(g.sectors.cells[23].current[1], 100);
    EXPECT_TRUE(g.sectors.add_casualty(&rifleman));
    EXPECT_EQ(g.sectors.cells[23].floor[1], 98);
    EXPECT_EQ(g.sectors.cells[23].current[1], 190);
    EXPECT_EQ(g.sectors.cells[23].floor[0], 0);

    sector_unit sergeant = rifleman;
    sergeant.rank = 5;
    sergeant.sector_index = 24;
    EXPECT_TRUE(g.sectors.add_casualty(&sergeant));
    EXPECT_EQ(g.sectors.cells[24].floor[1], 100);
    EXPECT_EQ(g.sectors.cells[24].current[1], 200);
    // Rank 5 doubles both shares. However many casualties follow, the floor stops at 500 although
    // its steps aim at 1000.
    for (int k = 0; k < 40; ++k) g.sectors.add_casualty(&sergeant);
    EXPECT_EQ(g.sectors.cells[24].floor[1], 500);
    EXPECT_LE(g.sectors.cells[24].current[1], 1000);

    sector_unit crewman = rifleman, vehicleUnit = rifleman, lost = rifleman;
    crewman.aboard_vehicle = 1;
    vehicleUnit.vehicle_kind = 2;
    lost.sector_index = 100;  // outside the grid
    // The cast gives all four entries one type; with a bare nullptr the type of the list could not
    // be deduced.
    for (const sector_unit* u : {&crewman, &vehicleUnit, &lost, static_cast<sector_unit*>(nullptr)})
        EXPECT_FALSE(g.sectors.add_casualty(u));
}

TEST(SectorDanger, VehicleLossesRaiseFloorAndCurrentOfTheVehicleSide) {
    Grids g(40);
    sector_vehicle v;
    v.side = 0;
    v.unit.sector_index = 7;
    v.unit.vehicle_kind = 2;
    // The shares here are 20 % and 40 %. The fourth loss would bring the floor to 590.4, which is
    // capped at 500, and the current value to 870.4, which is rounded up to 871.
    const int32_t floors[] = {200, 360, 488, 500};
    const int32_t currents[] = {400, 640, 784, 871};
    for (int k = 0; k < 4; ++k) {
        EXPECT_TRUE(g.sectors.add_vehicle_loss(&v));
        EXPECT_EQ(g.sectors.cells[7].floor[0], floors[k]) << k;
        EXPECT_EQ(g.sectors.cells[7].current[0], currents[k]) << k;
    }
    EXPECT_FALSE(g.sectors.add_vehicle_loss(nullptr));
}

TEST(SectorDanger, DecayRunsAtOnceThenEveryNinetySecondsOfGameClock) {
    // The timer does not belong to one grid, so it is reset for the first decay below to run at
    // once.
    sector_map::reset_decay_timer();
    SetGameClock(5000);
    Grids g(40);
    grid_cell& c = g.Sector(4, 4);
    c.floor[0] = 100, c.current[0] = 500;
    c.floor[1] = 300, c.current[1] = 120;
    g.sectors.decay();
    // A step takes a tenth off, so 500 becomes 450 and the next one gives 405.
    EXPECT_EQ(c.current[0], 450);
    EXPECT_EQ(c.current[1], 300);  // raised to its floor
    g.sectors.decay();
    EXPECT_EQ(c.current[0], 450);
    SetGameClock(5000 + 89999);
    g.sectors.decay();
    EXPECT_EQ(c.current[0], 450);
    SetGameClock(5000 + 90000);
    g.sectors.decay();
    EXPECT_EQ(c.current[0], 405);
    // Each turn moves the clock on by exactly one period. Forty steps alone would bring 405 down
    // to about 6, so it is the floor of 100 that stops the fall.
    for (int k = 0; k < 40; ++k) {
        SetGameClock(5000 + 90000 * uint32_t(k + 2));
        g.sectors.decay();
    }
    EXPECT_EQ(c.current[0], 100);  // never below the floor
    SetGameClock(0);
    sector_map::reset_decay_timer();
}

TEST(RegionDanger, RecomputeAveragesTheNineSectorsAroundTheCentre) {
    Grids g(40);
    // Region (1, 1): centre sector (4, 4), sectors 3-5 both ways.
    for (int r = 3; r <= 5; ++r) {
        for (int c = 3; c <= 5; ++c) {
            grid_cell& s = g.Sector(r, c);
            s.floor[0] = 600, s.current[0] = 100;  // floor clamps to 500, current raised to it
            // Only the centre sector, 44, gets the extra 10: (9 x 300 + 10) / 9 = 301.1, cut to
            // 301.
            s.floor[1] = 90, s.current[1] = 300 + 10 * (r * 10 + c == 44);
            s.current[2] = 1400;
        }
    }
    g.Sector(6, 6).current[1] = 1000;  // outside the region: not counted
    g.regions.recompute(g.sectors);
    const grid_cell& region = g.regions.cells[4];
    EXPECT_EQ(region.floor[0], 500);
    EXPECT_EQ(region.current[0], 500);
    EXPECT_EQ(region.floor[1], 90);
    EXPECT_EQ(region.current[1], 301);
    EXPECT_EQ(region.current[2], 1000);
    EXPECT_EQ(g.regions.cells[0].current[1], 0);
    EXPECT_EQ(g.regions.cells[8].current[1], 111);  // sector (6, 6) is one of region (2, 2)'s nine
}

TEST(SectorOwner, UnitsOnTheSixteenCellsDecideTheOwner) {
    Grids g(40);
    TestUnits units;
    // Sector (2, 3) covers cells 8-11 by 12-15.
    units.Add(0, Cell(40, 8, 12));
    units.Add(1, Cell(40, 11, 15), 1, 2);
    const int32_t s = 23;
    EXPECT_EQ(g.sectors.update_owner(s), 1);  // weights 1 and 8 of 9
    EXPECT_EQ(g.sectors.cells[23].owner, 1);

    // The result and the stored byte are separate: with no unit to count, none, contested and
    // neither are returned as -1, -2 and 2 while the byte stays as it was.
    struct Case {
        const char* name;
        std::vector<sector_unit> units;
        uint8_t before;
        int32_t result;
        uint8_t after;
    };
    auto unit = [](int side, int i, int j, int health, int kind, uint8_t surrendered) {
        sector_unit u;
        u.side = side, u.cell = Cell(40, i, j), u.health = health, u.vehicle_kind = kind, u.surrendered = surrendered;
        return u;
    };
    const Case cases[] = {
        {"one side", {unit(0, 9, 13, 2, 0, 0)}, kOwnerNone, 0, 0},
        {"no unit keeps none", {}, kOwnerNone, -1, kOwnerNone},
        {"no unit keeps contested", {}, kOwnerContested, -2, kOwnerContested},
        {"neither side is returned, not stored", {}, kOwnerNeither, 2, kOwnerNeither},
        {"dead and surrendered do not count", {unit(1, 8, 12, 4, 0, 0), unit(1, 8, 13, 1, 0, 1)}, 0, 0, 0},
        {"equal weights: the first side", {unit(1, 8, 12, 1, 0, 0), unit(0, 8, 13, 1, 0, 0)}, 0, 1, 1},
        {"two men outweigh one", {unit(1, 8, 12, 1, 0, 0), unit(0, 8, 13, 1, 0, 0), unit(0, 9, 13, 1, 0, 0)}, 1, 0, 0},
        {"outside the sector", {unit(1, 12, 12, 1, 0, 0)}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // This replaces units as the current source for one case, and its end leaves no source, so
        // units is not consulted in this loop.
        TestUnits others;
        for (const sector_unit& u : c.units) {
            sector_unit& added = others.Add(u.side, u.cell, u.health, u.vehicle_kind);
            added.surrendered = u.surrendered;
        }
        g.sectors.cells[23].owner = c.before;
        EXPECT_EQ(g.sectors.update_owner(s), c.result) << c.name;
        EXPECT_EQ(g.sectors.cells[23].owner, c.after) << c.name;
    }
}

TEST(SectorOwner, ContestedWithNoCountedUnitKeepsTheOwner) {
    Grids g(40);
    TestUnits units;
    units.Add(1, Cell(40, 0, 0), 4, 2);  // a knocked-out vehicle unit counts in the pass only
    g.sectors.cells[0].owner = 0;
    g.sectors.update_all_owners();
    EXPECT_EQ(g.sectors.cells[0].owner, 0);
    EXPECT_EQ(g.sectors.resolve_contested(0), 0);
    // Units past the scenario's count are not weighed.
    units.Add(1, Cell(40, 0, 1));
    // The second man stands in sector 0 but has index 1, which a count of one leaves out.
    units.count_ = 1;
    EXPECT_EQ(g.sectors.resolve_contested(0), 0);
}

TEST(SectorOwner, PeriodicPassTakesEmptySectorsAndResolvesEveryChangedOne) {
    Grids g(64);  // 16 x 16 sectors
    TestUnits units;
    for (grid_cell& c : g.sectors.cells) c.owner = 0;
    g.Sector(15, 15).owner = kOwnerNone;
    // 150 sectors, more than a list of 100 holds, each gain a side-1 man.
    for (int k = 0; k < 150; ++k) units.Add(1, Cell(64, (k / 16) * 4 + 1, (k % 16) * 4 + 2));
    units.Add(0, Cell(64, 61, 61));      // takes the sector nobody held
    units.Add(1, Cell(64, 2, 3), 3, 0);  // incapacitated: not counted
    g.sectors.update_all_owners();
    int changed = 0;
    for (int k = 0; k < 150; ++k) changed += g.sectors.cells[size_t(k)].owner == 1;
    EXPECT_EQ(changed, 150);
    EXPECT_EQ(g.Sector(15, 15).owner, 0);
    // The first sector past the 150 has no unit and must keep side 0.
    EXPECT_EQ(g.sectors.cells[150].owner, 0);
}

// Octant k is centred on k x pi / 4. The first split is pi / 8 = 0.3926991, so 0.39269903 is still
// 0 and 0.3927 is 1. From 15 pi / 8 = 5.8904862 on, the result wraps to 0 and never becomes 8.
TEST(Octant, HeadingsSplitAtOddMultiplesOfAnEighthOfPi) {
    struct Case {
        float angle;
        int octant;
    } cases[] = {{0.0f, 0},        {0.39f, 0},      {0.39269903f, 0}, {0.3927f, 1}, {0.4f, 1},
                 {1.1780972f, 1},  {1.2f, 2},       {2.0f, 3},        {3.5f, 4},    {3.5342917f, 4},
                 {4.31969f, 5},    {5.0f, 6},       {5.105088f, 6},   {5.8f, 7},    {5.8904862f, 0},
                 {6.0f, 0},        {6.2831855f, 0}};
    for (const Case& c : cases) EXPECT_EQ(angle_to_octant(c.angle), c.octant) << c.angle;
}
