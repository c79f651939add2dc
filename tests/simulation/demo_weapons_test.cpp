// Every weapon of the demo data bases, loaded through the real loaders, rates
// for every ammunition type, target kind and range up to its maximum without
// reading outside its row.
#include <gtest/gtest.h>

#include <algorithm>

#include "battlefield/data_base.h"
#include "battlefield/demo_installation.h"
#include "simulation/weapon_rows.h"

using DemoWeapons = DemoData;

namespace {

// Armour by location and facing: positions 104-107, 108, 109-112, 113-116, 118, 119.
constexpr int kPlates[] = {104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116, 118, 119};
// The rifles, pistols, sub-machine-guns and machine guns of both sides.
constexpr int kBullets[] = {1003, 1005, 1006, 1007, 1008, 1020, 1025, 12003, 12004, 12006, 12008, 12011};

// Visits the effect of every bullet weapon with every ammunition type at
// every range it fires at: (weapon row, type, range, effect).
template <class Visit>
void for_each_bullet_effect(Visit visit) {
    for (int id : kBullets) {
        const int w = find_weapon(id);
        ASSERT_GE(w, 0) << id;
        const weapon_stats s(*weapon_table_row(w));
        for (int type = 0; type < AmmoTypes; ++type)
            for (int r = 0; r <= std::max(s.max_range(type), 0); ++r)
                visit(w, type, r, weapon_effect_at_range(w, type, r));
    }
}

}  // namespace

TEST_F(DemoWeapons, EveryWeaponRatesAtEveryRange) {
    ASSERT_TRUE(boxes_.Boxes().empty()) << boxes_.Boxes().front().text;
    ASSERT_GE(Weapon_data_base->count, 20);
    bool someRatingPositive = false;
    for (int w = 0; w < Weapon_data_base->count; ++w) {
        const weapon_stats s(*weapon_table_row(w));
        const char* name = Weapon_data_base->rows[w].text(0);
        for (int t = 0; t < AmmoTypes; ++t) {
            // Range bands stop at 19; no demo weapon needs the bound.
            EXPECT_LT(s.max_range(t), 1950) << name << " type " << t;
            const int last = std::max(s.max_range(t), 0) + 1;
            for (int r = 0; r <= last; ++r) {
                const bool inside = r >= s.min_range() && r <= s.max_range(t);
                const int margin = weapon_range_margin(w, t, r);
                EXPECT_TRUE(margin == 500 || (margin >= 0 && margin <= 100)) << name;
                if (!inside) {
                    EXPECT_EQ(weapon_effect_at_range(w, t, r), 0) << name << " range " << r;
                    EXPECT_EQ(margin, 0) << name << " range " << r;
                }
                for (int kind = TargetInfantry; kind <= TargetPoint; ++kind) {
                    const int rating = weapon_rating(w, r, kind, t);
                    EXPECT_GE(rating, 0) << name << " type " << t << " range " << r;
                    someRatingPositive |= rating > 0;
                }
                weapon_can_engage(w, EngageAny, t, r);
            }
            for (int d = 0; d <= std::max(s.area_radius(t), 0) + 1; ++d) weapon_area_effect_at(w, t, d);
            const int blast = weapon_blast_value(w, t);
            EXPECT_TRUE(blast >= 1 && blast <= 999) << name;
        }
    }
    EXPECT_TRUE(someRatingPositive);
}

// A crater plays the explosion of weapon 1018 (ammunition type 1) where a
// shell has just burst, one round for every cell the shell cratered: that
// round is seen and heard, and catches nobody in a blast of its own.
TEST_F(DemoWeapons, ACratersExplosionIsSeenAndHurtsNobody) {
    ASSERT_TRUE(boxes_.Boxes().empty()) << boxes_.Boxes().front().text;
    const int w = find_weapon(1018);
    ASSERT_GE(w, 0);
    const weapon_stats s(*weapon_table_row(w));
    EXPECT_LE(s.area_radius(1), 0);
    EXPECT_EQ(weapon_area_effect_at(w, 1, 0), 0);
    EXPECT_GT(s.explosion_size(1), 0);
}

// A tank's plates against the demo's weapons at every range: no rifle,
// pistol, sub-machine-gun or machine-gun round (the M2HB's too) reaches half of
// any plate (a hit the armour stops whatever the draw does nothing), while
// the armour-piercing round of each gun facing the tank can get through
// every plate at 300 or less.
TEST_F(DemoWeapons, BulletsNeverPierceATankAndArmourPiercingRoundsCan) {
    ASSERT_TRUE(boxes_.Boxes().empty()) << boxes_.Boxes().front().text;
    struct Tank {
        int id;
        std::initializer_list<int> guns;  // armour-piercing as type 1
    } tanks[] = {{1101, {12010, 12040}}, {12101, {1023, 1024}}};
    for (const Tank& tank : tanks) {
        const int row = find_vehicle_type(tank.id);
        ASSERT_GE(row, 0) << tank.id;
        const VehicleTypeRecord& t = Vehicle_data_base->rows[row];
        for (int p : kPlates) {
            for_each_bullet_effect([&](int w, int type, int r, int effect) {
                ASSERT_LE(2 * effect, t[p]) << Weapon_data_base->rows[w].text(0) << " type " << type << " at " << r
                                            << " against " << t.text(0) << " position " << p;
            });
            for (int id : tank.guns) {
                const int w = find_weapon(id);
                ASSERT_GE(w, 0) << id;
                for (int r = 0; r <= 300; ++r)
                    EXPECT_GT(2 * weapon_effect_at_range(w, 1, r), t[p])
                        << Weapon_data_base->rows[w].text(0) << " at " << r << " against " << t.text(0) << " position "
                        << p;
            }
        }
    }
}

// A gun is all or nothing: a round through its armour or on a thin plate
// can cost it its whole crew. So no rifle, pistol, sub-machine-gun or
// machine-gun round (the M2HB's included) reaches half of any plate from
// any side (a hit the armour stops whatever the draw does nothing), while
// a shell's, a mortar bomb's or a grenade's burst at its feet does. Open
// sides once let a rifle bullet take a PaK 40's four men at once.
TEST_F(DemoWeapons, NoBulletReachesHalfOfAnyOfAGunsPlatesAndABurstAtItsFeetDoes) {
    ASSERT_TRUE(boxes_.Boxes().empty()) << boxes_.Boxes().front().text;
    int strongest = 0;
    for_each_bullet_effect([&](int, int, int, int effect) { strongest = std::max(strongest, effect); });
    ASSERT_EQ(strongest, 70) << "the M2HB's at close range";
    // High explosive: the type whose burst hits infantry.
    const struct {
        int id, type;
    } bursts[] = {{1019, 0}, {12031, 0}, {1023, 0}, {12010, 0}, {12040, 0}, {1024, 0},
                  {1001, 0}, {12001, 0}, {1040, 1}, {12075, 1}};
    for (int gun : {1110, 12110}) {
        const int row = find_vehicle_type(gun);
        ASSERT_GE(row, 0) << gun;
        const VehicleTypeRecord& t = Vehicle_data_base->rows[row];
        for (int p : kPlates) {
            EXPECT_LE(2 * strongest, t[p]) << t.text(0) << " position " << p << " plate " << t[p];
            for (const auto& b : bursts) {
                const int w = find_weapon(b.id);
                ASSERT_GE(w, 0) << b.id;
                EXPECT_GT(2 * weapon_area_effect_at(w, b.type, 0), t[p])
                    << Weapon_data_base->rows[w].text(0) << " against " << t.text(0) << " position " << p;
            }
        }
    }
}

// A mortar bomb carries less explosive than a 75 mm shell: at no distance
// does its blast reach a man harder. The 60 mm bomb's rings once outweighed
// the tank gun's, and one bomb broke a squad on its start line.
TEST_F(DemoWeapons, NoMortarBombBlastsHarderThanASeventyFiveMillimetreShell) {
    ASSERT_TRUE(boxes_.Boxes().empty()) << boxes_.Boxes().front().text;
    const int shell = find_weapon(1023);
    ASSERT_GE(shell, 0);
    for (int id : {1019, 12031}) {
        const int bomb = find_weapon(id);
        ASSERT_GE(bomb, 0) << id;
        for (int d = 0; d <= 12; ++d)
            EXPECT_LE(weapon_area_effect_at(bomb, 0, d), weapon_area_effect_at(shell, 0, d))
                << Weapon_data_base->rows[bomb].text(0) << " at " << d;
    }
}
