#pragma once
// A finished battle for the soldier detail page, built by hand over the
// demo data bases (loaded by the caller) in an empty battle record:
//   side 0: a US rifle squad (army 0) of five men of mixed nations and
//     ranks (a US staff sergeant with a Garand, a British private with a
//     Thompson, a nation-6 sergeant with a Garand, a paratrooper of rank 9
//     without a weapon, a captured US corporal with a Carbine), a Sherman
//     (its vehicle unit first, two crewmen), and an anti-tank gun crew
//     whose gun's unit stands third of five;
//   side 1: a German rifle group (army 4) of a Heer and an SS man, and a
//     Panzer IV (its vehicle unit first, one crewman).
// Side 0 is allotted level 0 (kinds 1 and 2 once, 3 twice, 4 three
// times), side 1 level 2. The players: 0 on side 0, 1 on side 1.
#include <cstring>
#include <vector>

#include "ai/player_manager.h"
#include "battle/scenario.h"
#include "battlefield/data_base.h"
#include "simulation/battle_tables.h"
#include "simulation/full_group.h"
#include "simulation/soldier.h"
#include "simulation/weapon_rows.h"
#include "tests/simulation/empty_battle.h"

struct FinishedBattle {
    scenario* battle = nullptr;
    full_group* squad = nullptr;
    full_group* tank = nullptr;
    full_group* gun = nullptr;
    full_group* germans = nullptr;
    full_group* panzer = nullptr;
    std::vector<soldier*> squadMen, gunMen;
    soldier* gunUnit = nullptr;

    static int TypeOf(int id) {
        for (int t = 0; t < GroupTypeTable::Count(); ++t)
            if (GroupTypeTable::GetId(t) == id) return t;
        return -1;
    }
    static int WeaponRow(int id) {
        for (int w = 0; w < Weapon_data_base->count; ++w)
            if (Weapon_data_base->rows[w][weapon_pos::class_code] == id) return w;
        return -1;
    }

    // The type's row, and the type index its formation code gives, as the
    // data base builds a group: every US type here has index 0, the row of
    // the rifle squad; the German rifle group 4, the Panzer IV 6.
    full_group* Group(int side, int typeId, int army, int typeIndex) {
        full_group* g = group_table[battle->new_group()];
        g->side = side;
        g->type_row = TypeOf(typeId);
        g->type_index = typeIndex;
        g->army_code = army;
        g->status = GroupInPlay;
        return g;
    }
    void Chain(full_group* g, soldier& u) {
        u.group = g->index;
        u.side = g->side;
        soldier** link = &g->first_unit;
        while (*link) link = &(*link)->next_in_group;
        *link = &u;
    }
    soldier& Man(full_group* g, int unitId, int nation, int rank, const char* name, int weaponId = -1) {
        soldier& u = *unit_table[battle->new_unit(unitId, false)];
        Chain(g, u);
        u.nation = nation;
        u.facts.rank = rank;
        u.health = 1;
        std::memset(u.facts.name, 0, sizeof u.facts.name);
        std::strncpy(u.facts.name, name, sizeof u.facts.name - 1);
        if (weaponId >= 0) u.weapon_slots[0] = u.new_weapon_slot(WeaponRow(weaponId), 0);
        return u;
    }
    soldier& Vehicle(full_group* g, int vehicleId) {
        soldier& u = *unit_table[battle->new_unit(vehicleId, true)];
        Chain(g, u);
        u.health = 1;
        return u;
    }

    void Build() {
        battle = StartEmptyBattle();
        QAI::CPlayerManager::CreatePlayers();
        QAI::CPlayerManager::SetupSinglePlayer();

        squad = Group(0, 1001, 0, 0);
        squadMen.push_back(&Man(squad, 1002, 0, 3, "Miller", 1003));
        squadMen.push_back(&Man(squad, 1001, 1, 0, "Hobbs", 1005));
        squadMen.push_back(&Man(squad, 1001, 6, 2, "Kowalski", 1003));
        squadMen.push_back(&Man(squad, 1001, 7, 9, "Dubois"));
        squadMen.push_back(&Man(squad, 1001, 0, 1, "Carter", 1008));
        squadMen[4]->surrendered = 1;

        tank = Group(0, 1006, 0, 0);
        Vehicle(tank, 1101);
        Man(tank, 1011, 0, 2, "Reed", 1005);
        Man(tank, 1011, 0, 0, "Shaw", 1005);

        gun = Group(0, 1007, 0, 0);
        gunMen.push_back(&Man(gun, 1012, 0, 2, "Baker", 1008));
        gunMen.push_back(&Man(gun, 1012, 0, 0, "Cole", 1003));
        gunUnit = &Vehicle(gun, 1110);
        gunMen.push_back(&Man(gun, 1012, 0, 0, "Dunn", 1003));
        gunMen.push_back(&Man(gun, 1012, 0, 1, "Ellis", 1003));

        germans = Group(1, 13001, 4, 4);
        Man(germans, 12002, 4, 4, "Vogel", 12008);
        Man(germans, 12002, 5, 7, "Brandt", 12003);
        panzer = Group(1, 20001, 4, 6);
        Vehicle(panzer, 12101);
        Man(panzer, 12010, 4, 5, "Krause", 12003);

        battle->set_medal_allotment(0, -1, 0, true);
        battle->set_medal_allotment(1, -1, 2, true);
    }

    void TearDown() {
        if (TheScenario) {
            TheScenario->delete_all_units();
            TheScenario->delete_all_weapon_slots();
            TheScenario->delete_all_vehicles();
        }
        release_battle_scenario();
        clear_battle_tables();
        QAI::CPlayerManager::Init();
        QAI::CPlayerManager::Shutdown();
    }
};
