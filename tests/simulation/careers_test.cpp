// Careers: rolled skills, carrying a career over to a new battle, and the
// experience battle results add.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "core/random.h"
#include "one_group_fixture.h"

namespace {

// Checks how a soldier's seven career values are rolled, carried over and raised, against figures
// written out or replayed from the same random draws. SetUp writes the template 300 to 900 into
// row 0 of the unit table, Man supplies riflemen of that class, and Values reads a man's seven
// values in template order, so index k means the same value in table, expectation and result.
// Tests that replay draws must seed right before the call, because every draw shifts those after
// it. Setting fixed_qualities to 1 takes chance out, so the template itself becomes the expected
// result.
class Careers : public OneGroupFixture {
protected:
    void SetUp() override {
        OneGroupFixture::SetUp();
        // The rifleman's template: skill, experience and the five further skills.
        for (int k = 0; k < 7; ++k) Unit_data_base->facts[0][8 + k] = 300 + 100 * k;
    }
    // The roll finds the experience class through the man's group, hence the index. Health 1 is
    // the state in which carry_over_from accepts a man as its source.
    soldier& Man() {
        soldier& u = NewUnit(kRifleman, false, 0);
        u.group = group_->index;
        u.health = 1;
        return u;
    }

    // The order follows columns 8 to 14 of the unit table: skill is 8, experience 9 and weapon
    // handling 14.
    static std::array<int32_t, 7> Values(const soldier& u) {
        const unit_facts& f = u.facts;
        return {f.skill, f.experience, f.marksmanship, f.skill_11, f.skill_12, f.close_combat_skill, f.weapon_handling};
    }
};

// Each value gets rank x 20 and r % 150, negative unless the next draw is
// odd; experience, marksmanship, skill 11 and weapon handling also get the
// adjustment of the group type's experience class.
TEST_F(Careers, RolledSkillsTakeTwoDrawsPerValue) {
    // The last two cases share class 5; the man outside a group must get no adjustment, whatever
    // the class says.
    const struct {
        int experience_class, adjustment;
        bool in_group;
    } cases[] = {{0, -100, true}, {2, 0, true}, {5, 75, true}, {5, 0, false}};
    const bool adjusted[7] = {false, true, true, true, false, false, true};
    for (const auto& c : cases) {
        Group_data_base->rows[0][16] = c.experience_class;
        soldier& u = Man();
        if (!c.in_group) u.group = -1;
        u.facts.rank = 2;
        ASSERT_EQ(u.facts.unit_class, 0);
        // The same seed is set twice, first to work out the expected values and then for the real
        // roll. The count of 14 below also relies on seeding to restart RandDrawCount.
        SeedCrtRand(41);
        int expected[7];
        for (int k = 0; k < 7; ++k) {
            // The size is drawn before the sign. With draws of 160 and 4 the term is 10, then -10;
            // experience in class 5 would come to 400 + 40 - 10 + 75 = 505.
            int term = CrtRand() % 150;
            if (CrtRand() % 2 == 0) term = -term;
            expected[k] = 300 + 100 * k + 40 + term + (adjusted[k] ? c.adjustment : 0);
        }
        SeedCrtRand(41);
        u.roll_career_skills();
        EXPECT_EQ(RandDrawCount, 14u);
        const std::array<int32_t, 7> got = Values(u);
        for (int k = 0; k < 7; ++k) EXPECT_EQ(got[k], expected[k]) << "class " << c.experience_class << " value " << k;
        // Morale starts out equal to the rolled experience, adjustment included.
        EXPECT_EQ(u.morale_value, expected[1]);
    }
}

// Nothing holds the rolled values to 0-1000.
TEST_F(Careers, RolledSkillsAreNotClamped) {
    Group_data_base->rows[0][16] = 5;  // +75
    Unit_data_base->facts[0][9] = 0;     // experience
    Unit_data_base->facts[0][14] = 1000;  // weapon handling
    // A seed whose experience term is below -75 and weapon handling term above it.
    auto term = [](int k) {
        // Replays the terms from the current seed and keeps only number k, so the caller has to
        // seed again before each call. Term 1 belongs to experience, term 6 to weapon handling.
        int t = 0;
        for (int i = 0; i <= k; ++i) {
            t = CrtRand() % 150;
            if (CrtRand() % 2 == 0) t = -t;
        }
        return t;
    };
    uint32_t seed = 0;
    int experience = 0, handling = 0;
    for (seed = 1; seed < 100000; ++seed) {
        SeedCrtRand(seed);
        experience = 75 + term(1);
        SeedCrtRand(seed);
        handling = 1075 + term(6);
        // Both ends must be passed by one seed: terms of -100 and 20, say, give an experience of
        // -25 and a weapon handling of 1095.
        if (experience < 0 && handling > 1000) break;
    }
    ASSERT_LT(experience, 0);
    soldier& u = Man();
    // Rank 0 adds nothing, so the sums 75 + term and 1075 + term hold as they stand.
    u.facts.rank = 0;
    SeedCrtRand(seed);
    u.roll_career_skills();
    EXPECT_EQ(u.facts.experience, experience);
    EXPECT_EQ(u.facts.weapon_handling, handling);
    EXPECT_EQ(u.morale_value, experience);
}

TEST_F(Careers, FixedCareersTakeTheTemplateWithoutDraws) {
    options_.fixed_qualities = 1;
    soldier& u = Man();
    // Rank 7 would add 140 to each value if the rank still counted here.
    u.facts.rank = 7;
    SeedCrtRand(41);
    u.roll_career_skills();
    EXPECT_EQ(RandDrawCount, 0u);
    EXPECT_EQ(Values(u), (std::array<int32_t, 7>{300, 400, 500, 600, 700, 800, 900}));
    EXPECT_EQ(u.morale_value, 400);
}

// The table holds four unit types; the row after them is no template, and a
// class equal to the count must not read it.
TEST_F(Careers, OnlyFilledRowsOfTheUnitTableGiveATemplate) {
    options_.fixed_qualities = 1;
    ASSERT_EQ(Unit_data_base->count, 4);
    // A read of the row past the count would show up as 999.
    for (int k = 0; k < 7; ++k) Unit_data_base->facts[4][8 + k] = 999;
    for (int unit_class : {-1, 4, 500}) {
        soldier& u = Man();
        u.facts.unit_class = unit_class;
        // Marker values: a class without a template must leave all seven and the morale as they
        // were.
        u.facts.skill = u.facts.experience = u.facts.marksmanship = u.facts.skill_11 = 1;
        u.facts.skill_12 = u.facts.close_combat_skill = u.facts.weapon_handling = 1;
        u.morale_value = 123;
        u.roll_career_skills();
        EXPECT_EQ(Values(u), (std::array<int32_t, 7>{1, 1, 1, 1, 1, 1, 1})) << unit_class;
        EXPECT_EQ(u.morale_value, 123) << unit_class;
    }
    // Class 3 is the highest valid one, so the limit must not shut it out.
    soldier& last = Man();
    last.facts.unit_class = 3;
    Unit_data_base->facts[3][9] = 654;
    last.roll_career_skills();
    EXPECT_EQ(last.facts.experience, 654);
}

TEST_F(Careers, AFitFreeManCarriesHisCareerOverAndOthersStartAnew) {
    options_.fixed_qualities = 1;
    soldier& earlier = Man();
    std::strcpy(earlier.facts.name, "Cpl Dawes");
    earlier.facts.rank = 4;
    earlier.facts.skill = 11;
    earlier.facts.experience = 12;
    earlier.facts.marksmanship = 13;
    earlier.facts.skill_11 = 14;
    earlier.facts.skill_12 = 15;
    earlier.facts.close_combat_skill = 16;
    earlier.facts.weapon_handling = 17;
    for (int i = 0; i < 5; ++i) earlier.facts.statistics[i] = 20 + i;
    for (int i = 0; i < 6; ++i) earlier.facts.results[i] = 30 + i;
    // This unit is fit and has not surrendered, so only its being a vehicle can make the
    // carry-over refuse it.
    soldier& vehicle_unit = NewUnit(kLorry, true, 0);
    vehicle_unit.health = 1;

    const struct {
        const char* what;
        int health;
        bool surrendered, keep_rank, vehicle, none;
        bool carried;
    } cases[] = {
        {"fit", 1, false, false, false, false, true},
        {"fit, keeping rank", 1, false, true, false, false, true},
        {"wounded", 2, false, false, false, false, false},
        {"incapacitated", 3, false, false, false, false, false},
        {"dead", 4, false, false, false, false, false},
        {"captured", 1, true, false, false, false, false},
        {"a vehicle unit", 1, false, false, true, false, false},
        {"nobody", 1, false, false, false, true, false},
    };
    for (const auto& c : cases) {
        earlier.health = c.health;
        earlier.surrendered = c.surrendered;
        soldier& u = Man();
        std::strcpy(u.facts.name, "Pte Old");
        u.facts.rank = 1;
        u.facts.statistics[0] = 99;
        u.facts.results[0] = 99;
        // Health and surrender start out wrong so that both outcomes have to reset them.
        u.health = 3;
        u.surrendered = 1;
        // Tells the two paths apart: a carried career leaves the -1 alone, a new one sets 0.
        u.archive_format = -1;
        const soldier* from = c.none ? nullptr : c.vehicle ? &vehicle_unit : &earlier;
        u.carry_over_from(from, c.keep_rank);
        EXPECT_EQ(u.health, 1) << c.what;
        EXPECT_EQ(u.surrendered, 0) << c.what;
        if (c.carried) {
            EXPECT_STREQ(u.facts.name, "Cpl Dawes") << c.what;
            // With keep_rank the man stays at his own rank 1 instead of taking the earlier man's
            // 4; the rest of the career is carried either way.
            EXPECT_EQ(u.facts.rank, c.keep_rank ? 1 : 4) << c.what;
            EXPECT_EQ(Values(u), (std::array<int32_t, 7>{11, 12, 13, 14, 15, 16, 17})) << c.what;
            EXPECT_EQ(u.facts.statistics[4], 24) << c.what;
            EXPECT_EQ(u.facts.results[0], 30) << c.what;
            EXPECT_EQ(u.facts.results[5], 35) << c.what;
            EXPECT_EQ(u.archive_format, -1) << c.what;
        } else {
            // A new career: a name from the name files (the fixture has none),
            // the rifleman's template and a clean record.
            EXPECT_STREQ(u.facts.name, "Unknown") << c.what;
            EXPECT_STREQ(u.unit_record.text(0), "Unknown") << c.what;
            EXPECT_EQ(u.facts.rank, 1) << c.what;
            EXPECT_EQ(Values(u), (std::array<int32_t, 7>{300, 400, 500, 600, 700, 800, 900})) << c.what;
            EXPECT_EQ(u.facts.statistics[0], 0) << c.what;
            EXPECT_EQ(u.facts.results[0], 0) << c.what;
            EXPECT_EQ(u.archive_format, 0) << c.what;
        }
    }
}

// fixed_qualities is not set here, so the skills are rolled: seven values at two draws each. The
// exact count also shows that the name took no draw.
TEST_F(Careers, ANewCareerRollsItsSkills) {
    soldier& u = Man();
    SeedCrtRand(8);
    u.start_new_career();
    EXPECT_EQ(RandDrawCount, 14u);
}

// Gains 100, 70, 50, 30 and 20 of the experience still missing to 1000.
TEST_F(Careers, ResultsAddExperienceAndUndoTakesTheLastGainBack) {
    // The gain is the missing experience times the rate over 1000: at 500 with result 1 it is 500
    // x 70 / 1000 = 35. Result 5 is counted but earns nothing.
    const struct {
        int experience, result, gain;
    } cases[] = {
        {0, 0, 100}, {0, 1, 70}, {0, 2, 50}, {0, 3, 30}, {0, 4, 20}, {0, 5, 0},
        {500, 0, 50}, {500, 1, 35}, {500, 2, 25}, {500, 3, 15}, {500, 4, 10}, {500, 5, 0},
        {1000, 0, 0}, {1000, 1, 0}, {1000, 2, 0}, {1000, 3, 0}, {1000, 4, 0}, {1000, 5, 0},
    };
    for (const auto& c : cases) {
        soldier& u = Man();
        u.facts.experience = c.experience;
        // A marker that shows result 5 leaves last_gain untouched.
        u.facts.last_gain = -7;
        u.facts.results[c.result] = 2;
        u.record_battle_result(c.result);
        EXPECT_EQ(u.facts.results[c.result], 3) << c.experience << " " << c.result;
        EXPECT_EQ(u.facts.experience, c.experience + c.gain) << c.experience << " " << c.result;
        EXPECT_EQ(u.facts.last_gain, c.result == 5 ? -7 : c.gain) << c.experience << " " << c.result;
        // Undo must use the remembered gain, not work it out afresh: after 500 rose to 550 by
        // result 0, a tenth of the missing 450 would be 45, not 50. It leaves the gain negated in
        // last_gain.
        u.undo_battle_result(c.result);
        EXPECT_EQ(u.facts.results[c.result], 2) << c.experience << " " << c.result;
        EXPECT_EQ(u.facts.experience, c.experience) << c.experience << " " << c.result;
        EXPECT_EQ(u.facts.last_gain, c.result == 5 ? -7 : -c.gain) << c.experience << " " << c.result;
    }
    soldier& u = Man();
    u.facts.experience = 300;
    // The nearest indexes outside the six results; both calls must ignore them.
    for (int n : {-1, 6}) {
        u.record_battle_result(n);
        u.undo_battle_result(n);
    }
    EXPECT_EQ(u.facts.experience, 300);
    for (int r : u.facts.results) EXPECT_EQ(r, 0);
}

}  // namespace
