// The movement grid: its build, the marking operations, the step costs and
// the occupancy rebuild.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "movement_fixture.h"

namespace {

// Checks the movement grid on 16 by 16 maps laid out by hand, from its build and its marks to the
// step costs it answers. The state under test lives in two places, the map's cell words and the
// grid's own cell records, and the marking tests read both. The cost tests put a unit in the
// grid's requester and then ask cell_cost, where -1 means the cell cannot be entered. Elements go
// on the map between Make and Build, because Build derives the grid's edge and obstacle flags from
// them.
class MovementGridTest : public MovementFixture {
protected:
    // Takes a mask as well as a single bit: a cell with both kCellOccupied and kCellReserved set
    // counts once when the two are passed together.
    int CountWords(uint32_t bit) {
        int count = 0;
        for (int c = 0; c < N() * N(); ++c) count += (map->map.cells[c] & bit) != 0;
        return count;
    }
};

TEST_F(MovementGridTest, BuildMarksEdgesAndCellsBesideImpassableGround) {
    Make(16);
    map->Element(8, 8, kWall);
    map->Element(4, 4, kDitch);
    Build();
    const movement_grid& g = TheMovementGrid;
    EXPECT_EQ(g.width, 16);
    EXPECT_EQ(g.height, 16);
    EXPECT_EQ(g.cell_count, 256);
    EXPECT_EQ(g.row_starts[3], 48);
    for (int x = 0; x < 16; ++x) {
        for (int z = 0; z < 16; ++z) {
            // A largest axis distance of exactly 1 picks the eight neighbours: (7, 9) gives 1,
            // while the wall's own cell gives 0. So the wall cell expects no class bits; its
            // element is what tells it apart.
            const int near_wall = std::max(std::abs(x - 8), std::abs(z - 8)) == 1;
            const int near_ditch = std::max(std::abs(x - 4), std::abs(z - 4)) == 1;
            int classes = 0;
            // Five low bits, one for each movement class. The ditch closes field 29 alone, the
            // third of fields 27 to 31, so its neighbours get bit 2, which is 0x04.
            if (x == 0 || z == 0 || x == 15 || z == 15 || near_wall) classes = 0x1F;
            else if (near_ditch) classes = 0x04;  // class 2 only
            const movement_cell& c = Grid(x, z);
            // Bits 5 and 6 hold the side of whoever marked the cell, with 2 standing for nobody.
            // Untouched open ground is therefore 0x40 and an edge cell 0x5F.
            EXPECT_EQ(c.flags, classes | (2 << 5)) << x << "," << z;
            EXPECT_EQ(c.occupant, -1);
            EXPECT_EQ(c.element, x == 8 && z == 8 ? kWall : x == 4 && z == 4 ? kDitch : kOpen);
        }
    }
    // A crater keeps the grid's element byte in step with the map.
    ASSERT_TRUE(map->map.set_cell_element(Cell(3, 5), kCrater));
    EXPECT_EQ(Grid(3, 5).element, kCrater);
}

TEST_F(MovementGridTest, MarkingSetsGridAndTerrainBitsTogether) {
    Make(16);
    Build();
    movement_grid& g = TheMovementGrid;
    soldier& man = Man(1);
    soldier& car = Vehicle(2, 0);

    g.reserve_cells(Cell(5, 5), man);
    EXPECT_TRUE(Word(5, 5) & kCellReserved);
    // Side 1 in bits 5 and 6 plus 0x80, the sign that a man on foot holds the cell: 0xA0 in all.
    // Releasing must put the side back to 2, not to 0, since 0 is a real side.
    EXPECT_EQ(Grid(5, 5).flags, (1 << 5) | 0x80);
    EXPECT_EQ(CountWords(kCellReserved), 1);
    g.release_reserved_cells(Cell(5, 5), man);
    EXPECT_FALSE(Word(5, 5) & kCellReserved);
    EXPECT_EQ(Grid(5, 5).flags, 2 << 5);

    // A vehicle marks the 3 by 3 block around its cell, here x and z from 8 to 10.
    g.reserve_cells(Cell(9, 9), car);
    EXPECT_EQ(CountWords(kCellReserved), 9);
    for (int x = 8; x <= 10; ++x) {
        for (int z = 8; z <= 10; ++z) {
            EXPECT_TRUE(Word(x, z) & kCellReserved);
            EXPECT_EQ(Grid(x, z).flags, 0 << 5) << x << "," << z;  // side 0, not by a man
        }
    }
    g.release_reserved_cells(Cell(9, 9), car);
    EXPECT_EQ(CountWords(kCellReserved), 0);

    // A man in the vehicle's block keeps his cell when the vehicle clears its own.
    g.mark_occupied_cells(Cell(9, 9), car);
    EXPECT_EQ(CountWords(kCellOccupied), 9);
    EXPECT_EQ(Grid(8, 10).occupant, car.index);
    // The man takes over the occupant entry of (10, 10), so clearing the vehicle's block must
    // compare occupants first: eight cells are freed and his stays.
    g.mark_occupied_cells(Cell(10, 10), man);
    g.clear_occupied_cells(Cell(9, 9), car);
    EXPECT_EQ(CountWords(kCellOccupied), 1);
    EXPECT_EQ(g.occupant(Cell(10, 10)), man.index);
    g.clear_occupied_cells(Cell(10, 10), man);
    EXPECT_EQ(CountWords(kCellOccupied), 0);
    EXPECT_EQ(g.occupant(Cell(10, 10)), -1);

    // Crewmen mark nothing; cells off the map are ignored; a block at the
    // corner leaves out what lies beyond the edges.
    soldier& crew = Man(0);
    crew.aboard_vehicle = 1;
    g.reserve_cells(Cell(3, 3), crew);
    g.mark_occupied_cells(Cell(3, 3), crew);
    // 256 is the first index past a 16 by 16 map.
    for (int cell : {-1000, -1, 256, 100000}) {
        g.reserve_cells(cell, man);
        g.mark_occupied_cells(cell, car);
        g.release_reserved_cells(cell, car);
        g.clear_occupied_cells(cell, man);
    }
    EXPECT_EQ(CountWords(kCellOccupied | kCellReserved), 0);
    // The block has to be clipped by coordinates, not by index. Cell(1, -1) works out as 15, which
    // is the valid cell (0, 15), so an index check alone would mark the far edge of the map.
    g.mark_occupied_cells(Cell(0, 0), car);
    EXPECT_EQ(CountWords(kCellOccupied), 4);
    for (int c : {Cell(0, 0), Cell(0, 1), Cell(1, 0), Cell(1, 1)}) EXPECT_EQ(g.occupant(c), car.index);
    g.reserve_cells(Cell(15, 15), car);
    EXPECT_EQ(CountWords(kCellReserved), 4);
}

TEST_F(MovementGridTest, ManCostsByElementAndStance) {
    // On open and rough ground the figures match 200 less the infantry cost, less a tenth of the
    // concealment for the man's stance: rough at stance 2 is 200 - 40 - 200 / 10 = 140. The water
    // rows do not follow this sum.
    Make(16);
    const struct {
        int element;
        int costs[4];  // stances 0-3
    } cases[] = {
        {kOpen, {190, 190, 190, 190}},
        {kRough, {155, 150, 140, 130}},
        {kShallow, {145, 145, 145, 145}},
        {kDeep, {-150, -150, -150, -150}},  // passable: only -1 is not
        {kWall, {-1, -1, -1, -1}},
    };
    // Elements sit two cells apart, so the ring around the wall at (3, 10) covers z 9 to 11 and
    // ends short of the deep water at z 8.
    for (int k = 0; k < 5; ++k) map->Element(3, 2 + 2 * k, cases[k].element);
    Build();
    for (int k = 0; k < 5; ++k) {
        for (int stance = 0; stance < 4; ++stance) {
            soldier& man = Man(0, stance);
            TheMovementGrid.requester = &man;
            EXPECT_EQ(TheMovementGrid.cell_cost(3, 2 + 2 * k), cases[k].costs[stance])
                << "element " << cases[k].element << " stance " << stance;
        }
    }
    TheMovementGrid.requester = nullptr;
    // The same open cell cost 190 with a man asking, so the refusal comes from the missing
    // requester alone.
    EXPECT_EQ(TheMovementGrid.cell_cost(3, 2), -1);
}

TEST_F(MovementGridTest, ManCostsOnMarkedCells) {
    Make(16);
    Build();
    soldier& man = Man(0);
    TheMovementGrid.requester = &man;
    const struct {
        uint32_t bit;
        bool near_obstacle;
        int cost;
    } cases[] = {
        {0, false, 190},
        {kCellReserved, false, -1},
        {kCellOccupied, false, -1},
        {kCellBurning, false, -1},
        {kCellReserved, true, 190},
        {kCellOccupied, true, 190},
        {kCellBurning, true, 190},
    };
    for (const auto& c : cases) {
        // Assigning the whole word drops the mark of the case before. The grid record is left
        // alone and still shows no occupant, so a refusal here rests on the map's word.
        Word(6, 6) = kOpen | c.bit | (c.near_obstacle ? kCellNearObstacle : 0);
        EXPECT_EQ(TheMovementGrid.cell_cost(6, 6), c.cost) << c.bit << " near " << c.near_obstacle;
    }
}

TEST_F(MovementGridTest, SteadyGroupsPayMoreOnCratersAndElement19) {
    Make(16);
    map->Element(3, 3, kCrater);
    map->Element(3, 5, kSlow);
    Build();
    soldier& man = Man(0);
    soldier& crewman = Man(0);
    crewman.aboard_vehicle = 1;
    soldier& car = Vehicle(2, 0);
    soldier& gun = Vehicle(1, 0);
    // The plain crater costs are 200 - 20 = 180 on foot, 100 - 5 = 95 for the car and 95 + 100 =
    // 195 for the gun. Morale state 0 multiplies them by 2 for a man on foot and by 3 for the
    // others; states 1 and 3 leave them as they are.
    const struct {
        soldier* unit;
        int morale;
        int on_crater;  // and on element 19
        int on_open;
    } cases[] = {
        {&man, 0, 360, 190},      // 180 doubled
        {&man, 1, 180, 190},      // broken: no change
        {&crewman, 0, 540, 190},  // tripled
        {&car, 0, 285, 95},       // 95 tripled
        {&car, 3, 95, 95},
        {&gun, 0, 585, 195},
    };
    for (const auto& c : cases) {
        full_group& g = Group(*c.unit, c.morale);
        TheMovementGrid.requester = c.unit;
        EXPECT_EQ(TheMovementGrid.cell_cost(3, 3), c.on_crater) << c.unit->index << " morale " << c.morale;
        EXPECT_EQ(TheMovementGrid.cell_cost(3, 5), c.on_crater) << c.unit->index << " morale " << c.morale;
        EXPECT_EQ(TheMovementGrid.cell_cost(3, 7), c.on_open) << c.unit->index;
        // The slot is emptied before the delete because TearDown deletes whatever the table still
        // holds. Resetting the unit's group keeps it from naming an empty slot, and the last check
        // below relies on the man having none.
        group_table[g.index] = nullptr;
        delete &g;
        c.unit->group = -1;
    }
    // A man without a group pays the plain cost.
    TheMovementGrid.requester = &man;
    EXPECT_EQ(TheMovementGrid.cell_cost(3, 3), 180);
}

TEST_F(MovementGridTest, VehicleCostsByClassAndGround) {
    Make(16);
    map->Element(4, 4, kDitch);
    map->Element(8, 2, kRough);
    Build();
    const struct {
        int kind, move_class, x, z, cost;
    } cases[] = {
        {2, 0, 4, 5, 95},  {2, 2, 4, 5, -1},  // beside the ditch: class 2 only
        {1, 2, 4, 5, -1},  {2, 3, 4, 5, 95},
        {2, 0, 8, 2, 80},   // 100 - 30, plus concealment 100 / 10
        {1, 0, 8, 2, 160},  // a gun: plus 100 - 10
        {2, 0, 0, 5, -1},   // the edge, every class
    };
    for (const auto& c : cases) {
        // Vehicle makes its unit through Man with the default stance 1, which is why rough ground
        // counts with concealment 100. The unit is never marked on the grid, so earlier cases do
        // not block later ones.
        soldier& unit = Vehicle(c.kind, 0, c.move_class);
        TheMovementGrid.requester = &unit;
        EXPECT_EQ(TheMovementGrid.cell_cost(c.x, c.z), c.cost)
            << "kind " << c.kind << " class " << c.move_class << " at " << c.x << "," << c.z;
    }
}

TEST_F(MovementGridTest, DrivingVehicleAndGunAgainstNeighbours) {
    Make(16);
    Build();
    movement_grid& g = TheMovementGrid;
    soldier& car = Vehicle(2, 0);
    soldier& gun = Vehicle(1, 0);
    soldier& friend_man = Man(0);
    soldier& enemy_man = Man(1);
    soldier& enemy_car = Vehicle(2, 1);
    enum What { Nothing, OccupiedBy, ReservedBy };
    // The car passes an enemy man in its block but stops for a friend or another vehicle. The gun
    // stops for all of them, and for the car standing on the asked cell.
    const struct {
        What what;
        soldier* by;
        int x, z;  // the marked cell; costs are asked at (8, 8)
        bool near_obstacle;
        int car_cost, gun_cost;
    } cases[] = {
        {Nothing, nullptr, 9, 8, false, 95, 195},
        {OccupiedBy, &friend_man, 9, 8, false, -1, -1},
        {OccupiedBy, &enemy_man, 9, 8, false, 95, -1},
        {OccupiedBy, &enemy_car, 10, 8, false, -1, -1},  // its block reaches (9, 7..9)
        {ReservedBy, &friend_man, 7, 9, false, -1, -1},
        {ReservedBy, &enemy_man, 7, 9, false, 95, -1},
        {ReservedBy, &enemy_car, 10, 10, false, -1, -1},  // not by a man
        {OccupiedBy, &friend_man, 9, 8, true, 95, 195},   // near an obstacle: skipped
        {ReservedBy, &friend_man, 9, 8, true, 95, 195},
        {OccupiedBy, &car, 8, 8, false, 95, -1},  // the car's own block does not stop it
    };
    for (const auto& c : cases) {
        // With no units to walk, the rebuild wipes the marks of the case before and sets none. The
        // count then returns to the five units made above.
        TheScenario->unit_count = 0;  // the rebuild only clears
        g.rebuild_occupancy();
        TheScenario->unit_count = 5;
        if (c.what == OccupiedBy) g.mark_occupied_cells(Cell(c.x, c.z), *c.by);
        if (c.what == ReservedBy) g.reserve_cells(Cell(c.x, c.z), *c.by);
        if (c.near_obstacle) Word(c.x, c.z) |= kCellNearObstacle;
        g.requester = &car;
        EXPECT_EQ(g.cell_cost(8, 8), c.car_cost) << "case " << (&c - cases);
        g.requester = &gun;
        EXPECT_EQ(g.cell_cost(8, 8), c.gun_cost) << "case " << (&c - cases);
        // Taken off by hand so that a later case marking the same cell does not inherit it.
        Word(c.x, c.z) &= ~kCellNearObstacle;
    }
    // A driving vehicle looks only at block cells inside 1 to N - 3.
    TheScenario->unit_count = 0;
    g.rebuild_occupancy();
    // The block around (13, 8) spans x 12 to 14, and 14 lies past N - 3 = 13. The car misses the
    // friend there; the gun sees him.
    g.mark_occupied_cells(Cell(14, 8), friend_man);
    g.requester = &car;
    EXPECT_EQ(g.cell_cost(13, 8), 95);
    g.requester = &gun;
    EXPECT_EQ(g.cell_cost(13, 8), -1);
}

TEST_F(MovementGridTest, RebuildMarksFromTheUnitTable) {
    Make(16);
    Build();
    // Marks left from before are gone after the rebuild.
    Word(1, 1) |= kCellReserved | kCellOccupied;
    Grid(1, 1).occupant = 7;
    Grid(1, 1).flags = 0x80;

    // Units are marked in table order, so the first man holds the shared cell and the second,
    // finding it taken, is told to make room.
    soldier& first = Man(0);
    first.cell = Cell(5, 5);
    soldier& second = Man(1);
    second.cell = Cell(5, 5);
    soldier& mover = Man(0);
    mover.cell = Cell(7, 7);
    mover.reserved_cell = Cell(7, 10);
    // Type 21 is the move that makes a reserved cell count, whether as the current action or in
    // the first two queue entries.
    mover.action = 21;
    soldier& queued = Man(0);
    queued.cell = Cell(2, 2);
    queued.reserved_cell = Cell(2, 4);
    queued.actions[1].type = 21;
    soldier& late = Man(0);  // a move third in the queue does not count
    late.cell = Cell(3, 12);
    late.reserved_cell = Cell(5, 12);
    late.actions[2].type = 21;
    soldier& crowded_mover = Man(1);  // moving from an occupied cell
    crowded_mover.cell = Cell(5, 5);
    crowded_mover.reserved_cell = Cell(12, 3);
    crowded_mover.actions[0].type = 21;
    // A crewman, a surrendered, a dead and an incapacitated man.
    const struct {
        int aboard, surrendered, health, x, z;
    } idle[] = {{1, 0, 1, 9, 9}, {0, 1, 1, 9, 11}, {0, 0, 4, 11, 9}, {0, 0, 3, 11, 11}};
    for (const auto& c : idle) {
        soldier& u = Man(0);
        u.aboard_vehicle = c.aboard;
        u.surrendered = uint8_t(c.surrendered);
        u.health = c.health;
        u.cell = Cell(c.x, c.z);
    }
    soldier& wreck = Vehicle(2, 1);
    // Health 4 keeps a man off the grid, but a vehicle in that state still fills its block.
    wreck.health = 4;
    wreck.cell = Cell(13, 13);

    TheMovementGrid.rebuild_occupancy();
    EXPECT_EQ(Grid(1, 1).occupant, -1);
    EXPECT_EQ(Grid(1, 1).flags, 2 << 5);
    EXPECT_FALSE(Word(1, 1) & (kCellReserved | kCellOccupied));

    EXPECT_EQ(TheMovementGrid.occupant(Cell(5, 5)), first.index);
    EXPECT_FALSE(first.make_room);
    EXPECT_TRUE(second.make_room);
    // A unit about to move off is not asked to make room, yet its reservation is still marked.
    EXPECT_FALSE(crowded_mover.make_room);
    EXPECT_TRUE(Word(12, 3) & kCellReserved);
    EXPECT_EQ(TheMovementGrid.occupant(Cell(7, 7)), mover.index);
    EXPECT_TRUE(Word(7, 10) & kCellReserved);
    EXPECT_EQ(Grid(7, 10).flags, (0 << 5) | 0x80);
    EXPECT_EQ(TheMovementGrid.occupant(Cell(2, 2)), queued.index);
    EXPECT_TRUE(Word(2, 4) & kCellReserved);
    EXPECT_EQ(TheMovementGrid.occupant(Cell(3, 12)), late.index);
    EXPECT_FALSE(Word(5, 12) & kCellReserved);
    for (int c : {Cell(9, 9), Cell(9, 11), Cell(11, 9), Cell(11, 11)})
        EXPECT_FALSE(map->map.cells[c] & (kCellOccupied | kCellReserved)) << c;
    for (int x = 12; x <= 14; ++x)
        for (int z = 12; z <= 14; ++z) EXPECT_EQ(TheMovementGrid.occupant(Cell(x, z)), wreck.index);
    // The four men's cells are (5, 5), (7, 7), (2, 2) and (3, 12); the nine are the wreck's block.
    EXPECT_EQ(CountWords(kCellOccupied), 4 + 9);
    // Reserved are (7, 10), (2, 4) and (12, 3).
    EXPECT_EQ(CountWords(kCellReserved), 3);
}

TEST_F(MovementGridTest, NeighbourCellsAndPointsOffTheMap) {
    Make(16);
    Build();
    const int c = Cell(5, 5);
    // Directions start at x - 1 and turn through z + 1, so even numbers are straight steps and odd
    // ones diagonal. Direction 8, like -1, gives the cell itself.
    const int expected[9] = {c - 16, c - 15, c + 1, c + 17, c + 16, c + 15, c - 1, c - 17, c};
    for (int d = 0; d < 9; ++d) EXPECT_EQ(TheMovementGrid.neighbour_cell(c, d), expected[d]) << d;
    EXPECT_EQ(TheMovementGrid.neighbour_cell(c, -1), c);
    const struct {
        Vec3 point;
        int cell;
    } points[] = {
        {{6.0f, 0, 13.0f}, Cell(2, 5)},
        {{-30.0f, 0, 13.0f}, Cell(0, 5)},
        {{6.0f, 0, 500.0f}, Cell(2, 15)},
        {{1000.0f, 0, -1000.0f}, Cell(15, 0)},
    };
    for (const auto& p : points) EXPECT_EQ(terrain_cell_index_at(p.point), p.cell) << p.point.x << "," << p.point.z;
}

}  // namespace
