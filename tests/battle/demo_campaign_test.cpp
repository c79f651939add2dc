// The demo installation's battles as the current campaign: the victory
// flags and the computer player's map take their locations from it.
#include <gtest/gtest.h>

#include <string>

#include "ai/map_manager.h"
#include "battle/campaign.h"
#include "battle/scenario.h"
#include "battlefield/map_bounds.h"
#include "battlefield/victory_flags.h"
#include "core/counted_ref.h"
#include "group_types_fixture.h"
#include "ui/game_dir.h"

namespace {

// The village battle's group ids, one per fixture type.
class DemoCampaign : public GroupTypes {
protected:
    void SetUp() override {
        GroupTypes::SetUp();
        const int ids[kTypes] = {1001, 1002, 1003, 1005, 13001, 13002, 13003, 13005};
        for (int t = 0; t < kTypes; ++t) SetId(t, ids[t]);
        savedBounds_ = MapBounds::Get();
        MapBoundsRecord bounds;
        bounds.landExtentX = 540.0f;
        bounds.landExtentZ = 540.0f;
        MapBounds::SetForTest(bounds);
    }
    void TearDown() override {
        MapBounds::SetForTest(savedBounds_);
        QV_GameSystem::SetCurrentCampaign(nullptr);
        QAI::CMapManager::Init();
        GroupTypes::TearDown();
    }
    MapBoundsRecord savedBounds_;
};

TEST_F(DemoCampaign, TheVillageBattlesLocationsReachTheFlagsAndTheMap) {
    const std::string file = (GameDir() / "game" / "battles" / "village.btl").string();
    QV_Util::Ref<QV_GameSystem::Campaign> campaign(
        QV_GameSystem::Campaign::LoadBattle(QV_Util::String(file.c_str()), 0));
    ASSERT_TRUE(campaign) << file;
    QV_GameSystem::SetCurrentCampaign(campaign.Get());

    // The flags read the current battle's victory locations (cells and
    // points, as the file gives them) through the running battle.
    create_battle_scenario();
    VictoryFlagsClass flags;
    flags.ReadLocations();
    release_battle_scenario();
    ASSERT_EQ(flags.Count(), 3);
    struct Expected {
        float x, z;
        int32_t value;
    } expected[] = {{19, 29, 100}, {4, 4, 50}, {26, 23, 50}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(flags.Get(i).location.x, expected[i].x) << i;
        EXPECT_EQ(flags.Get(i).location.z, expected[i].z) << i;
        EXPECT_EQ(flags.Get(i).value, expected[i].value) << i;
    }

    // The map takes each side's control locations as its territory.
    QAI::CMapManager::Init();
    QAI::CMapManager::CreateGrid(36, 36);
    ASSERT_TRUE(QAI::CMapManager::ImportControlLocations());
    EXPECT_EQ(QAI::CMapManager::GetCellOwner(4, 4), 0);
    EXPECT_EQ(QAI::CMapManager::GetCellOwner(6, 5), 0);
    EXPECT_EQ(QAI::CMapManager::GetCellOwner(26, 23), 1);
    EXPECT_EQ(QAI::CMapManager::GetCellOwner(32, 17), 1);
    // The orchard between them is nobody's.
    EXPECT_EQ(QAI::CMapManager::GetCellOwner(19, 29), 2);
}

}  // namespace
