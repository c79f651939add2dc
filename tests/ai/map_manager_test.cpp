// The map manager: its one map from program start, the battle's control
// and victory locations imported from the campaign, the forwarders after
// shutdown and the debug territory switch.
#include <gtest/gtest.h>

#include <memory>

#include "ai/map_manager.h"
#include "ai/player_manager.h"
#include "battle/campaign.h"
#include "support/current_campaign.h"
#include "battlefield/map_bounds.h"

namespace {

using QAI::CMapManager;

class MapManager : public ::testing::Test {
protected:
    void SetUp() override {
        savedBounds_ = MapBounds::Get();
        MapBoundsRecord bounds;
        bounds.landExtentX = 102.0f;
        bounds.landExtentZ = 102.0f;
        MapBounds::SetForTest(bounds);
        QAI::DebugTerritorySwitch = 0;
    }
    void TearDown() override {
        QV_GameSystem::SetCurrentCampaign(nullptr);
        QAI::DebugTerritorySwitch = 0;
        MapBounds::SetForTest(savedBounds_);
        // As program start leaves it.
        CMapManager::Init();
    }
    // A campaign whose battle has these sections.
    static void NewCampaign(const std::string& sections) {
        ASSERT_TRUE(test_campaign::MakeCurrent("[Environment]\nWORLDFILE = \"models\\world\\one.wld\"\n" + sections));
    }
    MapBoundsRecord savedBounds_;
};

TEST_F(MapManager, AMapExistsFromProgramStartInitialisedInactiveAndEmpty) {
    ASSERT_NE(QAI::TheMapManager, nullptr);
    EXPECT_TRUE(CMapManager::IsInitialised());
    ASSERT_NE(CMapManager::GetCurrentMap(), nullptr);
    EXPECT_FALSE(CMapManager::GetCurrentMap()->IsActive());
    EXPECT_TRUE(CMapManager::GetCells().empty());
    EXPECT_EQ(CMapManager::GetWidth(), 0);
    EXPECT_EQ(CMapManager::GetHeight(), 0);
    // Init makes a new map: the old one's grid is gone.
    CMapManager::CreateGrid(4, 3);
    CMapManager::Activate();
    EXPECT_EQ(CMapManager::GetCells().size(), 12u);
    EXPECT_TRUE(CMapManager::Init());
    EXPECT_EQ(CMapManager::GetWidth(), 0);
    EXPECT_FALSE(CMapManager::GetCurrentMap()->IsActive());
}

TEST_F(MapManager, AfterShutdownEveryForwarderAnswersAsAnEmptyMap) {
    CMapManager::CreateGrid(5, 5);
    CMapManager::SetVictoryLocation(1, 1, {0, 0, 3});
    CMapManager::Shutdown();
    EXPECT_FALSE(CMapManager::IsInitialised());
    EXPECT_EQ(CMapManager::GetCurrentMap(), nullptr);
    EXPECT_EQ(CMapManager::GetWidth(), 0);
    EXPECT_EQ(CMapManager::GetHeight(), 0);
    CMapManager::Update();
    CMapManager::Activate();
    CMapManager::Deactivate();
    CMapManager::CreateGrid(5, 5);
    CMapManager::ComputeCellCorners();
    CMapManager::BuildFrontLines();
    CMapManager::DrawDebugLines();
    CMapManager::ClearDebugLines();
    CMapManager::ClearVictoryLocation(1, 1);
    EXPECT_TRUE(CMapManager::GetCells().empty());
    EXPECT_EQ(CMapManager::GetCell(1, 1).x, -1);
    EXPECT_EQ(CMapManager::GetCellOwner(1, 1), -1);
    EXPECT_FALSE(CMapManager::AddControlLocation({1, 1, 1, 0}, 0));
    EXPECT_EQ(CMapManager::GetVictoryScore(0), 0);
    EXPECT_FALSE(CMapManager::AllVictoryLocationsHeldBy(0));
    EXPECT_FALSE(CMapManager::IsInOwnTerritory(10, 0, 10));
    float x = 3, y = 4;
    CMapManager::MapToWorld(x, y);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
    NewCampaign("[VICTORY_LOCATIONS]\nNUM_VLOCS = 1\n[VLOC_0]\nLOCATION = <1 0 1>\nCONTROL = 0\nPOINT_VALUE = 3\n");
    EXPECT_TRUE(CMapManager::ImportVictoryLocations());
    EXPECT_EQ(CMapManager::GetWidth(), 0);
    // The switch still answers.
    QAI::DebugTerritorySwitch = 1;
    EXPECT_TRUE(CMapManager::IsInOwnTerritory(10, 0, 10));
}

TEST_F(MapManager, ControlLocationsAreOfferedSideZeroFirstAndOneTouchingTheOtherSideIsRefused) {
    EXPECT_FALSE(CMapManager::ImportControlLocations()) << "no campaign";
    NewCampaign("");
    CMapManager::CreateGrid(10, 10);
    EXPECT_FALSE(CMapManager::ImportControlLocations()) << "no control location";
    // Side 1's locations come first in the file but are offered after side
    // 0's, which touches one diagonally.
    NewCampaign("[CONTROL_1]\nNUM_CONTROL = 2\nLOCATION_0 = <4 0 4>\nLOCATION_1 = <8 0 1>\n"
                "[CONTROL_0]\nNUM_CONTROL = 1\nLOCATION_0 = <3 0 3>\n");
    ASSERT_EQ(QV_GameSystem::TheCampaign->GetControl(0).side, 0);
    EXPECT_TRUE(CMapManager::ImportControlLocations());
    EXPECT_EQ(CMapManager::GetCellOwner(3, 3), 0);
    EXPECT_EQ(CMapManager::GetCellOwner(4, 4), 2);
    EXPECT_EQ(CMapManager::GetCellOwner(8, 1), 1);
    EXPECT_EQ(CMapManager::GetCellOwner(0, 9), 2);
    // The other way round: a side-0 location next to side 1's cell.
    EXPECT_FALSE(CMapManager::AddControlLocation({7, 1, 1, 0}, 0));
    EXPECT_EQ(CMapManager::GetCellOwner(7, 1), 2);
    // Side 2 is never refused.
    EXPECT_TRUE(CMapManager::AddControlLocation({7, 2, 1, 2}, 0));
}

TEST_F(MapManager, VictoryLocationsStartHeldByTheirTerritorysOwner) {
    EXPECT_FALSE(CMapManager::ImportVictoryLocations()) << "no campaign";
    CMapManager::CreateGrid(10, 10);
    NewCampaign("[CONTROL_0]\nNUM_CONTROL = 1\nLOCATION_0 = <3 0 3>\n[CONTROL_1]\nNUM_CONTROL = 0\n"
                "[VICTORY_LOCATIONS]\nNUM_VLOCS = 3\n"
                "[VLOC_0]\nLOCATION = <3 0 3>\nCONTROL = 0\nPOINT_VALUE = 2\n"     // side 0's ground
                "[VLOC_1]\nLOCATION = <7 0 7>\nCONTROL = 2\nPOINT_VALUE = 5\n"     // nobody's
                "[VLOC_2]\nLOCATION = <20 0 5>\nCONTROL = 1\nPOINT_VALUE = 4\n");  // off the grid: the border cell
    ASSERT_TRUE(CMapManager::ImportControlLocations());
    ASSERT_TRUE(CMapManager::ImportVictoryLocations());
    struct Case {
        int32_t x, y, controller, control, points;
    } cases[] = {{3, 3, 0, 0, 2}, {7, 7, 2, 2, 5}, {9, 5, -1, 1, 4}};
    for (const Case& c : cases) {
        const QAI::CMapCell cell = CMapManager::GetCell(c.x, c.y);
        EXPECT_EQ(cell.victoryController, c.controller) << c.x << "," << c.y;
        EXPECT_EQ(cell.victoryControl, c.control) << c.x << "," << c.y;
        EXPECT_EQ(cell.victoryPoints, c.points) << c.x << "," << c.y;
    }
    // 50 a point for the side holding what counts for it.
    EXPECT_EQ(CMapManager::GetVictoryScore(0), 100);
    EXPECT_EQ(CMapManager::GetVictoryScore(1), 0);
    EXPECT_EQ(CMapManager::GetCurrentMap()->GetVictoryLocations().size(), 3u);
}

// The maps draw the cells every frame: they read the map's own, which a
// change shows at once, not a copy made for each frame.
TEST_F(MapManager, TheCellsReadForDrawingAreTheMapsOwn) {
    CMapManager::CreateGrid(5, 5);
    const std::vector<QAI::CMapCell>& cells = CMapManager::GetCells();
    ASSERT_EQ(cells.size(), 25u);
    CMapManager::SetVictoryLocation(1, 3, {1, 1, 2});
    EXPECT_EQ(cells[1 * 5 + 3].victoryController, 1);
    EXPECT_EQ(cells[1 * 5 + 3].victoryPoints, 2);
    EXPECT_EQ(&CMapManager::GetCells(), &cells);
}

TEST_F(MapManager, AClearedVictoryLocationReadsEmptyAndNoLongerCounts) {
    CMapManager::CreateGrid(10, 10);
    EXPECT_TRUE(CMapManager::AddVictoryLocation({2, 6, 3, 0}));
    const QAI::CMapCell set = CMapManager::GetCell(2, 6);
    EXPECT_EQ(set.victoryController, 0);
    EXPECT_EQ(set.victoryControl, 0);
    EXPECT_EQ(set.victoryPoints, 3);
    EXPECT_EQ(CMapManager::GetVictoryScore(0), 150);
    // Held by nobody's sector yet (no sector grid): not all held.
    EXPECT_FALSE(CMapManager::AllVictoryLocationsHeldBy(0));

    CMapManager::ClearVictoryLocation(2, 6);
    const QAI::CMapCell cleared = CMapManager::GetCells()[2 * 10 + 6];
    EXPECT_EQ(cleared.victoryController, -1);
    EXPECT_EQ(cleared.victoryControl, -1);
    EXPECT_EQ(cleared.victoryPoints, 0);
    EXPECT_EQ(CMapManager::GetVictoryScore(0), 0);
    EXPECT_TRUE(CMapManager::GetCurrentMap()->GetVictoryLocations().empty());
    // With no location left every side holds them all.
    EXPECT_TRUE(CMapManager::AllVictoryLocationsHeldBy(0));
}

TEST_F(MapManager, TheDebugSwitchMakesEveryPointOwnTerritory) {
    // No players: no local side owns anything.
    QAI::CPlayerManager::Init();
    QAI::CPlayerManager::Shutdown();
    CMapManager::CreateGrid(10, 10);
    ASSERT_TRUE(CMapManager::AddControlLocation({1, 1, 1, 0}, 0));
    const float points[][2] = {{15, 15}, {95, 95}, {-50, 300}, {55, 5}};
    for (const auto& p : points) {
        QAI::DebugTerritorySwitch = 0;
        EXPECT_FALSE(CMapManager::IsInOwnTerritory(p[0], 0, p[1])) << p[0] << "," << p[1];
        QAI::DebugTerritorySwitch = 1;
        EXPECT_TRUE(CMapManager::IsInOwnTerritory(p[0], 0, p[1])) << p[0] << "," << p[1];
    }
}

}  // namespace
