// The demo installation's battles as the current campaign: the victory
// flags and the computer player's map take their locations from it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "ai/map_manager.h"
#include "battle/campaign.h"
#include "battle/scenario.h"
#include "battlefield/map_bounds.h"
#include "battlefield/victory_flags.h"
#include "core/counted_ref.h"
#include "group_types_fixture.h"
#include "platform/win/paths.h"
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
    } expected[] = {{19, 29, 4}, {4, 4, 2}, {26, 23, 2}};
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

// The overlay map draws a location of 4 points as major and one of 2 as
// minor, and nothing for any other value: every location of every demo
// battle, as the battles themselves and the campaign that chains them
// carry it, is one of the two.
TEST_F(DemoCampaign, EveryVictoryLocationIsMajorOrMinor) {
    const auto check = [](const QV_GameSystem::Campaign& campaign, const std::string& what) {
        const auto& battle = campaign.CurrentBattleOrNone();
        EXPECT_GT(battle.GetVictoryLocationCount(), 0) << what;
        for (int32_t i = 0; i < battle.GetVictoryLocationCount(); ++i) {
            const int32_t points = battle.GetVictoryLocationValue(i).points;
            EXPECT_TRUE(points == 4 || points == 2) << what << " location " << i << ": " << points;
        }
    };
    for (const char* name : {"crossroads", "rivercrossing", "stclair", "village", "vireriver"}) {
        const std::string file = (GameDir() / "game" / "battles" / (std::string(name) + ".btl")).string();
        QV_Util::Ref<QV_GameSystem::Campaign> campaign(
            QV_GameSystem::Campaign::LoadBattle(QV_Util::String(file.c_str()), 0));
        ASSERT_TRUE(campaign) << file;
        check(*campaign, name);
    }
    // The campaign names its operations, and they their battles, from the
    // installation's folder.
    ::setenv("QOVA_INSTALL_PATH", GameDir().c_str(), 1);
    win::ClearPathCache();
    QV_Util::Ref<QV_GameSystem::Campaign> campaign(
        QV_GameSystem::Campaign::LoadCampaign(QV_Util::String("game\\campaigns\\normandy.cpn"), 2));
    ::unsetenv("QOVA_INSTALL_PATH");
    win::ClearPathCache();
    ASSERT_TRUE(campaign);
    int battles = 0;
    for (; !campaign->IsFinished() && battles < 10; ++battles) {
        check(*campaign, campaign->GetBattleFileName().GetNarrow());
        campaign->ApplyResult(0);
    }
    EXPECT_EQ(battles, 3);
}
