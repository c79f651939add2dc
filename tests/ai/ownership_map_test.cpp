// The ownership map and its queries, on grids built here over a fake sector
// grid, fake cover records, the map bounds of a 400 x 300 battlefield (10
// world units a cell on a 40 x 30 grid) and no land (the ground at height
// 0), with the game clock set by hand as the net manager sets it.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "ai/ownership_map.h"
#include "ai/player_manager.h"
#include "battle/options.h"
#include "battle/scenario.h"
#include "battlefield/cover_map.h"
#include "battlefield/map_bounds.h"
#include "battlefield/sector_map.h"
#include "core/stopwatch.h"
#include "environment/lines.h"

namespace {

using QAI::CMapCell;
using QAI::COwnershipMap;
using QAI::CSideRecord;
using QAI::VictoryLocationData;
using Points = std::vector<std::pair<int32_t, int32_t>>;

class OwnershipMap : public ::testing::Test {
protected:
    void SetUp() override {
        savedBounds_ = MapBounds::Get();
        MapBoundsRecord bounds;
        bounds.landExtentX = 402.0f;
        bounds.landExtentZ = 302.0f;
        MapBounds::SetForTest(bounds);
        savedSectors_ = TheSectorMap;
        savedCover_ = CoverSectors;
        savedCoverCount_ = CoverSectorCount;
        savedScenario_ = TheScenario;
        savedOptions_ = TheOptions;
        TheSectorMap = nullptr;
        CoverSectors = nullptr;
        CoverSectorCount = 0;
        use_scenario(nullptr);
        options_.side = 0;
        TheOptions = &options_;
        SetGameClock(0);
        // The local player, player 0, on side 0.
        QAI::CPlayerManager::CreatePlayers();
    }
    void TearDown() override {
        MapBounds::SetForTest(savedBounds_);
        TheSectorMap = savedSectors_;
        CoverSectors = savedCover_;
        CoverSectorCount = savedCoverCount_;
        use_scenario(savedScenario_);
        TheOptions = savedOptions_;
        SetGameClock(0);
        QAI::CPlayerManager::Init();
        QAI::CPlayerManager::Shutdown();
    }

    // A sector grid of w x h, nobody's, and its cover records, all exactly
    // sized so that a read beyond them is caught.
    void UseSectors(int w, int h) {
        sectors_.width = w;
        sectors_.height = h;
        sectors_.count = w * h;
        sectors_.cells.assign(size_t(w * h), grid_cell{});
        TheSectorMap = &sectors_;
        cover_.assign(size_t(w * h), CoverSector{});
        CoverSectors = cover_.data();
        CoverSectorCount = w * h;
    }
    void SetSectorOwner(int x, int y, uint8_t owner) { sectors_.cells[size_t(x * sectors_.width + y)].owner = owner; }
    // Cover total `total`, spread over the first bytes (the last 4 not counted).
    void SetCover(int x, int y, int total) {
        CoverSector& s = cover_[size_t(x * sectors_.height + y)];
        s = CoverSector{};
        for (int i = 0; i < 20 && total > 0; ++i, total -= 255) s.bytes[i] = uint8_t(total > 255 ? 255 : total);
        for (int i = 20; i < 24; ++i) s.bytes[i] = 200;
    }

    static std::unique_ptr<COwnershipMap> Grid(int w, int h) {
        auto map = std::make_unique<COwnershipMap>();
        map->SetSize(w, h);
        map->Build();
        return map;
    }
    // Every cell of the columns [x0, x1) belongs to the side.
    static void OwnColumns(COwnershipMap& map, int x0, int x1, int side) {
        for (int x = x0; x < x1; ++x)
            for (int y = 0; y < map.GetHeight(); ++y) map.SetControlValue({x, y, 1, side});
    }
    static Points Coordinates(const std::vector<CMapCell>& cells) {
        Points points;
        for (const CMapCell& c : cells) points.emplace_back(c.x, c.y);
        return points;
    }

    sector_map sectors_;
    std::vector<CoverSector> cover_;
    QV_AI::AIOptionsC options_;

private:
    MapBoundsRecord savedBounds_;
    sector_map* savedSectors_ = nullptr;
    CoverSector* savedCover_ = nullptr;
    int32_t savedCoverCount_ = 0;
    scenario* savedScenario_ = nullptr;
    QV_AI::AIOptionsC* savedOptions_ = nullptr;
};

TEST_F(OwnershipMap, GridIndicesClampAndTransforms) {
    auto map = Grid(40, 30);
    struct Case {
        int x, y, index;
    };
    const Case cases[] = {{39, 29, 1199}, {0, 0, 0}, {5, -5, 150}, {5, 99, 179}, {-3, 4, 4}, {50, 4, 1174}};
    for (const Case& c : cases) {
        EXPECT_EQ(map->GetCellIndex(c.x, c.y), c.index) << c.x << "," << c.y;
        const CMapCell cell = map->GetCell(c.x, c.y);
        EXPECT_EQ(cell.x * 30 + cell.y, c.index);
    }
    EXPECT_EQ(map->GetCells().size(), 1200u);
    EXPECT_EQ(map->GetCellByIndex(1199).x, 39);
    EXPECT_EQ(map->GetCellByIndex(1200).x, -1);  // past the vector: an empty cell

    float x = 4.0f, y = 3.0f;
    map->MapToWorld(x, y);
    EXPECT_FLOAT_EQ(x, 40.0f);
    EXPECT_FLOAT_EQ(y, 30.0f);
    map->WorldToMap(200.0f, 150.0f, x, y);
    EXPECT_FLOAT_EQ(x, 20.0f);
    EXPECT_FLOAT_EQ(y, 15.0f);
    x = -1.0f, y = 30.0f;
    EXPECT_TRUE(map->ClampToMap(x, y));
    EXPECT_FLOAT_EQ(x, 0.0f);
    EXPECT_FLOAT_EQ(y, 29.0f);
    x = 39.5f, y = 0.0f;
    EXPECT_FALSE(map->ClampToMap(x, y));
    EXPECT_FLOAT_EQ(x, 39.5f);

    // Corners on the ground, and the centre orders use: corner A plus half
    // the whole-unit width.
    map->ComputeCellCorners();
    const CMapCell cell = map->GetCell(3, 2);
    EXPECT_FLOAT_EQ(cell.cornerA.x, 30.0f);
    EXPECT_FLOAT_EQ(cell.cornerA.z, 20.0f);
    EXPECT_FLOAT_EQ(cell.cornerB.x, 40.0f);
    EXPECT_FLOAT_EQ(cell.cornerB.z, 30.0f);
    const Vec3 centre = cell.GetWorldPosition();
    EXPECT_FLOAT_EQ(centre.x, 35.0f);
    EXPECT_FLOAT_EQ(centre.z, 25.0f);
}

TEST_F(OwnershipMap, Neighbourhoods) {
    auto map = Grid(40, 30);
    EXPECT_EQ(map->GetNeighbourhood(0, 0, 0), (Points{{0, 1}, {1, 0}, {1, 1}}));
    EXPECT_EQ(map->GetNeighbourhood(5, 5, 0), (Points{{4, 4}, {4, 5}, {4, 6}, {5, 4}, {5, 6}, {6, 4}, {6, 5}, {6, 6}}));
    EXPECT_EQ(map->GetNeighbourhood(10, 10, 1).size(), 24u);
    EXPECT_EQ(map->GetNeighbourhood(0, 0, 1).size(), 8u);
    EXPECT_EQ(map->GetNeighbourhood(39, 29, 1).size(), 8u);
    EXPECT_EQ(Coordinates(map->GetNeighbourCells(0, 0)), (Points{{0, 1}, {1, 0}, {1, 1}}));
}

TEST_F(OwnershipMap, OwnerRuleAndControlValues) {
    struct Case {
        int v0, v1, owner, value;
    };
    const Case cases[] = {{0, 0, 2, 0}, {3, 1, 0, 3}, {1, 3, 1, 3}, {2, 2, 2, 0}};
    for (const Case& c : cases) {
        CMapCell cell(4, 7);
        cell.sides[0].value = c.v0;
        cell.sides[1].value = c.v1;
        cell.UpdateOwner();
        EXPECT_EQ(cell.owner, c.owner) << c.v0 << " " << c.v1;
        EXPECT_EQ(cell.value, c.value);
        EXPECT_EQ(cell.x, 4);
        EXPECT_EQ(cell.y, 7);
    }

    auto map = Grid(40, 30);
    for (int x = 0; x < 40; ++x)
        for (int y = 0; y < 30; ++y) ASSERT_EQ(map->GetCellOwner(x, y), -1);
    EXPECT_EQ(map->GetCellOwner(40, 0), -1);
    EXPECT_EQ(map->GetCellOwner(0, -1), -1);

    map->SetControlValue({8, 8, 0, 0});  // every value 0: every cell owned by 2
    for (int x = 0; x < 40; ++x)
        for (int y = 0; y < 30; ++y) ASSERT_EQ(map->GetCellOwner(x, y), 2);
    map->SetControlValue({8, 8, 1, 0});
    EXPECT_EQ(map->GetCellOwner(8, 8), 0);
    map->SetControlValue({8, 8, 1, 1});  // the cell keeps the last side only
    EXPECT_EQ(map->GetCellOwner(8, 8), 1);
    EXPECT_EQ(map->GetCell(8, 8).sides[0].value, 0);
    map->SetControlValue({8, 8, 1, 7});  // no such side: nothing changes
    EXPECT_EQ(map->GetCellOwner(8, 8), 1);
}

TEST_F(OwnershipMap, ControlLocationsNextToTheEnemyAreRefused) {
    auto map = Grid(20, 20);
    map->SetControlValue({5, 5, 1, 1});
    struct Case {
        CSideRecord record;
        bool admitted;
    };
    const Case cases[] = {
        {{6, 6, 1, 0}, false},  // diagonally next to side 1
        {{5, 4, 1, 0}, false},
        {{7, 7, 1, 0}, true},   // next to cells of 2 only
        {{6, 6, 1, 1}, true},   // its own side
        {{6, 6, 1, 2}, true},   // side 2 always
        {{5, 5, 3, 2}, true},
        {{8, 8, 1, 5}, false},  // no such side
    };
    for (const Case& c : cases)
        EXPECT_EQ(map->CanAddControl(c.record), c.admitted)
            << c.record.x << "," << c.record.y << " side " << c.record.side;
}

TEST_F(OwnershipMap, VictoryControllersFollowTheSectorBytesOncePerSecondWhileActive) {
    UseSectors(40, 30);
    auto map = Grid(40, 30);
    // 2 is what the flags write for a location in nobody's ground.
    const uint8_t bytes[5] = {255, 0, 1, 7, 2};
    const int controllers[5] = {2, 0, 1, -1, 2};
    for (int i = 0; i < 5; ++i) {
        SetSectorOwner(10 + i, 3, bytes[i]);
        map->SetVictoryLocation(10 + i, 3, {5, 0, 1});
    }
    EXPECT_EQ(map->GetVictoryLocations(), (std::vector<int32_t>{303, 333, 363, 393, 423}));
    map->RefreshVictoryControllers();
    for (int i = 0; i < 5; ++i) EXPECT_EQ(map->GetCell(10 + i, 3).victoryController, controllers[i]) << int(bytes[i]);

    // Refreshes go by the game clock, and only while the map is active.
    SetSectorOwner(10, 3, 0);
    auto controller = [&] { return map->GetCell(10, 3).victoryController; };
    SetGameClock(5000);
    map->Update();
    EXPECT_EQ(controller(), 2) << "inactive";
    map->SetActive(true);
    map->RefreshVictoryControllers();  // restarts the stopwatch at 5000
    SetSectorOwner(10, 3, 1);
    map->Update();
    EXPECT_EQ(controller(), 0) << "the clock stands still";
    SetGameClock(6000);
    map->Update();
    EXPECT_EQ(controller(), 0) << "1000 ms are not more than 1000";
    SetGameClock(6001);
    map->Update();
    EXPECT_EQ(controller(), 1);
    SetSectorOwner(10, 3, 255);
    SetGameClock(7000);
    map->Update();
    EXPECT_EQ(controller(), 1);
    SetGameClock(7002);
    map->Update();
    EXPECT_EQ(controller(), 2);
}

TEST_F(OwnershipMap, VictoryPointsScoresAndHeldLocations) {
    UseSectors(20, 20);
    auto map = Grid(20, 20);
    for (int side = 0; side <= 2; ++side) EXPECT_TRUE(map->AllVictoryLocationsHeldBy(side)) << "no locations";

    map->SetVictoryLocation(2, 2, {0, 0, 5});  // control 0, worth 5, held by 0
    map->SetVictoryLocation(4, 4, {1, 2, 3});  // control 2, worth 3, held by 1
    EXPECT_EQ(map->GetVictoryPoints(0), 5);
    EXPECT_EQ(map->GetVictoryPoints(1), 3);
    EXPECT_EQ(map->GetVictoryScore(0), 250);
    EXPECT_EQ(map->GetVictoryScore(1), 150);
    // Side 1 holding the control-0 location scores nothing for it.
    map->SetVictoryLocation(2, 2, {1, 0, 5});
    EXPECT_EQ(map->GetVictoryPoints(0), 0);
    EXPECT_EQ(map->GetVictoryPoints(1), 3);
    map->SetVictoryLocation(4, 4, {0, 2, 3});
    EXPECT_EQ(map->GetVictoryPoints(0), 3);

    // The beaten side of a stopped battle scores 0.
    auto battle = std::make_unique<scenario>();
    use_scenario(battle.get());
    battle->beaten_side = 0;
    EXPECT_EQ(map->GetVictoryPoints(0), 3);
    battle->stopped = true;
    EXPECT_EQ(map->GetVictoryPoints(0), 0);
    EXPECT_EQ(map->GetVictoryScore(0), 0);
    use_scenario(nullptr);

    // Held: every listed location's sector byte is the side.
    SetSectorOwner(2, 2, 1);
    SetSectorOwner(4, 4, 1);
    EXPECT_TRUE(map->AllVictoryLocationsHeldBy(1));
    EXPECT_FALSE(map->AllVictoryLocationsHeldBy(0));
    SetSectorOwner(4, 4, 255);
    EXPECT_FALSE(map->AllVictoryLocationsHeldBy(1));
}

TEST_F(OwnershipMap, FrontLinesAndTheClosestPair) {
    auto map = Grid(10, 6);
    OwnColumns(*map, 0, 10, 0);
    map->BuildFrontLines();
    EXPECT_TRUE(map->GetFrontLine(0).empty()) << "the grid's edge is no front";
    EXPECT_TRUE(map->GetFrontLine(1).empty());
    EXPECT_TRUE(map->GetClosestCellPair().empty()) << "side 1 owns nothing";

    OwnColumns(*map, 5, 10, 1);
    map->BuildFrontLines();
    Points zero, one;
    for (int y = 0; y < 6; ++y) {
        zero.emplace_back(4, y);
        one.emplace_back(5, y);
    }
    EXPECT_EQ(Coordinates(map->GetFrontLine(0)), zero);
    EXPECT_EQ(Coordinates(map->GetFrontLine(1)), one);
    // The front lines survive Clear.
    map->Clear();
    EXPECT_EQ(Coordinates(map->GetFrontLine(1)), one);

    // One side-1 cell at (10, 10); side 0's cells in vector order.
    struct Case {
        const char* what;
        std::pair<int, int> first, second;
        std::pair<int, int> kept;
    };
    const Case cases[] = {
        {"5.66 then 5.39: 5.39 is not below 5", {6, 6}, {8, 5}, {6, 6}},
        {"5.66 then 4.47: the second", {6, 6}, {8, 6}, {8, 6}},
    };
    for (const Case& c : cases) {
        auto grid = Grid(20, 20);
        grid->SetControlValue({10, 10, 1, 1});
        grid->SetControlValue({c.first.first, c.first.second, 1, 0});
        grid->SetControlValue({c.second.first, c.second.second, 1, 0});
        EXPECT_EQ(Coordinates(grid->GetClosestCellPair()), (Points{c.kept, {10, 10}})) << c.what;
    }
    EXPECT_FLOAT_EQ(QAI::CellDistance(10, 10, 6, 6), 5.6568542f);
    EXPECT_FLOAT_EQ(QAI::CellDistance(0, 0, 3, 4), 5.0f);
}

TEST_F(OwnershipMap, ObjectivesAreHandedOutOnceWithin400WorldUnits) {
    auto map = Grid(40, 30);
    map->SetVictoryLocation(5, 5, {1, 1, 2});     // the enemy's, 55 x 55 units off
    map->SetVictoryLocation(10, 2, {2, 2, 2});    // nobody's, nearer
    map->SetVictoryLocation(1, 1, {0, 0, 2});     // the asker's own
    map->SetVictoryLocation(39, 29, {1, 1, 2});   // beyond 400 units
    map->ComputeCellCorners();
    const Vec3 from{0.9f, 0.0f, 0.9f};
    const int first = map->ChooseObjectiveCell(0, from), second = map->ChooseObjectiveCell(0, from);
    EXPECT_EQ(first, 5 * 30 + 5);  // (55, 55): 77.8 units
    EXPECT_EQ(second, 10 * 30 + 2);  // (105, 25): 107.9 units
    EXPECT_EQ(map->ChooseObjectiveCell(0, from), -1);
    // Side 1 finds side 0's own location, then nothing: the rest are handed
    // out or its own.
    EXPECT_EQ(map->ChooseObjectiveCell(1, from), 1 * 30 + 1);
    EXPECT_EQ(map->ChooseObjectiveCell(1, from), -1);
    // The chosen objectives survive Clear and a rebuild.
    map->Build();
    map->SetVictoryLocation(5, 5, {1, 1, 2});
    map->ComputeCellCorners();
    EXPECT_EQ(map->ChooseObjectiveCell(0, from), -1);

    // Own objectives: victory locations in the side's territory that count for it.
    auto grid = Grid(10, 10);
    grid->SetControlValue({2, 2, 1, 0});
    grid->SetControlValue({3, 3, 1, 0});
    grid->SetControlValue({4, 4, 1, 0});
    grid->SetVictoryLocation(2, 2, {0, 0, 1});
    grid->SetVictoryLocation(3, 3, {0, 2, 1});
    grid->SetVictoryLocation(4, 4, {0, 1, 1});
    grid->SetVictoryLocation(5, 5, {0, 0, 1});  // owned by 2
    EXPECT_EQ(grid->GetOwnObjectiveCells(0), (std::vector<int32_t>{22, 33}));
}

TEST_F(OwnershipMap, CoverTakenCellsAndSorting) {
    UseSectors(20, 20);
    auto map = Grid(20, 20);
    OwnColumns(*map, 0, 20, 0);
    map->SetControlValue({4, 5, 1, 1});
    SetCover(5, 5, 10);
    SetCover(6, 5, 50);
    SetCover(4, 5, 90);  // the other side's
    SetCover(5, 6, 10);  // a tie
    map->GetCellAt(6, 5).assignedGroups.push_back(3);
    const CMapCell cell = map->GetCell(5, 5);
    EXPECT_EQ(COwnershipMap::CoverTotal(5, 5), 10);
    EXPECT_EQ(COwnershipMap::CoverTotal(4, 5), 90);
    EXPECT_EQ(map->ChooseCoverCell(cell), 5 * 20 + 5);
    map->GetCellAt(6, 5).RemoveGroup(3);
    EXPECT_EQ(map->ChooseCoverCell(cell), 6 * 20 + 5);

    // Taken: a group in the cell, or two columns away in a cell of the same owner.
    EXPECT_FALSE(map->IsCellTaken(cell));
    map->GetCellAt(7, 5).assignedGroups = {8, 9, 8};
    EXPECT_TRUE(map->IsCellTaken(cell));
    EXPECT_FALSE(map->IsCellTaken(map->GetCell(10, 5))) << "three columns away";
    map->SetControlValue({7, 5, 1, 1});
    EXPECT_FALSE(map->IsCellTaken(cell)) << "another owner";
    map->GetCellAt(7, 5).RemoveGroup(8);
    EXPECT_EQ(map->GetCell(7, 5).assignedGroups, (std::vector<int32_t>{9}));
    map->GetCellAt(5, 5).assignedGroups.push_back(1);
    EXPECT_TRUE(map->IsCellTaken(cell));
    map->ClearAssignedGroups();
    EXPECT_TRUE(map->GetCell(5, 5).assignedGroups.empty());
    EXPECT_TRUE(map->GetCell(7, 5).assignedGroups.empty());

    // Nearest first; equal distances keep the list's order.
    const std::vector<CMapCell> cells = {CMapCell(9, 9), CMapCell(1, 0), CMapCell(0, 1), CMapCell(0, 0), CMapCell(3, 0)};
    EXPECT_EQ(Coordinates(COwnershipMap::SortCellsByDistance(cells, CMapCell(0, 0))),
              (Points{{0, 0}, {1, 0}, {0, 1}, {3, 0}, {9, 9}}));
}

TEST_F(OwnershipMap, OwnTerritoryOfTheLocalSide) {
    auto map = Grid(40, 30);
    OwnColumns(*map, 0, 39, 1);
    map->SetControlValue({39, 15, 1, 0});
    struct Case {
        float x, z;
        bool own;
    };
    const Case cases[] = {{395.0f, 155.0f, true}, {1000.0f, 155.0f, true}, {200.0f, 155.0f, false},
                          {395.0f, 50.0f, false}, {-50.0f, 155.0f, false}, {1e30f, 155.0f, true}};
    for (const Case& c : cases) EXPECT_EQ(map->IsInOwnTerritory(c.x, 0.0f, c.z), c.own) << c.x << "," << c.z;
    QAI::CPlayerManager::SetPlayerSide(0, 1);
    EXPECT_TRUE(map->IsInOwnTerritory(200.0f, 0.0f, 155.0f));
}

// A 36 x 36 grid over a 30 x 30 sector grid: cells beyond the sectors have
// no owner byte and no cover, and nothing reads past either grid.
TEST_F(OwnershipMap, AGridLargerThanTheSectorGrid) {
    UseSectors(30, 30);
    auto map = Grid(36, 36);
    OwnColumns(*map, 0, 18, 0);
    OwnColumns(*map, 18, 36, 1);
    for (int x = 0; x < 30; ++x)
        for (int y = 0; y < 30; ++y) {
            SetSectorOwner(x, y, 1);
            SetCover(x, y, 40);
        }
    map->SetVictoryLocation(29, 29, {1, 1, 4});
    map->SetVictoryLocation(35, 35, {1, 1, 6});
    map->SetVictoryLocation(35, 2, {1, 2, 1});
    map->RefreshVictoryControllers();
    EXPECT_EQ(map->GetCell(29, 29).victoryController, 1);
    EXPECT_EQ(map->GetCell(35, 35).victoryController, -1);
    EXPECT_EQ(map->GetCell(35, 2).victoryController, -1);
    EXPECT_EQ(map->GetVictoryPoints(1), 4);
    EXPECT_FALSE(map->AllVictoryLocationsHeldBy(1));
    EXPECT_EQ(COwnershipMap::CoverTotal(35, 35), 0);
    EXPECT_EQ(map->ChooseCoverCell(map->GetCell(30, 30)), 29 * 36 + 29);  // the only neighbour with cover
    EXPECT_EQ(map->ChooseCoverCell(map->GetCell(34, 34)), 34 * 36 + 34);
    map->BuildFrontLines();
    EXPECT_EQ(map->GetFrontLine(1).size(), 36u);
    EXPECT_EQ(Coordinates(map->GetClosestCellPair()), (Points{{17, 0}, {18, 0}}));
    map->ComputeCellCorners();
    EXPECT_FALSE(map->IsInOwnTerritory(5000.0f, 0.0f, 5000.0f));
    QAI::CPlayerManager::SetPlayerSide(0, 1);
    EXPECT_TRUE(map->IsInOwnTerritory(5000.0f, 0.0f, 5000.0f));
    // Side 0 may take (29, 29), which side 1 holds; (35, 35) has no controller.
    EXPECT_EQ(map->ChooseObjectiveCell(0, {350.0f, 0.0f, 290.0f}), 29 * 36 + 29);
    EXPECT_EQ(map->ChooseObjectiveCell(0, {350.0f, 0.0f, 290.0f}), -1);
}

TEST_F(OwnershipMap, AnEmptyGridAnswersEveryQuery) {
    UseSectors(4, 4);
    for (int size : {0, -3}) {
        COwnershipMap map;
        map.SetSize(size, size);
        map.Build();
        EXPECT_EQ(map.GetCellIndex(0, 0), -1);
        for (const CMapCell& cell : {map.GetCell(0, 0), map.GetCellByIndex(0), map.GetCellByIndex(-5), map.GetCellAt(2, 2)}) {
            EXPECT_EQ(cell.x, -1);
            EXPECT_EQ(cell.y, -1);
            EXPECT_EQ(cell.owner, -1);
            EXPECT_EQ(cell.victoryController, -1);
        }
        map.GetCellAt(0, 0).assignedGroups.push_back(4);  // goes nowhere
        EXPECT_TRUE(map.GetCellAt(0, 0).assignedGroups.empty());
        EXPECT_EQ(map.GetCellOwner(0, 0), -1);
        float x = 3.0f, y = 3.0f;
        map.MapToWorld(x, y);
        EXPECT_EQ(x, 0.0f);
        EXPECT_EQ(y, 0.0f);
        map.WorldToMap(100.0f, 100.0f, x, y);
        EXPECT_EQ(x, 0.0f);
        EXPECT_EQ(y, 0.0f);
        EXPECT_TRUE(map.GetNeighbourhood(0, 0, 1).empty());
        map.SetControlValue({0, 0, 1, 0});
        EXPECT_TRUE(map.CanAddControl({0, 0, 1, 0}));
        map.SetVictoryLocation(0, 0, {1, 1, 5});
        EXPECT_TRUE(map.GetVictoryLocations().empty());
        map.RefreshVictoryControllers();
        EXPECT_TRUE(map.AllVictoryLocationsHeldBy(0));
        EXPECT_EQ(map.GetVictoryPoints(0), 0);
        map.ComputeCellCorners();
        map.BuildFrontLines();
        EXPECT_TRUE(map.GetFrontLine(0).empty());
        EXPECT_TRUE(map.GetCellsOwnedBy(0).empty());
        EXPECT_TRUE(map.GetClosestCellPair().empty());
        EXPECT_FALSE(map.IsInOwnTerritory(10.0f, 0.0f, 10.0f));
        EXPECT_TRUE(map.GetOwnObjectiveCells(0).empty());
        EXPECT_EQ(map.ChooseObjectiveCell(0, {0, 0, 0}), -1);
        EXPECT_EQ(map.ChooseCoverCell(CMapCell()), -1);
        EXPECT_FALSE(map.IsCellTaken(CMapCell()));
        map.ClearAssignedGroups();
        map.DrawDebugLines();
        EXPECT_TRUE(map.GetDebugLineIds().empty());
    }
    // Before Build: a size but no cells.
    COwnershipMap unbuilt;
    unbuilt.SetSize(5, 5);
    EXPECT_EQ(unbuilt.GetCell(2, 2).x, -1);
    EXPECT_EQ(unbuilt.GetCellOwner(2, 2), -1);
    EXPECT_FALSE(unbuilt.IsCellTaken(CMapCell(2, 2)));
}

// Room for someone else's line and ten of the map's.
class ElevenLines : public LineBatch {
public:
    ElevenLines() : LineBatch(11, "TestLines") {}
};

TEST_F(OwnershipMap, OutlinesInTheOwnersColoursUntilTheBatchIsFull) {
    auto map = Grid(40, 30);
    map->SetControlValue({3, 3, 1, 0});   // own: 4 lines
    map->SetControlValue({6, 6, 1, 1});   // enemy: 4 lines
    map->SetControlValue({9, 9, 1, 1});   // enemy: the last two free slots
    map->SetControlValue({12, 12, 1, 0});  // none left
    ElevenLines lines;
    lines.AddLine({0, 0, 0}, {1, 1, 1});  // someone else's line stays
    const int before = lines.Count();
    map->UseLineBatch(&lines);
    map->DrawDebugLines();
    ASSERT_EQ(map->GetDebugLineIds().size(), 10u);
    EXPECT_EQ(lines.Count(), 11);
    const int own[4] = {127, 127, 255, 255}, enemy[4] = {255, 127, 127, 255};
    for (size_t i = 0; i < 10; ++i) {
        const LineRecord& line = lines.Line(map->GetDebugLineIds()[i]);
        const int* expected = i < 4 ? own : enemy;
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(line.start_colour[k], expected[k]) << i;
            EXPECT_EQ(line.end_colour[k], expected[k]) << i;
        }
    }
    // The own cell's outline: its four edges between (30, 30) and (40, 40).
    const LineRecord& first = lines.Line(map->GetDebugLineIds()[0]);
    EXPECT_FLOAT_EQ(first.start.x, 30.0f);
    EXPECT_FLOAT_EQ(first.start.z, 30.0f);
    EXPECT_FLOAT_EQ(first.end.x, 40.0f);
    EXPECT_FLOAT_EQ(first.end.z, 30.0f);
    map->ClearDebugLines();
    EXPECT_TRUE(map->GetDebugLineIds().empty());
    EXPECT_EQ(lines.Count(), before);
    EXPECT_TRUE(lines.Line(0).active);

    // Side 1 local: the colours swap; owners 2 and -1 are never drawn.
    QAI::CPlayerManager::SetPlayerSide(0, 1);
    map->DrawDebugLines();
    EXPECT_EQ(lines.Line(map->GetDebugLineIds()[0]).start_colour[0], 255);
    map->ClearDebugLines();
    auto fresh = Grid(4, 4);
    fresh->UseLineBatch(&lines);
    fresh->DrawDebugLines();
    EXPECT_TRUE(fresh->GetDebugLineIds().empty());
    fresh->SetControlValue({0, 0, 0, 0});
    fresh->DrawDebugLines();
    EXPECT_TRUE(fresh->GetDebugLineIds().empty());
}

}  // namespace
