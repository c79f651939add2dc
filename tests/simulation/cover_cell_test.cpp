// The choice of a cover cell near a point.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "core/random.h"
#include "movement_fixture.h"

namespace {

class CoverCellTest : public MovementFixture {
protected:
    static constexpr int kHedge = 6;  // crouched: concealment 40, cover 25

    void Make(int n) {
        MovementFixture::Make(n);
        Hedge(kHedge);
        SeedCrtRand(1);
    }
    // The point in the middle of cell (x, z), 7.5 up.
    static Vec3 Middle(int x, int z) { return {x * 2.5f + 1.25f, 7.5f, z * 2.5f + 1.25f}; }
    static Vec3 Corner(int x, int z) { return {x * 2.5f, 7.5f, z * 2.5f}; }
    static void ExpectPoint(const Vec3& got, const Vec3& want) {
        EXPECT_FLOAT_EQ(got.x, want.x);
        EXPECT_FLOAT_EQ(got.y, want.y);
        EXPECT_FLOAT_EQ(got.z, want.z);
    }
};

// A cell reserved or occupied by an enemy infantryman is a possible
// destination for a driving vehicle, not for an infantryman.
TEST_F(CoverCellTest, CellsTakenByEnemyMen) {
    Make(16);
    map->Element(8, 9, kHedge);
    Build();
    soldier& enemy_man = Man(1);
    soldier& enemy_car = Vehicle(2, 1);
    soldier& enemy_crewman = Man(1);
    enemy_crewman.aboard_vehicle = 1;
    soldier& friend_man = Man(0);
    soldier& man = Man(0);
    soldier& car = Vehicle(2, 0);
    soldier& gun = Vehicle(1, 0);
    enum { Reserved, Occupied };
    const struct {
        int how;
        soldier* by;
        bool man_takes, car_takes;
    } cases[] = {
        {Reserved, &enemy_man, false, true},     {Reserved, &enemy_car, false, false},
        {Reserved, &friend_man, false, false},   {Occupied, &enemy_man, false, true},
        {Occupied, &enemy_crewman, false, false}, {Occupied, &friend_man, false, false},
    };
    for (const auto& c : cases) {
        TheScenario->unit_count = 0;
        TheMovementGrid.rebuild_occupancy();
        // The crewman is marked as an ordinary man would be, to show the
        // choice asks who he is.
        const int cell = Cell(8, 9);
        if (c.how == Reserved) TheMovementGrid.reserve_cells(cell, *c.by);
        if (c.how == Occupied) {
            Word(8, 9) |= kCellOccupied;
            Grid(8, 9).occupant = int16_t(c.by->index);
        }
        for (soldier* unit : {&man, &car, &gun}) {
            Vec3 p = Middle(8, 8);
            const int place = unit->choose_cover_cell(p, 4, 0.0f, 1, 0);
            const bool takes = unit == &car ? c.car_takes : unit == &man ? c.man_takes : false;
            // The 4 x 4 footprint starts at (6, 6); (8, 9) is entry 11.
            if (takes) {
                EXPECT_EQ(place, 11) << "case " << (&c - cases) << " unit " << unit->index;
                ExpectPoint(p, Corner(8, 9));
            } else {
                EXPECT_NE(place, 11) << "case " << (&c - cases) << " unit " << unit->index;
            }
        }
    }
}

// The cell chosen is one the path search takes for its goal: a gun is
// never sent onto the hedge beside which another man stands (its 3 x 3
// block would hold him); with nobody beside it, the gun takes the hedge.
TEST_F(CoverCellTest, ACellThePathSearchRefusesIsNeverChosen) {
    Make(16);
    map->Element(8, 9, kHedge);
    Build();
    soldier& gun = Vehicle(1, 0);
    soldier& beside = Man(0);
    for (bool man_beside : {true, false}) {
        SCOPED_TRACE(man_beside ? "a man beside the hedge" : "nobody beside it");
        TheScenario->unit_count = 2;
        TheMovementGrid.rebuild_occupancy();
        if (man_beside) {
            Word(9, 9) |= kCellOccupied;
            Grid(9, 9).occupant = int16_t(beside.index);
        }
        Vec3 p = Middle(8, 8);
        const int place = gun.choose_cover_cell(p, 4, 0.0f, 1, 0);
        // The 4 x 4 footprint starts at (6, 6); (8, 9) is entry 11.
        if (man_beside) {
            EXPECT_NE(place, 11);
        } else {
            EXPECT_EQ(place, 11);
        }
        TheMovementGrid.requester = &gun;
        EXPECT_NE(TheMovementGrid.cell_cost(map->map.cell_x(p.x), map->map.cell_z(p.z)), -1);
    }
}

TEST_F(CoverCellTest, RadiusBelowTwoBecomesTwo) {
    Make(16);
    map->Element(7, 7, kHedge);
    map->Element(6, 6, kHedge);
    Build();
    std::vector<CoverCell> records(256, CoverCell{});
    records[size_t(Cell(6, 6))].bytes[1] = 50;  // (6, 6) is the better cover
    CoverCells = records.data();
    soldier& man = Man(0);
    const struct {
        int radius;
        int x, z;
    } cases[] = {{-5, 7, 7}, {0, 7, 7}, {1, 7, 7}, {2, 7, 7}, {4, 6, 6}};
    for (const auto& c : cases) {
        // 2 x 2 from (7, 7) holds only the lesser hedge; 4 x 4 from (6, 6)
        // both. Each is entry 0 of its footprint.
        Vec3 p = Middle(8, 8);
        const uint64_t draws = RandDrawCount;
        EXPECT_EQ(man.choose_cover_cell(p, c.radius, 0.0f, 1, 0), 0) << c.radius;
        EXPECT_EQ(RandDrawCount - draws, 1u) << c.radius;
        ExpectPoint(p, Corner(c.x, c.z));
    }
}

TEST_F(CoverCellTest, NoCellUpToRadiusTwentyTakesTheFirstFootprintCell) {
    const struct {
        int n;
        int cell_x, cell_z;  // the point's cell
        int first_x, first_z;
    } cases[] = {
        {32, 16, 16, 6, 6},  // 20 x 20 around (16, 16)
        {16, 8, 8, 0, 0},    // wider than the map: the whole map, once
    };
    for (const auto& c : cases) {
        Make(c.n);
        Build();
        for (int k = 0; k < c.n * c.n; ++k) map->map.cells[k] |= kCellBurning;
        soldier& man = Man(0);
        Vec3 p = Middle(c.cell_x, c.cell_z);
        const uint64_t draws = RandDrawCount;
        EXPECT_EQ(man.choose_cover_cell(p, 2, 0.0f, 1, 0), 0);
        EXPECT_EQ(RandDrawCount - draws, 19u);  // radii 2 to 20
        ExpectPoint(p, Corner(c.first_x, c.first_z));
        TearDown();
        SetUp();
    }
}

// A man sent to a point in water he may not stand in takes his cell on
// the side his group's leader stands, about the first cell out of the
// water toward him, whatever his draw: never across it, where a hedge
// would give better cover and the bank is nearer. Water all within 20 of
// the point is a pond: he goes to the dry cell nearest the point, round
// it if need be, not back where he stands as no cell within 20 is dry.
// Another unit's choice (a placing, a taken goal) is the footprint's alone.
TEST_F(CoverCellTest, AManSentIntoWaterTakesHisCellOnHisLeadersSideOrAtAPondsNearestShore) {
    const struct {
        const char* name;
        int n;
        int water_x0, water_x1, water_z0, water_z1;
        int point_z;
        int hedge_z;               // -1 none
        int flags;
        int lowest_z, highest_z;   // where the man's cell must lie
    } cases[] = {
        // A river 4 cells wide across a map longer than 80 cells.
        {"a river", 96, 0, 95, 46, 49, 48, 50, soldier::CoverOwnBank, 40, 45},
        {"a river, placed", 96, 0, 95, 46, 49, 48, 50, 0, 50, 50},
        // A pond 33 x 23 cells: its shore nearest the point lies beyond it.
        {"a pond", 64, 16, 48, 22, 44, 41, -1, soldier::CoverOwnBank, 45, 49},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (uint32_t seed = 1; seed <= 12; ++seed) {
            Make(c.n);
            for (int x = c.water_x0; x <= c.water_x1; ++x)
                for (int z = c.water_z0; z <= c.water_z1; ++z) map->Element(x, z, kDeep);
            if (c.hedge_z >= 0) map->Element(c.n / 2, c.hedge_z, kHedge);
            Build();
            SeedCrtRand(seed);
            soldier& leader = Man(0);
            leader.position = Middle(c.n / 2, c.water_z0 - 6);
            soldier& man = Man(0);
            man.position = Middle(c.n / 2 + 8, c.water_z0 - 8);
            man.cell = Cell(c.n / 2 + 8, c.water_z0 - 8);
            full_group& group = Group(leader, 0);
            man.group = group.index;
            group.first_unit = &leader;
            leader.next_in_group = &man;
            Vec3 p = Middle(c.n / 2, c.point_z);
            man.choose_cover_cell(p, 7, 0.0f, 1, c.flags);
            const int x = map->map.cell_x(p.x), z = map->map.cell_z(p.z);
            EXPECT_GE(z, c.lowest_z) << "seed " << seed;
            EXPECT_LE(z, c.highest_z) << "seed " << seed;
            EXPECT_LE(std::abs(x - c.n / 2), 4) << "seed " << seed;
            TearDown();
            SetUp();
        }
    }
}

// Where no cell within 20 of the point will do, a man standing on a cell
// is sent to the cell nearest the point that he may stand on (in shallow
// water he wades but is never sent to, the point's own), or, with none,
// stays on his own; not to the footprint's first cell, 14 off, where
// every man sent would go.
TEST_F(CoverCellTest, WhereNoCellWithinTwentyWillDoAManGoesAsNearAsHeMayStandOrStays) {
    const struct {
        const char* name;
        uint32_t all;  // every cell: an element, or burning
        int x, z;      // the cell he is sent to
    } cases[] = {
        {"shallow water all about", kShallow, 16, 16},
        {"burning all about", kCellBurning, 30, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Make(32);
        if (c.all != kCellBurning)
            for (int x = 0; x < 32; ++x)
                for (int z = 0; z < 32; ++z) map->Element(x, z, int(c.all));
        Build();
        if (c.all == kCellBurning)
            for (int k = 0; k < 32 * 32; ++k) map->map.cells[k] |= kCellBurning;
        soldier& man = Man(0);
        man.position = Middle(30, 2);
        man.cell = Cell(30, 2);
        man.last_cell = man.cell;  // placed: where nothing will do, he stays
        Vec3 p = Middle(16, 16);
        EXPECT_EQ(man.choose_cover_cell(p, 2, 0.0f, 1, 0), 0);
        ExpectPoint(p, Corner(c.x, c.z));
        TearDown();
        SetUp();
    }
}

TEST_F(CoverCellTest, VehiclesStayOffTheEdgeColumns) {
    const struct {
        int hedge_x, hedge_z, point_x;
        bool vehicle;
        int place;
        int x, z;  // the chosen cell
        unsigned draws;
    } cases[] = {
        // Footprint 4 x 4 from (1, 6): the hedge at column 1 is entry 2.
        {1, 8, 3, false, 2, 1, 8, 1},
        // A vehicle widens the search to 20, finds none off the edge
        // columns better than the hedge, and takes the nearest it can stand
        // on: the point's own.
        {1, 8, 3, true, 0, 3, 8, 17},
        // Column N - 2 is still allowed: from (11, 6), (14, 8) is entry 14.
        {14, 8, 13, true, 14, 14, 8, 1},
    };
    for (const auto& c : cases) {
        Make(16);
        map->Element(c.hedge_x, c.hedge_z, kHedge);
        Build();
        soldier& unit = c.vehicle ? Vehicle(2, 0) : Man(0);
        Vec3 p = Middle(c.point_x, 8);
        const uint64_t draws = RandDrawCount;
        EXPECT_EQ(unit.choose_cover_cell(p, 4, 0.0f, 1, 0), c.place) << (&c - cases);
        EXPECT_EQ(RandDrawCount - draws, c.draws) << (&c - cases);
        ExpectPoint(p, Corner(c.x, c.z));
        TearDown();
        SetUp();
    }
}

// Deep inside ground it cannot stand on, past a search of 20, a unit takes
// the cell nearest the point it can stand on: a man the first cell off the
// walls, a gun the first whose block clears them; never the cell a unit
// not yet placed holds from its reset, nor its own.
TEST_F(CoverCellTest, PastRadiusTwentyTheNearestCellTheUnitCanStandOnIsTaken) {
    Make(64);
    // Walls over columns 8-56 and rows 8-50: the nearest ground beyond
    // them to (32, 32) lies north, past row 50.
    for (int x = 8; x <= 56; ++x)
        for (int z = 8; z <= 50; ++z) map->Element(x, z, kWall);
    Build();
    const struct {
        bool gun, placed;
        int x, z;
    } cases[] = {
        {false, false, 32, 51}, {true, false, 32, 52}, {false, true, 32, 51}, {true, true, 32, 52},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.gun ? "gun" : "man") << (c.placed ? " placed" : " not yet placed"));
        soldier& unit = c.gun ? Vehicle(1, 0) : Man(0);
        // As the reset leaves it, or standing west of the walls.
        unit.cell = c.placed ? Cell(4, 30) : 100;
        unit.last_cell = c.placed ? unit.cell : -1000;
        Vec3 p = Middle(32, 32);
        EXPECT_EQ(unit.choose_cover_cell(p, 7, 0.0f, 1, 0), 0);
        ExpectPoint(p, Corner(c.x, c.z));
    }
}

TEST_F(CoverCellTest, ScoreWeighsCoverRecordByClassAndFacing) {
    Make(16);
    map->Element(8, 7, kHedge);  // 40 / 4 + 25 x 10 + 255 = 515 crouched
    Build();
    std::vector<CoverCell> records(256, CoverCell{});
    CoverCells = records.data();
    const float east = 1.5707964f;  // octant 2
    const struct {
        int weight_class;
        float facing;
        int distance;  // of (7, 8) toward octant 2
        int blocked;
        int x, z;
    } cases[] = {
        {2, east, 30, 0, 7, 8},    // 30 x 10 + 255 = 555
        {2, east, 30, 255, 8, 7},  // 555 - 255 / 5 = 504
        {1, east, 30, 0, 8, 7},    // 30 x 4 + 255 = 375
        {0, east, 30, 0, 8, 7},    // 30 x 2 + 255 = 315
        {7, east, 70, 0, 7, 8},    // class 1: 70 x 4 + 255 = 535
        {0, east, 200, 254, 7, 8}, // 200 x 2 - 254 / 20 + 255 = 643
        {2, 0.0f, 30, 0, 8, 7},    // facing octant 0: the record counts nothing
    };
    soldier& man = Man(0);
    for (const auto& c : cases) {
        records[size_t(Cell(7, 8))].bytes[4] = uint8_t(c.blocked);
        records[size_t(Cell(7, 8))].bytes[5] = uint8_t(c.distance);
        Vec3 p = Middle(8, 8);
        man.choose_cover_cell(p, 2, c.facing, c.weight_class, 0);
        ExpectPoint(p, Corner(c.x, c.z));
    }
    // A crewman chooses nothing and the point stays.
    man.aboard_vehicle = 1;
    Vec3 p = Middle(8, 8);
    const uint64_t draws = RandDrawCount;
    EXPECT_EQ(man.choose_cover_cell(p, 2, east, 1, 0), -1);
    EXPECT_EQ(RandDrawCount, draws);
    ExpectPoint(p, Middle(8, 8));
}

}  // namespace
