#pragma once
// The unit fixture's battle with group types added to the group table by
// hand (positions as the group data base holds them after loading):
//   3001 squad (category 1, strength 10): team 1 two rifleman 1101 and one
//        unarmed 1102, team 2 one grenadier 1103;
//   3002 entries only in teams 1 and 2 (category 1, strength 3);
//   3003 gun (category 14, strength 8): the gun 2301, four riflemen in team 0;
//   3004 lorry (category 11, strength 5): the lorry 2201, three riflemen.
// The gun's type has the rifle row on set 0 mount 0 with 5 rounds of type 0
// and 2 of type 3, and the machine pistol row on set 1 mount 0 with 4 of
// type 1.
#include <initializer_list>

#include "simulation/full_group.h"
#include "simulation/team.h"
#include "simulation/vehicle.h"
#include "unit_fixture.h"
#include "win/message_box.h"

class GroupFixture : public UnitFixture {
protected:
    void SetUp() override {
        UnitFixture::SetUp();
        ASSERT_NE(Group_data_base, nullptr);
        Group_data_base->count = 0;
        AddType(3001, "Squad", 1, 10, 0, {101101, 101101, 101102, 201103});
        AddType(3002, "Split", 1, 3, 0, {101101, 201101, 101102});
        AddType(3003, "Gun", 14, 8, kGun, {1101, 1101, 1101, 1101});
        AddType(3004, "Lorry", 11, 5, kLorry, {1101, 1101, 1101});
        VehicleTypeRecord& gun = Vehicle_data_base->rows[1];
        gun[vehicle_pos::mounts_set0 + 0] = kRifle;
        gun[vehicle_pos::ammo_set0 + 0] = 5;
        gun[vehicle_pos::ammo_set0 + 3] = 2;
        gun[vehicle_pos::mounts_set1 + 0] = kMachinePistol;
        gun[vehicle_pos::ammo_set1 + 1] = 4;
    }

    // Type code, name, category, strength (value 2), vehicle id as read and
    // up to twelve member codes (team x 100000 + unit id).
    void AddType(int code, const char* name, int category, int strength, int vehicle_id,
                 std::initializer_list<int> members) {
        GroupTypeRecord& row = Group_data_base->rows[Group_data_base->count++];
        row = GroupTypeRecord{};
        row.set_text(0, name, 25);
        row[14] = code;
        row[15] = strength;
        row[21] = category;
        row[178] = vehicle_id;
        for (int k = 0; k < 12; ++k) row[165 + k] = -1;
        int k = 0;
        for (int m : members) row[165 + k++] = m;
    }

    // A new group of the battle on `side`, built from `code`.
    full_group* Build(int code, int side = 0, int32_t* result = nullptr) {
        full_group* g = group_table[battle->new_group()];
        g->reset_links();
        g->side = side;
        const int32_t r = g->build_from_data_base(code, nullptr);
        if (result) *result = r;
        return g;
    }

    void TearDown() override {
        if (TheScenario) TheScenario->delete_all_vehicles();
        UnitFixture::TearDown();
    }

    // The fixture has no name files; the boxes saying so are caught here.
    win::MessageBoxCapture boxes_;
};
