#pragma once
// A small battlefield with its movement grid and a battle whose units,
// groups and vehicles the test makes by hand. Elements (positions as the
// element table holds them):
//   0 open: infantry passable in every stance, infantry cost 10, vehicle
//     terms 5, no concealment;
//   1 rough: infantry cost 40, vehicle terms 30, concealment 50, 100, 200,
//     300 by stance;
//   2 shallow water: flag bit 2, height 10; 3 deep water: flag bit 2,
//     height 20, concealment 1000;
//   4 wall: nothing passes; 5 ditch: closed to movement class 2 only;
//   19 and 59 (crater): infantry cost 20, vehicle terms 5.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "battle/scenario.h"
#include "battlefield/cover_map.h"
#include "battlefield/small_map.h"
#include "simulation/battle_tables.h"
#include "simulation/full_group.h"
#include "simulation/movement_grid.h"
#include "simulation/path_finder.h"
#include "simulation/soldier.h"
#include "simulation/vehicle.h"

class MovementFixture : public ::testing::Test {
protected:
    enum : int { kOpen = 0, kRough = 1, kShallow = 2, kDeep = 3, kWall = 4, kDitch = 5, kSlow = 19, kCrater = 59 };

    void SetUp() override {
        clear_battle_tables();
        create_battle_scenario();
        TheScenario->unit_count = 0;
    }

    void TearDown() override {
        TheMovementGrid.release();
        TheTerrainMap = nullptr;
        CoverCells = nullptr;
        for (soldier*& u : unit_table) {
            delete u;
            u = nullptr;
        }
        for (full_group*& g : group_table) {
            delete g;
            g = nullptr;
        }
        release_battle_scenario();  // frees the vehicles
        clear_battle_tables();
        map.reset();
    }

    // An n x n map of open ground; set elements, then Build.
    void Make(int n) {
        map = std::make_unique<SmallMap>(n);
        auto set = [](int e, std::initializer_list<std::pair<int, int>> values) {
            ElementRecord& r = elements_data_base[e];
            for (const auto& [p, v] : values) r[p] = v;
        };
        auto walkable = [&](int e, int cost, int term) {
            set(e, {{24, 1}, {25, 1}, {26, cost}, {27, term}, {28, term}, {29, term}, {30, term}, {31, term}});
        };
        walkable(kOpen, 10, 5);
        walkable(kRough, 40, 30);
        set(kRough, {{9, 50}, {10, 100}, {11, 200}, {12, 300}});
        walkable(kShallow, 1, 1);
        set(kShallow, {{8, 10}, {34, 4}});
        walkable(kDeep, 1, 1);
        set(kDeep, {{8, 20}, {34, 4}, {9, 1000}, {10, 1000}, {11, 1000}, {12, 1000}});
        walkable(kDitch, 10, 5);
        set(kDitch, {{29, 0}});
        walkable(kSlow, 20, 5);
        walkable(kCrater, 20, 5);
    }
    // Element e as a hedge: open to infantry, crouched concealment 40 and
    // cover 25.
    static void Hedge(int e) {
        ElementRecord& hedge = elements_data_base[e];
        for (int p : {24, 25}) hedge[p] = 1;
        hedge[26] = 10;
        for (int p = 27; p <= 31; ++p) hedge[p] = 5;
        hedge[10] = 40;
        hedge[14] = 25;
    }
    void Build() {
        map->Build();
        TheTerrainMap = &map->map;
        ASSERT_TRUE(TheMovementGrid.build());
    }
    int N() const { return map->n_; }
    int Cell(int x, int z) const { return x * N() + z; }
    uint32_t& Word(int x, int z) { return map->map.cells[Cell(x, z)]; }
    movement_cell& Grid(int x, int z) { return TheMovementGrid.cells[size_t(Cell(x, z))]; }

    // A fit man of the side standing nowhere yet.
    soldier& Man(int side, int stance = 1) {
        const int i = TheScenario->unit_count++;
        soldier* u = new soldier;
        unit_table[i] = u;
        u->index = i;
        u->side = side;
        u->health = 1;
        u->anim.stance = stance;
        u->action = 1;
        return *u;
    }
    // A vehicle unit of kind 1 (gun) or 2 (drives) with its vehicle record.
    soldier& Vehicle(int kind, int side, int move_class = 0) {
        soldier& u = Man(side);
        u.vehicle_kind = kind;
        int slot = 0;
        while (vehicle_table[slot]) ++slot;
        vehicle_table[slot] = new vehicle;
        vehicle_table[slot]->type[33] = move_class;
        u.own_vehicle = slot;
        return u;
    }
    full_group& Group(soldier& member, int morale_state, int under_fire = 0) {
        int slot = 0;
        while (group_table[slot]) ++slot;
        full_group* g = new full_group;
        group_table[slot] = g;
        g->index = slot;
        g->orders.morale.state = morale_state;
        g->under_fire = under_fire;
        member.group = slot;
        return *g;
    }

    std::unique_ptr<SmallMap> map;
};
