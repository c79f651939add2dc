// Opening fire, shots and hand-to-hand on a flat open map, with weapon rows
// written by hand: row 0 hands, row 1 grenade, row 2 rifle, row 3 machine
// pistol (close range), row 4 gun shell. Expected draws come from the C
// run-time generator's own formula, kept here apart from the game's copy.
#include <gtest/gtest.h>

#include <cmath>

#include "battlefield/buildings.h"
#include "core/random.h"
#include "movement_fixture.h"
#include "simulation/rounds_in_flight.h"
#include "simulation/team.h"
#include "simulation/unit_hits.h"
#include "simulation/weapon_rows.h"

namespace {

// The C run-time generator: state x 214013 + 2531011, bits 16-30.
struct Draws {
    uint32_t state;
    int next() {
        // Unsigned arithmetic wraps modulo 2^32, which the generator's sequence depends on; the
        // same product in a signed type would overflow.
        state = state * 214013u + 2531011u;
        return static_cast<int>((state >> 16) & 0x7fff);
    }
};

constexpr int kHands = 0, kGrenade = 1, kRifle = 2, kPistol = 3, kShell = 4;
constexpr uint32_t kSeed = 4242;

class FireTest : public MovementFixture {
protected:
    void SetUp() override {
        // The base fixture goes first and the map is made next; the weapon table is written
        // through its global pointer only after that. A count of 5 covers rows 0 to 4.
        MovementFixture::SetUp();
        Make(100);
        Build();
        Weapon_data_base->count = 5;
        Weapon(kHands, 0, 0, 1, 0, 0, 0);
        Weapon(kGrenade, 7, 0, 1, 30, 1, 1);
        Weapon(kRifle, 1, 12, 2, 200, 5, 1);
        Weapon(kPistol, 1, 0, 2, 100, 30, 3);
        // With the value 2 the pistol counts as a close-range weapon that may fire where a rifle
        // may not, yet it adds nothing to the strike chance, as the strike test shows.
        Weapon_data_base->rows[kPistol][weapon_pos::close_combat] = 2;
        Weapon(kShell, 9, 0, 2, 200, 1, 1);
        // 25 tenths are 2500 ms, the reload behind the main-mount figures of the fire delay test.
        Weapon_data_base->rows[kShell][weapon_pos::reload_tenths] = 25;
    }
    void TearDown() override {
        // Weapon records and teams are owned through the global tables, so whatever a test left
        // there is deleted and its entry cleared before the base fixture is taken down. An entry
        // must therefore come from new; a record on the stack may not stay in the table.
        for (weapon_slot*& w : weapon_slot_table) {
            delete w;
            w = nullptr;
        }
        for (team*& t : team_table) {
            delete t;
            t = nullptr;
        }
        MovementFixture::TearDown();
    }
    // A row: kind, minimum range, fire type, maximum range of every type,
    // rounds a magazine and a shot; rated by effect against everything.
    static void Weapon(int r, int kind, int min_range, int fire_type, int max_range, int per_magazine,
                       int per_shot) {
        WeaponRow& w = Weapon_data_base->rows[r];
        w[weapon_pos::weapon_kind] = kind;
        w[weapon_pos::min_range] = min_range;
        w[weapon_pos::fire_type] = fire_type;
        w[weapon_pos::rounds_per_magazine] = per_magazine;
        w[weapon_pos::rounds_per_shot] = per_shot;
        w[weapon_pos::rating_flags] = RateByEffect;
        for (int t = 0; t < 5; ++t) w[weapon_pos::max_range + t] = max_range;
        // Band 0 holds the effect of ammunition type 0 and band 1 that of type 1. Both start at 40
        // throughout, so a difference between weapons comes from the other columns unless a test
        // writes an effect of its own.
        for (int b = 0; b < 20; ++b) w[weapon_pos::effect_band_0 + b] = w[weapon_pos::effect_band_1 + b] = 40;
    }
    // A fit standing man at (x, z) of the side, marksmanship 500, morale
    // state 2 (multiplier 1000), spotted by everyone.
    soldier& Soldier(int side, float x, float z) {
        soldier& u = Man(side, 2);
        u.position = {x, 0.0f, z};
        // The cell is worked out from the position once, here. Cells are 2.5 wide, so (30, 30)
        // lies in cell (12, 12). A test that moves the man later has to set the cell as well.
        u.cell = map->map.cell_x(x) * N() + map->map.cell_z(z);
        u.facts.marksmanship = 500;
        u.facts.weapon_handling = 500;
        u.morale_state = 2;
        u.morale_multiplier = 1000;
        u.spotted = 1;
        // Ready to fire means below zero; with 0 the man would still be refused.
        u.fire.cooldown_ms = -1;
        u.anim_class = 3;
        for (float& e : u.eye_height) e = 1.6f;
        return u;
    }
    // Slot s gets a record of the weapon with `magazines` spare magazines of
    // type 0 and one loaded.
    static void Arm(soldier& u, int s, int weapon, int magazines) {
        // The ammunition is counted first and one higher than asked, because making the record
        // loads one magazine out of it. With magazines = 0 the man has just the loaded one.
        u.ammo[s][0] = magazines + 1;
        u.weapon_slots[s] = u.new_weapon_slot(weapon, s);
    }
    // A gun (vehicle kind 1) of armour class 1 with one crewman on the main
    // mount (set 0, mount 0) holding the shell gun.
    soldier& Crewman(float x, float z, int kind = 1) {
        soldier& gun = Vehicle(kind, 0);
        gun.position = {x, 0.0f, z};
        vehicle& v = *vehicle_table[gun.own_vehicle];
        // The links are set by hand in both directions: the vehicle knows its unit, the crewman
        // knows that unit, and both carry the same vehicle table index in team_vehicle. VehicleOf
        // goes through that index.
        v.unit = &gun;
        soldier& c = Soldier(0, x, z);
        c.aboard_vehicle = 1;
        c.vehicle_unit = &gun;
        c.team_vehicle = gun.team_vehicle = gun.own_vehicle;
        Arm(c, 0, kShell, 5);
        weapon_slot& r = *weapon_slot_table[c.weapon_slots[0]];
        // Position 0 is the main mount. It can be set only after Arm, which creates the record;
        // tests that want a crewman elsewhere overwrite it afterwards.
        r.mount_position = 0;
        r.mount_group = 0;
        return c;
    }
    vehicle& VehicleOf(const soldier& crewman) { return *vehicle_table[crewman.team_vehicle]; }
    team& TeamOf(soldier& u) {
        // Takes the first free entry, so the table needs one. A new team is made on each call, and
        // a second call for the same unit moves it to another team.
        int slot = 0;
        while (team_table[slot]) ++slot;
        team* t = new team;
        team_table[slot] = t;
        t->index = slot;
        u.team = slot;
        return *t;
    }
    // An enemy tank 60 ahead of a crewman at (20, 20), seen, aimed at by
    // its team's centre.
    soldier& TankAhead() {
        soldier& tank = Vehicle(2, 1);
        tank.position = {20.0f, 0.0f, 80.0f};
        tank.spotted = 1;
        vehicle_table[tank.own_vehicle]->unit = &tank;
        // The team's centre is copied from the position, so the position must be set before this
        // line.
        TeamOf(tank).centre = tank.position;
        return tank;
    }
};

TEST_F(FireTest, FireDelayFollowsHandlingMoraleActionClassAndMount) {
    // The wanted figures lie within 2 of a simple product: 1000 x (1500 - handling) / 1000 x
    // multiplier / 1000, plus 500 for a man on foot at plain rest, 1500 with class 9, nothing when
    // aiming. Handling 700 and multiplier 1100 give 880 + 500 = 1380 against 1379. On the main
    // mount the reload of 2500 takes the place of the 1000: 1200 and 1400 give 2500 x 0.3 x 1.4 =
    // 1050 against 1048. The odd units pin the rounding.
    const struct {
        int handling, multiplier, action, anim_class;
        bool vehicle_team, crewman, main_mount;
        int want;
    } cases[] = {
        {500, 1000, UNIT_ACT_REST, 3, false, false, false, 1501},
        {1000, 900, UNIT_ACT_REST, 3, false, false, false, 949},
        {0, 1800, UNIT_ACT_REST, 3, false, false, false, 3202},
        {700, 1100, UNIT_ACT_REST, 3, false, false, false, 1379},
        {500, 1000, UNIT_ACT_REST_AIM, 3, false, false, false, 1001},
        {500, 1000, UNIT_ACT_REST, 9, false, false, false, 2501},
        {500, 1000, UNIT_ACT_REST_AIM, 9, false, false, false, 1001},
        // A vehicle team starts from 0; only the main mount adds its reload.
        {500, 1000, UNIT_ACT_REST, 3, true, false, false, 1001},
        {500, 1000, UNIT_ACT_REST, 3, true, true, true, 2502},
        {1200, 1400, UNIT_ACT_REST, 9, true, true, true, 1048},
        {500, 1000, UNIT_ACT_REST, 3, true, true, false, 0},
    };
    for (const auto& c : cases) {
        soldier& u = c.crewman ? Crewman(20, 20) : Soldier(0, 20, 20);
        // Moving the weapon off position 0 makes the delay 0, whatever the man's handling and
        // morale say.
        if (c.crewman && !c.main_mount) weapon_slot_table[u.weapon_slots[0]]->mount_position = 1;
        if (c.vehicle_team && !c.crewman) u.team_vehicle = 0;
        u.facts.weapon_handling = c.handling;
        u.morale_multiplier = c.multiplier;
        u.action = c.action;
        u.anim_class = c.anim_class;
        EXPECT_EQ(u.fire_delay_ms(), c.want) << c.handling << " " << c.multiplier << " " << c.action << " "
                                             << c.anim_class << " " << c.crewman << c.main_mount;
    }
}

TEST_F(FireTest, RangeLimitsAreInclusiveAndCooldownMustBeBelowZero) {
    // The rifle row reaches from 12 to 200, so 12 and 200 fire while 11 and 201 do not. The row at
    // 100 with cooldown 0 differs from the last one in the cooldown alone.
    const struct {
        float distance;
        int cooldown;
        bool fires;
    } cases[] = {
        {12.0f, -1, true}, {11.0f, -1, false}, {200.0f, -1, true}, {201.0f, -1, false}, {100.0f, 0, false},
        {100.0f, -1, true},
    };
    for (const auto& c : cases) {
        soldier& u = Soldier(0, 20, 20);
        Arm(u, 0, kRifle, 4);
        u.fire.cooldown_ms = c.cooldown;
        soldier& t = Soldier(1, 20, 20 + c.distance);
        SeedCrtRand(kSeed);
        EXPECT_EQ(u.fire_at_unit(t, false), c.fires) << c.distance << " " << c.cooldown;
        EXPECT_EQ(u.fire.firing, c.fires ? 1 : 0);
        if (c.fires) {
            EXPECT_EQ(u.fire.range, static_cast<int>(c.distance));
            EXPECT_GE(u.find_action(UNIT_ACT_FIRE), 0);
        } else {
            // A refusal for range or cooldown comes before a target is recorded. The building
            // refusal tested further down comes later and leaves the target set.
            EXPECT_EQ(u.fire.target_unit, -1);
        }
    }
}

TEST_F(FireTest, BurstLengthByTargetKindAndArmourAndItsCutToTheRoundsLeft) {
    Draws d{kSeed};
    // The burst length uses the first draw after seeding, so one draw made here predicts it. Seed
    // 4242 gives 13891: a unit target gets 1 + 3 = 4 shots, a point 1 + 3 = 4, and the armour
    // class 1 crew 1 + 1 = 2.
    const int first = d.next();
    const struct {
        const char* name;
        int kind;
        bool at_point, smoke, armour_crew;
        int magazines, per_shot;
        int want;
    } cases[] = {
        {"unit target", 1, false, false, false, 4, 1, 1 + first % 7},
        {"point", 1, true, false, false, 4, 1, 1 + first % 4},
        {"kind 4", 4, false, false, false, 4, 1, 1},
        {"kind 5", 5, false, false, false, 4, 1, 1},
        {"kind 6", 6, true, false, false, 4, 1, 1},
        {"kind 10", 10, false, false, false, 4, 1, 1},
        {"kind 12", 12, false, false, false, 4, 1, 1},
        {"smoke", 1, true, true, false, 4, 1, 1},
        {"armour class 1 crew", 9, false, false, true, 4, 1, 1 + first % 5},
        // One round in the magazine and none spare: 0 shots.
        {"kind 8, one round", 8, false, false, false, 0, 1, 0},
        // 5 rounds, 2 a shot: at most 2 shots.
        {"cut", 1, false, false, false, 0, 2, 2},
    };
    // The cut case expects 2 shots, which proves a cut only if the draw alone would have given
    // more. Another kSeed must keep this true; the present one draws 4.
    ASSERT_GE(1 + first % 7, 3) << "the seed must draw a burst the cut shortens";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int row = kRifle;
        soldier* u = nullptr;
        soldier& t = Soldier(1, 60, 100);
        if (c.armour_crew) {
            u = &Crewman(60, 40);
            VehicleOf(*u).armour_class = 1;
            row = kShell;
        } else {
            u = &Soldier(0, 60, 40);
            Arm(*u, 0, kRifle, c.magazines);
            if (c.kind == 8) {
                // The magazine was filled by Arm under the old row with 5 rounds, so lowering the
                // row's figure is not enough; the loaded rounds have to be set to 1 too.
                Weapon_data_base->rows[kRifle][weapon_pos::rounds_per_magazine] = 1;
                weapon_slot_table[u->weapon_slots[0]]->magazine_rounds = 1;
            }
            // One smoke round is needed, as a smoke call without one is refused.
            if (c.smoke) u->ammo[0][SmokeAmmo] = 1;
        }
        Weapon_data_base->rows[row][weapon_pos::weapon_kind] = c.kind;
        Weapon_data_base->rows[row][weapon_pos::rounds_per_shot] = c.per_shot;
        SeedCrtRand(kSeed);
        const bool fired = c.at_point ? u->fire_at_location(t.position, c.smoke) : u->fire_at_unit(t, false);
        // Opening fire succeeds in all the cases, also in the one whose burst length comes out as
        // 0.
        ASSERT_TRUE(fired);
        EXPECT_EQ(u->fire.burst_length, c.want);
        // Both rows are written afresh because a case changes the kind, the rounds a shot and
        // perhaps the magazine size, and the next case arms itself from these rows.
        Weapon(kRifle, 1, 12, 2, 200, 5, 1);
        Weapon(kShell, 9, 0, 2, 200, 1, 1);
    }
}

TEST_F(FireTest, UnseenAndHousedTargetsDrawPointFireAndCrewmenAreRefused) {
    Draws d{kSeed};
    const int first = d.next();
    const struct {
        const char* name;
        int spotted, building;
        bool crewman;
        bool fires, at_point;
    } cases[] = {
        {"seen", 1, -1, false, true, false},
        {"not spotted", 0, -1, false, true, true},
        {"in a building", 1, 3, false, true, true},
        {"crewman", 1, -1, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        soldier& u = Soldier(0, 30, 30);
        Arm(u, 0, kRifle, 4);
        soldier& t = Soldier(1, 30, 90);
        t.spotted = static_cast<uint8_t>(c.spotted);
        t.building = c.building;
        t.aboard_vehicle = c.crewman ? 1 : 0;
        SeedCrtRand(kSeed);
        EXPECT_EQ(u.fire_at_unit(t, false), c.fires);
        if (!c.fires) continue;
        // Point fire does not record the unit: target_unit stays -1 and the target's count of
        // incoming fire is not raised, while the aim still goes to where he stands.
        EXPECT_EQ(u.fire.target_unit, c.at_point ? -1 : t.index);
        EXPECT_FLOAT_EQ(u.fire.target_point.z, 90.0f);
        EXPECT_EQ(u.fire.burst_length, 1 + first % (c.at_point ? 4 : 7));
        EXPECT_EQ(t.incoming_fire, c.at_point ? 0 : 1);
    }
}

TEST_F(FireTest, CloseRangeWithoutCloseWeaponsGoesHandToHandAndTheTargetFightsBack) {
    // Beyond 5: the attacker closes in.
    {
        soldier& u = Soldier(0, 50, 50);
        Arm(u, 0, kRifle, 4);
        // Without this the distance of 8 would fall below the rifle's minimum of 12. Now the range
        // allows the shot, and the missing close_combat value alone sends the man in with his
        // hands, slot 4. The change still holds in the blocks below.
        Weapon_data_base->rows[kRifle][weapon_pos::min_range] = 0;
        soldier& t = Soldier(1, 50, 58);
        ASSERT_TRUE(u.fire_at_unit(t, false));
        EXPECT_EQ(u.fire.fire_slot, 4);
        EXPECT_EQ(u.fire.ammo_type, 0);
        EXPECT_EQ(u.fire.burst_length, 6);
        EXPECT_EQ(u.closing_in[0], 1);
        EXPECT_GE(u.find_action(UNIT_ACT_MOVE_AVG), 0);
    }
    // Within 5: a strike, and the target turns on the attacker although its
    // cooldown was still running.
    {
        soldier& u = Soldier(0, 80, 50);
        Arm(u, 0, kRifle, 4);
        soldier& t = Soldier(1, 80, 54);
        t.fire.cooldown_ms = 5000;
        ASSERT_TRUE(u.fire_at_unit(t, false));
        EXPECT_EQ(u.fire.fire_slot, 4);
        EXPECT_GE(u.find_action(UNIT_ACT_H2H), 0);
        EXPECT_EQ(u.closing_in[0], 0);
        // Nothing is called on the target: the attacker's own call sets the target's burst, slot
        // and action as well.
        EXPECT_EQ(t.fire.target_unit, u.index);
        EXPECT_EQ(t.fire.firing, 1);
        EXPECT_EQ(t.fire.fire_slot, 4);
        EXPECT_GE(t.find_action(UNIT_ACT_H2H), 0);
    }
    // A machine pistol in slot 1 is a close-range weapon: it fires.
    {
        soldier& u = Soldier(0, 110, 50);
        // The distance is 8, as in the first block, but row kPistol has close_combat 2, so the man
        // neither closes in nor changes to his hands.
        Arm(u, 1, kPistol, 4);
        soldier& t = Soldier(1, 110, 58);
        ASSERT_TRUE(u.fire_at_unit(t, false));
        EXPECT_EQ(u.fire.fire_slot, 1);
        EXPECT_EQ(u.closing_in[0], 0);
    }
}

TEST_F(FireTest, StrikeChanceFollowsCloseCombatSkillAndTheWeaponBonus) {
    // The chance is skill / 1000, plus 0.1 when the close_combat value in slot 1 is 1 or 3, times
    // the marksmanship factor. Skill 600 with value 1 and marksmanship 900 gives (0.6 + 0.1) x 1.2
    // = 0.84. Value 2 earns no bonus, so 300 stays 0.3.
    const struct {
        int skill, slot1_close_combat, marksmanship;
        float want;
    } cases[] = {
        {300, 0, 500, 0.3f}, {300, 1, 500, 0.4f}, {300, 3, 500, 0.4f}, {300, 2, 500, 0.3f},
        {600, 1, 900, 1.2f * 0.7f}, {0, 0, 100, 0.0f},
    };
    for (const auto& c : cases) {
        soldier& u = Soldier(0, 20, 20);
        Arm(u, 1, kPistol, 1);
        Weapon_data_base->rows[kPistol][weapon_pos::close_combat] = c.slot1_close_combat;
        u.facts.close_combat_skill = c.skill;
        u.facts.marksmanship = c.marksmanship;
        EXPECT_NEAR(u.strike_chance(), c.want, 1e-5f) << c.skill << " " << c.slot1_close_combat;
    }
}

TEST_F(FireTest, AccuracyTermsIncludingTheTopBandAtOneThousand) {
    // The row with 500, 2, 2, 1 gives exactly 1, and the others change one input from it, so a
    // wrong figure points to a single term. Marksmanship climbs from 0.8 to 1.2 in steps of 0.1;
    // 1000 must share the top step with 999 instead of falling past the last one. A crouched
    // target, stance 1, is neutral, which other tests use to get a modifier of 1.
    const struct {
        int marksmanship, morale, stance, target_stance;
        float want;
    } cases[] = {
        {100, 2, 2, 1, 0.8f},  {399, 2, 2, 1, 0.9f},  {500, 2, 2, 1, 1.0f},  {799, 2, 2, 1, 1.1f},
        {999, 2, 2, 1, 1.2f},  {1000, 2, 2, 1, 1.2f}, {500, 0, 2, 1, 1.15f}, {500, 1, 2, 1, 1.15f},
        {500, 4, 2, 1, 0.9f},  {500, 5, 2, 1, 0.8f},  {500, 7, 2, 1, 0.8f},  {500, 2, 0, 1, 1.1f},
        {500, 2, 1, 1, 1.05f}, {500, 2, 3, 1, 1.0f},  {500, 2, 2, 0, 0.9f},  {500, 2, 2, 2, 1.1f},
    };
    for (const auto& c : cases) {
        soldier& u = Soldier(0, 20, 20);
        soldier& t = Soldier(1, 20, 60);
        u.facts.marksmanship = c.marksmanship;
        u.morale_state = c.morale;
        u.anim.stance = c.stance;
        t.anim.stance = c.target_stance;
        u.fire.target_unit = t.index;
        u.fire.target_vehicle = -1;
        // Obscurement and concealment are zeroed so that they add no term of their own to the
        // figures in the table.
        u.fire.obscurement = 0;
        u.fire.target_concealment = 0;
        EXPECT_NEAR(u.accuracy_modifier(), c.want, 1e-5f) << c.marksmanship << " " << c.morale << " " << c.stance;
    }
}

// A point no weapon can take ends the call as a point out of range does:
// the last burst's slot and type, which still reach it, are not fired (a
// smoke call would send live rounds, an empty rifle would fire).
TEST_F(FireTest, APointNoWeaponCanTakeIsNotFiredWithTheLastBurstsWeapon) {
    const struct {
        const char* name;
        bool smoke, empty;
    } cases[] = {
        {"smoke without smoke rounds", true, false},
        {"no rounds left", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        soldier& u = Soldier(0, 20, 20);
        Arm(u, 0, kRifle, 4);
        // The last burst was the rifle's bullets.
        u.fire.fire_slot = 0;
        u.fire.ammo_type = 0;
        u.fire.weapon_kind = 1;
        if (c.empty) {
            u.ammo[0][0] = 0;
            // Spare magazines and loaded rounds are counted apart, so both must go: a man with no
            // spares can still fire what is in the weapon.
            weapon_slot_table[u.weapon_slots[0]]->magazine_rounds = 0;
        }
        SeedCrtRand(kSeed);
        EXPECT_FALSE(u.fire_at_location({20.0f, 0.0f, 120.0f}, c.smoke));
        EXPECT_EQ(u.fire.firing, 0);
        EXPECT_LT(u.find_action(UNIT_ACT_FIRE), 0);
        // No draw means the refusal came before the burst length was rolled; a refused call must
        // not shift the random sequence for whatever draws next.
        EXPECT_EQ(RandDrawCount, 0u);
    }
}

TEST_F(FireTest, PointTargetHasNoCoverAndTheHitChanceFallsWithDistance) {
    soldier& u = Soldier(0, 20, 20);
    Arm(u, 0, kRifle, 4);
    ASSERT_TRUE(u.fire_at_location({20.0f, 0.0f, 120.0f}, false));
    EXPECT_EQ(u.fire.target_concealment, -1);
    EXPECT_EQ(u.fire.target_cover, -1);
    const float a = u.accuracy_modifier();
    // With concealment and cover at -1 the modifier comes to 1.0002 and not 1. The point scatter
    // test below builds its expected scatter on this figure.
    EXPECT_NEAR(a, 1.0002f, 1e-6f);
    // S is max_range 200.
    u.fire.distance = 0.0f;
    // The chance is A x e^(-4.6 x distance / S). At distance 0 it is A itself, slightly above 1,
    // so the result is not capped at 1.
    EXPECT_NEAR(u.hit_probability(false), a, 1e-6f);
    u.fire.distance = 200.0f;
    // At full range the exponent is -4.6, which leaves about 0.01 of A.
    EXPECT_NEAR(u.hit_probability(false), a * std::exp(-4.6f), 1e-6f);
    // Below 100, S is 100.
    Weapon_data_base->rows[kRifle][weapon_pos::max_range] = 60;
    // With a maximum range of 60 the raw formula would give e^(-4.6 x 100 / 60); the floor of 100
    // on S brings back the same value as at full range above.
    u.fire.distance = 100.0f;
    EXPECT_NEAR(u.hit_probability(false), a * std::exp(-4.6f), 1e-6f);
    // At a unit, a shot of 3 rounds from a full magazine counts 2 extra:
    // the distance shrinks by 2 x 0.05 x S.
    Weapon_data_base->rows[kRifle][weapon_pos::max_range] = 200;
    Weapon_data_base->rows[kRifle][weapon_pos::rounds_per_shot] = 3;
    u.fire.distance = 200.0f;
    // The two extra rounds take 2 x 0.05 x 200 = 20 off the distance, so the chance is that of
    // 180: about 0.016 of A in place of 0.010.
    EXPECT_NEAR(u.hit_probability(true), a * std::exp(-4.6f * (200.0f - 20.0f) / 200.0f), 1e-6f);
}

TEST_F(FireTest, OpeningBurstDrawsBurstThenScatterThenTheKindFourRoll) {
    const struct {
        // Kind 1 draws once for the burst and four times for the scatter. Kinds 4 and 5 have a
        // fixed burst of 1 and skip the first draw; kind 4 adds a hit roll at the end, which
        // brings it back to 5.
        int kind, draws;
    } cases[] = {{1, 5}, {5, 4}, {4, 5}};
    for (const auto& c : cases) {
        soldier& u = Soldier(0, 30, 30);
        Arm(u, 0, kRifle, 4);
        Weapon_data_base->rows[kRifle][weapon_pos::weapon_kind] = c.kind;
        soldier& t = Soldier(1, 30, 130);
        t.anim.stance = 1;  // crouched: no exposure term, A is 1
        SeedCrtRand(kSeed);
        ASSERT_TRUE(u.fire_at_unit(t, false));
        EXPECT_EQ(RandDrawCount, static_cast<uint64_t>(c.draws)) << c.kind;
        // Scatter of (1.5 - A) x 0.25 x distance from the draws after the
        // burst's, clamped to the cell corner.
        Draws d{kSeed};
        // The draws here must be taken in the game's order. Skipping the burst draw for kind 1
        // alone keeps the four scatter draws lined up in all three cases.
        if (c.kind == 1) d.next();
        const int x1 = d.next() % 1000, x2 = d.next() % 1000, z1 = d.next() % 1000, z2 = d.next() % 1000;
        // This is 0.5 x 0.25 x 100 = 12.5, and the difference of two draws scales it by something
        // between -0.999 and 0.999, so the aim stays within 12.5 of the target on each axis before
        // it is clamped.
        const float s = (1.5f - 1.0f) * 0.25f * 100.0f;
        const float x = 30.0f + (x2 - x1) * 0.001f * s, z = 130.0f + (z2 - z1) * 0.001f * s;
        // Multiplying by 0.4 gives the cell number and 2.5 turns it back into the cell's corner:
        // 33.1 becomes 13.24, then 13, then 32.5.
        EXPECT_FLOAT_EQ(u.fire.aim_point.x, std::floor(x * 0.4f) * 2.5f);
        EXPECT_FLOAT_EQ(u.fire.aim_point.z, std::floor(z * 0.4f) * 2.5f);
        if (c.kind == 4) {
            // The roll comes after the scatter. At 100 of 200 the chance is e^-2.3, about 0.1003,
            // so rolls of 0 to 100 hit.
            const int roll = d.next() % 1000;
            const float p = std::exp(-4.6f * 100.0f / 200.0f);
            EXPECT_EQ(u.fire.hit_pending, roll * 0.001f <= p ? 1 : 0);
        }
    }
    Weapon_data_base->rows[kRifle][weapon_pos::weapon_kind] = 1;
}

TEST_F(FireTest, MissScattersByFourDrawsAndTheBurstEndLeavesCooldownAndRest) {
    soldier& u = Soldier(0, 30, 30);
    Arm(u, 0, kRifle, 4);
    soldier& t = Soldier(1, 30, 130);
    t.anim.stance = 1;  // crouched: no exposure term, A is 1
    ASSERT_TRUE(u.fire_at_unit(t, false));
    ASSERT_EQ(t.incoming_fire, 1);
    // Opening fire queued its own actions; they are cleared here, and again before the burst ends,
    // so that actions[0] at the end shows what ending the burst put there.
    u.clear_actions();
    // A seed whose first draw misses: P at 100 of 200 is e^-2.3, about 0.1.
    uint32_t seed = 1;
    for (;; ++seed) {
        Draws d{seed};
        // The limit of 500 lies far above the chance of about 0.1, so small changes in the
        // modifier cannot turn this miss into a hit.
        if (d.next() % 1000 >= 500) break;
    }
    Draws d{seed};
    // In a running burst the hit roll comes first and the scatter after it, the reverse of the
    // opening burst with kind 4.
    d.next();
    const int x1 = d.next() % 1000, x2 = d.next() % 1000, z1 = d.next() % 1000, z2 = d.next() % 1000;
    SeedCrtRand(seed);
    ASSERT_TRUE(u.fire_at_target());
    EXPECT_EQ(RandDrawCount, 5u);
    // A miss at a unit scatters with 0.2, so 0.5 x 0.2 x 100 = 10, against 12.5 when the burst was
    // opened.
    const float s = (1.5f - 1.0f) * 0.2f * 100.0f;
    EXPECT_FLOAT_EQ(u.fire.aim_point.x, std::floor((30.0f + (x2 - x1) * 0.001f * s) * 0.4f) * 2.5f);
    EXPECT_FLOAT_EQ(u.fire.aim_point.z, std::floor((130.0f + (z2 - z1) * 0.001f * s) * 0.4f) * 2.5f);
    EXPECT_EQ(u.fire.hit_pending, 0);

    u.clear_actions();
    u.end_fire_at_unit();
    EXPECT_EQ(u.fire.cooldown_ms, 3000);
    EXPECT_EQ(u.fire.firing, 0);
    // Opening the burst raised the target's count of incoming fire and ending it must lower it
    // again, or the target would go on counting an attacker who has stopped.
    EXPECT_EQ(t.incoming_fire, 0);
    EXPECT_EQ(u.actions[0].type, UNIT_ACT_REST);  // the aimed rest, as the queue keeps it

    // A crewman's burst ends with a rest of value 1000 on his vehicle unit.
    soldier& c = Crewman(60, 30);
    c.fire.firing = 1;
    // The crewman has no target here; firing is set by hand to stand for an open burst. The rest
    // goes into the queue of the vehicle unit, not into his own.
    c.end_fire();
    EXPECT_EQ(c.fire.cooldown_ms, 3000);
    EXPECT_EQ(c.vehicle_unit->actions[0].type, UNIT_ACT_REST);
    EXPECT_EQ(c.vehicle_unit->actions[0].value, 1000);
}

// A main gun's hit on a vehicle waits for its round, and the round flies
// whether it explodes or not: an armour-piercing round (no area radius)
// lands with its hit and its own type, and makes no crater.
TEST_F(FireTest, AMainGunsArmourPiercingRoundFliesAndLandsWithItsHit) {
    static std::vector<hit_report> told;
    // The list is static so that the lambda can reach it without a capture. It outlives a single
    // run, so it is cleared before use, and the hook is set back to nullptr at the end so that
    // later tests do not write into it.
    UnitHitTrace = [](const hit_report& h) { told.push_back(h); };
    struct Case {
        int type, area_radius;
    } cases[] = {{0, 9}, {1, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.type);
        told.clear();
        Weapon_data_base->rows[kShell][weapon_pos::area_radius + k.type] = k.area_radius;
        soldier& c = Crewman(20, 20);
        soldier& tank = TankAhead();
        c.ammo[0][k.type] = 2;
        ASSERT_TRUE(c.fire_at_unit(tank, false));
        ASSERT_EQ(c.fire.target_vehicle, tank.own_vehicle);
        // Opening the burst makes its own choice of ammunition, so the wanted type is forced
        // afterwards, in the fire state and in forced_ammo alike.
        c.fire.ammo_type = c.forced_ammo = k.type;
        // The first draw hits: P at 60 of 200 is about e^-1.4 x A.
        uint32_t seed = 1;
        while (Draws{seed}.next() % 1000 >= 100) ++seed;
        SeedCrtRand(seed);
        ASSERT_TRUE(c.fire_at_target());
        EXPECT_EQ(c.fire.hit_pending, 1);
        EXPECT_TRUE(told.empty()) << "the hit waits for the round";
        // A shot takes three steps: fire_at_target decides the hit and leaves it in hit_pending,
        // show_shot_effects sends off the round, and update_rounds_in_flight moves it until it
        // lands and reports.
        c.show_shot_effects();
        ASSERT_NE(FirstRoundInFlight, nullptr) << "the round flies";
        EXPECT_EQ(FirstRoundInFlight->ammo_type, k.type);
        // The limit of 200 ticks keeps a round that does not land from hanging the test; the
        // checks below then fail instead.
        for (int tick = 0; tick < 200 && FirstRoundInFlight; ++tick) update_rounds_in_flight();
        EXPECT_EQ(c.fire.hit_pending, 0);
        ASSERT_FALSE(told.empty());
        EXPECT_EQ(told[0].ammo_type, k.type);
    }
    UnitHitTrace = nullptr;
}

// A shell lands after its crewman may have left the mount that fired it
// (his vehicle's mounts given out again): its hit still names the gun.
TEST_F(FireTest, AShellsHitNamesTheGunThatFiredItWhateverItsCrewmanHoldsAtTheLanding) {
    static std::vector<hit_report> told;
    told.clear();
    UnitHitTrace = [](const hit_report& h) {
        // Only direct hits are kept, so that reports of another sort cannot upset the count of
        // exactly one below.
        if (std::string(h.how) == "direct") told.push_back(h);
    };
    Weapon_data_base->rows[kShell][weapon_pos::area_radius + 1] = 0;
    soldier& c = Crewman(20, 20);
    soldier& tank = TankAhead();
    c.ammo[0][1] = 2;
    ASSERT_TRUE(c.fire_at_unit(tank, false));
    c.fire.ammo_type = c.forced_ammo = 1;
    uint32_t seed = 1;
    while (Draws{seed}.next() % 1000 >= 100) ++seed;
    SeedCrtRand(seed);
    ASSERT_TRUE(c.fire_at_target());
    ASSERT_EQ(c.fire.hit_pending, 1);
    c.show_shot_effects();
    ASSERT_NE(FirstRoundInFlight, nullptr);
    // The weapons are taken away between the launch and the landing. From here on the gun can no
    // longer be found through the crewman, so the row in the report has to come from what the
    // round took along.
    c.clear_vehicle_weapons();
    ASSERT_LT(c.weapon_in_slot(c.fire.fire_slot), 0) << "the crewman holds no weapon now";
    for (int tick = 0; tick < 200 && FirstRoundInFlight; ++tick) update_rounds_in_flight();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].weapon, kShell);
    EXPECT_EQ(told[0].ammo_type, 1);
    UnitHitTrace = nullptr;
}

// Two shells of one burst in the air at once: the first, high explosive,
// missed; the second, armour-piercing, hit. The hit lands with the second
// round and its type, once; the first lands with its blast alone.
TEST_F(FireTest, TwoShellsInTheAirEachLandWithTheirOwnShotsHit) {
    static std::vector<hit_report> told;
    told.clear();
    UnitHitTrace = [](const hit_report& h) {
        if (std::string(h.how) == "direct") told.push_back(h);
    };
    WeaponRow& gun = Weapon_data_base->rows[kShell];
    gun[weapon_pos::area_radius + 0] = 9;
    gun[weapon_pos::area_radius + 1] = 0;
    // The two types get effects that cannot be confused, 25 and 107, so the report shows which
    // type's row the landing used.
    for (int band = 0; band < 20; ++band) {
        gun[weapon_pos::effect_band_0 + band] = 25;
        gun[weapon_pos::effect_band_1 + band] = 107;
    }
    soldier& c = Crewman(20, 20);
    soldier& tank = TankAhead();
    c.ammo[0][0] = c.ammo[0][1] = 2;
    ASSERT_TRUE(c.fire_at_unit(tank, false));
    // Fires one shot of the running burst with a chosen type and result. Seeding before each shot
    // makes its first draw the hit roll, independent of what the shot before it used up.
    const auto shot = [&](int type, bool hits) {
        c.fire.ammo_type = c.forced_ammo = type;
        uint32_t seed = 1;
        // P at 60 of 200 is about e^-1.4 x A: a draw under 100 hits, one
        // over 900 misses.
        const auto wanted = [hits](uint32_t d) { return hits ? d < 100 : d >= 900; };
        while (!wanted(Draws{seed}.next() % 1000)) ++seed;
        SeedCrtRand(seed);
        ASSERT_TRUE(c.fire_at_target());
        ASSERT_EQ(c.fire.hit_pending, hits ? 1 : 0);
        c.show_shot_effects();
    };
    shot(0, false);
    // A few ticks put the first round ahead, so that it lands while the second is still on its
    // way.
    for (int tick = 0; tick < 5; ++tick) update_rounds_in_flight();
    shot(1, true);
    ASSERT_NE(FirstRoundInFlight, nullptr);
    ASSERT_NE(FirstRoundInFlight->next, nullptr) << "both rounds in the air";
    // The hit is handed to the round at launch. If it stayed in the crewman's fire state, the
    // first round to land could claim it although it had missed.
    EXPECT_EQ(c.fire.hit_pending, 0) << "the hit left with its round";
    // The loop ends once the head of the list is no longer the type 0 round, which separates the
    // first landing from the second.
    for (int tick = 0; tick < 200 && FirstRoundInFlight && FirstRoundInFlight->ammo_type == 0; ++tick)
        update_rounds_in_flight();
    ASSERT_NE(FirstRoundInFlight, nullptr) << "the second round lands after the first";
    EXPECT_TRUE(told.empty()) << "the high-explosive round that missed carries no hit";
    for (int tick = 0; tick < 200 && FirstRoundInFlight; ++tick) update_rounds_in_flight();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].ammo_type, 1);
    EXPECT_EQ(told[0].effect, 107) << "the armour-piercing row's";
    UnitHitTrace = nullptr;
}

TEST_F(FireTest, VehicleUnitPassesTheTargetToItsTeamAndTheGunnerToHisVehicleUnit) {
    soldier& lorry = Vehicle(2, 0);
    lorry.position = {20.0f, 0.0f, 20.0f};
    team& crew = TeamOf(lorry);
    soldier& t = Soldier(1, 20, 80);
    // True means the order was accepted, not that the unit fires: the team gets the attack as its
    // task, and the vehicle unit's own burst stays closed.
    EXPECT_TRUE(lorry.fire_at_unit(t, false));
    EXPECT_EQ(crew.task.state, TeamTaskAttacking);
    EXPECT_EQ(lorry.fire.firing, 0);

    const struct {
        int mount4, mount_position;
        bool passes;
    } cases[] = {{1, 0, true}, {0, 0, false}, {1, 1, false}};
    // The target is passed on when mount4 is set and the gunner sits at position 0; the other two
    // rows take away one condition each.
    for (const auto& c : cases) {
        soldier& gunner = Crewman(50, 20);
        VehicleOf(gunner).mount4 = c.mount4;
        weapon_slot_table[gunner.weapon_slots[0]]->mount_position = c.mount_position;
        soldier& target = Soldier(1, 50, 100);
        // The result is left aside, because the test looks at what reached the vehicle unit and
        // not at whether the gunner himself could fire.
        gunner.fire_at_unit(target, false);
        EXPECT_EQ(gunner.vehicle_unit->fire.target_unit, c.passes ? target.index : -1)
            << c.mount4 << " " << c.mount_position;
    }
}

TEST_F(FireTest, StaleTargetIndicesEndTheShot) {
    // In the first column 0 is a marker for the live target's index, so the last two rows pair a
    // good unit with a bad vehicle index. The second column is used as written.
    const struct {
        int target_unit, target_vehicle;
    } cases[] = {{-1, -1}, {279, -1}, {100000, -1}, {-1000, -1}, {0, 279}, {0, 5000}};
    for (const auto& c : cases) {
        soldier& u = Soldier(0, 20, 20);
        soldier& t = Soldier(1, 20, 60);
        u.fire.firing = 1;
        u.fire.target_unit = c.target_unit == 0 ? t.index : c.target_unit;
        u.fire.target_vehicle = c.target_vehicle;
        EXPECT_FALSE(u.fire_at_target()) << c.target_unit << " " << c.target_vehicle;
        EXPECT_EQ(u.fire.firing, 0);
        u.end_fire_at_unit();  // must not touch a unit it cannot find
        // The burst still ends in full: without a unit to release, the cooldown is set to 3000 all
        // the same.
        EXPECT_EQ(u.fire.cooldown_ms, 3000);
    }
}

TEST_F(FireTest, ShotEffectsTakeABadAmmunitionTypeAsOne) {
    soldier& u = Soldier(0, 20, 20);
    Arm(u, 0, kRifle, 4);
    u.fire.fire_slot = 0;
    // A weapon row has five ammunition types, 0 to 4, so -1 and 5 are the first values outside on
    // either side. The replacement is written back to the fire state, not just used for the
    // effect.
    for (int bad : {-1, 5, 1000}) {
        u.fire.ammo_type = bad;
        u.show_shot_effects();
        EXPECT_EQ(u.fire.ammo_type, 1);
    }
}

TEST_F(FireTest, SmokeQueriesAndTheArmedTeam) {
    soldier& u = Soldier(0, 20, 20);
    Arm(u, 0, kRifle, 4);
    // Smoke gets a maximum of 150, different from the 200 of the other types, so the answer must
    // come from the smoke column. The minimum of 12 holds for smoke as well.
    Weapon_data_base->rows[kRifle][weapon_pos::max_range + SmokeAmmo] = 150;
    EXPECT_EQ(u.best_smoke_range(), 0.0f);
    EXPECT_FALSE(u.can_fire_smoke_at(100.0f));
    // A single smoke round is enough to turn both queries; before it the range is 0 and the answer
    // no, although the row itself would reach.
    u.ammo[0][SmokeAmmo] = 1;
    EXPECT_EQ(u.best_smoke_range(), 150.0f);
    EXPECT_TRUE(u.can_fire_smoke_at(12.0f));
    EXPECT_TRUE(u.can_fire_smoke_at(150.0f));
    EXPECT_FALSE(u.can_fire_smoke_at(11.0f));
    EXPECT_FALSE(u.can_fire_smoke_at(151.0f));

    EXPECT_FALSE(u.team_is_armed());
    team& t = TeamOf(u);
    // Belonging to a team is not enough; the answer follows the team's armed flag, and is also
    // false for a man without a team.
    EXPECT_FALSE(u.team_is_armed());
    t.armed = 1;
    EXPECT_TRUE(u.team_is_armed());
}

}  // namespace

namespace {

TEST_F(FireTest, WeaponChoiceTakesTheStrictlyBestRatingAndSparesInfantryTheAntiTankClasses) {
    // At 60 against infantry the rifle rates (40 / 2 + 70 / 16) x 1 = 24 and
    // the machine pistol (40 / 2 + 40 / 16) x 3 = 66. Against a vehicle the
    // rifle rates (40 - 10)^1.1 = 42 and a pistol of effect 60 50^1.1 = 73.
    const struct {
        // The rating sums use whole-number division: 70 / 16 counts as 4 and 40 / 16 as 2, hence
        // 24 and 22 x 3 = 66. Class 1017 would win with that 66, but is passed over against a man.
        // In the last row both slots hold the same weapon, and the later one must not replace an
        // equal.
        const char* name;
        int slot1_weapon, slot1_class, slot1_effect;
        bool at_vehicle;
        int want_slot;
    } cases[] = {
        {"better weapon", kPistol, 0, 40, false, 1},
        {"anti-tank class against infantry", kPistol, 1017, 40, false, 0},
        {"anti-tank class against a vehicle", kPistol, 12027, 60, true, 1},
        {"equal ratings keep the first slot", kRifle, 0, 40, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Weapon_data_base->rows[c.slot1_weapon][weapon_pos::class_code] = c.slot1_class;
        Weapon_data_base->rows[c.slot1_weapon][weapon_pos::effect_band_0 + 1] = c.slot1_effect;
        soldier& u = Soldier(0, 40, 40);
        Arm(u, 0, kRifle, 4);
        Arm(u, 1, c.slot1_weapon, 4);
        soldier& t = c.at_vehicle ? Vehicle(2, 1) : Soldier(1, 40, 100);
        if (c.at_vehicle) {
            t.position = {40.0f, 0.0f, 100.0f};
            t.spotted = 1;
            for (float& e : t.eye_height) e = 1.6f;
            team& tt = TeamOf(t);
            tt.centre = t.position;
        }
        ASSERT_TRUE(u.fire_at_unit(t, false));
        EXPECT_EQ(u.fire.fire_slot, c.want_slot);
        // The choice is stored in forced_slot too, so what follows in the burst finds the same
        // weapon.
        EXPECT_EQ(u.forced_slot, c.want_slot);
        EXPECT_EQ(u.fire.target_vehicle, c.at_vehicle ? t.own_vehicle : -1);
        // The table outlives the loop pass, so the class and effect go back to their starting
        // values; otherwise the next case would rate a changed weapon.
        Weapon_data_base->rows[c.slot1_weapon][weapon_pos::class_code] = 0;
        Weapon_data_base->rows[c.slot1_weapon][weapon_pos::effect_band_0 + 1] = 40;
    }
}

TEST_F(FireTest, AmmunitionSelectionKeepsTheLoadedTypeWhileItReaches) {
    // The loaded type is 0 and the target 60 away. Asking for 1 changes nothing while type 0
    // reaches 200: the wish is merely noted in requested_ammo. With a reach of 50 the new type is
    // loaded. Smoke is loaded even though type 0 would reach.
    const struct {
        const char* name;
        int ask, loaded_max_range;
        int want, want_loaded, want_previous, want_requested;
    } cases[] = {
        {"loaded type still reaches", 1, 200, 0, 0, 0, 1},
        {"loaded type falls short", 1, 50, 1, 1, 0, 1},
        {"same type", 0, 200, 0, 0, 0, 0},
        {"smoke loads at once", 3, 200, 3, 3, 0, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        soldier& u = Soldier(0, 20, 20);
        Arm(u, 0, kRifle, 4);
        Weapon_data_base->rows[kRifle][weapon_pos::max_range + 0] = c.loaded_max_range;
        u.fire.range = 60;
        EXPECT_EQ(u.select_ammo(0, c.ask), c.want);
        const weapon_slot& r = *weapon_slot_table[u.weapon_slots[0]];
        EXPECT_EQ(r.loaded_ammo, c.want_loaded);
        EXPECT_EQ(r.previous_ammo, c.want_previous);
        EXPECT_EQ(r.requested_ammo, c.want_requested);
        Weapon_data_base->rows[kRifle][weapon_pos::max_range + 0] = 200;
    }
    // Grenades and hands take the type as asked.
    soldier& u = Soldier(0, 20, 20);
    // This man was given no weapon in slots 3 and 4, so the answer cannot depend on a record
    // there.
    EXPECT_EQ(u.select_ammo(3, 2), 2);
    EXPECT_EQ(u.select_ammo(4, 0), 0);
}

TEST_F(FireTest, KindEightStaysSilentInsideAnUndamagedBuilding) {
    // Stage 0 is the undamaged building. Either a later stage or element 56 under the man is
    // enough to let him fire.
    const struct {
        const char* name;
        int stage, element;
        bool fires;
    } cases[] = {
        {"undamaged", 0, 0, false},
        {"damaged", 1, 0, true},
        {"open element", 0, 56, true},
    };
    // The test owns this building: it is deleted and its entry cleared at the end, since the
    // tables outlive the test.
    Buildings[0] = new BuildingClass;
    Weapon_data_base->rows[kRifle][weapon_pos::weapon_kind] = 8;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Buildings[0]->stage = c.stage;
        soldier& u = Soldier(0, 30, 30);
        Arm(u, 0, kRifle, 4);
        u.building = 0;
        // Just the element bits of the cell's word are replaced and the rest is kept. The check
        // below makes sure that this is the man's cell: 30 x 0.4 = 12 on both axes.
        Word(12, 12) = (Word(12, 12) & ~kCellElementMask) | static_cast<uint32_t>(c.element);
        ASSERT_EQ(u.cell, Cell(12, 12));
        soldier& t = Soldier(1, 30, 90);
        EXPECT_EQ(u.fire_at_unit(t, false), c.fires);
        // The refusal leaves the burst as set so far.
        EXPECT_EQ(u.fire.firing, 1);
        EXPECT_EQ(u.fire.target_unit, t.index);
        EXPECT_EQ(u.find_action(UNIT_ACT_FIRE) >= 0, c.fires);
    }
    delete Buildings[0];
    Buildings[0] = nullptr;
    Weapon_data_base->rows[kRifle][weapon_pos::weapon_kind] = 1;
}

TEST_F(FireTest, HullWeaponTurnsItsGunOnlyPastItsTraverseInDegrees) {
    // A 30-degree traverse: a target 20 degrees off stays in it, one 40
    // degrees off turns the gun.
    Weapon_data_base->rows[kShell][weapon_pos::traverse_limit] = 30;
    // The limit counts to either side of the facing: 20 degrees off stays inside 30, which it
    // would not if 30 were the whole arc. The mirrored rows check that the sign of the angle does
    // not matter.
    const struct {
        float degrees;
        bool turns;
    } cases[] = {{0.0f, false}, {20.0f, false}, {-20.0f, false}, {40.0f, true}, {-40.0f, true}, {170.0f, true}};
    for (const auto& c : cases) {
        soldier& gunner = Crewman(125, 125);
        soldier& gun = *gunner.vehicle_unit;
        gun.facing = 0.0f;
        const float a = c.degrees * 3.14159265f / 180.0f;
        // Facing 0 looks towards smaller z, so 0 degrees puts the target at (125, 65) and 40
        // degrees at about (163.6, 79).
        gunner.fire.target_point = {125.0f + 60.0f * std::sin(a), 0.0f, 125.0f - 60.0f * std::cos(a)};
        gunner.aim_vehicle_at_target();
        EXPECT_EQ(gun.find_action(UNIT_ACT_TURN) >= 0, c.turns) << c.degrees;
    }
}

TEST_F(FireTest, GunnerOnTheMainMountFiresThroughHisGun) {
    soldier& gunner = Crewman(30, 30);
    soldier& t = Soldier(1, 30, 90);
    ASSERT_TRUE(gunner.fire_at_unit(t, false));
    EXPECT_GE(gunner.vehicle_unit->find_action(UNIT_ACT_FIRE), 0);
    // The vehicle unit plays the shot, so the fire action is in its queue and carries the gunner's
    // cooldown in p1.
    EXPECT_EQ(gunner.vehicle_unit->actions[gunner.vehicle_unit->find_action(UNIT_ACT_FIRE)].p1, gunner.fire.cooldown_ms);
    EXPECT_EQ(gunner.reload_pending, 1);
    // The target remembers the vehicle unit as its attacker, not the gunner inside it.
    EXPECT_EQ(t.last_attacker, gunner.vehicle_unit);
}

}  // namespace

namespace {

TEST_F(FireTest, ShotAtAPointScattersLessOnAHit) {
    // From 100 away with A = 1.0002 (no cover at a point) the chance is
    // A x e^-2.3, about 0.1: a first draw below 100 hits, one of 500 or more misses.
    const struct {
        bool hit;
        // The scatter base is 100 x (1.5 - 1.0002) = 49.98, so a hit strays by less than 5.0 and a
        // miss by less than 12.5 on each axis.
        float factor;
    } cases[] = {{true, 0.1f}, {false, 0.25f}};
    for (const auto& c : cases) {
        soldier& u = Soldier(0, 20, 20);
        Arm(u, 0, kRifle, 4);
        ASSERT_TRUE(u.fire_at_location({20.0f, 0.0f, 120.0f}, false));
        uint32_t seed = 1;
        for (;; ++seed) {
            Draws d{seed};
            const int r = d.next() % 1000;
            // Draws from 100 to 499 are passed over, since those near the chance of about 0.1
            // would make the case depend on rounding.
            if (c.hit ? r < 100 : r >= 500) break;
        }
        Draws d{seed};
        d.next();
        const int x1 = d.next() % 1000, x2 = d.next() % 1000, z1 = d.next() % 1000, z2 = d.next() % 1000;
        // Opening the burst has already used up draws, so the generator is seeded again to start
        // this shot from a known place.
        SeedCrtRand(seed);
        ASSERT_TRUE(u.fire_at_point());
        // A hit draws its four scatter numbers just as a miss does, so both cases use five.
        EXPECT_EQ(RandDrawCount, 5u);
        const float s = 100.0f * (1.5f - 1.0002f) * c.factor;
        EXPECT_FLOAT_EQ(u.fire.aim_point.x, std::floor((20.0f + (x2 - x1) * 0.001f * s) * 0.4f) * 2.5f) << c.hit;
        EXPECT_FLOAT_EQ(u.fire.aim_point.z, std::floor((120.0f + (z2 - z1) * 0.001f * s) * 0.4f) * 2.5f) << c.hit;
        // A fire state with a target unit is not a point burst.
        u.fire.target_unit = u.index;
        EXPECT_FALSE(u.fire_at_point());
    }
}

}  // namespace

namespace {

TEST_F(FireTest, TargetCoverComesFromTheTargetOrTheGroundUnderIt) {
    // Element 9 under the target: concealment 11-14 and cover 21-24 by
    // stance, hull cover as given.
    ElementRecord& e = elements_data_base[9];
    // Columns 9 to 12 hold the concealment and 13 to 16 the cover, one column a stance. Giving all
    // eight different values lets a result name the column it was read from.
    for (int s = 0; s < 4; ++s) {
        e[9 + s] = 11 + s;
        e[13 + s] = 21 + s;
    }
    Word(20, 20) = (Word(20, 20) & ~kCellElementMask) | 9u;
    const struct {
        const char* name;
        bool target, vehicle;
        int indirect, hull_cover;
        int want_concealment, want_cover;
    } cases[] = {
        {"no target", false, false, 0, 0, -1, -1},
        {"man, direct", true, false, 0, 0, 300, 400},
        {"man, indirect", true, false, 1, 0, 14, 24},
        {"vehicle in the open", true, true, 0, 0, 13, 23},
        {"vehicle hull down", true, true, 0, 1, 11, 21},
        {"vehicle, indirect", true, true, 1, 1, 14, 24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        e[23] = c.hull_cover;
        soldier& u = Soldier(0, 20, 20);
        soldier& t = Soldier(1, 51, 51);
        // The ground is looked up through the target's cell, so the man must stand on the changed
        // one: 51 x 0.4 = 20.4, cell 20.
        ASSERT_EQ(t.cell, Cell(20, 20));
        t.cover_a = 300;
        t.cover_b = 400;
        u.fire.target_unit = c.target ? t.index : -1;
        u.fire.target_vehicle = c.vehicle ? 0 : -1;
        u.fire.indirect = c.indirect;
        // Without a target the call returns false but still writes -1 to both fields, so figures
        // from an earlier target do not linger.
        EXPECT_EQ(u.record_target_cover(), c.target);
        EXPECT_EQ(u.fire.target_concealment, c.want_concealment);
        EXPECT_EQ(u.fire.target_cover, c.want_cover);
    }
}

}  // namespace
