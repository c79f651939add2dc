// The follow camera's side of the display seam: where the camera goes
// behind the followed group or the selected soldier, and which units move
// it.
#include <gtest/gtest.h>

#include <cmath>

#include "battle/battle_world.h"
#include "battle/scenario.h"
#include "battleui/in_game_panel.h"
#include "simulation/battle_tables.h"
#include "simulation/full_group.h"
#include "simulation/soldier.h"
#include "simulation/team.h"
#include "view/camera.h"

namespace {

constexpr float HalfPi = 1.5707964f;

// Group 0 with two teams: team 0 centred at (100, 0, 50) with a rifleman
// (unit 0), a second man (unit 1) and a gun's crew (unit 2); team 1 centred
// on the same point with a vehicle's crew (unit 3). Group 1 holds unit 4.
class FollowCamera : public ::testing::Test {
protected:
    void SetUp() override {
        for (int g = 0; g < 2; ++g) {
            groups_[g].index = g;
            groups_[g].status = GroupInPlay;
            group_table[g] = &groups_[g];
        }
        for (int t = 0; t < 2; ++t) {
            teams_[t].centre = {100, 0, 50};
            teams_[t].centre_valid = 1;
        }
        groups_[0].first_team = &teams_[0];
        teams_[0].next_in_group = &teams_[1];
        const int unitGroup[5] = {0, 0, 0, 0, 1}, unitTeam[5] = {0, 0, 0, 1, 2}, kind[5] = {0, 0, 1, 2, 0};
        for (int u = 0; u < 5; ++u) {
            soldier& m = men_[u];
            m.index = u;
            m.group = unitGroup[u];
            m.team = unitTeam[u];
            m.vehicle_kind = kind[u];
            m.health = 1;
            m.position = {100, 0, 50};
            unit_table[u] = &m;
        }
        groups_[0].first_unit = &men_[0];
        for (int u = 0; u < 3; ++u) men_[u].next_in_group = &men_[u + 1];
        groups_[1].first_unit = &men_[4];
        battle_.group_count = 2;
        battle_.unit_count = 5;
        use_scenario(&battle_);
        SetWorldLoadedForTest(true);
        CameraClass::Reset();
        CameraFollow = CameraFollowState{};
    }
    void TearDown() override {
        SetWorldLoadedForTest(false);
        TheSelection.Clear();
        CameraClass::SetCurrentGroupForTest(-1);
        for (full_group*& g : group_table) g = nullptr;
        for (soldier*& u : unit_table) u = nullptr;
        use_scenario(nullptr);
        CameraClass::Reset();
    }
    // The camera after `seconds` of its timed move and turn.
    static Vec3 EyeAfter(float seconds) {
        CameraClass::Update(seconds);
        return CameraClass::GetPosition();
    }

    scenario battle_;
    full_group groups_[2];
    team teams_[2];
    soldier men_[5];
};

TEST_F(FollowCamera, GroupFollowLooksAlongTheDefenceFacingFromTwentyBehind) {
    CameraFollow.mode = 2;
    CameraClass::SetCurrentGroupForTest(0);
    ASSERT_TRUE(groups_[0].orders.own_order.SetDefend(3, 0, 90, 100, 90));
    CameraFollowUnit(men_[0]);
    ASSERT_TRUE(CameraClass::Moving());
    // Half way after 0.15 s of a 0.3-s move from the origin.
    Vec3 half = EyeAfter(0.15f);
    EXPECT_NEAR(half.x, 40.0f, 1e-3f);
    EXPECT_NEAR(half.y, 10.0f, 1e-3f);
    EXPECT_NEAR(half.z, 25.0f, 1e-3f);
    Vec3 eye = EyeAfter(0.15f);
    EXPECT_NEAR(eye.x, 80.0f, 1e-3f);
    EXPECT_NEAR(eye.y, 20.0f, 1e-3f);
    EXPECT_NEAR(eye.z, 50.0f, 1e-3f);
    EXPECT_NEAR(CameraClass::GetAngles().x, HalfPi, 1e-4f) << "looking east";
    // The pitch takes one step of its turn (it is the player's after that).
    CameraClass::Reset();
    CameraClass::SetCurrentGroupForTest(0);
    CameraFollowUnit(men_[0]);
    EyeAfter(0.3f);
    EXPECT_NEAR(CameraClass::GetAngles().x, HalfPi, 1e-4f);
    EXPECT_NEAR(CameraClass::GetAngles().y, CameraFollow.groupPitch, 1e-4f);

    // The vehicle's crew of the group: 4 higher, over 0.2 s.
    CameraClass::Reset();
    CameraClass::SetCurrentGroupForTest(0);
    CameraFollowUnit(men_[3]);
    half = EyeAfter(0.1f);
    EXPECT_NEAR(half.y, 12.0f, 1e-3f);
    eye = EyeAfter(0.1f);
    EXPECT_NEAR(eye.x, 80.0f, 1e-3f);
    EXPECT_NEAR(eye.y, 24.0f, 1e-3f);

    // A unit of another group leaves the camera alone.
    CameraClass::Reset();
    CameraClass::SetCurrentGroupForTest(0);
    CameraFollowUnit(men_[4]);
    EXPECT_FALSE(CameraClass::Moving());
}

TEST_F(FollowCamera, GroupFollowOnARestartedMoveLooksAtWhereTheMoveGoes) {
    // A march east whose men last started west of the centre: the camera
    // looks at the point they are going to, not back where they started.
    CameraFollow.mode = 2;
    CameraClass::SetCurrentGroupForTest(0);
    ASSERT_TRUE(groups_[0].orders.own_order.SetMove(1, 0, {300, 0, 50}));
    groups_[0].orders.own_order.start_point = {60, 0, 50};
    CameraFollowUnit(men_[0]);
    const Vec3 eye = EyeAfter(0.3f);
    EXPECT_NEAR(eye.x, 80.0f, 1e-3f) << "the eye 20 behind the centre, west of it";
    EXPECT_NEAR(eye.z, 50.0f, 1e-3f);
    EXPECT_NEAR(CameraClass::GetAngles().x, HalfPi, 1e-4f) << "looking east, toward the destination";
}

TEST_F(FollowCamera, WithoutAWorldAGroupWithAnOrderIsNotFollowed) {
    SetWorldLoadedForTest(false);
    CameraFollow.mode = 2;
    CameraClass::SetCurrentGroupForTest(0);
    ASSERT_TRUE(groups_[0].orders.own_order.SetDefend(3, 0, 90, 100, 90));
    CameraFollowUnit(men_[0]);
    EXPECT_FALSE(CameraClass::Moving());
    // Without an order the unit's own heading rules: facing west, the eye
    // sits 20 east of the centre.
    groups_[0].orders.own_order.Clear();
    men_[0].facing = 3.0f * HalfPi;
    CameraFollowUnit(men_[0]);
    const Vec3 eye = EyeAfter(0.3f);
    EXPECT_NEAR(eye.x, 120.0f, 1e-3f);
    EXPECT_NEAR(eye.z, 50.0f, 1e-3f);
}

TEST_F(FollowCamera, UnitFollowRidesBehindTheSelectedSoldierAndHisTeamsCrew) {
    CameraFollow.mode = 1;
    TheSelection.Add(0);
    ASSERT_TRUE(TheSelection.SetSelectedSoldier(0));
    struct Case {
        const char* name;
        int unit;
        bool moves;
    } cases[] = {
        {"the selected soldier", 0, true},
        {"another man of his team", 1, false},
        {"the gun's crew of his team", 2, true},
        {"a crew of another team", 3, false},
        {"a man of another group", 4, false},
    };
    for (const Case& c : cases) {
        CameraClass::Reset();
        CameraFollowUnit(men_[c.unit]);
        EXPECT_EQ(CameraClass::Moving(), c.moves) << c.name;
    }
    // Facing north (-z): 3.5 behind is 3.5 south, 2 up.
    CameraClass::Reset();
    CameraFollowUnit(men_[0]);
    const Vec3 eye = EyeAfter(0.3f);
    EXPECT_NEAR(eye.x, 100.0f, 1e-3f);
    EXPECT_NEAR(eye.y, 2.0f, 1e-3f);
    EXPECT_NEAR(eye.z, 53.5f, 1e-3f);
    EXPECT_NEAR(CameraClass::GetAngles().x, 0.0f, 1e-4f);
    // A mounted man never moves it.
    CameraClass::Reset();
    men_[0].aboard_vehicle = 1;
    CameraFollowUnit(men_[0]);
    EXPECT_FALSE(CameraClass::Moving());
}

}  // namespace
