// Vehicles: the ammunition roll, the mount records, seating the crew and a
// crewman's magazine change.
#include <gtest/gtest.h>

#include "core/random.h"
#include "group_fixture.h"
#include "simulation/weapon_slot.h"

TEST(VehicleAmmoRoll, StaysWithinTheFormulaAndDrawsTwice) {
    // count, factor, lowest and highest: c x (f - 99) / 1000 and
    // c x (f + 99) / 1000, at least 1.
    struct Case {
        int32_t count, factor, low, high;
    } cases[] = {{1, 1000, 1, 1}, {5, 1000, 4, 5}, {5, 600, 2, 3}, {250, 900, 200, 249}, {1, 600, 1, 1}, {40, 1000, 36, 43}};
    for (const Case& c : cases) {
        bool saw_low = false, saw_high = false;
        for (uint32_t seed = 0; seed < 1000; ++seed) {
            SeedCrtRand(seed);
            const int32_t rolled = roll_vehicle_ammo(c.count, c.factor);
            ASSERT_GE(rolled, c.low) << c.count << " " << c.factor << " seed " << seed;
            ASSERT_LE(rolled, c.high) << c.count << " " << c.factor << " seed " << seed;
            ASSERT_EQ(RandDrawCount, 2u);
            saw_low |= rolled == c.low;
            saw_high |= rolled == c.high;
        }
        // The extremes of the larger counts need rare draws; the small ones show both.
        if (c.count == 5) { EXPECT_TRUE(saw_low && saw_high) << c.count << " " << c.factor; }
    }
    SeedCrtRand(1);
    EXPECT_EQ(roll_vehicle_ammo(0, 1000), 0);
    EXPECT_EQ(roll_vehicle_ammo(-3, 1000), 0);
    EXPECT_EQ(RandDrawCount, 0u) << "no draw for an empty count";
}

using VehicleSetUp = GroupFixture;

TEST_F(VehicleSetUp, TypeCopyArmourAndOneRollPerPositiveCount) {
    team& crew = *team_table[battle->new_team()];
    crew.side = 1;
    SeedCrtRand(5);
    ASSERT_TRUE(crew.create_vehicle(kGun));
    EXPECT_EQ(RandDrawCount, 6u) << "three positive counts";
    vehicle& v = *crew.team_vehicle;
    EXPECT_EQ(crew.vehicle_index, v.index);
    EXPECT_EQ(v.type[9], 1) << "the type row";
    EXPECT_EQ(v.armour_class, 1);
    EXPECT_EQ(crew.armour_class, 1);
    EXPECT_STREQ(v.name, "Gun");
    EXPECT_FLOAT_EQ(v.speed_value, 0.2f);
    // Supply 1 gives factor 900: 5 rolls 4 or 5, 2 rolls 1 or 2, 4 rolls 3 or 4.
    EXPECT_GE(v.ammo(0, 0, 0), 4);
    EXPECT_LE(v.ammo(0, 0, 0), 5);
    EXPECT_GE(v.ammo(0, 0, 3), 1);
    EXPECT_LE(v.ammo(0, 0, 3), 2);
    EXPECT_GE(v.ammo(1, 0, 1), 3);
    EXPECT_LE(v.ammo(1, 0, 1), 4);
    EXPECT_EQ(v.ammo(0, 1, 0), 0);

    struct Armour {
        int vehicle_class, armour;
    } classes[] = {{0, 2}, {3, 2}, {4, 1}, {5, 1}, {6, 3}, {9, 3}};
    for (const Armour& a : classes) {
        Vehicle_data_base->rows[1][24] = a.vehicle_class;
        team& other = *team_table[battle->new_team()];
        ASSERT_TRUE(other.create_vehicle(kGun));
        EXPECT_EQ(other.team_vehicle->armour_class, a.armour) << a.vehicle_class;
    }
}

TEST_F(VehicleSetUp, MountRecordsLoadTheFirstTypeAndReplaceTheWeaponId) {
    full_group* g = Build(3003);
    vehicle& v = *g->group_vehicle;
    const int32_t k = v.mount_record(0, 0);
    ASSERT_GE(k, 0);
    const weapon_slot& r = *weapon_slot_table[k];
    EXPECT_EQ(r.weapon, kRifle);
    EXPECT_EQ(r.owner_unit, g->first_unit->index);
    EXPECT_EQ(r.owner_team, g->first_team->index);
    EXPECT_EQ(r.owner_extra[1], v.index);
    EXPECT_EQ(r.mount_position, 0);
    EXPECT_EQ(r.mount_group, 0);
    EXPECT_EQ(r.slot_number, -1);
    EXPECT_EQ(r.loaded_ammo, 0);
    EXPECT_EQ(r.requested_ammo, 0);
    EXPECT_EQ(r.flags & (SlotMagazineLoaded | SlotMade), SlotMagazineLoaded | SlotMade);
    EXPECT_EQ(r.magazine_rounds, 2) << "the rifle's magazine";
    EXPECT_EQ(r.low_ammo_level, v.ammo(0, 0, 0) / 4);
    EXPECT_EQ(weapon_slot_table[v.mount_record(1, 0)]->loaded_ammo, 1);
    EXPECT_FALSE(v.mount_present(0, 1));
    EXPECT_FALSE(v.mount_present(2, 0));
    EXPECT_EQ(v.mount_record(2, 0), -1);
    EXPECT_FALSE(v.mount_disabled(2, 0));
    EXPECT_FALSE(v.is_out_of_action());
    g->status = GroupSurrendered;
    EXPECT_TRUE(v.is_out_of_action());
}

using VehicleCrew = GroupFixture;

TEST_F(VehicleCrew, CurrentSetSeatedFirstThenTheOther) {
    full_group* g = Build(3003);
    vehicle& v = *g->group_vehicle;
    soldier* c1 = g->first_unit->next_in_group;
    soldier* c2 = c1->next_in_group;
    soldier* c3 = c2->next_in_group;
    EXPECT_EQ(v.mount_occupants[0], c1->index);
    EXPECT_EQ(v.mount_occupants[4], c2->index);
    EXPECT_EQ(c1->weapon_slots[0], v.mount_record(0, 0));
    EXPECT_EQ(c1->forced_slot, 0);
    EXPECT_EQ(c1->forced_ammo, 0);
    EXPECT_EQ(c2->weapon_slots[0], v.mount_record(1, 0));
    EXPECT_EQ(c2->forced_ammo, 1);
    EXPECT_EQ(c3->weapon_slots[0], -1);
    EXPECT_EQ(c1->mount_position, -1) << "boarding gives no seat of its own";

    v.type[36] = 1;  // set 1 is current
    c1->health = 3;  // and the first crewman is out
    v.assign_crew_to_mounts();
    EXPECT_EQ(v.mount_occupants[4], c2->index);
    EXPECT_EQ(v.mount_occupants[0], c3->index);
    EXPECT_EQ(c1->weapon_slots[0], -1);
    EXPECT_EQ(c1->forced_slot, -1);

    // A destroyed mount and one without ammunition seat nobody.
    v.mount_destroyed[4] = 1;
    v.take_ammo(1000, 0, 0, 0);
    v.take_ammo(1000, 3, 0, 0);
    v.assign_crew_to_mounts();
    for (int32_t o : v.mount_occupants) EXPECT_EQ(o, -1);
}

TEST_F(VehicleCrew, NobodySitsInAKnockedOutVehicle) {
    for (int flag = 0; flag < 2; ++flag) {
        full_group* g = Build(3003);
        vehicle& v = *g->group_vehicle;
        (flag ? v.destroyed : v.knocked_out) = 1;
        v.assign_crew_to_mounts();
        for (int32_t o : v.mount_occupants) EXPECT_EQ(o, -1);
        for (soldier* u = g->first_unit->next_in_group; u; u = u->next_in_group) EXPECT_EQ(u->weapon_slots[0], -1);
    }
}

TEST_F(VehicleCrew, MagazineChangeTakesOneFromTheMount) {
    full_group* g = Build(3003);
    vehicle& v = *g->group_vehicle;
    soldier& gunner = *g->first_unit->next_in_group;
    weapon_slot* r = weapon_slot_table[v.mount_record(0, 0)];
    gunner.ammo[0][0] = 3;
    const int32_t before = v.ammo(0, 0, 0);
    ASSERT_GE(before, 1);
    gunner.expend_round(r);  // one of the magazine's two
    EXPECT_EQ(v.ammo(0, 0, 0), before);
    gunner.expend_round(r);  // empties it: a new one comes
    EXPECT_EQ(gunner.ammo[0][0], 2);
    EXPECT_EQ(v.ammo(0, 0, 0), before - 1);
    EXPECT_EQ(v.take_ammo(1000, 0, 0, 0), 0) << "never below 0";
}

// A crewman's slot-0 magazines are his mount's counts: his rounds, his
// magazine changes and his ammunition reports count what the mount holds,
// not what he carried on foot; leaving the mount leaves him none.
TEST_F(VehicleCrew, ASeatedCrewmanCountsHisMountsAmmunition) {
    full_group* g = Build(3003);
    vehicle& v = *g->group_vehicle;
    soldier& c1 = *g->first_unit->next_in_group;
    soldier& c2 = *c1.next_in_group;
    soldier& c3 = *c2.next_in_group;
    for (int32_t t = 0; t < 5; ++t) {
        EXPECT_EQ(c1.ammo[0][t], v.ammo(0, 0, t)) << t;
        EXPECT_EQ(c2.ammo[0][t], v.ammo(1, 0, t)) << t;
        EXPECT_EQ(c3.ammo[0][t], 0) << "no seat, no slot-0 magazines";
    }
    ASSERT_GE(v.ammo(0, 0, 0), 3);  // 5 rolled at factor 900, one loaded
    // Two rounds a rifle magazine, one of them loaded.
    EXPECT_EQ(c1.rounds_left(0, 0), v.ammo(0, 0, 0) * 2 + 2);
    const weapon_slot& r = *weapon_slot_table[v.mount_record(0, 0)];
    c1.preferred_slot = 0;
    c1.check_ammunition();
    EXPECT_EQ(r.low_ammo_reported, 0) << "a full mount is not low";

    // The first crewman out: the second takes the main mount, the third
    // the other set's.
    c1.health = 3;
    v.assign_crew_to_mounts();
    for (int32_t t = 0; t < 5; ++t) {
        EXPECT_EQ(c1.ammo[0][t], 0) << t;
        EXPECT_EQ(c2.ammo[0][t], v.ammo(0, 0, t)) << t;
        EXPECT_EQ(c3.ammo[0][t], v.ammo(1, 0, t)) << t;
    }
}
