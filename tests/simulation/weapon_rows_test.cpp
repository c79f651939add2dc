// Weapon rows by name, effect by range band, range margin, area rings,
// engagement, ratings, blast values and class codes, over rows written into
// the weapon table by position number.
#include "simulation/weapon_rows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "battlefield/data_base.h"

namespace {

// Fresh tables for each test; rows are written by position number so that
// a wrong name in the code reads a wrong value here.
class WeaponTable : public ::testing::Test {
protected:
    void SetUp() override {
        create_data_base_tables();
        Weapon_data_base->count = 6;
    }
    void TearDown() override { free_data_base_tables(); }
    WeaponRow& Row(int w) { return Weapon_data_base->rows[w]; }
};

// Row whose effect tables tell every band and type apart: type 0 band b
// holds 1000 + b, type 1 2000 + b, type 4 4000 + b, type 2 222, type 3 333.
void BandRow(WeaponRow& row, int weaponKind, int maxRange) {
    row[11] = weaponKind;
    row[19] = 0;
    for (int t = 0; t < 5; ++t) row[55 + t] = maxRange;
    for (int b = 0; b < 20; ++b) {
        row[65 + b] = 1000 + b;
        row[85 + b] = 2000 + b;
        row[105 + b] = 4000 + b;
    }
    row[125] = 222;
    row[126] = 333;
}

}  // namespace

TEST_F(WeaponTable, NamesReadTheirPositions) {
    WeaponRow& row = Row(0);
    for (int p = 0; p < WeaponRow::Size; ++p) row[p] = 10000 + p;
    const weapon_stats s(row);
    struct Named { const char* name; int value; int position; };
    const std::vector<Named> named = {
        {"class_code", s.class_code(), 9},
        {"display_code", s.display_code(), 10},
        {"weapon_kind", s.weapon_kind(), 11},
        {"rating_flags", s.rating_flags(), 13},
        {"impact_sound", s.impact_sound(), 14},
        {"shot_sound", s.shot_sound(), 15},
        {"min_range", s.min_range(), 19},
        {"fire_type", s.fire_type(), 20},
        {"rounds_per_magazine", s.rounds_per_magazine(), 21},
        {"rounds_per_shot", s.rounds_per_shot(), 22},
        {"reload_tenths", s.reload_tenths(), 26},
        {"close_combat", s.close_combat(), 34},
        {"smoke_ignites", s.smoke_ignites(), 36},
        {"explosion_size[0]", s.explosion_size(0), 40},
        {"explosion_size[4]", s.explosion_size(4), 44},
        {"blast_value[0]", s.blast_value(0), 45},
        {"blast_value[4]", s.blast_value(4), 49},
        {"blast_radius[0]", s.blast_radius(0), 50},
        {"blast_radius[4]", s.blast_radius(4), 54},
        {"max_range[0]", s.max_range(0), 55},
        {"max_range[3]", s.max_range(3), 58},
        {"max_range[4]", s.max_range(4), 59},
        {"flash_size", s.flash_size(), 60},
        {"effect_band_0[0]", s.effect_band_0(0), 65},
        {"effect_band_0[19]", s.effect_band_0(19), 84},
        {"effect_band_1[0]", s.effect_band_1(0), 85},
        {"effect_band_1[19]", s.effect_band_1(19), 104},
        {"effect_band_4[0]", s.effect_band_4(0), 105},
        {"effect_band_4[19]", s.effect_band_4(19), 124},
        {"effect_2", s.effect_2(), 125},
        {"effect_3", s.effect_3(), 126},
        {"area_radius[0]", s.area_radius(0), 127},
        {"area_radius[4]", s.area_radius(4), 131},
        {"area_effect[0][0]", s.area_effect(0, 0), 132},
        {"area_effect[0][4]", s.area_effect(0, 4), 136},
        {"area_effect[1][0]", s.area_effect(1, 0), 137},
        {"area_effect[2][3]", s.area_effect(2, 3), 145},
        {"area_effect[3][4]", s.area_effect(3, 4), 151},
    };
    for (const Named& n : named) EXPECT_EQ(n.value, 10000 + n.position) << n.name;

    // Past the end of a per-type, per-band or per-ring run nothing is read.
    EXPECT_EQ(s.max_range(5), 0);
    EXPECT_EQ(s.max_range(-1), 0);
    EXPECT_EQ(s.effect_band_4(20), 0);
    EXPECT_EQ(s.effect_band_0(-1), 0);
    EXPECT_EQ(s.area_effect(4, 0), 0);
    EXPECT_EQ(s.area_effect(0, 5), 0);
}

TEST_F(WeaponTable, EffectByRangeBand) {
    BandRow(Row(0), 7, 1000);
    BandRow(Row(1), 0, 1000);
    struct Case { int weapon, type, range, effect; };
    const Case cases[] = {
        // Types 0, 1 and 4 read their band tables: 49 is band 0, 50 and
        // 149 band 1, 150 band 2.
        {0, 0, 49, 1000}, {0, 0, 50, 1001}, {0, 0, 149, 1001}, {0, 0, 150, 1002},
        {0, 1, 49, 2000}, {0, 1, 50, 2001}, {0, 1, 149, 2001}, {0, 1, 150, 2002},
        {0, 4, 49, 4000}, {0, 4, 50, 4001}, {0, 4, 149, 4001}, {0, 4, 150, 4002},
        // Types 2 and 3 have one value at every range.
        {0, 2, 49, 222}, {0, 2, 150, 222}, {0, 3, 49, 333}, {0, 3, 150, 333},
        // Weapon kind 0: the first band of type 0, whatever the type.
        {1, 0, 49, 1000}, {1, 0, 150, 1000}, {1, 1, 150, 1000}, {1, 2, 150, 1000},
        {1, 3, 150, 1000}, {1, 4, 999, 1000},
        // Maximum range inside, past it nothing.
        {0, 0, 1000, 1010}, {0, 0, 1001, 0}, {1, 0, 1001, 0},
        // Bad ammunition types and rows read nothing.
        {0, 5, 150, 0}, {0, -1, 150, 0}, {1, 5, 150, 0}, {1, 5, 0, 0}, {1, -1, 0, 0},
        {-1, 0, 150, 0}, {6, 0, 150, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(weapon_effect_at_range(c.weapon, c.type, c.range), c.effect)
            << "weapon " << c.weapon << " type " << c.type << " range " << c.range;

    // Minimum range inside, below it nothing.
    Row(0)[19] = 120;
    EXPECT_EQ(weapon_effect_at_range(0, 1, 120), 2001);
    EXPECT_EQ(weapon_effect_at_range(0, 1, 119), 0);
}

TEST_F(WeaponTable, BandsStopAtNineteen) {
    // A range of 1950 or more is band 20, one past each table: it reads
    // band 19.
    BandRow(Row(0), 7, 2100);
    EXPECT_EQ(weapon_effect_at_range(0, 0, 1949), 1019);
    EXPECT_EQ(weapon_effect_at_range(0, 0, 1950), 1019);
    EXPECT_EQ(weapon_effect_at_range(0, 1, 2100), 2019);
    EXPECT_EQ(weapon_effect_at_range(0, 4, 2049), 4019);
}

TEST_F(WeaponTable, RangeMargin) {
    WeaponRow& gun = Row(0);
    gun[11] = 7;
    gun[19] = 20;
    gun[55] = 600;
    gun[56] = 0;    // type 1: no range
    gun[57] = -5;   // type 2: a negative range
    WeaponRow& kind0 = Row(1);
    kind0[11] = 0;
    kind0[19] = 10;
    kind0[55] = 300;
    struct Case { int weapon, type, range, margin; };
    const Case cases[] = {
        {0, 0, 20, 96},    // 58000 / 600, truncated
        {0, 0, 333, 44},   // 26700 / 600
        {0, 0, 599, 0},    // 100 / 600
        {0, 0, 600, 0},    // at the maximum: inside, margin 0
        {0, 0, 19, 0},     // below the minimum
        {0, 0, 601, 0},    // beyond the maximum
        {1, 0, 10, 500},   // weapon kind 0
        {1, 0, 300, 500},
        {1, 0, 9, 0},
        {1, 0, 301, 0},
        {0, 5, 100, 0},
        {-1, 0, 100, 0},
        {6, 0, 100, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(weapon_range_margin(c.weapon, c.type, c.range), c.margin)
            << "weapon " << c.weapon << " type " << c.type << " range " << c.range;

    // A maximum range that is not positive gives 500 when the range is
    // inside at all.
    gun[19] = -10;
    EXPECT_EQ(weapon_range_margin(0, 1, 0), 500);
    EXPECT_EQ(weapon_range_margin(0, 1, 1), 0);
    EXPECT_EQ(weapon_range_margin(0, 2, -7), 500);
}

TEST_F(WeaponTable, AreaEffectRings) {
    // Radius 8 for type 0, 2 for type 1, 0 for type 2, 5 for type 4; the
    // ring effects are 90, 60, 30 and 10 plus the type.
    WeaponRow& row = Row(2);
    row[127] = 8;
    row[128] = 2;
    row[129] = 0;
    row[131] = 5;
    const int ringEffect[4] = {90, 60, 30, 10};
    for (int ring = 0; ring < 4; ++ring)
        for (int t = 0; t < 5; ++t) row[132 + 5 * ring + t] = ringEffect[ring] + t;

    struct Case { int type, distance, effect; };
    const Case cases[] = {
        // Radius 8: limits 2, 4, 6, 8.
        {0, 0, 90}, {0, 1, 90}, {0, 2, 90}, {0, 3, 60}, {0, 4, 60}, {0, 5, 30},
        {0, 6, 30}, {0, 7, 10}, {0, 8, 10}, {0, 9, 0},
        // Radius 2: limits 0 (2 / 4 truncated), 2, 4, 6; distance 0 is ring 0.
        {1, 0, 91}, {1, 1, 61}, {1, 2, 61}, {1, 3, 0},
        // Radius 0: only the centre.
        {2, 0, 92}, {2, 1, 0},
        // Radius 5: limits 1, 2, 4 (twice the ring), 6.
        {4, 1, 94}, {4, 2, 64}, {4, 3, 34}, {4, 4, 34}, {4, 5, 14}, {4, 6, 0},
        // Bad ammunition types.
        {5, 0, 0}, {-1, 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(weapon_area_effect_at(2, c.type, c.distance), c.effect)
            << "type " << c.type << " distance " << c.distance;
    EXPECT_EQ(weapon_area_effect_at(-1, 0, 0), 0);
    EXPECT_EQ(weapon_area_effect_at(6, 0, 0), 0);
}

TEST_F(WeaponTable, CanEngage) {
    WeaponRow& row = Row(3);
    row[19] = 10;
    for (int t = 0; t < 5; ++t) row[55 + t] = 500;
    row[132] = 5;      // type 0 explodes with effect 5 at the centre
    row[133] = 0;      // type 1 does nothing there
    row[135] = 0;      // smoke needs no effect

    // Fire type by mode.
    struct Mode { int fireType, mode; bool engages; };
    const Mode modes[] = {
        {1, 0, false}, {2, 0, true}, {3, 0, true}, {0, 0, false},
        {1, 1, true}, {2, 1, false}, {3, 1, true}, {0, 1, false},
        {1, 5000, true}, {2, 5000, true}, {3, 5000, true}, {0, 5000, false}, {4, 5000, false},
        {1, -1, true}, {2, -1, true}, {3, -1, true}, {4, -1, false},
        {3, 2, false}, {3, 4999, false}, {3, -2, false},
    };
    for (const Mode& m : modes) {
        row[20] = m.fireType;
        EXPECT_EQ(weapon_can_engage(3, m.mode, 0, 100), m.engages)
            << "fire type " << m.fireType << " mode " << m.mode;
    }

    row[20] = 3;
    struct Case { int type, range; bool engages; };
    const Case cases[] = {
        {0, 499, true}, {0, 500, false},   // the maximum itself is out of reach
        {0, 10, true}, {0, 9, false},      // the minimum is in
        {1, 100, false},                   // no area effect
        {3, 100, true},                    // smoke: none needed
        {5, 100, false}, {-1, 100, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(weapon_can_engage(3, 0, c.type, c.range), c.engages)
            << "type " << c.type << " range " << c.range;
    EXPECT_FALSE(weapon_can_engage(-1, 0, 0, 100));
    EXPECT_FALSE(weapon_can_engage(6, 0, 0, 100));
}

namespace {

// A weapon whose effect is the same in every band and type.
struct RatingCase {
    const char* what;
    int targetKind, type, range;
    int fireType, flags, classCode;
    int effect, roundsPerShot;
    int centreEffect, blastRadius;  // A = their product
    int areaRadius;
    int rating;
};

void WriteRatingRow(WeaponRow& row, const RatingCase& c) {
    row = WeaponRow{};
    row[9] = c.classCode;
    row[11] = 7;
    row[13] = c.flags;
    row[19] = 0;
    row[20] = c.fireType;
    row[22] = c.roundsPerShot;
    for (int t = 0; t < 5; ++t) row[55 + t] = 1000;
    for (int p = 65; p <= 126; ++p) row[p] = c.effect;
    row[50 + c.type] = c.blastRadius;
    row[127 + c.type] = c.areaRadius;
    row[132 + c.type] = c.centreEffect;
}

}  // namespace

TEST_F(WeaponTable, Ratings) {
    // At range 200 of 1000 the margin M is 80: M >> 4 = 5, M >> 6 = 1,
    // M / 32 = 2.
    const RatingCase cases[] = {
        // Infantry, rated by effect: ((E >> 1) + (M >> 4)) x rounds + A.
        {"infantry by effect", 0, 0, 200, 3, 1, 1050, 41, 3, 5, 2, 0, 85},
        {"negative effect shifts down", 0, 0, 200, 3, 1, 1050, -3, 3, 0, 0, 0, 9},
        {"area type 2 divided by 4", 0, 2, 200, 3, 1, 1050, 60, 3, 7, 3, 4, 31},
        {"area type 1 kept", 0, 1, 200, 3, 1, 1050, 60, 3, 7, 3, 4, 126},
        {"carried charge kept", 0, 2, 200, 3, 1, 1021, 60, 3, 7, 3, 4, 126},
        {"carried charge 12036 kept", 0, 4, 200, 3, 1, 12036, 60, 3, 7, 3, 4, 126},
        {"charge code 12037 divided", 0, 4, 200, 3, 1, 12037, 60, 3, 7, 3, 4, 31},
        // Infantry, rated by area: (E >> 6) + (M >> 6) + 2 x A.
        {"infantry by area", 0, 0, 200, 3, 4, 1050, 41, 3, 5, 2, 0, 21},
        {"negative effect by area", 0, 0, 200, 3, 4, 1050, -70, 3, 0, 0, 0, -1},
        {"effect bit wins", 0, 0, 200, 3, 5, 1050, 41, 3, 5, 2, 0, 85},
        {"infantry unrated", 0, 0, 200, 3, 0, 1050, 41, 3, 5, 2, 0, 0},
        {"smoke", 0, 3, 200, 3, 1, 1050, 41, 3, 5, 2, 0, 0},
        // Point: (M / 32 + E / 4) x rounds + A, truncating.
        {"point", 2, 0, 200, 3, 0, 1050, 41, 3, 5, 2, 0, 46},
        {"negative effect truncates", 2, 0, 200, 3, 0, 1050, -3, 3, 0, 0, 0, 6},
        {"point area divided", 2, 4, 200, 3, 0, 1050, 100, 3, 5, 2, 6, 22},
        {"point carried charge", 2, 4, 200, 3, 0, 12035, 100, 3, 5, 2, 6, 91},
        {"point area type 1 kept", 2, 1, 200, 3, 0, 1050, 100, 3, 5, 2, 6, 91},
        // Vehicle: engageable in mode 1, max(0, 10 x E - 50).
        {"vehicle engaged", 1, 0, 200, 3, 0, 1050, 41, 3, 5, 2, 0, 360},
        {"vehicle engaged weak", 1, 0, 200, 1, 0, 1050, 4, 3, 5, 2, 0, 0},
        {"vehicle type 1 halved", 1, 1, 200, 3, 0, 1050, 41, 3, 5, 2, 3, 180},
        {"vehicle charge not halved", 1, 1, 200, 3, 0, 1021, 41, 3, 5, 2, 3, 360},
        {"vehicle type 2 kept", 1, 2, 200, 3, 0, 1050, 41, 3, 5, 2, 3, 360},
        // Otherwise max(0, E - 10) to the power 1.1, truncated.
        {"vehicle direct only", 1, 0, 200, 2, 0, 1050, 41, 3, 5, 2, 0, 43},
        {"vehicle no centre effect", 1, 0, 200, 3, 0, 1050, 50, 3, 0, 2, 0, 57},
        {"vehicle at the maximum", 1, 0, 1000, 3, 0, 1050, 41, 3, 5, 2, 0, 43},
        {"vehicle weak", 1, 0, 200, 2, 0, 1050, 5, 3, 5, 2, 0, 0},
        {"vehicle halved after the power", 1, 1, 200, 2, 0, 1050, 50, 3, 5, 2, 3, 28},
    };
    for (const RatingCase& c : cases) {
        WriteRatingRow(Row(5), c);
        EXPECT_EQ(weapon_rating(5, c.range, c.targetKind, c.type), c.rating) << c.what;
    }

    // Bad rows rate -2; bad ammunition types 0.
    EXPECT_EQ(weapon_rating(-1, 200, 0, 0), -2);
    EXPECT_EQ(weapon_rating(6, 200, 0, 0), -2);
    EXPECT_EQ(weapon_rating(MaxWeapons, 200, 0, 0), -2);
    EXPECT_EQ(weapon_rating(5, 200, 0, 5), 0);
    EXPECT_EQ(weapon_rating(5, 200, 2, -1), 0);
}

TEST_F(WeaponTable, RatingsStayInRangeOnHostileRows) {
    WeaponRow& row = Row(0);
    row[11] = 7;
    row[13] = 5;
    row[19] = INT32_MIN;
    row[20] = 3;
    row[22] = INT32_MAX;
    for (int t = 0; t < 5; ++t) {
        row[50 + t] = INT32_MIN;
        row[55 + t] = INT32_MAX;
        row[127 + t] = INT32_MAX;
        row[132 + t] = INT32_MIN;
    }
    for (int p = 65; p <= 126; ++p) row[p] = INT32_MAX;
    row[147] = 77;  // ring 3 of type 0
    // Clean under the sanitizers; a product this large saturates.
    EXPECT_EQ(weapon_rating(0, 1900, 0, 0), INT32_MAX);
    EXPECT_EQ(weapon_rating(0, 1900, 2, 1), INT32_MAX);
    EXPECT_EQ(weapon_rating(0, 1900, 1, 0), INT32_MAX);  // the power of 1.1 past int
    EXPECT_EQ(weapon_range_margin(0, 0, INT32_MIN), 200);
    EXPECT_EQ(weapon_area_effect_at(0, 0, INT32_MAX), 77);
}

TEST_F(WeaponTable, BlastValueBounds) {
    const int stored[5] = {-5, 0, 500, 999, 1000};
    const int bounded[5] = {1, 1, 500, 999, 999};
    for (int t = 0; t < 5; ++t) Row(1)[45 + t] = stored[t];
    for (int t = 0; t < 5; ++t) EXPECT_EQ(weapon_blast_value(1, t), bounded[t]) << "type " << t;
    Row(1)[45] = 1;
    EXPECT_EQ(weapon_blast_value(1, 0), 1);
    EXPECT_EQ(weapon_blast_value(1, 5), 1);
    EXPECT_EQ(weapon_blast_value(-1, 0), 1);
    EXPECT_EQ(weapon_blast_value(6, 0), 1);
}

TEST(WeaponClasses, CodesAtTheEndsOfEveryRange) {
    // Columns: ignites, carried charge, never against infantry, ready
    // special, crater, class sets b to f.
    struct Case { int code; const char* expected; };
    const Case cases[] = {
        {1001, ".........."}, {1002, "X........."}, {1003, ".........."},
        {1013, ".........."}, {1014, ".....X...."}, {1015, "......X..."},
        {1016, "......X..."}, {1017, "..X....X.."}, {1018, "....X....X"},
        {1019, ".........X"}, {1020, ".........."}, {1021, "XX........"},
        {1022, ".........."}, {12001, ".........."}, {12002, "X........."},
        {12003, ".........."}, {12014, ".........."}, {12015, ".....X...."},
        {12020, ".....X...."}, {12021, "......X..."}, {12022, "......X..."},
        {12023, "..X.....X."}, {12025, "..X.....X."}, {12026, ".........."},
        {12027, "..XX...X.."}, {12029, "..XX...X.."}, {12030, "..X....X.."},
        {12031, ".........X"}, {12032, ".........X"}, {12033, ".........."},
        {12034, "XX........"}, {12036, "XX........"}, {12037, ".........."},
        {0, ".........."}, {-1021, ".........."},
    };
    for (const Case& c : cases) {
        const bool got[] = {
            weapon_blast_ignites(c.code),          weapon_is_carried_charge(c.code),
            weapon_never_against_infantry(c.code), weapon_is_ready_special(c.code),
            weapon_is_crater_weapon(c.code),       weapon_in_class_set_b(c.code),
            weapon_in_class_set_c(c.code),         weapon_in_class_set_d(c.code),
            weapon_in_class_set_e(c.code),         weapon_in_class_set_f(c.code),
        };
        std::string text;
        for (bool b : got) text += b ? 'X' : '.';
        EXPECT_EQ(text, c.expected) << "code " << c.code;
    }
}

TEST_F(WeaponTable, ClassCodeOfARow) {
    Row(2)[9] = 12034;
    EXPECT_EQ(weapon_class_code(2), 12034);
    EXPECT_EQ(weapon_class_code(6), 0);
    EXPECT_EQ(weapon_class_code(-1), 0);
}
