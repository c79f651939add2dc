// Every group type of the demo data bases, loaded through the real loaders,
// builds into a battle; the rifle squad, the Sherman and the 57 mm gun have
// the teams and crews their rows describe.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "battle/scenario.h"
#include "core/angles.h"
#include "core/random.h"
#include "battlefield/demo_installation.h"
#include "simulation/battle_tables.h"
#include "simulation/full_group.h"
#include "simulation/soldier.h"
#include "simulation/team.h"
#include "simulation/unit_hits.h"
#include "simulation/vehicle.h"
#include "simulation/weapon_rows.h"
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

// A PaK 40 under the hardest small-arms round of the demo (the M2HB's at
// 40) from every side, level and from above, loses no man and takes no
// damage; a 75 mm shell bursting at its feet can take its crew.
TEST_F(DemoGroups, NoBulletCostsAGunAManAndAShellAtItsFeetCan) {
    full_group* squad = Build(1001, 0);
    full_group* pak = Build(21001, 1);
    soldier& firer = *squad->first_unit;
    soldier& gun = *pak->first_unit;
    vehicle* v = pak->group_vehicle;
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(v->unit, &gun);
    const int32_t crew = v->type[vehicle_pos::crew_aboard];
    ASSERT_EQ(crew, 4);
    const int m2hb = find_weapon(1025);
    ASSERT_GE(m2hb, 0);
    const int32_t effect = weapon_effect_at_range(m2hb, 0, 40);
    ASSERT_EQ(effect, 70) << "the M2HB's round at 40, the hardest of the demo's small arms";
    gun.position = {0.0f, 0.0f, 0.0f};
    gun.facing = 0.0f;
    firer.fire.target_unit = gun.index;
    firer.fire.target_vehicle = gun.own_vehicle;
    firer.fire.ammo_type = 0;
    firer.fire.effect = effect;
    firer.fire.target_cover = 0;
    for (int octant = 0; octant < 8; ++octant)
        for (float drop : {0.0f, 60.0f}) {
            const float a = octant * Pi / 4;
            firer.fire.to_target = {std::sin(a) * 40.0f, -drop, std::cos(a) * 40.0f};
            firer.fire.bearing = a;
            for (uint32_t seed = 1; seed <= 100; ++seed) {
                SeedCrtRand(seed);
                firer.hit_target_vehicle();
                ASSERT_EQ(v->type[vehicle_pos::crew_aboard], crew) << "octant " << octant << " drop " << drop;
                ASSERT_EQ(v->damaged, 0) << "octant " << octant << " drop " << drop << " seed " << seed;
            }
        }

    const int shell = find_weapon(1023);
    ASSERT_GE(shell, 0);
    bool fell = false;
    for (uint32_t seed = 1; seed <= 50 && !fell; ++seed) {
        SeedCrtRand(seed);
        resolve_round_impact(gun.position, -1, shell, 0, false, false);
        fell = v->type[vehicle_pos::crew_aboard] < crew || v->destroyed;
    }
    EXPECT_TRUE(fell) << "fifty 75 mm shells at the gun's feet left its crew whole";
}

// At each demo battle's supply (its file's SUPPLY_STATUS_0) a rifleman
// carries ten minutes of steady fire, about 220 rounds (the busiest
// riflemen of the plan runs fired that many in ten minutes of contact),
// and the mortar starts with 6 bombs or more whatever the roll (St Clair's
// once started with 5).
TEST_F(DemoGroups, AtEachDemoBattlesSupplyARiflemanCarriesTenMinutesOfFireAndTheMortarItsBombs) {
    for (const char* name : {"crossroads", "rivercrossing", "stclair", "village", "vireriver"}) {
        std::ifstream file(SourceDir() / "data" / "game" / "battles" / (std::string(name) + ".btl"));
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        std::smatch m;
        ASSERT_TRUE(std::regex_search(text, m, std::regex("SUPPLY_STATUS_0 = (\\d)"))) << name;
        battle->supply_status[0] = std::stoi(m[1]);
        int fewest_rounds = 1 << 30, fewest_bombs = 1 << 30;
        for (uint32_t seed = 1; seed <= 40; ++seed) {
            SeedCrtRand(seed);
            full_group* squad = Build(1001, 0);
            for (soldier* u = squad->first_unit; u; u = u->next_in_group)
                if (u->facts.unit_code == 1001) fewest_rounds = std::min(fewest_rounds, u->rounds_left(0, 0));
            full_group* mortar = Build(1004, 0);
            fewest_bombs = std::min(fewest_bombs, Member(mortar, 1009).rounds_left(0, 0));
            battle->delete_group(squad->index);
            battle->delete_group(mortar->index);
        }
        EXPECT_GE(fewest_rounds, 220) << name << " supply " << battle->supply_status[0];
        EXPECT_GE(fewest_bombs, 6) << name << " supply " << battle->supply_status[0];
    }
}
