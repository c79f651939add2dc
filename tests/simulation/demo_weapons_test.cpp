// Every weapon of the demo data bases, loaded through the real loaders, rates
// for every ammunition type, target kind and range up to its maximum without
// reading outside its row.
#include <gtest/gtest.h>

#include <algorithm>

#include "battlefield/data_base.h"
#include "battlefield/demo_installation.h"
#include "simulation/weapon_rows.h"

using DemoWeapons = DemoData;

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
