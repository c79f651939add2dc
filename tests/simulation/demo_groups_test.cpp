// Every group type of the demo data bases, loaded through the real loaders,
// builds into a battle; the rifle squad, the Sherman and the 57 mm gun have
// the teams and crews their rows describe.
#include <gtest/gtest.h>

#include <vector>

#include "battle/scenario.h"
#include "core/random.h"
#include "battlefield/demo_installation.h"
#include "simulation/battle_tables.h"
#include "simulation/full_group.h"
#include "simulation/soldier.h"
#include "simulation/team.h"
#include "simulation/vehicle.h"
#include "tests/simulation/empty_battle.h"

class DemoGroups : public DemoData {
protected:
    void SetUp() override {
        DemoData::SetUp();
        battle = StartEmptyBattle();
    }
    void TearDown() override {
        battle->delete_all_units();
        battle->delete_all_weapon_slots();
        release_battle_scenario();
        clear_battle_tables();
        DemoData::TearDown();
    }
    full_group* Build(int code, int side = 0) {
        full_group* g = group_table[battle->new_group()];
        g->reset_links();
        g->side = side;
        EXPECT_EQ(g->build_from_data_base(code, nullptr), 1) << code;
        return g;
    }
    // The first man of the group whose unit type has the code.
    static soldier& Member(full_group* g, int code) {
        for (soldier* u = g->first_unit; u; u = u->next_in_group)
            if (u->facts.unit_code == code) return *u;
        ADD_FAILURE() << "no unit " << code;
        return *g->first_unit;
    }
    static std::vector<int> TeamSizes(const full_group& g) {
        std::vector<int> sizes;
        for (const team* t = g.first_team; t; t = t->next_in_group) sizes.push_back(t->member_count);
        return sizes;
    }
    scenario* battle = nullptr;
};

TEST_F(DemoGroups, EveryTypeBuilds) {
    ASSERT_TRUE(boxes_.Boxes().empty()) << boxes_.Boxes().front().text;
    ASSERT_GE(Group_data_base->count, 14);
    for (int row = 0; row < Group_data_base->count; ++row) {
        const int code = Group_data_base->rows[row][14];
        full_group* g = Build(code);
        EXPECT_EQ(g->type_row, row);
        EXPECT_GT(g->member_count, 0) << code;
        EXPECT_EQ(g->condition, 1000) << code;
        EXPECT_EQ(g->status, GroupInPlay) << code;
        battle->delete_group(g->index);
    }
}

TEST_F(DemoGroups, RifleSquadHasThreeTeamsOfFour) {
    full_group* g = Build(1001);
    EXPECT_EQ(TeamSizes(*g), (std::vector<int>{4, 4, 4}));
    EXPECT_EQ(g->group_vehicle, nullptr);
    EXPECT_EQ(g->strength_count, 12);
    EXPECT_EQ(g->strength, 12);
    EXPECT_STREQ(g->type_name, "Rifle Squad");
}

TEST_F(DemoGroups, ShermanIsOneTeamOfSix) {
    full_group* g = Build(1006);
    EXPECT_EQ(TeamSizes(*g), (std::vector<int>{6}));
    ASSERT_NE(g->group_vehicle, nullptr);
    soldier* head = g->first_unit;
    EXPECT_EQ(head->vehicle_kind, 2);
    EXPECT_EQ(head, g->first_team->first_member);
    int aboard = 0;
    for (soldier* u = head->next_in_group; u; u = u->next_in_group) aboard += u->aboard_vehicle;
    EXPECT_EQ(aboard, 5);
    EXPECT_EQ(g->strength_count, 5);
    EXPECT_EQ(g->armour_class, 2);
    EXPECT_EQ(g->group_vehicle->armour_class, 2);
    EXPECT_STREQ(head->facts.name, "M4A1 Sherman");
}

TEST_F(DemoGroups, FiftySevenMillimetreGunHasFourCrew) {
    full_group* g = Build(1007);
    EXPECT_EQ(TeamSizes(*g), (std::vector<int>{5}));
    EXPECT_EQ(g->first_unit->vehicle_kind, 1);
    int aboard = 0;
    for (soldier* u = g->first_unit->next_in_group; u; u = u->next_in_group) aboard += u->aboard_vehicle;
    EXPECT_EQ(aboard, 4);
    EXPECT_EQ(g->armour_class, 1);
}

// Whom a man of the demo forces aims at first, the targets all 80 away: no
// bullet hurts a tank, so a rifle squad goes for the men who lead the enemy's
// squad and carry its automatic rifle before the tank with it; a gun still
// takes the tank before a rifleman.
TEST_F(DemoGroups, SmallArmsTakeTheLeaderAndTheAutomaticRifleBeforeATankAndAGunTakesTheTank) {
    full_group* squad = Build(1001);
    full_group* sherman = Build(1006);
    full_group* germans = Build(13001, 1);
    full_group* pak = Build(21001, 1);
    soldier& tank = *sherman->first_unit;
    soldier& leader = Member(squad, 1002);
    soldier& bar = Member(squad, 1004);
    soldier& rifleman = Member(squad, 1001);
    for (soldier* target : {&tank, &leader, &bar, &rifleman}) target->position = {0.0f, 0.0f, 80.0f};
    const auto score = [](soldier& from, const soldier& target) {
        SeedCrtRand(1);  // the same draw for every target
        return from.target_score(&target);
    };
    soldier& schuetze = Member(germans, 12001);
    schuetze.position = {0.0f, 0.0f, 0.0f};
    EXPECT_GT(score(schuetze, leader), score(schuetze, tank));
    EXPECT_GT(score(schuetze, bar), score(schuetze, tank));
    soldier& gun = *pak->first_unit;
    ASSERT_EQ(gun.vehicle_kind, 1);
    gun.position = {0.0f, 0.0f, 0.0f};
    EXPECT_GT(score(gun, tank), score(gun, rifleman));
}

// Under the same danger a gun's crew stays at its gun where a rifleman's
// nerve goes: the gun's group is of the steadiest class.
TEST_F(DemoGroups, AGunsCrewHoldsUnderFireThatShakesARifleman) {
    full_group* germans = Build(13001, 1);
    full_group* pak = Build(21001, 1);
    soldier& schuetze = Member(germans, 12001);
    soldier& crewman = Member(pak, 12011);
    ASSERT_EQ(crewman.aboard_vehicle, 1);
    for (soldier* u : {&schuetze, &crewman}) {
        u->position = {0.0f, 0.0f, 0.0f};
        u->morale_value = 1000;
        u->cell_danger = 1000;
        u->morale_state = 0;
    }
    for (soldier* u : {&schuetze, &crewman}) {
        SeedCrtRand(1);
        u->morale_check();
    }
    EXPECT_GT(schuetze.morale_state, 0);
    EXPECT_EQ(crewman.morale_state, 0);
}
