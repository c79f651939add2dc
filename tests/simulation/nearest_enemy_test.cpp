// The nearest enemy by threat: distances weighed by the kinds of the two
// units and the target's weapon, and a vehicle's hatch by that distance.
#include <gtest/gtest.h>

#include <vector>

#include "group_fixture.h"
#include "simulation/display_seam.h"

namespace {

class NearestEnemy : public GroupFixture {
protected:
    void SetUp() override {
        GroupFixture::SetUp();
        man = Build(3001, 0)->first_unit;
        enemy_man = Build(3001, 1)->first_unit;
        lorry = Build(3004, 0)->first_unit;
        enemy_lorry = Build(3004, 1)->first_unit;
        gun = Build(3003, 1)->first_unit;
        ASSERT_TRUE(man && enemy_man && lorry && enemy_lorry && gun);
        ASSERT_EQ(lorry->vehicle_kind, 2);
        ASSERT_EQ(gun->vehicle_kind, 1);
        ASSERT_EQ(enemy_man->weapon_in_slot(enemy_man->current_weapon_slot()), kRifle);
    }
    soldier* man = nullptr;
    soldier* enemy_man = nullptr;
    soldier* lorry = nullptr;
    soldier* enemy_lorry = nullptr;
    soldier* gun = nullptr;
};

TEST_F(NearestEnemy, ThreatDistanceByKindAndWeapon) {
    struct Case {
        int32_t kind;  // column 11 of the target's rifle
        float infantry;
    } weapons[] = {{7, 30.0f}, {13, 45.0f}, {4, 90.0f}};
    for (const Case& c : weapons) {
        Weapon_data_base->rows[kRifle][11] = c.kind;
        EXPECT_FLOAT_EQ(man->threat_distance(90.0f, *enemy_man), c.infantry) << c.kind;
        EXPECT_FLOAT_EQ(gun->threat_distance(90.0f, *enemy_man), c.infantry) << "a gun divides too";
        EXPECT_FLOAT_EQ(lorry->threat_distance(90.0f, *enemy_man), 90.0f) << "a vehicle does not";
    }
    // Firing with no firing slot.
    enemy_man->fire.firing = 1;
    enemy_man->fire.fire_slot = -1;
    enemy_man->forced_slot = -1;
    EXPECT_FLOAT_EQ(man->threat_distance(90.0f, *enemy_man), 900.0f);
    enemy_man->fire.firing = 0;

    EXPECT_FLOAT_EQ(man->threat_distance(80.0f, *enemy_lorry), 20.0f);
    EXPECT_FLOAT_EQ(man->threat_distance(80.0f, *gun), 10.0f);
    EXPECT_FLOAT_EQ(lorry->threat_distance(80.0f, *enemy_lorry), 8.0f);
    EXPECT_FLOAT_EQ(lorry->threat_distance(80.0f, *gun), 4.0f);
    EXPECT_FLOAT_EQ(gun->threat_distance(80.0f, *lorry), 8.0f);
}

class HatchVoices : public DisplaySeam {
public:
    int32_t PlayVoice(int32_t id, const Vec3&, bool, bool, int32_t) override {
        played.push_back(id);
        return NoVoiceSlot;
    }
    std::vector<int32_t> played;
};

TEST_F(NearestEnemy, HatchClosesOnceUntilItsTimerIsCleared) {
    HatchVoices voices;
    SetDisplaySeam(&voices);
    vehicle& v = *vehicle_table[lorry->own_vehicle];
    v.hatch_open = 1;
    v.hatch_timer = 0;
    lorry->update_hatch(99.0f, *enemy_lorry);
    EXPECT_EQ(v.hatch_open, 0);
    EXPECT_EQ(v.hatch_timer, 10000);
    // The timer holds the hatch, whatever the distance.
    lorry->update_hatch(500.0f, *enemy_lorry);
    EXPECT_EQ(v.hatch_open, 0);
    // Cleared, a far enemy opens it for 3000 ms; an infantry enemy at 50 keeps it open.
    v.hatch_timer = 0;
    lorry->update_hatch(100.0f, *enemy_lorry);
    EXPECT_EQ(v.hatch_open, 1);
    EXPECT_EQ(v.hatch_timer, 3000);
    v.hatch_timer = 0;
    lorry->update_hatch(50.0f, *enemy_man);
    EXPECT_EQ(v.hatch_open, 1);
    EXPECT_EQ(v.hatch_timer, 0);
    // A gun has no hatch.
    gun->update_hatch(1.0f, *lorry);
    SetDisplaySeam(nullptr);
    EXPECT_EQ(voices.played, (std::vector<int32_t>{704, 704}));
}

TEST_F(NearestEnemy, NoneInSightLeavesNoEnemyAndTheHatch) {
    vehicle& v = *vehicle_table[lorry->own_vehicle];
    v.hatch_open = 1;
    lorry->nearest_enemy = enemy_man;
    // Nobody on the enemy side is spotted.
    for (soldier* u : {enemy_man, enemy_lorry, gun}) u->spotted = 0;
    battle->build_side_unit_list(1);
    lorry->update_nearest_enemy();
    EXPECT_EQ(lorry->nearest_enemy, nullptr);
    EXPECT_EQ(v.hatch_open, 1);
    EXPECT_EQ(v.hatch_timer, 0);
}

}  // namespace
