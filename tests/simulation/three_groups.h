#pragma once
// A running battle with three groups placed in the tables by hand:
//   group 0, infantry: units 0 dead, 1 incapacitated, 2 wounded, 3 fit;
//   group 1, a vehicle: its vehicle unit 4 (fit) heads the chain, crew 5
//            and 6 dead;
//   group 2, a vehicle with only its vehicle unit 7 (fit).
#include <gtest/gtest.h>

#include <initializer_list>

#include "battle/scenario.h"
#include "simulation/battle_tables.h"
#include "simulation/full_group.h"
#include "simulation/soldier.h"
#include "tests/simulation/empty_battle.h"

class ThreeGroups : public ::testing::Test {
protected:
    struct Member {
        bool vehicle_unit;
        int health;
    };

    void SetUp() override {
        battle = StartEmptyBattle();
        MakeGroup({{false, 4}, {false, 3}, {false, 2}, {false, 1}});
        MakeGroup({{true, 1}, {false, 4}, {false, 4}});
        MakeGroup({{true, 1}});
    }
    void TearDown() override {
        if (TheScenario) TheScenario->delete_all_units();
        release_battle_scenario();
        clear_battle_tables();
    }

    soldier* Unit(int slot) const { return unit_table[slot]; }
    // The battle ends: its units are freed and TheScenario is null.
    void EndBattle() {
        battle->delete_all_units();
        release_battle_scenario();
        battle = nullptr;
    }

    scenario* battle = nullptr;

private:
    void MakeGroup(std::initializer_list<Member> members) {
        const int g = battle->new_group();
        soldier** link = &group_table[g]->first_unit;
        for (const Member& m : members) {
            soldier* unit = unit_table[battle->new_unit(m.vehicle_unit ? 2201 : 1101, m.vehicle_unit)];
            unit->vehicle_kind = m.vehicle_unit ? 2 : 0;  // a vehicle that drives
            unit->group = g;
            unit->health = m.health;
            *link = unit;
            link = &unit->next_in_group;
        }
    }
};
