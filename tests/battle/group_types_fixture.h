#pragma once
// A small group-type table for tests of group lists and players: the table
// the test finds is kept aside and put back afterwards.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "battle_file_fixtures.h"
#include "battlefield/data_base.h"

class GroupTypes : public ::testing::Test {
protected:
    static constexpr int kTypes = 8;

    void SetUp() override {
        ensure_data_base_tables();
        saved_ = std::make_unique<group_data_base>(*Group_data_base);
        Group_data_base->count = kTypes;
        for (int t = 0; t < kTypes; ++t) {
            GroupTypeRecord& r = Group_data_base->rows[t];
            r = GroupTypeRecord{};
            r.set_text(0, "Type " + std::to_string(t), NameChars);
            r[14] = 5000 + t;     // id
            r[36] = 10 * (t + 1);  // cost
            r[181] = t % 5;        // army code
        }
    }
    void TearDown() override { *Group_data_base = *saved_; }

    // Type t costs `cost` points.
    static void SetCost(int t, int cost) { Group_data_base->rows[t][36] = cost; }
    static void SetArmy(int t, int army) { Group_data_base->rows[t][181] = army; }
    static void SetId(int t, int id) { Group_data_base->rows[t][14] = id; }
    // The three types the battle file fixtures name, at 0, 1 and 2.
    static void UseBattleFixtureTypes() {
        Group_data_base->count = 3;
        SetId(0, battle_fixtures::kRifleSquad);
        SetId(1, battle_fixtures::kMgSection);
        SetId(2, battle_fixtures::kGermanSquad);
    }

private:
    std::unique_ptr<group_data_base> saved_;
};
