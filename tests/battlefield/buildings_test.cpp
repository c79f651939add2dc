// Buildings: footprints in the element grid, lookups by cell and point,
// numbered parts, damage stages, rubble, fire and opening up.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "battlefield/buildings.h"
#include "tests/battlefield/building_fixtures.h"
#include "battlefield/data_base.h"
#include "battlefield/mini_data.h"
#include "battlefield/terrain_map.h"
#include "environment/environment.h"
#include "environment/height_field.h"
#include "environment/terrain_element_grid.h"
#include "environment/world_file.h"
#include "environment/world_layout.h"
#include "kit/kit.h"
#include "modelfiles/modelfiles.h"
#include "simulation/smoke_emitters.h"
#include "tests/battlefield/demo_installation.h"
#include "tests/core/temp_folder.h"
#include "tools/lib/model_recipe.h"
#include "win/paths.h"

namespace {

// With cells of 2.5 the world is 40 units on each side.
constexpr int kSide = 16;
constexpr int kGrass = 0;
constexpr int kFloor = 18;
constexpr int kNoFill = 29;  // a floor the marking must not cross
// Replaces kFloor in the map when a building reaches its last stage; kept below 128 because a map
// cell has seven bits for the element.
constexpr int kRubble = 40;

// A 16 x 16 world of grass with a floor block of cells 4-8 x 4-8, the
// building elements' records, damage thresholds, and an installation folder
// for the building models.
class BuildingWorld : public ::testing::Test {
protected:
    // Fills global tables and the environment before a test runs, so a test needs only to change
    // cells with Set, write models and then call Build.
    BuildingWorld() : cells_(size_t(kSide) * kSide, {uint8_t(kGrass), 0, {0, 0}}) {
        ensure_data_base_tables();
        std::memset(static_cast<void*>(elements_data_base), 0, sizeof(ElementRecord) * 256);
        // Bit 3 of position 34 marks an element as building floor. Grass keeps 0 here, so it is no
        // floor even where a cell carries a building id.
        elements_data_base[kFloor][34] = 8;
        elements_data_base[kNoFill][34] = 8;
        // Position 36 names the element that takes the floor's place as rubble. kNoFill gets none,
        // so it must stay unchanged.
        elements_data_base[kFloor][36] = kRubble;
        // Damage must exceed an entry to leave that stage: above 40 for stage 0, above 100 for
        // stage 1. Classes 0 to 2 share these numbers and class 3 has zeros.
        int stages[5] = {40, 100, 170, 270, 300};
        for (int c = 0; c < 4; ++c)
            for (int s = 0; s < 5; ++s) BuildingDamageTriggers[c][s] = c < 3 ? stages[s] : 0;
        for (int i = 4; i <= 8; ++i)
            for (int j = 4; j <= 8; ++j) Set(i, j, kFloor, 5);
        ::setenv("QOVA_INSTALL_PATH", install_.Path().c_str(), 1);
        // Lookups remembered from an earlier test would point into that test's folder, so they are
        // dropped once the path has changed.
        win::ClearPathCache();
        std::filesystem::create_directories(install_.Path() / "models" / "Buildings");
    }
    // Takes down what outlives the fixture: the buildings, the global map pointer, the element
    // records and the install path. The pointer is cleared because it refers to a member of this
    // object.
    ~BuildingWorld() override {
        CleanupAllBuildings();
        TheTerrainMap = nullptr;
        map.free_cells();
        std::memset(static_cast<void*>(elements_data_base), 0, sizeof(ElementRecord) * 256);
        ::unsetenv("QOVA_INSTALL_PATH");
        win::ClearPathCache();
    }

    // Cells are stored with i running fastest, as the grid's bytes need them. Cell() numbers them
    // the other way round, so the two indices must not be mixed. Takes effect only through a later
    // Build.
    void Set(int i, int j, int element, int building) {
        cells_[size_t(i) + size_t(kSide) * j] = {uint8_t(element), uint8_t(building), {0, 0}};
    }
    // The element grid read from hand-made chunk bytes, and the map on it.
    void Build() {
        // The bytes are the two side counts, three floats and then four bytes per cell, in the
        // order of cells_.
        std::vector<uint8_t> b;
        auto put = [&b](const void* p, size_t k) { b.insert(b.end(), (const uint8_t*)p, (const uint8_t*)p + k); };
        int32_t n = kSide;
        float origin = 0.0f;
        put(&n, 4), put(&n, 4), put(&origin, 4), put(&origin, 4), put(&origin, 4);
        for (const TerrainCell& c : cells_) put(&c, 4);
        world::MemorySource in(b.data(), b.size());
        ASSERT_TRUE(grid.Read(in));
        // Enough height samples to span the 40 units of the world, with three to spare. They are
        // all 0, so the ground is flat.
        int side = int(kSide * 2.5f / HeightFieldClass::kSpacing) + 3;
        heights.Assign(side, side, std::vector<float>(size_t(side) * side, 0.0f));
        // The map needs the grid and heights before its size, and its size before its cells.
        // Calling Build again brings back the ids that a marking has overwritten.
        map.set_world(&grid, &heights);
        map.init_size();
        map.build_cells();
        TheTerrainMap = &map;
    }
    int Id(int i, int j) const { return grid.GetCell(i, j)->building; }
    // A map cell packs the element into its low seven bits and the burning mark into the top one,
    // so a burning floor still compares equal to kFloor.
    int Element(int i, int j) const { return int(map.cell(i, j) & 0x7F); }
    bool Burning(int i, int j) const { return (map.cell(i, j) & 0x80) != 0; }
    // The cell number the lookups take, with j running fastest: (6, 6) is 6 * 16 + 6 = 102.
    static int Cell(int i, int j) { return i * kSide + j; }
    // The middle of a cell: (6, 6) gives x and z of 16.25, well away from the edges where rounding
    // could choose a neighbour.
    static Vec3 At(int i, int j) { return {i * 2.5f + 1.25f, 0.0f, j * 2.5f + 1.25f}; }

    // A bare building standing on cell (i, j), no model.
    BuildingClass* Stand(int slot, int i, int j, float radius) {
        BuildingClass* b = new BuildingClass;
        Buildings[slot] = b;
        b->index = slot;
        b->position = At(i, j);
        b->radius = radius;
        // The count is raised to cover the slot and never lowered, so slots can be filled in any
        // order.
        BuildingCount = std::max(BuildingCount, slot + 1);
        return b;
    }

    // The file must exist before Place, which loads the model and looks for its stages. An ASSERT
    // here leaves only this helper, not the calling test.
    void WriteModel(const std::string& file, const std::vector<std::string>& numbers) {
        std::string path = (install_.Path() / "models" / "Buildings" / file).string();
        ASSERT_TRUE(building_test::WriteNumberedModel(path, numbers)) << file;
    }
    // The house of the tests: four walls of damage class 1 and a roof.
    void WriteHouse(const std::string& file) { WriteModel(file, {"0,10", "10,10", "20,10", "30,10", "50"}); }

    // One building of the world file standing on cell (i, j).
    BuildingClass* Place(const std::string& file, int i, int j, float heading = 0.0f) {
        WorldBuilding w;
        w.modelPath = "models\\Buildings\\" + file;
        Vec3 p = At(i, j);
        w.record.position[0] = p.x, w.record.position[1] = p.y, w.record.position[2] = p.z;
        w.record.heading = heading;
        CreateWorldBuildings({w});
        return Buildings[0];
    }

    TempFolder install_;
    std::vector<TerrainCell> cells_;
    TerrainElementGrid grid;
    HeightFieldClass heights;
    // Declared after the grid and the heights, whose addresses set_world takes, so that it is
    // destroyed before them.
    terrain_map map;
};

// The fill starts at the building's cell and replaces the floor's id 5 with the building's number.
// The added cells test how it passes from row to row and where it must stop.
TEST_F(BuildingWorld, MarkingFillsTheConnectedFloorFromTheBuildingsCell) {
    Set(5, 5, kNoFill, 5);
    Set(6, 9, kFloor, 5);   // joined to the block from the next row
    Set(6, 10, kFloor, 5);  // and on from there
    Set(7, 10, kFloor, 5);  // in the run of (6, 10)
    Set(10, 6, kFloor, 5);  // across a grass cell
    Build();
    BuildingClass* b = Stand(0, 6, 6, 5.0f);
    MarkBuildingFootprints();
    // grid_id keeps the id found in the grid, while number is the one written over it, the slot
    // plus 1.
    EXPECT_EQ(b->grid_id, 5);
    EXPECT_EQ(b->number, 1);
    for (int i = 4; i <= 8; ++i)
        for (int j = 4; j <= 8; ++j) EXPECT_EQ(Id(i, j), (i == 5 && j == 5) ? 5 : 1) << i << "," << j;
    EXPECT_EQ(Id(6, 9), 1);
    EXPECT_EQ(Id(6, 10), 1);
    EXPECT_EQ(Id(7, 10), 1);  // beside (6, 10) in its row
    // Same element and same id, but grass at (9, 6) separates it from the block, so it keeps 5.
    EXPECT_EQ(Id(10, 6), 5);
    EXPECT_EQ(Id(3, 3), 0);
}

// A building that does not stand on floor looks around itself, no farther than its radius allows.
// From (3, 6) the block begins one cell away: radius 5 reaches it, radius 2 does not.
TEST_F(BuildingWorld, SearchLooksInGrowingWindowsUpToTheRadius) {
    struct Case {
        int i, j;
        float radius;
        int grid_id;  // 0: nothing found
    } cases[] = {
        {6, 6, 0.5f, 5},  // its own cell
        {3, 6, 5.0f, 5},  // the 3 x 3 window reaches the block
        {3, 6, 2.0f, 0},  // L = 2: only its own cell, grass
        {12, 12, 9.0f, 0},
    };
    for (const Case& c : cases) {
        // The marking has changed the grid's ids from 5 to 1, so each case reads the grid anew.
        Build();
        BuildingClass* b = Stand(0, c.i, c.j, c.radius);
        MarkBuildingFootprints();
        EXPECT_EQ(b->grid_id, c.grid_id) << c.i << "," << c.j << " r " << c.radius;
        EXPECT_EQ(b->number, c.grid_id ? 1 : 0);
        CleanupAllBuildings();
    }
}

// Here the id in the grid is already 1, the number the first building gets. Only the run through
// (6, 6) is written, cells 4-8 at j = 6; the rows on either side keep 0.
TEST_F(BuildingWorld, ABuildingWhoseGridIdIsItsNumberWritesOnlyItsStartingRow) {
    for (int i = 4; i <= 8; ++i)
        for (int j = 4; j <= 8; ++j) Set(i, j, kFloor, 0);
    Set(6, 6, kFloor, 1);
    Build();
    Stand(0, 6, 6, 5.0f);
    MarkBuildingFootprints();
    for (int i = 4; i <= 8; ++i) {
        EXPECT_EQ(Id(i, 6), 1) << i;
        EXPECT_EQ(Id(i, 5), 0) << i;
        EXPECT_EQ(Id(i, 7), 0) << i;
    }
}

// FindBuildingAtCell goes by the id alone, FindBuildingInCell wants floor as well. They differ at
// (2, 2), grass with id 1: the first gives building 0, the second -1. Cell (5, 5) keeps id 5,
// which no building has as its number.
TEST_F(BuildingWorld, LookupsByCellInCellAndAtPointAgree) {
    Set(5, 5, kNoFill, 5);
    Set(2, 2, kGrass, 1);  // a building id on ground that is no floor
    Build();
    Stand(0, 6, 6, 5.0f);
    MarkBuildingFootprints();
    struct Case {
        int i, j;
        int at, in;
    } cases[] = {
        {6, 6, 0, 0}, {4, 8, 0, 0}, {5, 5, -1, -1}, {2, 2, 0, -1}, {12, 3, -1, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FindBuildingAtCell(Cell(c.i, c.j)), c.at) << c.i << "," << c.j;
        EXPECT_EQ(FindBuildingInCell(Cell(c.i, c.j)), c.in) << c.i << "," << c.j;
        EXPECT_EQ(FindBuildingAtPoint(At(c.i, c.j)), c.at) << c.i << "," << c.j;
    }
    // Numbers just outside 0 to 255 and points just past the edges must give -1 instead of reading
    // beyond the grid.
    EXPECT_EQ(FindBuildingAtCell(-1), -1);
    EXPECT_EQ(FindBuildingAtCell(kSide * kSide), -1);
    EXPECT_EQ(FindBuildingAtPoint({-1.0f, 0.0f, 5.0f}), -1);
    EXPECT_EQ(FindBuildingAtPoint({5.0f, 0.0f, kSide * 2.5f + 0.1f}), -1);

    PickBuildingAtPoint(At(2, 2));  // no floor: nothing highlighted
    EXPECT_EQ(HighlightedBuilding, -1);
    PickBuildingAtPoint(At(7, 7));
    EXPECT_EQ(HighlightedBuilding, 0);
}

// The second building finds no floor and keeps number 0, the same value that empty cells hold as
// id. A lookup that compared the two without excluding 0 would report it on every patch of grass.
TEST_F(BuildingWorld, ABuildingWithoutFootprintIsNeverFound) {
    Build();
    Stand(0, 6, 6, 5.0f);
    BuildingClass* lost = Stand(1, 12, 12, 1.0f);
    MarkBuildingFootprints();
    EXPECT_EQ(lost->number, 0);
    for (int cell : {Cell(12, 12), Cell(0, 0), Cell(3, 3)}) EXPECT_EQ(FindBuildingAtCell(cell), -1) << cell;
    EXPECT_EQ(FindBuildingAtPoint(At(12, 12)), -1);
}

// The first word on a frame is the part's number and the second its value, -1 if there is none.
// Numbers 0, 10, 20 and 30 are walls, whose facing is the heading plus a quarter turn of their
// own; 50 and 77 have facing 0 whatever the heading.
TEST_F(BuildingWorld, PartsTakeTheirNumbersClassAndFacing) {
    WriteModel("parts.dff", {"0", "10", "20", "30,27", "50", "77", ""});
    Build();
    BuildingClass* b = Place("parts.dff", 6, 6, 0.5f);
    ASSERT_EQ(b->part_count, 6);  // the part without text is none
    struct Expect {
        int number, value;
        float facing;
    } expect[] = {
        {0, -1, 0.5f + 3.1415927f}, {10, -1, 0.5f + 4.712389f}, {20, -1, 0.5f},
        {30, 27, 0.5f + 1.5707964f}, {50, -1, 0.0f},             {77, -1, 0.0f},
    };
    for (const Expect& e : expect) {
        const BuildingPart* p = nullptr;
        for (int k = 0; k < b->part_count; ++k)
            if (b->parts[k].part_number == e.number) p = &b->parts[k];
        ASSERT_NE(p, nullptr) << e.number;
        EXPECT_EQ(p->part_value, e.value) << e.number;
        EXPECT_NEAR(p->facing, e.facing, 1e-5) << e.number;
        EXPECT_EQ(p->in_use, 1);
        EXPECT_NE(p->atomic, nullptr);
    }
    EXPECT_EQ(b->damage_class, 2);  // 27 / 10
    // The building was placed at height 0 on flat ground, so the 0.36 is added when it is created.
    EXPECT_FLOAT_EQ(b->position.y, 0.36f);
    EXPECT_FLOAT_EQ(b->roof_height, 0.56f);
    EXPECT_EQ(b->model.kind, 32u);
    EXPECT_GT(b->radius, 3.0f);

    // A heading near a full turn folds the facing back under 2 pi.
    b->heading = 5.0f;
    // Facings are worked out here from the heading, so they stay stale after a change of heading
    // until this runs. Wall 30 comes to 5.0 + 1.5708 - 6.2832 = 0.2876.
    b->CollectPositions();
    for (int k = 0; k < b->part_count; ++k)
        if (b->parts[k].part_number == 30) EXPECT_NEAR(b->parts[k].facing, 5.0f + 1.5707964f - 6.2831853f, 1e-5);
}

// The part list holds ten. Further numbered parts are left out of it, but their atomics stay in
// the model, which still has twelve.
TEST_F(BuildingWorld, AModelWithTwelveNumberedPartsKeepsTheFirstTen) {
    std::vector<std::string> numbers;
    for (int k = 0; k < 12; ++k) numbers.push_back(std::to_string(k));
    WriteModel("many.dff", numbers);
    Build();
    BuildingClass* b = Place("many.dff", 6, 6);
    EXPECT_EQ(b->part_count, 10);
    const std::vector<kit::Atomic*>& atomics = b->model.GetClump()->atomics;
    ASSERT_EQ(atomics.size(), 12u);
    for (int k = 0; k < 10; ++k) EXPECT_EQ(b->parts[k].atomic, atomics[size_t(k)]) << k;
}

// The digit in the file name sets the first stage, and the search goes upwards from there until a
// file is missing. A d1 beside a d2 model therefore does not count, and a gap at d1 hides an
// existing d2.
TEST_F(BuildingWorld, StageModelsAreProbedFromTheStageTheNameShows) {
    struct Case {
        const char* model;
        std::vector<const char*> more;  // stage models beside it
        int stage, damage, max_stage, has;
    } cases[] = {
        {"house_a_01.dff", {"house_a_01d1.dff", "house_a_01d2.dff"}, 0, 0, 2, 1},
        {"house_a_01.dff", {"house_a_01d2.dff"}, 0, 0, 0, 0},  // d1 missing ends it
        {"house_a_01d2.dff", {"house_a_01d3.dff"}, 2, 100, 3, 1},
        {"house_a_01d2.dff", {"house_a_01d1.dff"}, 2, 100, 2, 0},
        {"shed_b0.dff", {"shed_d1.dff"}, 0, 0, 1, 1},
        {"hut_c9.dff", {}, 9, 300, 9, 0},  // stage 8's threshold reads stage 4's
    };
    Build();
    std::filesystem::path folder = install_.Path() / "models" / "Buildings";
    for (const Case& c : cases) {
        // Models of the case before would be found as stages of this one, so the folder is emptied
        // and the remembered lookups with it.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        win::ClearPathCache();
        WriteHouse(c.model);
        for (const char* m : c.more) WriteHouse(m);
        BuildingClass* b = Place(c.model, 6, 6);
        EXPECT_EQ(b->stage, c.stage) << c.model;
        // The damage starts at the threshold that led to the stage: stage 2 of class 1 starts at
        // entry 1, which is 100.
        EXPECT_EQ(b->damage, c.damage) << c.model;
        EXPECT_EQ(b->max_stage, c.max_stage) << c.model;
        EXPECT_EQ(b->has_damage_models, c.has) << c.model;
    }
}

// A house with stages 0 to 2 standing on the marked floor, where cell (5, 5) is floor that does
// not belong to it.
class DamagedHouse : public BuildingWorld {
protected:
    void SetUp() override {
        // Must come before Build, which turns the cells into the grid. The stage models likewise
        // have to be on disk before Place looks for them.
        Set(5, 5, kNoFill, 5);
        WriteHouse("house_a_01.dff");
        WriteHouse("house_a_01d1.dff");
        WriteHouse("house_a_01d2.dff");
        Build();
        house = Place("house_a_01.dff", 6, 6);
        MarkBuildingFootprints();
        ASSERT_EQ(house->number, 1);
        ASSERT_EQ(house->damage_class, 1);
    }
    std::string Model() const { return house->model.GetName(); }
    BuildingClass* house = nullptr;
};

// Walks the house through its stages: 40 is not above the first threshold, 41 is, and 101 is above
// the second. The call returns 1 for no change and 0 when a stage was swapped in.
TEST_F(DamagedHouse, DamagePastAThresholdSwapsInTheNextStageAndTheLastTurnsTheFloorToRubble) {
    Vec3 p = house->position;
    EXPECT_EQ(DamageNearestBuilding(p, 40.0f, 0), 1);  // equal to 40: no change
    EXPECT_EQ(house->stage, 0);
    EXPECT_EQ(Model(), "models\\Buildings\\house_a_01.dff");

    EXPECT_EQ(DamageNearestBuilding(p, 1.5f, 0), 0);
    // Damage is a whole number, so 40 + 1.5 is kept as 41.
    EXPECT_EQ(house->damage, 41);
    EXPECT_EQ(house->stage, 1);
    EXPECT_EQ(Model(), "models\\Buildings\\house_a_01d1.dff");
    EXPECT_EQ(house->part_count, 5);
    EXPECT_EQ(house->model.kind, 32u);
    EXPECT_EQ(Element(6, 6), kFloor);

    EXPECT_EQ(DamageNearestBuilding(p, 60.0f, 0), 0);  // 101 > 100
    EXPECT_EQ(house->stage, 2);
    EXPECT_EQ(Model(), "models\\Buildings\\house_a_01d2.dff");
    // The whole footprint changes at the last stage, not just the cell that was hit; at stage 1
    // the floor was still kFloor.
    for (int i = 4; i <= 8; ++i)
        for (int j = 4; j <= 8; ++j) EXPECT_EQ(Element(i, j), (i == 5 && j == 5) ? kNoFill : kRubble) << i << "," << j;
    EXPECT_EQ(Element(3, 3), kGrass);

    // No stage is left: the call reports -1 and the house stays at stage 2.
    EXPECT_EQ(DamageNearestBuilding(p, 1000.0f, 0), -1);
    EXPECT_EQ(house->stage, 2);
}

// The point lies one unit beyond the radius. Even 500 damage with fire requested leaves the house
// and its floor alone, and the result is 1 as for no change.
TEST_F(DamagedHouse, APointOutsideEveryRadiusDamagesNothing) {
    Vec3 far = house->position + Vec3{house->radius + 1.0f, 0, 0};
    EXPECT_EQ(DamageNearestBuilding(far, 500.0f, 1), 1);
    EXPECT_EQ(house->damage, 0);
    EXPECT_EQ(house->stage, 0);
    EXPECT_FALSE(Burning(6, 6));
}

TEST_F(DamagedHouse, FireMarksTheFloorBurningUnlessClassTwoOrLastStage) {
    struct Case {
        int damage_class;
        bool last_stage;
        bool burns;
    } cases[] = {{1, false, true}, {2, false, false}, {0, true, false}};
    for (const Case& c : cases) {
        // Rebuilding the cells clears the burning marks of the case before; otherwise a case that
        // must not burn would see the old fire.
        map.build_cells();
        house->damage_class = c.damage_class;
        house->stage = c.last_stage ? house->max_stage : 0;
        house->burning = 0;
        // The amount is 0, so only the fire mode, 2, can have an effect, and it is the value kept
        // in burning.
        EXPECT_EQ(DamageNearestBuilding(house->position, 0.0f, 2), 0);
        EXPECT_EQ(Burning(6, 6), c.burns) << c.damage_class;
        EXPECT_EQ(Burning(4, 8), c.burns) << c.damage_class;
        EXPECT_FALSE(Burning(5, 5));  // floor of another id
        EXPECT_FALSE(Burning(3, 3));
        EXPECT_EQ(house->burning, c.burns ? 2 : 0);
    }
}

// A fire (an explosion's: 15 puffs of 60 s, sizes 1.5 to 5) started over
// the house damages it by its end size and sets it burning in fire mode 1,
// the floor beyond the fire's own burning window too; every puff it sends
// out damages the house by the end size again.
TEST_F(DamagedHouse, AFireOverTheHouseDamagesItByItsEndSizeAndSetsItBurning) {
    SmokeEmitters fires;
    const Vec3 p = house->position;
    const int n = fires.AddSmoke(15, p.x, p.y, p.z, 60.0f, 15, 1.5f, 5.0f, 3);
    // The end size, 5.0, is dealt as damage as soon as the fire is added, before any puff is out.
    EXPECT_EQ(house->damage, 5);
    EXPECT_EQ(house->burning, 1);
    EXPECT_TRUE(Burning(6, 6));
    EXPECT_TRUE(Burning(4, 8)) << "the house's floor outside the fire's window";
    EXPECT_FALSE(Burning(3, 3));
    // 4.1 s passes the first puff at 4 s but not the second at 8 s, so the end size is dealt
    // exactly once more: 5 + 5 = 10, still below the threshold of 40.
    fires.Advance(4.1f);  // one puff every 60 / 15 s
    EXPECT_EQ(fires.Emitter(n).live_puffs, 1);
    EXPECT_EQ(house->damage, 10);
    EXPECT_EQ(house->stage, 0);
    fires.RemoveAll();
}

TEST_F(BuildingWorld, AWorldOfAHundredAndOneBuildingsLoadsAHundred) {
    WriteHouse("house_a_01.dff");
    world::Object o;
    // The name has no Buildings folder in it, though the model was written there. The five parts
    // checked at the end show that it was found.
    std::strcpy(o.name, "models\\house_a_01.dff");
    std::vector<world::Object> records(101, o);
    // Each record gets its own x, so the last building can be recognised as record 99 and the
    // dropped one as record 100.
    for (int k = 0; k < 101; ++k) records[size_t(k)].position[0] = float(k);
    world::Writer w;
    world::WriteHeaderChunk(w);
    world::WriteObjectsChunk(w, world::kChunkBuildings, records);
    world::WriteEndChunk(w);
    world::MemorySource source(w.bytes.data(), w.bytes.size());
    EnvironmentSettings settings;
    WorldFileReader reader(source, settings);
    // The world file keeps its buildings for the battle's load to make,
    // whatever seam draws the world.
    ASSERT_TRUE(reader.Read()) << reader.Error();
    // Reading only collects the records; buildings come into being with CreateWorldBuildings.
    EXPECT_EQ(BuildingCount, 0);
    ASSERT_EQ(WorldBuildings().size(), 100u);
    CreateWorldBuildings(WorldBuildings());
    EXPECT_EQ(BuildingCount, 100);
    ASSERT_NE(Buildings[99], nullptr);
    EXPECT_EQ(Buildings[99]->index, 99);
    EXPECT_FLOAT_EQ(Buildings[99]->position.x, 99.0f);
    EXPECT_EQ(Buildings[99]->part_count, 5);
}

// Visibility of the house's parts: walls 0, 10, 20 and 30 face pi, 3 pi / 2,
// 0 and pi / 2 at heading 0; part 50 is its roof.
class OpeningHouse : public BuildingWorld {
protected:
    // Only the bare grid is set up, since each test writes and places its own house.
    void SetUp() override { Build(); }
    static std::string Hidden(const BuildingClass& b) { return building_test::HiddenParts(b); }
};

// An opened house loses its roof and, seen from a low pitch, the walls near the view yaw. A closed
// one loses the far walls, unless the camera is inside or the house is special. The limit for low
// lies between 0.6 and 0.62.
TEST_F(OpeningHouse, OpenedHidesRoofAndNearWallsClosedHidesFarWallsWhenViewedLow) {
    struct Case {
        const char* what;
        bool special, held, highlighted, cameraInside;
        float pitch;
        const char* hidden;
    } cases[] = {
        {"held, low", false, true, false, false, 0.6f, "10 20 50"},
        {"highlighted, low", false, false, true, false, 0.6f, "10 20 50"},
        {"held, high", false, true, false, false, 0.62f, "50"},
        {"closed, low", false, false, false, false, 0.6f, "0 30"},
        {"closed, high", false, false, false, false, 0.62f, ""},
        {"closed, camera inside", false, false, false, true, 0.6f, ""},
        {"closed special", true, false, false, false, 0.6f, ""},
        {"held special", true, true, false, false, 0.6f, "10 20 50"},
    };
    for (const Case& c : cases) {
        // The zw in the name makes the house special, as the check below confirms.
        const char* file = c.special ? "house_zw_01.DFF" : "house_a_01.dff";
        WriteHouse(file);
        BuildingClass* b = Place(file, 6, 6);
        // Highlighting and the test for a camera inside go through the floor cells, so the new
        // house needs its number in them.
        MarkBuildingFootprints();
        ASSERT_EQ(b->special, c.special ? 1 : 0);
        BuildingViewer viewer;
        // From -0.25, wall 20 lies 0.25 away and wall 10 1.32 (within pi / 2:
        // hidden when opened); wall 30 lies 1.82 away and wall 0 2.89 (1.78
        // or more: hidden when closed).
        viewer.view_yaw = -0.25f;
        viewer.view_pitch = c.pitch;
        // (5, 7) is a cell of the house's floor, (12, 12) is grass outside it.
        viewer.eye = c.cameraInside ? At(5, 7) : At(12, 12);
        viewer.held[0] = c.held;
        if (c.highlighted) PickBuildingAtPoint(At(6, 6));
        UpdateBuildingVisibility(viewer);
        EXPECT_EQ(Hidden(*b), c.hidden) << c.what;
        EXPECT_EQ(b->opened, (c.held || c.highlighted) ? 1 : 0) << c.what;
        // The pass uses up the highlight, so it has to be picked again before each pass that
        // should show the house open.
        EXPECT_EQ(HighlightedBuilding, -1);
        // The next pass shows every part again before hiding.
        BuildingViewer high;
        // At this pitch a closed house hides nothing, so any part still missing would be left over
        // from the pass before.
        high.view_pitch = 1.0f;
        UpdateBuildingVisibility(high);
        EXPECT_EQ(Hidden(*b), "") << c.what;
    }
}

// Tests the limit for hiding the walls of a closed house from both sides and across the full turn.
// At yaw 4.503, wall 20 is 1.78 away after folding and stays, while wall 30 is 2.93 away and goes.
TEST_F(OpeningHouse, WallsAtTheLimitFromTheViewYaw) {
    WriteHouse("house_a_01.dff");
    BuildingClass* b = Place("house_a_01.dff", 6, 6);
    MarkBuildingFootprints();
    BuildingViewer viewer;
    // Low enough for far walls to be hidden, with the house neither held nor highlighted and the
    // eye outside it.
    viewer.view_pitch = 0.3f;
    viewer.eye = At(12, 12);
    // Wall 20 faces 0: 1.7817963 away is hidden, 1.78 away is not; the
    // difference folds across the full turn. Walls 10 and 30 lie 2.93 away
    // from yaws on their far side.
    struct Case {
        float yaw;
        const char* hidden;
    } cases[] = {{1.7817963f, "10 20"}, {1.78f, "10"}, {-1.7817963f, "20 30"}, {6.2831853f - 1.78f, "30"}};
    for (const Case& c : cases) {
        viewer.view_yaw = c.yaw;
        UpdateBuildingVisibility(viewer);
        EXPECT_EQ(Hidden(*b), c.hidden) << c.yaw;
    }
}

// The demo village's house and barn as the build lays them out.
class DemoBuildings : public AtInstallation {
protected:
    DemoBuildings() : AtInstallation(GameDir()) {}
    // The buildings are removed first, while the installation they were loaded from is still in
    // place.
    void TearDown() override {
        CleanupAllBuildings();
        AtInstallation::TearDown();
    }
};

// Takes the placements from the demo's own world file, so it checks that world, models and stage
// files fit together.
TEST_F(DemoBuildings, TheVillagesHouseAndBarnComeWithTheirStages) {
    std::ifstream file(folder_ / "models" / "world" / "village.wld", std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    world::MemorySource source(bytes.data(), bytes.size());
    world::Contents contents;
    ASSERT_TRUE(world::ReadContents(source, contents)) << source.Error();
    std::vector<WorldBuilding> placed;
    // Each record is paired with the model path the world reader would give it, as
    // CreateWorldBuildings expects.
    for (const world::Object& o : contents.buildings)
        placed.push_back({WorldFileReader::BuildingModelPath(o), o});
    CreateWorldBuildings(placed);
    ASSERT_EQ(BuildingCount, 2);
    struct Expect {
        const char* model;
        int parts, damage_class, max_stage, parts_at_last_stage;
    } expect[] = {
        {"models\\Buildings\\house_a_01.dff", 6, 1, 2, 4},
        {"models\\Buildings\\barn_b_01.dff", 7, 2, 2, 4},
    };
    for (int i = 0; i < 2; ++i) {
        BuildingClass& b = *Buildings[i];
        EXPECT_STREQ(b.model.GetName(), expect[i].model);
        EXPECT_EQ(b.part_count, expect[i].parts) << i;
        EXPECT_EQ(b.damage_class, expect[i].damage_class) << i;
        EXPECT_EQ(b.max_stage, expect[i].max_stage) << i;
        // Five is more than the stages left, and the house must stop at its last stage, 2. The
        // parts are then those of the new model: 6 become 4 for the house, 7 become 4 for the
        // barn.
        EXPECT_TRUE(b.AdvanceStage(5));
        EXPECT_EQ(b.stage, 2);
        EXPECT_EQ(b.part_count, expect[i].parts_at_last_stage) << i;  // no roof left
    }
}

}  // namespace
