// Rounds in flight: flight times, landing ticks, the landing's effects in
// launch order, rounds launched during the walk, and many rounds whose
// shooters go away before they land.
#include <gtest/gtest.h>

#include <memory>

#include "hits_fixture.h"

namespace {

using RoundsInFlight = HitsFixture;

int Count() {
    int n = 0;
    for (const round_in_flight* r = FirstRoundInFlight; r; r = r->next) ++n;
    return n;
}

TEST_F(RoundsInFlight, StraightRoundsFlyByWeaponKindGrenadesOnTheArc) {
    // Ten units apart: 10 x 1.4285714 gives 14; then 700 / v x 14.
    struct Case {
        int weapon_kind, ms;
    } cases[] = {{5, 490}, {4, 326}, {0, 130}, {9, 130}};
    const Vec3 from{10.0f, 0.0f, 10.0f}, to{10.0f, 0.0f, 20.0f};
    for (const Case& c : cases) {
        clear_rounds_in_flight();
        Weapon_data_base->rows[kShell][11] = c.weapon_kind;
        launch_round(kShell, from, to, 1, -1);
        ASSERT_NE(FirstRoundInFlight, nullptr);
        EXPECT_EQ(FirstRoundInFlight->time_left_ms, c.ms) << c.weapon_kind;
    }
    // The grenade (row 1) is thrown 1.5 up onto an arc rising 8 more:
    // 2 x sqrt(2 x 9.8 x 8) / 9.8 = 2.5555 s, whatever its kind.
    CombatEffects = default_combat_effects();
    for (int kind : {5, 0}) {
        clear_rounds_in_flight();
        Weapon_data_base->rows[1][11] = kind;
        launch_round(1, Vec3{0, 0, 0}, Vec3{10, 0, 0}, 1, -1);
        EXPECT_EQ(FirstRoundInFlight->time_left_ms, 2555);
        EXPECT_EQ(FirstRoundInFlight->from, (Vec3{0, 0, 0})) << "the start is kept";
    }
}

TEST_F(RoundsInFlight, ThrowerSideAndRaisedStartGoToTheDrawnArc) {
    soldier& thrower = Man(3, 3, 1);
    launch_round(1, Vec3{1, 2, 3}, Vec3{9, 0, 9}, 1, thrower.index);
    ASSERT_EQ(display.throws.size(), 1u);
    EXPECT_EQ(display.throws[0].side, 1);
    EXPECT_EQ(display.throws[0].start, (Vec3{1, 3.5f, 3}));
    EXPECT_EQ(display.throws[0].target, (Vec3{9, 0, 9}));
    EXPECT_EQ(display.throws[0].apex_height, 8.0f);
    // The flight time is the battle's own: 8 up from the raised start,
    // 2 x sqrt(2 x 9.8 x 8) / 9.8 s, whatever the drawing does.
    EXPECT_EQ(FirstRoundInFlight->time_left_ms, 2555);
}

TEST_F(RoundsInFlight, LandsOnlyBelowZero) {
    BuildMap();
    elements_data_base[kOpen][34] = 0;
    // Zero distance: lands on the first tick.
    launch_round(kShell, SmallMap::At(3, 3, 0.0f), SmallMap::At(3, 3, 0.0f), 1, -1);
    update_rounds_in_flight();
    EXPECT_EQ(explosions.size(), 1u);
    EXPECT_EQ(FirstRoundInFlight, nullptr);

    // 490 ms at 49 a tick: 0 left after ten ticks waits; the eleventh lands.
    Weapon_data_base->rows[kShell][11] = 5;
    UnitStepMs = 49;
    launch_round(kShell, SmallMap::At(3, 3, 0.0f), SmallMap::At(3, 7, 0.0f), 1, -1);
    ASSERT_EQ(FirstRoundInFlight->time_left_ms, 490);
    for (int tick = 0; tick < 10; ++tick) update_rounds_in_flight();
    ASSERT_NE(FirstRoundInFlight, nullptr);
    EXPECT_EQ(FirstRoundInFlight->time_left_ms, 0);
    EXPECT_EQ(explosions.size(), 1u);
    update_rounds_in_flight();
    EXPECT_EQ(FirstRoundInFlight, nullptr);
    EXPECT_EQ(explosions.size(), 2u);
}

TEST_F(RoundsInFlight, LandingEffectsInLaunchOrder) {
    BuildMap();
    elements_data_base[kOpen][34] = 0;
    TheSectorMap = nullptr;
    // Smoke (type 3) of the shell (kind 4) from (3, 3) to (3, 7); then a grenade-kind round.
    const Vec3 a = SmallMap::At(3, 3, 0.0f), b = SmallMap::At(3, 7, 4.0f);
    launch_round(kShell, b, a, 3, -1);
    launch_round(kShell, a, b, 1, -1);
    FirstRoundInFlight->time_left_ms = FirstRoundInFlight->next->time_left_ms = 10;
    Weapon_data_base->rows[kShell][40 + 1] = 5;
    update_rounds_in_flight();
    ASSERT_EQ(explosions.size(), 2u);
    // First the smoke round, landing at a: kind 3, size 2, flying toward -z (heading 0).
    EXPECT_EQ(explosions[0].weapon, kShell);
    EXPECT_EQ(explosions[0].at, (Vec3{a.x, 0.0f, a.z})) << "on the ground";
    EXPECT_FLOAT_EQ(explosions[0].size, 2.0f);
    EXPECT_EQ(explosions[0].kind, 3);
    EXPECT_NEAR(explosions[0].heading, 0.0f, 1e-6f);
    // Then the second, at b, type 1: kind 1, size 5, toward +z (heading pi).
    EXPECT_EQ(explosions[1].at, (Vec3{b.x, 0.0f, b.z}));
    EXPECT_EQ(explosions[1].kind, 1);
    EXPECT_FLOAT_EQ(explosions[1].size, 5.0f);
    EXPECT_NEAR(explosions[1].heading, 3.14159265f, 1e-5f);
    // Impact sound 333 at each, not looped; building damage by the size.
    ASSERT_EQ(sounds.size(), 2u);
    EXPECT_EQ(sounds[0].id, 333);
    EXPECT_FALSE(sounds[0].looped);
    EXPECT_EQ(building_damage, (std::vector<float>{2.0f, 5.0f}));
    // The smoke round adds smoke: 4 x 2 particles, duration 12, sizes 2 and 4, kind 1.
    ASSERT_EQ(smokes.size(), 1u);
    EXPECT_EQ(smokes[0].particles, 8);
    EXPECT_EQ(smokes[0].count, 8);
    EXPECT_FLOAT_EQ(smokes[0].duration, 12.0f);
    EXPECT_FLOAT_EQ(smokes[0].size1, 2.0f);
    EXPECT_FLOAT_EQ(smokes[0].size2, 4.0f);
    EXPECT_EQ(smokes[0].kind, 1);

    // Kinds 5 and 14 explode as kind 2 whatever the type; type 0 as kind 0.
    struct Kind {
        int weapon_kind, type, kind;
    } kinds[] = {{5, 1, 2}, {14, 0, 2}, {0, 0, 0}, {0, 4, 1}};
    for (const Kind& k : kinds) {
        explosions.clear();
        Weapon_data_base->rows[kShell][11] = k.weapon_kind;
        launch_round(kShell, a, a, k.type, -1);
        update_rounds_in_flight();
        ASSERT_EQ(explosions.size(), 1u);
        EXPECT_EQ(explosions[0].kind, k.kind) << k.weapon_kind << " " << k.type;
    }
}

TEST_F(RoundsInFlight, ChargeSetOffByALandingLandsInTheSameWalk) {
    BuildMap();
    elements_data_base[kOpen][34] = 0;
    soldier& carrier = Man(5, 5);
    carrier.weapon_slots[0] = carrier.new_weapon_slot(kCharge, 0);
    // The shell lands on him (d = 0, band 2: any severity draw wounds at
    // least): draws location, severity, then the charge's 499.
    SeedWhere(3, [](const std::vector<int>& d) { return d[2] % 1000 < 500; });
    launch_round(kShell, carrier.position, carrier.position, 1, -1);
    update_rounds_in_flight();
    ASSERT_EQ(explosions.size(), 2u) << "the charge landed in the same walk";
    EXPECT_EQ(explosions[0].weapon, kShell);
    EXPECT_EQ(explosions[1].weapon, kCharge);
    EXPECT_EQ(FirstRoundInFlight, nullptr);
}

TEST_F(RoundsInFlight, TheHitARoundCarriesAppliesAtLandingToItsShootersTarget) {
    BuildMap();
    elements_data_base[kOpen][34] = 0;
    soldier& shooter = Man(1, 1);
    soldier& target = Man(12, 12, 1);
    shooter.fire.target_unit = target.index;
    shooter.fire.effect = 100;
    // Location 300, severity 999: killed. The rifle round has no blast.
    SeedWhere(2, [](const std::vector<int>& d) { return d[0] % 1000 == 300 && d[1] % 1000 == 999; });
    // A round without a hit lands first: the shooter's own flag is not its.
    shooter.fire.hit_pending = 1;
    launch_round(kRifle, shooter.position, target.position, 1, shooter.index).time_left_ms = 0;
    update_rounds_in_flight();
    EXPECT_EQ(target.health, 1);
    round_in_flight& r = launch_round(kRifle, shooter.position, target.position, 1, shooter.index);
    r.hit = 1;
    r.time_left_ms = 0;
    update_rounds_in_flight();
    EXPECT_EQ(target.health, 4);
    EXPECT_EQ(target.killed_by, &shooter);
}

TEST_F(RoundsInFlight, TwoHundredRoundsWhileShootersGoAway) {
    BuildMap();
    elements_data_base[kOpen][34] = 0;
    soldier& target = Man(8, 8, 1);
    target.protection[0] = target.protection[1] = target.protection[2] = 1000000;
    const int32_t units_before = battle->unit_count;
    // Shooters of their own, in slots the battle does not chain.
    std::vector<int32_t> slots;
    for (int32_t k = MaxUnits - 40; k < MaxUnits; ++k) {
        ASSERT_EQ(unit_table[k], nullptr);
        auto* s = new soldier;
        s->index = k;
        s->side = 0;
        s->position = SmallMap::At(1, 1, 0.0f);
        s->fire.target_unit = k % 3 == 0 ? 5000 : target.index;  // some targets out of the table
        s->fire.target_vehicle = k % 5 == 0 ? 9999 : -1;
        unit_table[k] = s;
        slots.push_back(k);
    }
    battle->unit_count = units_before + static_cast<int32_t>(slots.size());
    SeedCrtRand(5);
    for (int n = 0; n < 200; ++n) {
        const int32_t shooter = n % 7 == 0 ? -1 : slots[size_t(n) % slots.size()];
        const Vec3 to = SmallMap::At(2 + n % 12, 2 + (n / 12) % 12, 0.0f);
        launch_round(n % 2 ? kShell : kRifle, SmallMap::At(1, 1, 0.0f), to, 1 + n % 2 * 3, shooter).hit = 1;
    }
    ASSERT_EQ(Count(), 200);
    int tick = 0;
    while (FirstRoundInFlight && tick < 1000) {
        update_rounds_in_flight();
        // Every few ticks a shooter leaves the battle, rounds of his still flying.
        if (tick % 3 == 0 && !slots.empty()) {
            delete unit_table[slots.back()];
            unit_table[slots.back()] = nullptr;
            slots.pop_back();
        }
        ++tick;
    }
    EXPECT_EQ(FirstRoundInFlight, nullptr);
    EXPECT_EQ(explosions.size(), 200u);
    for (int32_t k : slots) {
        delete unit_table[k];
        unit_table[k] = nullptr;
    }
    battle->unit_count = units_before;
    // Clearing frees a full list too.
    for (int n = 0; n < 200; ++n) launch_round(kShell, Vec3{0, 0, 0}, Vec3{50, 0, 50}, 1, n);
    clear_rounds_in_flight();
    EXPECT_EQ(FirstRoundInFlight, nullptr);
    launch_round(kShell, Vec3{0, 0, 0}, Vec3{0, 0, 0}, 1, -1);
    EXPECT_EQ(Count(), 1) << "the list starts afresh after a clear";
}

}  // namespace

namespace {

// Without a world's effects, sound or buildings (a windowless battle) a
// landing still resolves and nothing is left behind.
TEST_F(RoundsInFlight, LandsWithTheGamesOwnEffectsAndNoWorld) {
    BuildMap();
    CombatEffects = default_combat_effects();
    soldier& man = Man(5, 5);
    for (int type : {1, 3}) launch_round(kShell, man.position, man.position, type, -1);
    launch_round(1, man.position, SmallMap::At(7, 7, 0.0f), 1, man.index);
    for (int tick = 0; tick < 100 && FirstRoundInFlight; ++tick) update_rounds_in_flight();
    EXPECT_EQ(FirstRoundInFlight, nullptr);
}

}  // namespace
