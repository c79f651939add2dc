// Vehicle damage: hit facing and location, armour, crew losses and their
// results, knock-out and destruction; the crewman's mount fire and the
// engine sound of the unit tick.
#include <gtest/gtest.h>

#include <cmath>

#include "battle/options.h"
#include "hits_fixture.h"
#include "kit/frame.h"

namespace {

constexpr float kPi = 3.14159265f;

class VehicleDamage : public HitsFixture {
protected:
    // The lorry (armour class 2, category 11) with its three riflemen, its
    // crew count `aboard`.
    full_group* Lorry(int aboard, int side = 0) {
        full_group* g = Build(3004, side);
        g->group_vehicle->type[35] = aboard;
        return g;
    }
};

TEST_F(VehicleDamage, FromAboveAlwaysTheTop) {
    full_group* g = Lorry(3);
    vehicle& v = *g->group_vehicle;
    SetArmour(v.type, 10, 3, 0);  // top weights: location 3 only
    for (uint32_t seed = 1; seed < 300; ++seed) {
        SeedCrtRand(seed);
        int32_t location = -1, facing = -1;
        v.choose_hit_location(Vec3{0.0f, -50.5f, 0.0f}, 1.0f, location, facing);
        ASSERT_EQ(facing, 3) << seed;
        ASSERT_EQ(location, 3);
        ASSERT_EQ(RandDrawCount, 2u) << "no side draw for a top hit";
    }
}

TEST_F(VehicleDamage, FacingFoldsAcrossTheSeam) {
    full_group* g = Lorry(3);
    vehicle& v = *g->group_vehicle;
    SetArmour(v.type, 10, 1, 0);
    struct Case {
        float heading, facing_of_unit;
        int facing;
    } cases[] = {
        {0.1f, 6.2f, 2},          // along the hull across the seam: from behind
        {6.2f, 0.1f, 2},
        {0.1f + kPi, 6.2f, 0},    // against it: from ahead
        {1.0f, 1.0f, 2},
        {1.0f + kPi, 1.0f, 0},
    };
    // Level hits are never from the top; a side draw below 900 stays under
    // |cos a| for these, so never the side.
    for (const Case& c : cases) {
        SeedWhere(2, [](const std::vector<int>& d) { return d[1] % 1000 < 900; });
        g->first_unit->facing = c.facing_of_unit;
        int32_t location = -1, facing = -1;
        v.choose_hit_location(Vec3{0.0f, 0.0f, 1.0f}, c.heading, location, facing);
        EXPECT_EQ(facing, c.facing) << c.heading << " on " << c.facing_of_unit;
        EXPECT_EQ(location, 1);
    }
    // Across the hull (a = pi / 2): the side whatever the draw.
    SeedWhere(2, [](const std::vector<int>& d) { return d[1] % 1000 == 5; });
    g->first_unit->facing = 0.0f;
    int32_t location = -1, facing = -1;
    v.choose_hit_location(Vec3{1.0f, 0.0f, 0.0f}, kPi / 2, location, facing);
    EXPECT_EQ(facing, 1);
}

TEST_F(VehicleDamage, LocationWeightsWalkInOrder) {
    full_group* g = Lorry(3);
    vehicle& v = *g->group_vehicle;
    // Front weights 10, 20, 0, 5, 5 and location 5 weight 10: total 50.
    const int weights[6] = {10, 20, 0, 5, 5, 10};
    for (int k = 0; k < 5; ++k) v.type[120 + k] = weights[k];
    v.type[130] = weights[5];
    g->first_unit->facing = 0.0f;
    struct Case {
        int draw, location;
    } cases[] = {{0, 0}, {9, 0}, {10, 1}, {29, 1}, {30, 3}, {34, 3}, {35, 4}, {39, 4}, {40, 5}, {49, 5}};
    for (const Case& c : cases) {
        // Level and along the hull: neither the top nor the side whatever
        // the first two draws; the third picks the location.
        SeedWhere(3, [&](const std::vector<int>& d) { return d[2] % 50 == c.draw; });
        int32_t location = -1, facing = -1;
        v.choose_hit_location(Vec3{0.0f, 0.0f, 1.0f}, 0.0f, location, facing);
        EXPECT_EQ(location, c.location) << c.draw;
        EXPECT_EQ(facing, 2);
    }
}

TEST_F(VehicleDamage, ArmourByLocationAndFacingAndItsSounds) {
    full_group* g = Lorry(3);
    vehicle& v = *g->group_vehicle;
    SetArmour(v.type, 0, 0, 0);
    // Armour positions: location 0 104 + facing, 1 108, 2 109 + facing, 3 113 + facing, 4 118, 5 119.
    struct Case {
        int location, facing, position;
    } cases[] = {{0, 0, 104}, {0, 3, 107}, {1, 2, 108}, {2, 1, 110}, {3, 3, 116}, {4, 0, 118}, {5, 2, 119}};
    for (const Case& c : cases) {
        SetArmour(v.type, 0, 0, 0);
        v.type[c.position] = 40;
        // Effect 20 is half of 40: only draw 0 gets through.
        NextDraw(1);
        EXPECT_FALSE(v.armour_test(c.location, c.facing, 1, 20, 0)) << c.position;
        NextDraw(0);
        EXPECT_TRUE(v.armour_test(c.location, c.facing, 1, 20, 0)) << c.position;
        // Cover adds to the armour: 20 against 40 + 40 never gets through.
        NextDraw(0);
        EXPECT_FALSE(v.armour_test(c.location, c.facing, 1, 20, 40)) << c.position;
    }
    // Type 2 against location 4 always penetrates, without a draw.
    v.type[118] = 1000;
    sounds.clear();
    SeedCrtRand(1);
    EXPECT_TRUE(v.armour_test(4, 0, 2, 21, 0));
    EXPECT_EQ(RandDrawCount, 0u);
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].id, 703);
    EXPECT_TRUE(sounds[0].take_oldest);
    EXPECT_EQ(sounds[0].at, g->centre);
    sounds.clear();
    v.armour_test(4, 0, 2, 20, 0);
    EXPECT_EQ(sounds[0].id, 705);
    EXPECT_FALSE(sounds[0].take_oldest);
    EXPECT_FALSE(sounds[0].looped);
}

TEST_F(VehicleDamage, DamageTablesAndArmourClassOneLosses) {
    // Thresholds by location: crew losses 0-4 and effects 0-10.
    const int crew[6][5] = {{100, 500, 800, 900, 1000}, {750, 900, 1000, 0, 0}, {100, 500, 650, 750, 1000},
                            {100, 650, 800, 900, 1000}, {400, 700, 900, 1000, 0}, {0, 0, 0, 0, 1000}};
    const int effect[6][11] = {{200, 300, 450, 500, 550, 0, 0, 0, 0, 700, 1000},
                               {100, 0, 0, 0, 0, 0, 0, 0, 0, 750, 1000},
                               {100, 200, 350, 400, 450, 500, 0, 0, 0, 700, 1000},
                               {150, 0, 0, 0, 0, 400, 700, 800, 900, 0, 1000},
                               {300, 0, 400, 0, 0, 0, 0, 0, 0, 700, 1000},
                               {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1000}};
    auto first_above = [](const int* t, int n, int d) {
        for (int k = 0; k < n; ++k)
            if (t[k] > d) return k;
        return 0;
    };
    full_group* lorry = Lorry(3);
    full_group* gun = Build(3003);
    ASSERT_EQ(lorry->group_vehicle->armour_class, 2);
    ASSERT_EQ(gun->group_vehicle->armour_class, 1);
    for (int location = 0; location < 6; ++location)
        for (int k = 0; k < 16; ++k) {
            // Each threshold and the draw just below it, once on the crew
            // draw and once on the effect draw.
            const int t = k < 5 ? crew[location][k] : effect[location][k - 5];
            for (int shift : {0, -1})
                for (int which : {0, 1}) {
                    const int d = std::max(0, std::min(999, t + shift));
                    for (full_group* g : {lorry, gun}) {
                        const uint32_t seed =
                            SeedWhere(2, [&](const std::vector<int>& r) { return r[which] % 1000 == d; });
                        const std::vector<int> r = Draws(seed, 2);
                        SeedCrtRand(seed);
                        int32_t n = -1, e = -1;
                        g->group_vehicle->non_penetrating_damage(location, n, e);
                        int want = first_above(crew[location], 5, r[0] % 1000);
                        if (g == gun) want = want < 2 ? 0 : 4;
                        ASSERT_EQ(n, want) << location << " draws " << r[0] % 1000 << " " << r[1] % 1000;
                        ASSERT_EQ(e, first_above(effect[location], 11, r[1] % 1000)) << location << " draw " << d;
                        ASSERT_EQ(RandDrawCount, 2u);
                    }
                }
        }
    // Penetration: no-effect chance first, then three draws below 30.
    for (full_group* g : {lorry, gun}) {
        vehicle& v = *g->group_vehicle;
        SetArmour(v.type, 0, 0, 40);
        for (uint32_t seed = 1; seed < 400; ++seed) {
            const std::vector<int> r = Draws(seed, 4);
            SeedCrtRand(seed);
            const int n = v.penetrating_damage(2);
            int want = 0;
            if (r[0] % 100 >= 40) {
                want = (r[1] % 100 < 30) + (r[2] % 100 < 30) + (r[3] % 100 < 30);
                if (g == gun) want = want < 2 ? 0 : 4;
                ASSERT_EQ(RandDrawCount, 4u);
            } else {
                ASSERT_EQ(RandDrawCount, 1u);
            }
            ASSERT_EQ(n, want) << seed;
        }
    }
}

TEST_F(VehicleDamage, CrewLossFourKillsBothAndDestroys) {
    full_group* g = Lorry(2);
    vehicle& v = *g->group_vehicle;
    soldier& enemy = Man(10, 10, 1);
    soldier* c1 = g->first_unit->next_in_group;
    soldier* c2 = c1->next_in_group;
    soldier* c3 = c2->next_in_group;
    c3->health = 4;  // only two aboard
    v.hull_position = SmallMap::At(4, 4, 0.0f);
    v.apply_damage(4, 0, &enemy);
    EXPECT_EQ(c1->health, 4);
    EXPECT_EQ(c2->health, 4);
    EXPECT_EQ(c1->morale_state, 6);
    EXPECT_EQ(v.type[35], 0);
    EXPECT_TRUE(v.destroyed && v.immobilised && v.damaged);
    EXPECT_EQ(g->first_unit->health, 4) << "the vehicle unit dies";
    EXPECT_EQ(g->status, 5);
    EXPECT_EQ(enemy.facts.statistics[3], 2) << "two men";
    EXPECT_EQ(enemy.facts.statistics[0], 1) << "category 11 counts in statistic 0";
    EXPECT_EQ(FirstRoundInFlight, nullptr) << "destroyed by losses, not by its effect: no blast";

    // Message 38 has no line, only its voice: one kit draw. The dead group has nobody left to kill.
    full_group* wreck = Lorry(0);
    for (soldier* m = wreck->first_unit; m; m = m->next_in_group) m->health = 4;
    SeedKitRand(1);
    wreck->group_vehicle->destroy(nullptr, false);
    EXPECT_EQ(KitRandomDrawCount, 1u);
    EXPECT_EQ(wreck->status, 5);

    // Effect 10 from the start explodes: a blast of row 4 at the hull.
    full_group* other = Lorry(3);
    vehicle& w = *other->group_vehicle;
    w.hull_position = SmallMap::At(6, 6, 0.0f);
    SeedCrtRand(1);
    w.apply_damage(0, 10, &enemy);
    EXPECT_TRUE(w.destroyed);
    ASSERT_NE(FirstRoundInFlight, nullptr);
    EXPECT_EQ(FirstRoundInFlight->weapon, kBlastRow);
    EXPECT_EQ(FirstRoundInFlight->from, w.hull_position);
    EXPECT_EQ(FirstRoundInFlight->to, w.hull_position);
    EXPECT_EQ(enemy.facts.statistics[0], 2);
    // Statistics by category: 8-10 and 18 count 1, 14-16 and 20 count 2.
    const int categories[][2] = {{8, 1}, {18, 1}, {13, 0}, {19, 0}, {14, 2}, {20, 2}, {3, -1}};
    for (const auto& c : categories) {
        full_group* h = Lorry(1);
        Group_data_base->rows[h->type_row][21] = c[0];
        int before[3] = {enemy.facts.statistics[0], enemy.facts.statistics[1], enemy.facts.statistics[2]};
        h->group_vehicle->destroy(&enemy, false);
        for (int s = 0; s < 3; ++s)
            EXPECT_EQ(enemy.facts.statistics[s], before[s] + (s == c[1])) << "category " << c[0];
        Group_data_base->rows[h->type_row][21] = 11;
    }
}

TEST_F(VehicleDamage, KilledOccupantIsNeverADeadMan) {
    full_group* g = Lorry(3);
    vehicle& v = *g->group_vehicle;
    soldier& enemy = Man(10, 10, 1);
    soldier* c1 = g->first_unit->next_in_group;
    soldier* c2 = c1->next_in_group;
    soldier* c3 = c2->next_in_group;
    c1->health = 4;
    v.type[35] = 2;
    // Whatever the n, the first man still up is taken.
    for (int32_t n : {0, 1, 2}) {
        c2->health = c3->health = 1;
        v.type[35] = 2;
        enemy.facts.statistics[3] = 0;
        EXPECT_TRUE(v.kill_occupant(n, &enemy));
        EXPECT_EQ(c2->health, 4) << n;
        EXPECT_EQ(c3->health, 1) << n;
        EXPECT_EQ(v.type[35], 1);
        EXPECT_EQ(enemy.facts.statistics[3], 1);
    }
    c2->health = c3->health = 4;
    v.type[35] = 1;
    EXPECT_FALSE(v.kill_occupant(1, &enemy)) << "nobody up";
    EXPECT_EQ(v.type[35], 1);
    v.type[35] = 0;
    EXPECT_FALSE(v.kill_occupant(0, &enemy));
}

TEST_F(VehicleDamage, CrewLossOnArmourClassTwoKnocksOut) {
    full_group* g = Lorry(3);
    vehicle& v = *g->group_vehicle;
    soldier* c1 = g->first_unit->next_in_group;
    SeedCrtRand(2);
    v.apply_damage(1, 0, nullptr);
    EXPECT_EQ(RandDrawCount, 1u) << "the draw for the victim is still made";
    EXPECT_EQ(c1->health, 4);
    EXPECT_EQ(v.type[35], 2);
    EXPECT_TRUE(v.knocked_out);
    EXPECT_EQ(g->first_unit->health, 3);
    EXPECT_EQ(g->status, 3);
    for (soldier* m = c1->next_in_group; m; m = m->next_in_group) EXPECT_EQ(m->morale_state, 6);
    for (int32_t o : v.mount_occupants) EXPECT_EQ(o, -1) << "nobody sits in it";
    EXPECT_FALSE(v.destroyed);
}

TEST_F(VehicleDamage, ImmobilisedTwiceOnlyMarksDamage) {
    full_group* g = Lorry(3);
    vehicle& v = *g->group_vehicle;
    v.apply_damage(0, 9, nullptr);
    EXPECT_TRUE(v.immobilised);
    EXPECT_EQ(g->first_unit->actions[0].type, UNIT_ACT_IMMOBILISED);
    const int32_t messages = battle->messages.message_count();
    g->first_unit->clear_actions();
    v.damaged = 0;
    v.apply_damage(0, 9, nullptr);
    EXPECT_TRUE(v.damaged);
    EXPECT_EQ(g->first_unit->actions[0].type, -1);
    EXPECT_EQ(battle->messages.message_count(), messages);
    EXPECT_FALSE(v.knocked_out || v.destroyed);
}

TEST_F(VehicleDamage, MountKnockedOutLeavesItsSeat) {
    full_group* g = Build(3003);
    vehicle& v = *g->group_vehicle;
    soldier* c1 = g->first_unit->next_in_group;
    ASSERT_EQ(v.mount_occupants[0], c1->index);
    v.apply_damage(0, 1, nullptr);  // set 0 mount 0
    EXPECT_TRUE(v.damaged);
    EXPECT_EQ(v.mount_destroyed[0], 1);
    EXPECT_TRUE(weapon_slot_table[v.mount_record(0, 0)]->flags & (1 << 2));
    EXPECT_EQ(v.mount_occupants[0], -1);
    EXPECT_EQ(v.mount_occupants[4], c1->index) << "set 1 mount 0 still seats the first man";
    v.apply_damage(0, 8, nullptr);  // set 1 mount 3: no record there
    EXPECT_EQ(v.mount_destroyed[7], 0);
}

TEST_F(VehicleDamage, MountBearsWithinItsTraverseInRadians) {
    full_group* g = Build(3003);
    vehicle& v = *g->group_vehicle;
    weapon_slot& set0 = *weapon_slot_table[v.mount_record(0, 0)];
    weapon_slot& set1 = *weapon_slot_table[v.mount_record(1, 0)];
    Weapon_data_base->rows[set0.weapon][18] = 30;
    Weapon_data_base->rows[set1.weapon][18] = 30;
    v.hull_heading = 1.0f;
    v.turret_heading = 3.0f;
    struct Case {
        const weapon_slot* record;
        float heading;
        bool bears;
    } cases[] = {
        {&set0, 1.5f, true},    // 28.6 degrees off the hull
        {&set0, 1.6f, false},   // 34.4
        {&set0, 0.5f, true},
        {&set1, 3.5f, true},    // the turret
        {&set1, 1.5f, false},
    };
    for (const Case& c : cases) EXPECT_EQ(v.mount_can_bear(c.heading, *c.record), c.bears) << c.heading;
    v.hull_heading = 0.1f;
    EXPECT_TRUE(v.mount_can_bear(6.2f, set0)) << "across the seam";
    EXPECT_FALSE(v.mount_can_bear(5.5f, set0));
}

// A mount whose model part turns bears by where that part points, not by
// the hull or turret heading of its group.
TEST_F(VehicleDamage, AMountWithATurningPartBearsByThePartsHeading) {
    full_group* g = Build(3003);
    vehicle& v = *g->group_vehicle;
    ASSERT_NE(v.unit, nullptr);
    weapon_slot& set0 = *weapon_slot_table[v.mount_record(0, 0)];
    weapon_slot& set1 = *weapon_slot_table[v.mount_record(1, 0)];
    Weapon_data_base->rows[set0.weapon][18] = 30;
    Weapon_data_base->rows[set1.weapon][18] = 30;
    v.hull_heading = 1.0f;
    v.turret_heading = 3.0f;
    v.unit->facing = 1.0f;
    v.unit->position = {10, 0, 20};
    kit::Frame* root = kit::Frame::Create();
    kit::Frame* turret = kit::Frame::Create();
    kit::Frame* hull_mg = kit::Frame::Create();
    root->AddChild(turret);
    root->AddChild(hull_mg);
    // The turret's part turned 0.5 rad toward the larger heading (its frame
    // about y by -28.65 degrees); the hull gun's part not at all.
    turret->Rotate({0, 1, 0}, -0.5f * 180.0f / kPi, kit::CombineOp::Replace);
    v.mounts[4].frame = turret;
    v.mounts[0].frame = hull_mg;
    v.mount_parts[4] = v.mount_parts[0] = 1;
    struct Case {
        const weapon_slot* record;
        float heading;
        bool bears;
    } cases[] = {
        {&set1, 1.5f, true},    // the part points at 1.5
        {&set1, 2.1f, false},   // 34.4 degrees off the part
        {&set1, 3.0f, false},   // the turret heading no longer counts
        {&set0, 1.4f, true},    // the hull gun's part along the hull
        {&set0, 1.6f, false},
    };
    for (const Case& c : cases) EXPECT_EQ(v.mount_can_bear(c.heading, *c.record), c.bears) << c.heading;
    // Turned with the unit, the part bears where the unit now faces.
    v.unit->facing = 5.0f;
    EXPECT_TRUE(v.mount_can_bear(5.5f, set1));
    EXPECT_FALSE(v.mount_can_bear(1.5f, set1));
    v.mounts[4].frame = v.mounts[0].frame = nullptr;
    v.mount_parts[4] = v.mount_parts[0] = 0;
    kit::Frame::DestroyHierarchy(root);
}

TEST_F(VehicleDamage, CrewmanFiresOtherMountsAtOnceTheMainOneThroughTheVehicle) {
    full_group* g = Build(3003);
    vehicle& v = *g->group_vehicle;
    soldier& q = *g->first_unit;
    soldier* main_gunner = g->first_unit->next_in_group;
    soldier* other_gunner = main_gunner->next_in_group;
    ASSERT_EQ(main_gunner->weapon_slots[0], v.mount_record(0, 0));
    ASSERT_EQ(other_gunner->weapon_slots[0], v.mount_record(1, 0));
    for (int32_t w : {kRifle, kMachinePistol}) Weapon_data_base->rows[w][18] = 180;
    for (soldier* m : {main_gunner, other_gunner}) {
        m->fire.firing = 1;
        m->fire.bearing = 0.0f;
        m->fire.shots_fired = 0;
        m->fire.target_unit = -1;  // point fire: a shot is its hit draw and scatter
        m->fire.burst_length = 10;
    }
    // A shot is seen by the draws it makes.
    uint64_t draws = RandDrawCount;
    auto shot = [&draws] {
        const bool fired = RandDrawCount != draws;
        draws = RandDrawCount;
        return fired;
    };

    other_gunner->vehicle_fire_step();
    EXPECT_TRUE(shot()) << "fired at once";
    EXPECT_EQ(q.find_action(UNIT_ACT_FIRE), -1);
    EXPECT_EQ(other_gunner->reload_pending, 0);

    main_gunner->vehicle_fire_step();
    EXPECT_TRUE(shot());
    const int32_t k = q.find_action(UNIT_ACT_FIRE);
    ASSERT_GE(k, 0);
    EXPECT_EQ(q.actions[k].p1, main_gunner->fire_delay_ms());
    EXPECT_EQ(main_gunner->reload_pending, 1);
    main_gunner->vehicle_fire_step();
    EXPECT_FALSE(shot()) << "not while the vehicle's fire is queued";

    // Out of traverse, not firing, or a knocked-out vehicle: nothing.
    Weapon_data_base->rows[kMachinePistol][18] = 10;
    other_gunner->fire.bearing = 2.0f;
    other_gunner->vehicle_fire_step();
    EXPECT_FALSE(shot()) << "out of traverse";
    other_gunner->fire.bearing = 0.0f;
    other_gunner->fire.firing = 0;
    other_gunner->vehicle_fire_step();
    EXPECT_FALSE(shot()) << "not firing";
    other_gunner->fire.firing = 1;
    v.knocked_out = 1;
    other_gunner->vehicle_fire_step();
    EXPECT_FALSE(shot()) << "knocked out";
}

TEST_F(VehicleDamage, EngineSoundWithinReachOneLowerWhileMoving) {
    display.has_eye = true;
    Vec3& eye = display.eye;
    full_group* g = Lorry(3);
    soldier& u = *g->first_unit;
    u.position = Vec3{100.0f, 0.0f, 100.0f};
    battle->vehicle_count = 3;  // reach 400 / 4 = 100
    eye = Vec3{200.0f, 50.0f, 100.0f};
    u.action = UNIT_ACT_REST;
    u.engine_sound_step();
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].id, 605) << "category 11";
    EXPECT_TRUE(sounds[0].looped);
    EXPECT_TRUE(sounds[0].take_oldest);
    EXPECT_EQ(u.engine_sound, 7);
    EXPECT_EQ(u.engine_sound_state, 605);

    u.engine_sound_step();  // still playing: it follows the unit
    EXPECT_EQ(sounds.size(), 1u);
    EXPECT_EQ(updated, (std::vector<int32_t>{7}));

    u.action = 21;
    u.engine_sound_step();
    EXPECT_EQ(stopped, (std::vector<int32_t>{7}));
    ASSERT_EQ(sounds.size(), 2u);
    EXPECT_EQ(sounds[1].id, 604);

    playing = false;  // ran out: started again
    u.engine_sound_step();
    EXPECT_EQ(sounds.size(), 3u);
    playing = true;

    eye = Vec3{100.0f, 0.0f, 201.0f};
    u.engine_sound_step();
    EXPECT_EQ(stopped.size(), 2u);
    EXPECT_EQ(u.engine_sound, 30);
    EXPECT_EQ(u.engine_sound_state, 0);
    u.engine_sound_step();
    EXPECT_EQ(stopped.size(), 2u) << "nothing left to stop";

    // Tracked categories 8 and 9 sound 607; an immobilised vehicle is silent.
    Group_data_base->rows[g->type_row][21] = 8;
    eye = u.position;
    u.action = UNIT_ACT_REST;
    u.engine_sound_step();
    EXPECT_EQ(sounds.back().id, 607);
    g->group_vehicle->immobilised = 1;
    u.engine_sound_step();
    EXPECT_EQ(u.engine_sound_state, 0);
    // With engine and effect sounds switched off nothing starts.
    g->group_vehicle->immobilised = 0;
    QV_AI::AIOptionsC options;
    options.unit_voices = 0;
    TheOptions = &options;
    const size_t played = sounds.size();
    u.engine_sound_step();
    EXPECT_EQ(sounds.size(), played);
    TheOptions = nullptr;
}

}  // namespace
