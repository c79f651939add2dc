// Hits on men: location, protection, severity and outcome, the carried
// charge; blasts, the fire they start, craters, flame and support shells.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hits_fixture.h"
#include "simulation/rounds_in_flight.h"
#include "simulation/unit_hits.h"

namespace {

using UnitHits = HitsFixture;

TEST_F(UnitHits, HitLocationByDrawThreshold) {
    struct Case {
        int draw, location;
    } cases[] = {{0, 2}, {99, 2}, {100, 3}, {699, 3}, {700, 4}, {999, 4}};
    for (const Case& c : cases) {
        NextDraw(c.draw);
        EXPECT_EQ(roll_hit_location(), c.location) << c.draw;
        EXPECT_EQ(RandDrawCount, 1u);
    }
}

TEST_F(UnitHits, ProtectionLetsTwiceThroughStopsBelowHalfAndHalfOnlyOnZero) {
    soldier& u = Man(3, 3);
    u.protection[0] = 10;  // location 2
    u.protection[1] = 40;  // location 3
    u.protection[2] = 0;   // location 4
    struct Case {
        int location, effect, extra, draw;
        bool stopped;
    } cases[] = {
        {2, 20, 0, 999, false},  // twice the protection
        {2, 60, 0, 999, false},
        {2, 4, 0, 0, true},  // below half
        {2, 5, 0, 0, false},  // exactly half: only a draw of 0 gets through
        {2, 5, 0, 1, true},
        {2, 10, 0, 500, false},  // equal: chance one half
        {2, 10, 0, 501, true},
        {3, 20, 0, 0, false},  // zone 1 reads 40: 20 is exactly half
        {3, 20, 0, 1, true},
        {2, 10, 10, 0, false},  // extra cover adds: 10 is half of 20
        {2, 10, 10, 1, true},
        {4, 3, 6, 1, true},  // extra alone protects
        {4, 3, 6, 0, false},
        {2, 3, -10, 999, false},  // cover that cancels the protection: nothing left to stop it
        {2, 3, -20, 999, false},  // below nothing is still nothing
    };
    for (const Case& c : cases) {
        NextDraw(c.draw);
        EXPECT_EQ(u.protection_stops(c.location, c.effect, c.extra), c.stopped)
            << c.location << " " << c.effect << " " << c.extra << " " << c.draw;
        EXPECT_EQ(RandDrawCount, 1u);
    }
    // No protection and no extra cover: nothing to roll against.
    SeedCrtRand(3);
    EXPECT_FALSE(u.protection_stops(4, 0, 0));
    EXPECT_FALSE(u.protection_stops(4, 1000, -5));
    EXPECT_EQ(RandDrawCount, 0u);
}

TEST_F(UnitHits, SeverityTableAtEveryThreshold) {
    // Thresholds of severities 0-3 by band and zone (locations 2, 3, 4).
    const int table[3][3][4] = {
        {{500, 700, 900, 1000}, {500, 800, 950, 1000}, {500, 900, 975, 1000}},
        {{0, 100, 400, 1000}, {0, 400, 700, 1000}, {0, 600, 900, 1000}},
        {{0, 50, 200, 1000}, {0, 100, 500, 1000}, {0, 200, 700, 1000}},
    };
    const int locations[3] = {2, 3, 4};
    for (int band = 0; band < 3; ++band)
        for (int zone = 0; zone < 3; ++zone)
            for (int s = 0; s < 4; ++s) {
                const int t = table[band][zone][s];
                if (t == 0) continue;
                NextDraw(t - 1);
                EXPECT_EQ(roll_wound_severity(locations[zone], band), s) << band << zone << " draw " << t - 1;
                if (t == 1000) continue;
                NextDraw(t);
                int next = s + 1;
                while (table[band][zone][next] == t) ++next;
                EXPECT_EQ(roll_wound_severity(locations[zone], band), next) << band << zone << " draw " << t;
            }
    // Bands of a blast by whole thirds of the radius.
    struct Band {
        int d, r, band;
    } bands[] = {{0, 9, 2}, {3, 9, 2}, {4, 9, 1}, {6, 9, 1}, {7, 9, 0}, {8, 9, 0}, {2, 8, 2}, {3, 8, 1}, {5, 8, 1}, {6, 8, 0}};
    for (const Band& b : bands) EXPECT_EQ(area_wound_band(b.d, b.r), b.band) << b.d << " of " << b.r;
}

TEST_F(UnitHits, OutcomeTableByHealth) {
    soldier& u = Man(3, 3);
    // Severity 0-3 against health 1, 2, 3: 0 none, 1 wounded, 2 incapacitated, 3 killed.
    const int outcome[4][3] = {{0, 0, 0}, {1, 2, 3}, {2, 3, 3}, {3, 3, 3}};
    for (int s = 0; s < 4; ++s)
        for (int h = 1; h <= 3; ++h) {
            u.health = h;
            EXPECT_EQ(u.wound_outcome(s), outcome[s][h - 1]) << s << " " << h;
        }
    u.health = 1;
    EXPECT_EQ(u.wound_outcome(7), 3);
    u.health = 4;
    EXPECT_EQ(u.wound_outcome(3), 0) << "the dead take no more";
}

TEST_F(UnitHits, WoundThenIncapacitateThenNothingMore) {
    soldier& u = Man(3, 3);
    soldier& enemy = Man(8, 8, 1);
    u.set_morale_state(2);
    // The group already knows it is under fire, so only the wound messages count.
    group_table[u.group]->engaged = 1;
    const int32_t messages = battle->messages.message_count();

    SeedCrtRand(1);
    u.take_hit(3, 0, &enemy);
    EXPECT_EQ(u.health, 1);
    EXPECT_EQ(battle->messages.message_count(), messages) << "severity 0 posts nothing";
    EXPECT_EQ(RandDrawCount, 0u);

    u.take_hit(3, 1, &enemy);
    EXPECT_EQ(u.health, 2);
    EXPECT_EQ(u.wounds, 1);
    EXPECT_EQ(u.anim.inserted_animation, 204);
    EXPECT_EQ(u.actions[0].type, -1);
    EXPECT_EQ(u.actions[0].value, 206);
    EXPECT_EQ(u.actions[0].p1, -10);
    EXPECT_EQ(u.morale_state, 4) << "two steps worse";
    EXPECT_EQ(battle->messages.message_count(), messages + 1);
    EXPECT_EQ(u.killed_by, nullptr);

    u.take_hit(3, 1, &enemy);  // wounded and hit with 1 again
    EXPECT_EQ(u.health, 3);
    EXPECT_EQ(u.casualty_state, 3);
    EXPECT_EQ(u.wounds, 1);
    EXPECT_EQ(u.morale_state, 6);
    EXPECT_EQ(u.killed_by, &enemy);
    EXPECT_EQ(enemy.facts.statistics[3] + enemy.facts.statistics[4], 0) << "not a kill yet";
    EXPECT_EQ(battle->messages.message_count(), messages + 2);

    u.take_hit(3, 2, &enemy);
    EXPECT_EQ(u.health, 4);
    EXPECT_EQ(u.casualty_state, 4);
    EXPECT_EQ(enemy.facts.statistics[3], 1);

    // A killing hit by a man of the same side counts nothing; rank 5 counts in element 4.
    soldier& friendly = Man(4, 4);
    soldier& officer = Man(5, 5, 1);
    officer.facts.rank = 5;
    soldier& other = Man(6, 6);
    other.take_hit(3, 3, &friendly);
    EXPECT_EQ(other.health, 4);
    EXPECT_EQ(other.killed_by, nullptr);
    EXPECT_EQ(friendly.facts.statistics[3], 0);
    officer.take_hit(4, 3, &friendly);
    EXPECT_EQ(friendly.facts.statistics[4], 1);
    EXPECT_EQ(friendly.facts.statistics[3], 0);
}

TEST_F(UnitHits, BerserkGroupKeepsItsMorale) {
    soldier& u = Man(3, 3);
    u.set_morale_state(1);
    group_table[u.group]->orders.morale.state = 2;
    u.take_hit(3, 1, nullptr);
    EXPECT_EQ(u.health, 2);
    EXPECT_EQ(u.morale_state, 1);
}

TEST_F(UnitHits, CarriedChargeGoesOffOnceAtHalfChance) {
    soldier& carrier = Man(3, 3);
    soldier& enemy = Man(9, 9, 1);
    carrier.weapon_slots[0] = carrier.new_weapon_slot(kCharge, 0);
    ASSERT_GE(carrier.weapon_slots[0], 0);
    const weapon_slot& record = *weapon_slot_table[carrier.weapon_slots[0]];

    NextDraw(500);  // not below 500: stays
    carrier.take_hit(3, 1, &enemy);
    EXPECT_EQ(RandDrawCount, 1u);
    EXPECT_EQ(FirstRoundInFlight, nullptr);

    NextDraw(499);
    carrier.take_hit(3, 1, &enemy);  // incapacitated, and the charge goes off
    ASSERT_NE(FirstRoundInFlight, nullptr);
    EXPECT_EQ(FirstRoundInFlight->weapon, kCharge);
    EXPECT_EQ(FirstRoundInFlight->ammo_type, 4);
    EXPECT_EQ(FirstRoundInFlight->shooter, enemy.index);
    EXPECT_EQ(FirstRoundInFlight->from, carrier.position);
    EXPECT_EQ(FirstRoundInFlight->to, carrier.position);
    EXPECT_EQ(FirstRoundInFlight->next, nullptr);
    EXPECT_TRUE(record.flags & (1 << 2));

    NextDraw(0);
    carrier.take_hit(3, 3, &enemy);
    EXPECT_EQ(FirstRoundInFlight->next, nullptr) << "a charge goes off once";

    // Slot 1 counts when slot 0 holds none; severity 0 does not touch it.
    soldier& second = Man(5, 5);
    second.weapon_slots[0] = second.new_weapon_slot(kRifle, 0);
    second.weapon_slots[1] = second.new_weapon_slot(kCharge, 1);
    SeedCrtRand(1);
    second.take_hit(3, 0, nullptr);
    EXPECT_EQ(RandDrawCount, 0u);
    NextDraw(0);
    second.take_hit(3, 1, nullptr);
    ASSERT_NE(FirstRoundInFlight->next, nullptr);
    EXPECT_EQ(FirstRoundInFlight->next->shooter, -1);
}

TEST_F(UnitHits, FirerHitsItsTargetThroughProtection) {
    soldier& firer = Man(3, 3);
    soldier& target = Man(6, 6, 1);
    target.protection[1] = 10;
    firer.fire.target_unit = target.index;
    firer.fire.effect = 10;
    firer.fire.target_cover = 0;
    // Location 3 (draws 100-699), chance one half: above 500 stops it.
    auto location3 = [](int d) { return d % 1000 >= 100 && d % 1000 < 700; };
    SeedWhere(2, [&](const std::vector<int>& d) { return location3(d[0]) && d[1] % 1000 > 500; });
    firer.hit_target_unit();
    EXPECT_EQ(RandDrawCount, 2u);
    EXPECT_EQ(target.health, 1);
    // Location 3, at most 500 gets through, severity draw 700 or more: killed.
    SeedWhere(3, [&](const std::vector<int>& d) {
        return location3(d[0]) && d[1] % 1000 <= 500 && d[2] % 1000 >= 700;
    });
    firer.hit_target_unit();
    EXPECT_EQ(RandDrawCount, 3u);
    EXPECT_EQ(target.health, 4);
    EXPECT_EQ(target.killed_by, &firer);
    // A target out of play or out of the table is left alone.
    SeedCrtRand(1);
    firer.hit_target_unit();
    firer.fire.target_unit = 5000;
    firer.hit_target_unit();
    firer.fire.target_unit = -7;
    firer.hit_target_unit();
    EXPECT_EQ(RandDrawCount, 0u);
}

TEST_F(UnitHits, BlastWoundsInsideTheRadiusOnly) {
    BuildMap();
    // Shell row 3, type 1: radius 9. Men at Chebyshev 8 and exactly 9 from the point.
    const Vec3 point = SmallMap::At(2, 2, 0.0f);
    soldier& inside = Man(2, 2);
    inside.position = point + Vec3{8.0f, 0.0f, 0.0f};
    soldier& edge = Man(2, 2);
    edge.position = point + Vec3{0.0f, 0.0f, 9.0f};
    soldier& far = Man(2, 2);
    far.position = point + Vec3{30.0f, 0.0f, 0.0f};
    // The battle's unit count counts units, not slots: the man inside sits
    // in the table's last slot, past the count.
    unit_table[inside.index] = nullptr;
    inside.index = MaxUnits - 1;
    unit_table[inside.index] = &inside;
    ASSERT_LT(battle->unit_count, inside.index);
    const int32_t inside_group = inside.group, edge_group = edge.group;
    group_table[inside_group]->under_fire = 0;
    group_table[edge_group]->under_fire = 0;
    // Inside: band 0 (8 > 6), location 3 (zone 1), no protection, severity draw 950 or more: killed.
    SeedWhere(2, [](const std::vector<int>& d) {
        return d[0] % 1000 >= 100 && d[0] % 1000 < 700 && d[1] % 1000 >= 950;
    });
    elements_data_base[kOpen][34] = 0;  // no fire, no craters: nothing else draws
    resolve_round_impact(point, -1, kShell, 1);
    EXPECT_EQ(inside.health, 4);
    EXPECT_EQ(edge.health, 1);
    EXPECT_EQ(far.health, 1);
    EXPECT_EQ(group_table[inside_group]->under_fire, 2);
    EXPECT_EQ(group_table[inside_group]->under_fire_period, 180000);
    EXPECT_EQ(group_table[edge_group]->under_fire, 0) << "R itself is outside";
    // Two draws for the man inside, then one per visited cell (k = 1: nine).
    EXPECT_EQ(RandDrawCount, 2u + 9u);
}

// The battle tool's trace hears of each man a hit wounds: a shot's hit
// from its firer, a blast's with its distance from the point and its
// radius; a hit his protection stops is not told.
TEST_F(UnitHits, TheTraceHearsWhatWoundedEachMan) {
    BuildMap();
    static std::vector<hit_report> told;
    told.clear();
    UnitHitTrace = [](const hit_report& r) { told.push_back(r); };
    soldier& firer = Man(3, 3);
    soldier& target = Man(6, 7, 1);
    firer.fire.target_unit = target.index;
    firer.fire.effect = 10;
    firer.fire.target_cover = 0;
    target.protection[1] = 10;
    auto location3 = [](int d) { return d % 1000 >= 100 && d % 1000 < 700; };
    // Stopped by his protection: nothing told.
    SeedWhere(2, [&](const std::vector<int>& d) { return location3(d[0]) && d[1] % 1000 > 500; });
    firer.hit_target_unit();
    EXPECT_TRUE(told.empty());
    // Through, severity 1: wounded by the firer's shot.
    SeedWhere(3, [&](const std::vector<int>& d) {
        return location3(d[0]) && d[1] % 1000 <= 500 && d[2] % 1000 < 400;
    });
    firer.hit_target_unit();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_STREQ(told[0].how, "direct");
    EXPECT_EQ(told[0].victim, target.index);
    EXPECT_EQ(told[0].firer, firer.index);
    EXPECT_EQ(told[0].outcome, 1);
    EXPECT_EQ(told[0].blast_distance, -1);
    EXPECT_NEAR(told[0].range, Length(target.position - firer.position), 0.01f);

    // A shell (radius 9) bursting 8 from a man: killed by the blast, the
    // shooter named.
    told.clear();
    const Vec3 point = SmallMap::At(2, 2, 0.0f);
    soldier& near = Man(2, 2);
    near.position = point + Vec3{8.0f, 0.0f, 0.0f};
    target.position = point + Vec3{40.0f, 0.0f, 0.0f};
    firer.position = point + Vec3{0.0f, 0.0f, 60.0f};
    elements_data_base[kOpen][34] = 0;
    SeedWhere(2, [](const std::vector<int>& d) {
        return d[0] % 1000 >= 100 && d[0] % 1000 < 700 && d[1] % 1000 >= 950;
    });
    resolve_round_impact(point, firer.index, kShell, 1);
    UnitHitTrace = nullptr;
    ASSERT_EQ(told.size(), 1u);
    EXPECT_STREQ(told[0].how, "blast");
    EXPECT_EQ(told[0].victim, near.index);
    EXPECT_EQ(told[0].firer, firer.index);
    EXPECT_EQ(told[0].weapon, kShell);
    EXPECT_EQ(told[0].ammo_type, 1);
    EXPECT_EQ(told[0].blast_distance, 8);
    EXPECT_EQ(told[0].area_radius, 9);
    EXPECT_EQ(told[0].outcome, 3);
    EXPECT_NEAR(told[0].range, Length(near.position - firer.position), 0.01f);
}

// A shot the armour stops whatever the draw (its effect at most half the
// armour) leaves the vehicle and its crew whole, hit after hit; one that
// might have got through and did not still draws the stopped hit's damage.
TEST_F(UnitHits, AHitTheArmourAlwaysStopsDoesNoDamage) {
    BuildMap();
    SetArmour(Vehicle_data_base->rows[0], 80, 0, 0);  // 80 everywhere, every hit on location 0
    full_group* tank = Build(3004, 1);
    vehicle& v = *tank->group_vehicle;
    soldier& firer = Man(3, 3);
    firer.fire.target_vehicle = v.index;
    firer.fire.ammo_type = 0;
    firer.fire.target_cover = 0;
    firer.fire.to_target = {0.0f, 0.0f, 1.0f};
    firer.fire.bearing = 0.0f;
    firer.fire.effect = 40;
    for (uint32_t seed = 1; seed <= 200; ++seed) {
        SeedCrtRand(seed);
        firer.hit_target_vehicle();
    }
    EXPECT_FALSE(v.damaged);
    EXPECT_FALSE(v.destroyed);
    for (soldier* m = tank->first_unit; m; m = m->next_in_group) EXPECT_EQ(m->health, 1) << m->index;
    firer.fire.effect = 41;
    const auto harmed = [&] {
        bool any = v.damaged;
        for (soldier* m = tank->first_unit; m; m = m->next_in_group) any = any || m->health != 1;
        return any;
    };
    for (uint32_t seed = 1; seed <= 200 && !harmed(); ++seed) {
        SeedCrtRand(seed);
        firer.hit_target_vehicle();
    }
    EXPECT_TRUE(harmed());
}

// A gun loaded with high explosive and asked for armour-piercing fires the
// loaded round first; each round hits with the effect of what it is. Mid
// burst the magazine change to armour-piercing takes that type's effect;
// a round landing after the next type was loaded hits as the round it is.
TEST_F(UnitHits, EachRoundHitsWithTheEffectOfItsOwnAmmunition) {
    BuildMap();
    // The rifle row as a gun: one round a magazine, range bands; at 300
    // (band 3) high explosive 25, armour-piercing 107.
    WeaponRow& gun = Weapon_data_base->rows[kRifle];
    gun[11] = 10;
    gun[21] = 1;
    gun[55] = gun[56] = 800;
    gun[65 + 3] = 25;
    gun[85 + 3] = 107;
    SetArmour(Vehicle_data_base->rows[0], 100, 0, 100);  // 100 everywhere; a pierced hit harms nobody
    full_group* tank = Build(3004, 1);
    vehicle& v = *tank->group_vehicle;
    soldier& firer = Man(3, 3);
    firer.ammo[0][0] = 2;
    firer.ammo[0][1] = 2;
    firer.weapon_slots[0] = firer.new_weapon_slot(kRifle, 0);
    weapon_slot& r = *weapon_slot_table[firer.weapon_slots[0]];
    ASSERT_EQ(r.loaded_ammo, 0);
    r.requested_ammo = 1;
    firer.forced_slot = firer.fire.fire_slot = 0;
    firer.forced_ammo = firer.fire.ammo_type = 0;
    firer.fire.firing = 1;
    firer.fire.range = 300;
    firer.fire.effect = 25;

    // The high-explosive round goes; the armour-piercing one is loaded for
    // the rest of the burst.
    firer.expend_round(&r);
    EXPECT_EQ(firer.fire.ammo_type, 1);
    EXPECT_EQ(firer.fire.effect, 107);

    static std::vector<hit_report> told;
    told.clear();
    UnitHitTrace = [](const hit_report& h) { told.push_back(h); };
    firer.fire.target_vehicle = v.index;
    firer.fire.target_cover = 0;
    firer.fire.to_target = {0.0f, 0.0f, 1.0f};
    elements_data_base[kOpen][34] = 0;
    for (int type : {0, 1}) {
        SeedCrtRand(3);
        resolve_round_impact(v.unit->position, firer.index, kRifle, type, true);
    }
    UnitHitTrace = nullptr;
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0].ammo_type, 0);
    EXPECT_EQ(told[0].effect, 25) << "the high-explosive round that was loaded";
    EXPECT_EQ(told[1].ammo_type, 1);
    EXPECT_EQ(told[1].effect, 107) << "the armour-piercing round";
}

// An opaque, high wall down column 8 of the small map.
void WallDownColumn8(SmallMap& map) {
    ElementRecord& wall = elements_data_base[7];
    wall[8] = 1000;
    wall[34] = 1;
    for (int j = 0; j < 16; ++j) map.Element(8, j, 7);
}

// Why each player's order ended, as the trace hears it, from the call on.
std::vector<std::string> order_ends;
struct HearOrderEnds {
    HearOrderEnds() {
        order_ends.clear();
        PlayerOrderEndTrace = [](const full_group&, const AIGroupOrder&, const char* why) { order_ends.push_back(why); };
    }
    ~HearOrderEnds() { PlayerOrderEndTrace = nullptr; }
};
std::vector<std::string> Ends(const char* why) { return why ? std::vector<std::string>{why} : std::vector<std::string>{}; }

// The player's first queued message and its subject ("" and -1 for none);
// the queue is emptied.
std::string TakeMessage(int32_t& subject) {
    QV_Util::String text;
    int32_t priority = -1;
    subject = -1;
    const bool told = TheScenario->messages.pop_message(text, subject, priority);
    TheScenario->messages.clear_messages();
    return told ? text.ToUtf8() : std::string();
}

// A player's order to fire at a point that no man of the group can fire
// at (behind a wall from a rifle that must see, or past its reach) ends at
// the group's next step: the trace hears why and the player is told. One
// a man can carry out stands.
TEST_F(UnitHits, AFireOrderNoManCanCarryOutEndsAndThePlayerHears) {
    WallDownColumn8(*map);
    BuildMap();
    WeaponRow& rifle = Weapon_data_base->rows[kRifle];
    rifle[20] = 2;  // direct fire only
    HearOrderEnds hear;
    struct Case {
        const char* name;
        int i, reach;
        bool ends;
    } cases[] = {{"in sight and reach", 6, 400, false},
                 {"behind the wall", 12, 400, true},
                 {"past the rifle's reach", 6, 5, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        order_ends.clear();
        rifle[55] = c.reach;
        soldier& man = Man(3, 8);
        man.ammo[0][0] = 8;
        man.weapon_slots[0] = man.new_weapon_slot(kRifle, 0);
        full_group& g = *group_at(man.group);
        ASSERT_TRUE(g.orders.AddPointFire(false, OrderAttackLocation, 7, SmallMap::At(c.i, 8, 0.0f)));
        ASSERT_TRUE(g.orders.IsCurrentValid());
        g.react();
        EXPECT_EQ(g.orders.IsCurrentValid(), !c.ends);
        EXPECT_EQ(order_ends, Ends(c.ends ? "cannot fire" : nullptr));
        int32_t subject = -1;
        EXPECT_EQ(TakeMessage(subject), c.ends ? "Single  Ignoring order." : "");
        EXPECT_EQ(subject, c.ends ? g.index : -1);
    }
}

// A player's attack on a group. While no man can fire on any of it (the
// target behind the wall from a rifle that must see) the men rest aiming;
// after 30 s of it the order ends, the trace hears why and the player is
// told. One on a group in sight stands, and so does one on a man not
// spotted whose place the rifle reaches and sees, or fires over: the attack
// fires there. One on a group gone from play, or still in play
// with all its men down, ends at the group's next step without a word.
TEST_F(UnitHits, AnAttackNoManCanCarryOutEndsAfterHalfAMinuteAndOneOnAGroupGoneAtOnce) {
    WallDownColumn8(*map);
    BuildMap();
    WeaponRow& rifle = Weapon_data_base->rows[kRifle];
    rifle[20] = 2;  // direct fire only
    rifle[55] = 400;
    HearOrderEnds hear;
    struct Case {
        const char* name;
        int i;
        int gone;  // 1 the group out of play, 2 in play with its men down
        uint32_t later_ms;
        const char* why;  // null: the order stands
        const char* told;
        bool spotted = true;
        int32_t fire_type = 2;
    } cases[] = {{"in sight, a minute on", 6, 0, 60000, nullptr, ""},
                 {"behind the wall, 29 s on", 12, 0, 29000, nullptr, ""},
                 {"behind the wall, 30 s on", 12, 0, 30000, "cannot fire", "Single  Ignoring order."},
                 {"eliminated", 6, 1, 0, "target out of play", ""},
                 {"in play, its men down", 6, 2, 0, "target out of play", ""},
                 {"not spotted, its place in sight, a minute on", 6, 0, 60000, nullptr, "", false},
                 {"not spotted, its place fired over, a minute on", 12, 0, 60000, nullptr, "", false, 1},
                 {"not spotted, behind the wall, 30 s on", 12, 0, 30000, "cannot fire", "Single  Ignoring order.",
                  false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        order_ends.clear();
        rifle[20] = c.fire_type;
        soldier& man = Man(3, 8);
        man.ammo[0][0] = 8;
        man.weapon_slots[0] = man.new_weapon_slot(kRifle, 0);
        soldier& enemy = Man(c.i, 8, 1);
        enemy.spotted = c.spotted ? 1 : 0;
        full_group& g = *group_at(man.group);
        full_group& target = *group_at(enemy.group);
        if (c.gone) enemy.health = 4;
        if (c.gone == 1) target.status = GroupEliminated;
        ASSERT_TRUE(g.orders.AddGroupFire(false, OrderAttackGroup, 7, target.index));
        g.react();
        SetGameClock(GetGameClock() + c.later_ms);
        g.react();
        EXPECT_EQ(g.orders.IsCurrentValid(), c.why == nullptr);
        EXPECT_EQ(order_ends, Ends(c.why));
        int32_t subject = -1;
        EXPECT_EQ(TakeMessage(subject), c.told);
        enemy.health = 4;
        target.status = GroupEliminated;
    }
}

// A smoke order: the man with smoke rounds that reach carries it out; with
// none left, or with him down beside a man who has none, nobody can, and
// the order ends as one to fire at a point does.
TEST_F(UnitHits, ASmokeOrderNoManCanCarryOutEndsAndThePlayerHears) {
    BuildMap();
    AddType(3006, "Pair", 1, 2, 0, {101101, 101101});
    WeaponRow& rifle = Weapon_data_base->rows[kRifle];
    rifle[20] = 1;  // fires over what it cannot see
    rifle[55] = rifle[55 + 3] = 400;
    HearOrderEnds hear;
    struct Case {
        const char* name;
        int smoke;
        int health;
        bool ends;
    } cases[] = {{"smoke in reach", 2, 1, false}, {"no smoke left", 0, 1, true}, {"its gunner down", 2, 3, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        order_ends.clear();
        full_group& g = *Build(3006);
        soldier& gunner = *g.first_unit;
        ASSERT_NE(gunner.next_in_group, nullptr);
        soldier& rifleman = *gunner.next_in_group;
        Place(gunner, 3, 8);
        Place(rifleman, 3, 9);
        gunner.ammo[0][0] = rifleman.ammo[0][0] = 8;
        gunner.ammo[0][3] = c.smoke;
        gunner.weapon_slots[0] = gunner.new_weapon_slot(kRifle, 0);
        rifleman.weapon_slots[0] = rifleman.new_weapon_slot(kRifle, 0);
        gunner.health = c.health;
        ASSERT_TRUE(g.orders.AddPointFire(false, OrderSmoke, 7, SmallMap::At(12, 8, 0.0f)));
        g.react();
        EXPECT_EQ(g.orders.IsCurrentValid(), !c.ends);
        EXPECT_EQ(order_ends, Ends(c.ends ? "cannot fire" : nullptr));
        int32_t subject = -1;
        EXPECT_EQ(TakeMessage(subject), c.ends ? "Pair  Ignoring order." : "");
        g.eliminate();
        TheScenario->messages.clear_messages();
    }
}

// A man whose first burst at the point, or smoke round, did not start when
// the order came (his last burst's pause still ran) starts it at a later
// think: fire at the point with his rounds, smoke with his smoke; and one
// ordered onto a group fires on it as the attack does: a man of it spotted
// and in his sight as himself, one not spotted at his place.
TEST_F(UnitHits, AManWhoseFireOrSmokeDidNotStartTriesAgain) {
    BuildMap();
    WeaponRow& rifle = Weapon_data_base->rows[kRifle];
    rifle[20] = 1;
    rifle[55] = rifle[55 + 3] = 400;
    struct Case {
        int32_t kind, type;
    } cases[] = {{OrderAttackLocation, 0}, {OrderSmoke, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        soldier& man = Man(3, 8);
        man.ammo[0][0] = 8;
        man.ammo[0][3] = 2;
        man.weapon_slots[0] = man.new_weapon_slot(kRifle, 0);
        ASSERT_TRUE(man.orders.AddPointFire(false, c.kind, 7, SmallMap::At(12, 8, 0.0f)));
        man.fire.cooldown_ms = -1;
        man.follow_current_order();
        EXPECT_EQ(int{man.fire.firing}, 1);
        EXPECT_EQ(man.fire.ammo_type, c.type);
        group_at(man.group)->eliminate();
    }
    for (const bool spotted : {false, true}) {
        SCOPED_TRACE(spotted ? "spotted" : "not spotted");
        soldier& man = Man(3, 8);
        man.ammo[0][0] = 8;
        man.weapon_slots[0] = man.new_weapon_slot(kRifle, 0);
        soldier& enemy = Man(6, 8, 1);
        enemy.spotted = spotted ? 1 : 0;
        battle->build_side_unit_list(0);
        battle->build_side_unit_list(1);
        ASSERT_TRUE(man.orders.AddGroupFire(false, OrderAttackGroup, 7, enemy.group));
        man.fire.cooldown_ms = -1;
        man.follow_current_order();
        EXPECT_EQ(int{man.fire.firing}, 1);
        EXPECT_EQ(man.fire.target_unit, spotted ? enemy.index : -1);
        EXPECT_EQ(man.fire.target_point.x, enemy.position.x);
        group_at(man.group)->eliminate();
        group_at(enemy.group)->eliminate();
    }
}

// A group ordered onto an enemy while its weapons' pause still ran fires
// on it at a later think once one can: the man himself, and for a vehicle
// or a gun the crewman on its mount, his fire started by the vehicle's
// order (the crew take no think of their own).
TEST_F(UnitHits, AGroupWhoseFirstBurstDidNotStartFiresOnItsTargetOnceItCan) {
    BuildMap();
    WeaponRow& rifle = Weapon_data_base->rows[kRifle];
    rifle[20] = 2;  // direct fire only
    rifle[55] = 400;
    VehicleTypeRecord& lorry = Vehicle_data_base->rows[0];
    lorry[vehicle_pos::mounts_set0 + 0] = kRifle;
    lorry[vehicle_pos::ammo_set0 + 0] = 5;
    struct Case {
        const char* name;
        int code;
    } cases[] = {{"a man", 3005}, {"a vehicle", 3004}, {"a gun", 3003}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        full_group& g = *Build(c.code);
        for (soldier* m = g.first_unit; m; m = m->next_in_group) {
            Place(*m, 3, 8);
            m->fire.cooldown_ms = 500;
        }
        soldier* shooter = g.first_unit;
        if (c.code == 3005) {
            shooter->ammo[0][0] = 8;
            shooter->weapon_slots[0] = shooter->new_weapon_slot(kRifle, 0);
        } else {
            shooter = unit_at(g.group_vehicle->mount_occupants[0]);
            ASSERT_NE(shooter, nullptr);
            ASSERT_EQ(int{shooter->aboard_vehicle}, 1);
        }
        soldier& enemy = Man(6, 8, 1);
        enemy.spotted = 1;
        battle->build_side_unit_list(0);
        battle->build_side_unit_list(1);
        const int32_t target = enemy.group;
        ASSERT_TRUE(g.orders.AddGroupFire(false, OrderAttackGroup, 7, target) &&
                    g.pass_group_fire_order(false, OrderAttackGroup, 7, target));
        ASSERT_TRUE(g.start_current_order(true));
        EXPECT_EQ(int{shooter->fire.firing}, 0) << "the pause still ran";
        for (soldier* m = g.first_unit; m; m = m->next_in_group) m->fire.cooldown_ms = -1;
        for (soldier* m = g.first_unit; m; m = m->next_in_group) m->follow_current_order();
        EXPECT_EQ(int{shooter->fire.firing}, 1);
        EXPECT_EQ(shooter->fire.target_unit, enemy.index);
        g.eliminate();
        group_at(target)->eliminate();
    }
}

TEST_F(UnitHits, CrewmenInABlastAreSparedTheirVehicleRollsOnce) {
    BuildMap();
    SetArmour(Vehicle_data_base->rows[0], 0, 0, 100);  // no armour, never any damage
    full_group* lorry = Build(3004);
    vehicle& v = *lorry->group_vehicle;
    const Vec3 point = SmallMap::At(5, 5, 0.0f);
    for (soldier* m = lorry->first_unit; m; m = m->next_in_group) m->position = point + Vec3{1.0f, 0.0f, 0.0f};
    elements_data_base[kOpen][34] = 0;
    SeedCrtRand(11);
    resolve_round_impact(point, -1, kShell, 1);
    int penetrations = 0;
    for (const RecordedSound& s : sounds) penetrations += s.id == 705 || s.id == 703;
    EXPECT_EQ(penetrations, 1) << "one damage roll for the vehicle";
    for (soldier* m = lorry->first_unit->next_in_group; m; m = m->next_in_group) {
        EXPECT_EQ(m->health, 1);
        EXPECT_EQ(m->wounds, 0);
    }
    EXPECT_FALSE(v.destroyed);
}

TEST_F(UnitHits, ExplosionIgnitingOneThirdStartsAFire) {
    // Grenade row 1 (class 1002: 800 in 1000), radius 9: k = 1, nine cells
    // around (5, 5); cells (4, 4), (5, 5) and (6, 6) burn, visited 1st, 5th and 9th.
    for (int k : {4, 5, 6}) map->Element(k, k, kBurnable);
    BuildMap();
    const Vec3 point = SmallMap::At(5, 5, 0.0f);
    struct Case {
        int below;  // how many of the three burnable cells draw below 800
        bool fire;
    } cases[] = {{3, true}, {2, false}};
    for (const Case& c : cases) {
        smokes.clear();
        SeedWhere(9, [&](const std::vector<int>& d) {
            const int lit = (d[0] % 1000 < 800) + (d[4] % 1000 < 800) + (d[8] % 1000 < 800);
            return lit == c.below && (d[8] % 1000 < 800) == (c.below == 3);
        });
        apply_round_area_effect(point, 1, 1);
        EXPECT_EQ(RandDrawCount, 9u);
        if (!c.fire) {
            EXPECT_TRUE(smokes.empty());
            continue;
        }
        ASSERT_EQ(smokes.size(), 2u);
        // H = 9 / 3 = 3: sizes 3 x 0.5 + 1.5 and 3 + 5.
        const RecordedSmoke want[2] = {{40, point, 60.0f, 40, 3.0f, 8.0f, 0}, {15, point, 60.0f, 15, 3.0f, 8.0f, 3}};
        for (int k = 0; k < 2; ++k) {
            EXPECT_EQ(smokes[k].particles, want[k].particles);
            EXPECT_EQ(smokes[k].at, want[k].at);
            EXPECT_FLOAT_EQ(smokes[k].duration, want[k].duration);
            EXPECT_EQ(smokes[k].count, want[k].count);
            EXPECT_FLOAT_EQ(smokes[k].size1, want[k].size1);
            EXPECT_FLOAT_EQ(smokes[k].size2, want[k].size2);
            EXPECT_EQ(smokes[k].kind, want[k].kind);
        }
    }
    // A cell already burning does not catch again.
    map->map.cells[5 * 16 + 5] |= kCellBurning;
    smokes.clear();
    SeedWhere(9, [](const std::vector<int>& d) { return d[0] % 1000 < 800 && d[4] % 1000 < 800 && d[8] % 1000 < 800; });
    apply_round_area_effect(point, 1, 1);
    EXPECT_TRUE(smokes.empty());
    // The rifle (radius 0, no igniting class) draws nothing.
    SeedCrtRand(1);
    apply_round_area_effect(point, kRifle, 1);
    EXPECT_EQ(RandDrawCount, 0u);
}

TEST_F(UnitHits, CratersOnlyOnFlaggedCellsOneDrawEach) {
    map->Element(4, 5, kCraterable);
    map->Element(6, 4, kCraterable);
    map->Element(9, 9, kCraterable);  // outside the window
    BuildMap();
    const Vec3 point = SmallMap::At(5, 5, 0.0f);
    // Visit order: x outer, z inner; cell (4, 5) then (6, 4).
    SeedWhere(2, [](const std::vector<int>& d) { return d[0] % 1000 < 750 && d[1] % 1000 >= 750; });
    make_blast_craters(point, kShell, 1);
    EXPECT_EQ(RandDrawCount, 2u);
    EXPECT_EQ(map->map.cell(4, 5) & kCellElementMask, 59u);
    EXPECT_EQ(map->map.cell(6, 4) & kCellElementMask, uint32_t(kCraterable));
    EXPECT_EQ(map->map.cell(9, 9) & kCellElementMask, uint32_t(kCraterable));
    EXPECT_EQ(map->map.cell(5, 5) & kCellElementMask, uint32_t(kOpen));
}

// A crater launches a round of its own; that round makes no craters where
// it lands, or one shell's craters would each launch another round until
// the whole map was cratered. A plain round of the same weapon does.
TEST_F(UnitHits, ACratersOwnRoundMakesNoCraters) {
    map->Element(4, 5, kCraterable);
    BuildMap();
    const Vec3 point = SmallMap::At(5, 5, 0.0f);
    int plain = 0;
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        for (bool crater : {true, false}) {
            map->map.set_cell_element(4 * map->map.depth + 5, kCraterable);
            SeedCrtRand(seed);
            if (crater)
                launch_crater_round(kShell, point);
            else
                launch_round(kShell, point, point, 1, -1);
            ASSERT_NE(FirstRoundInFlight, nullptr);
            EXPECT_EQ(FirstRoundInFlight->crater, crater ? 1 : 0);
            update_rounds_in_flight();
            ASSERT_EQ(FirstRoundInFlight, nullptr);
            const bool cratered = (map->map.cell(4, 5) & kCellElementMask) == 59u;
            if (crater) { EXPECT_FALSE(cratered) << seed; }
            plain += !crater && cratered;
        }
    }
    EXPECT_GT(plain, 0);
}

TEST_F(UnitHits, FlameKillsMenAndBurnsVehiclesByKind) {
    BuildMap();
    const Vec3 point = SmallMap::At(5, 5, 0.0f);
    // Radius 2.4: men and vehicles below 2 (int of 2.9), guns below 5 (int of 5.4).
    soldier& near_man = Man(0, 0);
    near_man.position = point + Vec3{1.9f, 0.0f, 0.0f};
    soldier& far_man = Man(0, 0);
    far_man.position = point + Vec3{2.0f, 0.0f, 0.0f};
    full_group* gun = Build(3003);
    gun->first_unit->position = point + Vec3{0.0f, 0.0f, 4.5f};
    full_group* lorry = Build(3004);
    lorry->first_unit->position = point + Vec3{2.5f, 0.0f, 0.0f};
    for (soldier* m = gun->first_unit->next_in_group; m; m = m->next_in_group) m->position = point;
    apply_area_damage(point, 2.4f);
    EXPECT_EQ(near_man.health, 4);
    EXPECT_EQ(far_man.health, 1);
    EXPECT_TRUE(gun->group_vehicle->destroyed);
    EXPECT_FALSE(lorry->group_vehicle->destroyed);
}

TEST_F(UnitHits, SupportShellOnACrewmanEndsWithoutExplosion) {
    BuildMap();
    full_group* lorry = Build(3004);
    soldier& crewman = *lorry->first_unit->next_in_group;
    const Vec3 point = SmallMap::At(5, 5, 0.0f);
    EXPECT_FALSE(resolve_shell_impact(kShell, 1, point, &crewman));
    EXPECT_EQ(FirstRoundInFlight, nullptr);
    // On nobody: a round from one unit above the point, no shooter.
    EXPECT_TRUE(resolve_shell_impact(kShell, 1, point, nullptr));
    ASSERT_NE(FirstRoundInFlight, nullptr);
    EXPECT_EQ(FirstRoundInFlight->from, (Vec3{point.x, point.y + 1.0f, point.z}));
    EXPECT_EQ(FirstRoundInFlight->to, point);
    EXPECT_EQ(FirstRoundInFlight->shooter, -1);
    // A shell without a blast radius launches nothing.
    clear_rounds_in_flight();
    EXPECT_TRUE(resolve_shell_impact(kRifle, 1, point, nullptr));
    EXPECT_EQ(FirstRoundInFlight, nullptr);
}

}  // namespace
