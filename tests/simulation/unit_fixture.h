#pragma once
// A running battle over small data bases written as files and loaded
// through the real readers, merge and links:
//   weapons (US, then GE): row 0 hand-to-hand 1001, row 1 grenade 1002,
//     row 2 rifle 1003 (2 rounds a magazine, 1 a shot), row 3 machine pistol
//     1004 (30 a magazine, 3 a shot), row 4 hand-to-hand 12000, row 5
//     grenade 12001; display code 500 + row;
//   unit types: row 0 rifleman 1101 (rifle with 8 magazines of type 0,
//     2 grenades), row 1 unarmed 1102, row 2 grenadier 1103 (an unloaded
//     rifle and 3 grenades only), row 3 Schuetze 12100 (rifle with 5 of
//     type 0 and 1 of type 4, machine pistol with 3 of type 1);
//   vehicle types: row 0 lorry 2201 (class 2, drives), row 1 gun 2301 (class 5).
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "battle/scenario.h"
#include "battlefield/data_base.h"
#include "battlefield/data_base_fixture.h"
#include "simulation/battle_tables.h"
#include "simulation/soldier.h"
#include "tests/simulation/empty_battle.h"

namespace unit_fixture {

// A data row of `fields` fields (field 0 the name), 0 unless given.
inline std::string Row(const std::string& name, int fields, std::initializer_list<std::pair<int, int>> values) {
    std::vector<int> v(static_cast<size_t>(fields), 0);
    for (const auto& [field, value] : values) v[static_cast<size_t>(field)] = value;
    std::string row = name;
    for (int k = 1; k < fields; ++k) AddField(row, std::to_string(v[static_cast<size_t>(k)]));
    return row + "\n";
}

// Weapon id, class code and display code share fields 2 and 4; the
// magazine and shot counts are fields 15 and 16.
inline std::string Weapon(const std::string& name, int id, int row, int per_magazine, int per_shot) {
    return Row(name, 146, {{1, -1}, {2, id}, {4, 500 + row}, {15, per_magazine}, {16, per_shot}});
}

// Unit type: code, id, protection 3-5, then per weapon slot s the weapon
// id at 10 + 6s and its five loads after it; rank and skills at 34-41.
inline std::string Unit(const std::string& name, int id, std::initializer_list<std::pair<int, int>> values) {
    std::vector<std::pair<int, int>> v = {{1, id + 5}, {2, id}, {3, 7}, {4, 8}, {5, 9}, {6, 11}, {7, 12}, {8, 13},
                                          {34, 2}, {35, 300}, {36, 400}};
    v.insert(v.end(), values.begin(), values.end());
    std::vector<int> fields(49, 0);
    for (const auto& [field, value] : v) fields[static_cast<size_t>(field)] = value;
    std::string row = name;
    for (int k = 1; k < 49; ++k) AddField(row, std::to_string(fields[static_cast<size_t>(k)]));
    return row + "\n";
}

}  // namespace unit_fixture

class UnitFixture : public ::testing::Test {
protected:
    static constexpr int kRifle = 2;
    static constexpr int kMachinePistol = 3;
    static constexpr int kRifleman = 1101;
    static constexpr int kUnarmed = 1102;
    static constexpr int kGrenadier = 1103;
    static constexpr int kSchuetze = 12100;
    static constexpr int kLorry = 2201;
    static constexpr int kGun = 2301;

    void SetUp() override {
        using namespace unit_fixture;
        folder_.Write("US_WEAPONS.TXT", TypeHeader() + Weapon("Fists", 1001, 0, 0, 0) + Weapon("Grenade", 1002, 1, 1, 1) +
                                            Weapon("Rifle", 1003, 2, 2, 1) + Weapon("Machine pistol", 1004, 3, 30, 3));
        folder_.Write("GE_WEAPONS.TXT", TypeHeader() + Weapon("Faeuste", 12000, 4, 0, 0) + Weapon("Handgranate", 12001, 5, 1, 1));
        folder_.Write("US_UNITS.TXT", TypeHeader() +
                                          Unit("Rifleman", kRifleman, {{10, 1003}, {11, 8}, {28, 1002}, {29, 2}}) +
                                          Unit("Unarmed", kUnarmed, {}) +
                                          Unit("Grenadier", kGrenadier, {{10, 1003}, {28, 1002}, {29, 3}}));
        folder_.Write("GE_UNITS.TXT", TypeHeader() + Unit("Schuetze", kSchuetze,
                                                          {{10, 1003}, {11, 5}, {15, 1}, {16, 1004}, {18, 3}}));
        folder_.Write("US_VEHICLE.TXT", TypeHeader() + Row("Lorry", 143, {{1, 2205}, {2, kLorry}, {6, 2}}) +
                                            Row("Gun", 143, {{1, 2305}, {2, kGun}, {6, 5}}));
        create_data_base_tables();
        Load<weapon_data_base>(read_weapon_data_base, merge_weapon_data_base, {"US_WEAPONS.TXT", "GE_WEAPONS.TXT"});
        Load<unit_data_base>(read_unit_data_base, merge_unit_data_base, {"US_UNITS.TXT", "GE_UNITS.TXT"});
        Load<vehicle_data_base>(read_vehicle_data_base, merge_vehicle_data_base, {"US_VEHICLE.TXT"});
        link_data_bases();
        ASSERT_EQ(Weapon_data_base->count, 6);
        ASSERT_EQ(Unit_data_base->count, 4);
        ASSERT_EQ(Vehicle_data_base->count, 2);

        battle = StartEmptyBattle();
        battle->posture_heights[0] = 0.5f;
        battle->posture_heights[1] = 1.0f;
        battle->posture_heights[2] = 1.6f;
        battle->posture_heights[3] = 1.2f;
    }

    void TearDown() override {
        if (TheScenario) {
            TheScenario->delete_all_units();
            TheScenario->delete_all_weapon_slots();
        }
        release_battle_scenario();
        clear_battle_tables();
        free_data_base_tables();
    }

    // A new unit of the battle on `side`, not yet set up.
    soldier& NewUnit(int id, bool vehicle, int side = 0) {
        soldier& unit = *unit_table[battle->new_unit(id, vehicle)];
        unit.side = side;
        return unit;
    }

    scenario* battle = nullptr;

private:
    template <class Table, class Read, class Merge>
    static void Load(Read read, Merge merge, std::initializer_list<const char*> files) {
        for (const char* file : files) {
            auto table = std::make_unique<Table>();
            read(*table, file);
            merge(*table);
        }
    }

    InstallFolder folder_;
};
