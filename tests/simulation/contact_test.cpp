// Two squads marching at each other on a flat field until they meet and
// trade fire, run twice from one seed.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "battlefield/small_map.h"
#include "engage_fixture.h"
#include "simulation/battle_tables.h"
#include "simulation/movement_grid.h"
#include "simulation/rounds_in_flight.h"
#include "simulation/weapon_rows.h"

namespace {

constexpr float Pi = 3.1415927f;

class MarchIntoContactTest : public EngageFixture {
protected:
    void SetUp() override {
        EngageFixture::SetUp();
        // The small map empties the weapon table for its own tests; this
        // battle keeps the fixture's weapons.
        const int weapons = Weapon_data_base->count;
        map_ = std::make_unique<SmallMap>(60);
        Weapon_data_base->count = weapons;
        // The fixture's weapon rows carry names only; here every weapon
        // reaches across the field and does some harm at every range.
        for (int r = 0; r < weapons; ++r) {
            WeaponRow& w = Weapon_data_base->rows[r];
            w[weapon_pos::rating_flags] = RateByEffect;
            for (int t = 0; t < 5; ++t) w[weapon_pos::max_range + t] = 300;
            for (int b = 0; b < 20; ++b) w[weapon_pos::effect_band_0 + b] = w[weapon_pos::effect_band_1 + b] = 40;
        }
        ElementRecord& open = elements_data_base[0];
        for (int p : {24, 25}) open[p] = 1;
        open[26] = 10;
        for (int p = 27; p <= 31; ++p) open[p] = 5;
        map_->Build();
        TheTerrainMap = &map_->map;
        ASSERT_TRUE(TheMovementGrid.build());
        battle->started = true;
    }
    void TearDown() override {
        clear_rounds_in_flight();
        TheMovementGrid.release();
        TheTerrainMap = nullptr;
        map_.reset();
        EngageFixture::TearDown();
    }

    struct Outcome {
        bool engaged[2] = {};
        bool fired[2] = {};  // some man of the side had a target of the other side
        uint64_t draws = 0;
    };

    // The squads 45 apart across the middle of the field, each marching at
    // the other; `ticks` of 67 ms of the battle's step order.
    Outcome Run(uint32_t seed, int ticks) {
        full_group& a = Squad(0, {60, 0, 100}, 0.0f);
        full_group& b = Squad(1, {60, 0, 55}, Pi);
        for (soldier* m = a.first_unit; m; m = m->next_in_group) m->place_at(m->position);
        for (soldier* m = b.first_unit; m; m = m->next_in_group) m->place_at(m->position);
        EXPECT_TRUE(a.orders.AddMove(false, 1, 1000, {60, 0, 20}));
        EXPECT_TRUE(b.orders.AddMove(false, 1, 1000, {60, 0, 140}));
        SeedCrtRand(seed);
        SeedKitRand(seed);
        Outcome out;
        for (int t = 0; t < ticks; ++t) {
            SetGameClock(GetGameClock() + 67);
            ++turn;
            if (turn >= next_frame_turn) next_frame_turn += 10;
            update_rounds_in_flight();
            if (t % 7 == 0) {
                for (soldier* u = battle->first_unit; u; u = u->next_in_battle) u->spotted = 0;
                for (soldier* u = battle->first_unit; u; u = u->next_in_battle)
                    if (u->status < 3 && !u->surrendered && u->aboard_vehicle == 0) u->spot_enemies();
            }
            for (soldier* u = battle->first_unit; u; u = u->next_in_battle) u->update();
            for (int i = 0; i < MaxUnits; ++i)
                if (soldier* u = unit_table[i]; u && fit_or_wounded(*u)) u->think();
            for (soldier* u = battle->first_unit; u; u = u->next_in_battle) {
                const soldier* target = unit_at(u->fire.target_unit);
                if (target && target->side != u->side && (u->side == 0 || u->side == 1)) out.fired[u->side] = true;
            }
        }
        out.engaged[0] = a.engaged;
        out.engaged[1] = b.engaged;
        out.draws = RandDrawCount;
        return out;
    }

    std::unique_ptr<SmallMap> map_;
};

TEST_F(MarchIntoContactTest, BothSquadsEngageAndTradeFireTheSameWayTwice) {
    const Outcome first = Run(12345, 450);
    EXPECT_TRUE(first.engaged[0]);
    EXPECT_TRUE(first.engaged[1]);
    EXPECT_TRUE(first.fired[0]);
    EXPECT_TRUE(first.fired[1]);
    TearDown();
    SetUp();
    const Outcome second = Run(12345, 450);
    EXPECT_EQ(second.draws, first.draws);
    EXPECT_EQ(second.engaged[0], first.engaged[0]);
    EXPECT_EQ(second.engaged[1], first.engaged[1]);
}

// The march brings both squads into each other's sector and every man
// picks a man of the other squad.
TEST_F(MarchIntoContactTest, OnTheMarchEachSideSeesAndChoosesTheOther) {
    Run(12345, 30);
    int chosen[2] = {};
    for (soldier* u = battle->first_unit; u; u = u->next_in_battle)
        if (u->chosen_target && u->chosen_target->side != u->side && fit_or_wounded(*u)) ++chosen[u->side];
    EXPECT_GT(chosen[0], 0);
    EXPECT_GT(chosen[1], 0);
}

}  // namespace

namespace {

using CrowdedCellTest = MarchIntoContactTest;

TEST_F(CrowdedCellTest, TheSecondManOnACellMakesRoom) {
    soldier& first = Man(0, {60.5f, 0, 100.5f});
    soldier& second = Man(0, {61.0f, 0, 101.0f});
    for (soldier* u : {&first, &second}) u->move_to(u->position, 0.0f);
    ASSERT_EQ(first.cell, second.cell);
    TheMovementGrid.rebuild_occupancy();
    ASSERT_EQ(first.make_room, 0);
    ASSERT_EQ(second.make_room, 1);
    second.anim.stance = 0;
    second.think();
    EXPECT_EQ(second.make_room, 0);
    EXPECT_EQ(second.stopped_short, 1);
    EXPECT_GE(second.find_action(UNIT_ACT_MOVE_AVG), 0);

    // Busy aiming, the man stays where he is; the flag is cleared all the same.
    soldier& third = Man(0, {60.0f, 0, 100.0f});
    third.move_to(third.position, 0.0f);
    TheMovementGrid.rebuild_occupancy();
    ASSERT_EQ(third.make_room, 1);
    third.action = UNIT_ACT_AIM;
    third.think();
    EXPECT_EQ(third.make_room, 0);
    EXPECT_EQ(third.stopped_short, 0);
}

}  // namespace
