// A unit's low- and out-of-ammunition reports, and sharing ammunition with
// fallen comrades while the group holds its ground.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/stopwatch.h"
#include "one_group_fixture.h"
#include "simulation/weapon_slot.h"

namespace {

class Ammunition : public OneGroupFixture {
protected:
    void SetUp() override {
        OneGroupFixture::SetUp();
        SetGameClock(1000000);
    }
    void TearDown() override {
        SetGameClock(0);
        OneGroupFixture::TearDown();
    }

    void Order(int kind) {
        group_->orders.Clear();
        if (kind < 0) return;
        group_->orders.slots[0].valid = 1;
        group_->orders.slots[0].kind = kind;
        group_->orders.count = 1;
        group_->orders.current = 0;
    }

    // A fit rifleman of the group whose slot 0 holds a rifle record with
    // `magazines` spare magazines of type 0 and one loaded.
    soldier& Rifleman(int magazines, const Vec3& at, int side = 0) {
        soldier& u = NewUnit(kRifleman, false, side);
        u.health = 1;
        u.group = group_->index;
        u.position = at;
        u.ammo[0][0] = magazines + 1;
        u.weapon_slots[0] = u.new_weapon_slot(kRifle, 0);
        u.preferred_slot = 0;
        return u;
    }

    // A rifleman without spare magazines who started with 20, and a dead
    // comrade beside him with 10.
    soldier& EmptyRifleman() {
        soldier& u = Rifleman(1, {0, 0, 0});
        u.ammo[0][0] = 0;
        u.unit_record[21] = 20;
        return u;
    }
    soldier& FallenComrade() {
        soldier& fallen = Rifleman(1, {1, 0, 1});
        fallen.health = 4;
        fallen.ammo[0][0] = 10;
        return fallen;
    }

    weapon_slot& Record(const soldier& u, int slot = 0) { return *weapon_slot_table[u.weapon_slots[slot]]; }

    std::vector<std::string> Drain() {
        std::vector<std::string> lines;
        QV_Util::String text;
        int32_t subject, priority;
        while (battle->messages.pop_message(text, subject, priority)) lines.push_back(text.ToUtf8());
        return lines;
    }
};

// 8 magazines: one loaded, 7 spare, low level 7 / 4 = 1. The rifle holds 2
// rounds and fires 1 a shot: spare magazines go at shots 2, 4, ... 14, and
// shot 16 empties the last loaded one.
TEST_F(Ammunition, LowAndOutOfAmmoAreEachReportedOnce) {
    soldier& u = Rifleman(7, {0, 0, 0});
    std::strcpy(u.facts.name, "Pte Hale");
    weapon_slot& r = Record(u);
    ASSERT_EQ(u.ammo[0][0], 7);
    ASSERT_EQ(r.low_ammo_level, 1);
    u.check_ammunition();
    EXPECT_TRUE(Drain().empty());

    std::vector<std::pair<int, std::string>> posted;
    for (int shot = 1; shot <= 24; ++shot) {
        u.expend_round(&r);
        u.check_ammunition();
        for (const std::string& line : Drain()) posted.emplace_back(shot, line);
    }
    const std::vector<std::pair<int, std::string>> expected = {{12, "Pte Hale is low on ammo."},
                                                               {16, "Pte Hale is out of ammo."}};
    EXPECT_EQ(posted, expected);
}

TEST_F(Ammunition, NoReportForASlotWithoutALowLevelOrRecord) {
    soldier& u = Rifleman(2, {0, 0, 0});  // 2 / 4 = 0
    ASSERT_EQ(Record(u).low_ammo_level, 0);
    u.ammo[0][0] = 0;
    u.check_ammunition();
    u.preferred_slot = 1;  // no record
    u.check_ammunition();
    u.preferred_slot = 3;
    u.check_ammunition();
    EXPECT_TRUE(Drain().empty());
}

// Sharing refills the slot, so the report is cleared and may come again.
TEST_F(Ammunition, SharingClearsTheReportsItMakesUntrue) {
    Order(3);
    soldier& u = Rifleman(7, {0, 0, 0});
    std::strcpy(u.facts.name, "Pte Ames");
    u.unit_record[21] = 8;
    weapon_slot& r = Record(u);
    u.ammo[0][0] = 0;
    r.magazine_rounds = 0;
    r.flags &= static_cast<uint8_t>(~SlotMagazineLoaded);
    u.resupply_timer.restart(120000);  // sharing not yet allowed
    u.check_ammunition();
    EXPECT_EQ(Drain(), (std::vector<std::string>{"Pte Ames is low on ammo.", "Pte Ames is out of ammo."}));
    EXPECT_EQ(r.low_ammo_reported, 1);
    EXPECT_EQ(r.out_of_ammo_reported, 1);

    soldier& fallen = Rifleman(5, {3, 0, 3});
    fallen.health = 4;
    SetGameClock(GetGameClock() + 120000);
    u.check_ammunition();
    EXPECT_EQ(u.ammo[0][0], 5);
    EXPECT_EQ(r.low_ammo_reported, 0);
    EXPECT_EQ(r.out_of_ammo_reported, 0);
    EXPECT_TRUE(Drain().empty());
}

TEST_F(Ammunition, SharingTakesFromFallenComradesOfTheSideUpToTheStartingLoad) {
    const struct {
        const char* what;
        int kind, health, side;
        float dx;
        int weapon;  // the comrade's weapon row in his slot 1
        bool crewman, vehicle, comrade_crewman;
        uint8_t flags;  // extra flags on the unit's record
        int rifle, grenades;
        bool moved;
    } cases[] = {
        {"defend, dead", 3, 4, 0, 9, kRifle, false, false, false, 0, 6, 3, true},
        {"ambush, incapacitated", 4, 3, 0, 9, kRifle, false, false, false, 0, 6, 3, true},
        {"hide", 5, 4, 0, -9.9f, kRifle, false, false, false, 0, 6, 3, true},
        {"wounded comrade", 3, 2, 0, 9, kRifle, false, false, false, 0, 2, 1, false},
        {"fit comrade", 3, 1, 0, 9, kRifle, false, false, false, 0, 2, 1, false},
        {"the other side", 3, 4, 1, 9, kRifle, false, false, false, 0, 2, 1, false},
        {"out of reach", 3, 4, 0, 10, kRifle, false, false, false, 0, 2, 1, false},
        {"another weapon: grenades only", 3, 4, 0, 9, kMachinePistol, false, false, false, 0, 2, 3, true},
        {"a spent record: grenades only", 3, 4, 0, 9, kRifle, false, false, false, 0x02, 2, 3, true},
        {"a charge gone off: grenades only", 3, 4, 0, 9, kRifle, false, false, false, SlotChargeWentOff, 2, 3, true},
        {"a crewman takes nothing", 3, 4, 0, 9, kRifle, true, false, false, 0, 2, 1, false},
        {"a vehicle unit takes nothing", 3, 4, 0, 9, kRifle, false, true, false, 0, 2, 1, false},
        {"nothing from a crewman", 3, 4, 0, 9, kRifle, false, false, true, 0, 2, 1, false},
    };
    for (const auto& c : cases) {
        TheScenario->delete_all_units();
        Order(c.kind);
        soldier& u = Rifleman(1, {10, 0, 10});
        u.ammo[0][0] = 2;
        u.ammo[3][0] = 1;
        u.unit_record[21] = 6;       // slot 0, type 0
        u.unit_record[21 + 15] = 3;  // grenades, type 0
        u.aboard_vehicle = c.crewman;
        if (c.vehicle) u.vehicle_kind = 1;
        Record(u).flags |= c.flags;

        soldier& comrade = NewUnit(kRifleman, false, c.side);
        comrade.health = c.health;
        comrade.position = {10 + c.dx, 0, 10.5f};
        comrade.aboard_vehicle = c.comrade_crewman;
        comrade.weapon_slots[1] = comrade.new_weapon_slot(c.weapon, 1);
        comrade.ammo[1][0] = 10;
        comrade.ammo[3][0] = 5;

        EXPECT_EQ(u.share_ammunition(), c.moved) << c.what;
        EXPECT_EQ(u.ammo[0][0], c.rifle) << c.what;
        EXPECT_EQ(u.ammo[3][0], c.grenades) << c.what;
        EXPECT_EQ(comrade.ammo[1][0], 10 - (c.rifle - 2)) << c.what;
        EXPECT_EQ(comrade.ammo[3][0], 5 - (c.grenades - 1)) << c.what;
        EXPECT_EQ(u.resupply_timer.period, c.crewman || c.vehicle ? 0 : 120000) << c.what;
    }
}

TEST_F(Ammunition, SharingWaitsForAHeldPositionAndThenEvery120Seconds) {
    soldier& u = EmptyRifleman();
    soldier& fallen = FallenComrade();

    // Moves and fire orders leave the timer alone.
    for (int kind : {0, 1, 2, 6, 7, 8}) {
        Order(kind);
        EXPECT_FALSE(u.share_ammunition()) << kind;
        EXPECT_EQ(u.resupply_timer.period, 0) << kind;
    }
    EXPECT_EQ(u.ammo[0][0], 0);

    Order(3);
    ASSERT_TRUE(u.share_ammunition());
    EXPECT_EQ(u.ammo[0][0], 10);
    fallen.ammo[0][0] = 4;
    EXPECT_FALSE(u.share_ammunition());
    SetGameClock(GetGameClock() + 119999);
    EXPECT_FALSE(u.share_ammunition());
    SetGameClock(GetGameClock() + 1);
    EXPECT_TRUE(u.share_ammunition());
    EXPECT_EQ(u.ammo[0][0], 14);
    // With nothing left to take the attempt still restarts the wait.
    SetGameClock(GetGameClock() + 120000);
    EXPECT_FALSE(u.share_ammunition());
    EXPECT_EQ(u.resupply_timer.watch.GetElapsed(), 0u);
}

// The group is asked with decisions allowed: one without any order takes
// its default defence (kind 3) then and there, so its men share.
TEST_F(Ammunition, AGroupWithoutAnOrderTakesItsDefaultDefenceAndShares) {
    soldier& u = EmptyRifleman();
    soldier& fallen = FallenComrade();
    Order(-1);
    ASSERT_FALSE(group_->orders.own_order.valid);
    EXPECT_TRUE(u.share_ammunition());
    EXPECT_EQ(u.ammo[0][0], 10);
    EXPECT_EQ(fallen.ammo[0][0], 0);
    EXPECT_EQ(u.resupply_timer.period, 120000);
    ASSERT_TRUE(group_->orders.own_order.valid);
    EXPECT_EQ(group_->orders.own_order.kind, 3);
    EXPECT_EQ(group_->orders.own_order.range, 150);
}

}  // namespace
