// Unit morale: the state tables, the ten-second check with its counted
// draws, leadership, and what a group past breaking does to its men.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/random.h"
#include "core/stopwatch.h"
#include "one_group_fixture.h"

namespace {

// The three draws a check may take from this seed, seen beforehand.
struct Draws {
    // How the check uses them: r1 % 200 is taken off the score, r2 % 200 is added, and r3 % 1000
    // is the chance of improving, drawn only when the score is high enough.
    int r1, r2, r3;
};
// Draws ahead of the code under test and then rewinds, so a test can work out a danger value that
// gives an exact score.
Draws Peek(uint32_t seed) {
    SeedCrtRand(seed);
    Draws d{};
    d.r1 = CrtRand();
    d.r2 = CrtRand();
    d.r3 = CrtRand();
    // Seeding again makes the check receive these same three draws and sets the draw count back to
    // 0, which the tests compare with absolute numbers.
    SeedCrtRand(seed);
    return d;
}

// The first seed whose third draw satisfies the test.
uint32_t SeedWhere(const std::function<bool(int)>& third) {
    for (uint32_t seed = 1; seed < 1000000; ++seed)
        if (third(Peek(seed).r3)) return seed;
    ADD_FAILURE() << "no seed found";
    return 0;
}

// Quality class 2 leaves the base score unscaled, so a man with experience 500 and no leader has a
// base of 500. The clock stands still at 50000, so a watch restarted by a check reads exactly 0
// elapsed.
class Morale : public OneGroupFixture {
protected:
    void SetUp() override {
        OneGroupFixture::SetUp();
        SetQuality(2);
        SetGameClock(50000);
    }
    void TearDown() override {
        // The clock is shared by the whole test program, so it is put back before the fixture
        // goes.
        SetGameClock(0);
        OneGroupFixture::TearDown();
    }

    void SetQuality(int quality_class) { Group_data_base->rows[0][20] = quality_class; }

    // A fit man of the group with experience 500 in morale state 2 (value 500).
    soldier& Man(int rank, const Vec3& at, int side = 0) {
        // The experience has to be set before the state, because the morale value is worked out
        // from it: state 2 gives 100 per cent, so 500.
        soldier& u = NewUnit(kRifleman, false, side);
        u.health = 1;
        u.group = group_->index;
        u.facts.rank = rank;
        u.facts.experience = 500;
        u.position = at;
        u.set_morale_state(2);
        // set_morale_state has just written a previous state. Overwriting it with -1 lets a test
        // see whether a later call set one.
        u.orders.morale.previous_state = -1;
        return u;
    }
};

// With experience 700 the values show the share of each state: 110, 105, 100, 100, 90, 80 and 70
// per cent. State 3 keeps the full value and differs from state 2 only in its multiplier, 1100
// against 1000.
TEST_F(Morale, StatesSetValueAndFireDelayFromTheirTables) {
    soldier& u = Man(0, {0, 0, 0});
    u.facts.experience = 700;
    const struct {
        int state, value, multiplier;
    } cases[] = {{0, 770, 900}, {1, 735, 950}, {2, 700, 1000}, {3, 700, 1100}, {4, 630, 1200}, {5, 560, 1400}, {6, 490, 1800}};
    int previous = u.morale_state;
    for (const auto& c : cases) {
        ASSERT_TRUE(u.set_morale_state(c.state));
        EXPECT_EQ(u.morale_state, c.state);
        EXPECT_EQ(u.orders.morale.state, c.state);
        EXPECT_EQ(u.orders.morale.previous_state, previous);
        EXPECT_EQ(u.morale_value, c.value) << c.state;
        EXPECT_EQ(u.morale_multiplier, c.multiplier) << c.state;
        previous = c.state;
    }
    // A state outside 0 to 6 is refused and leaves both the state and the previous state as they
    // were.
    EXPECT_FALSE(u.set_morale_state(-1));
    EXPECT_FALSE(u.set_morale_state(7));
    EXPECT_EQ(u.morale_state, 6);
    EXPECT_EQ(u.orders.morale.previous_state, 5);
}

// Score = base - danger + r2 % 200 - r1 % 200; the danger is chosen to put
// the score where the row asks. Morale value 500 throughout.
TEST_F(Morale, CheckOutcomesAroundScoreZeroAndHalfTheMoraleValue) {
    // The three seeds cover the bands of the third draw. From 10 up nobody improves, below 5 even
    // a crewman in state 2 does, and from 5 to 9 a state 2 man improves unless he is a crewman.
    const uint32_t plain = SeedWhere([](int r3) { return r3 % 1000 >= 10; });
    const uint32_t lucky = SeedWhere([](int r3) { return r3 % 1000 < 5; });
    const uint32_t between = SeedWhere([](int r3) { return r3 % 1000 >= 5 && r3 % 1000 < 10; });
    // A score below 0 worsens by one state. From 0 to half the morale value nothing changes and
    // two draws are spent. Above that a third draw decides, even in state 0, where there is
    // nothing better to reach.
    const struct {
        const char* what;
        int state, quality, leader_rank;
        bool crewman;
        int base, score;
        uint32_t seed;
        int after, draws;
    } cases[] = {
        {"just below 0 worsens", 2, 2, 0, false, 500, -1, plain, 3, 2},
        {"exactly 0 holds", 2, 2, 0, false, 500, 0, plain, 2, 2},
        {"half the value holds without a third draw", 2, 2, 0, false, 500, 250, lucky, 2, 2},
        {"above half draws a third time", 2, 2, 0, false, 500, 251, plain, 2, 3},
        {"above half with a lucky draw improves", 2, 2, 0, false, 500, 251, lucky, 1, 3},
        {"state 2 improves under 10 per mille", 2, 2, 0, false, 500, 251, between, 1, 3},
        {"a crewman in state 2 needs under 5", 2, 2, 0, true, 500, 251, between, 2, 3},
        {"a crewman in state 3 keeps the full chance", 3, 2, 0, true, 500, 251, between, 2, 3},
        {"state 0 never improves", 0, 2, 0, false, 500, 1000, lucky, 0, 3},
        {"state 6 stays at worst", 6, 2, 0, false, 500, -1, plain, 6, 2},
        {"state 5 worsens to 6", 5, 2, 0, false, 500, -1, plain, 6, 2},
        // Class 3 and a rank-1 leader: (100 + 1000) x 500 / 1000 x 1500 / 1000.
        {"leader and class raise the base", 2, 3, 1, false, 825, -1, plain, 3, 2},
        {"leader and class, score 0", 2, 3, 1, false, 825, 0, plain, 2, 2},
        {"class 0 halves the base", 2, 0, 0, false, 250, -1, plain, 3, 2},
        // The threshold is half the morale value, not half the base.
        {"class 3, score 250", 2, 3, 0, false, 750, 250, lucky, 2, 2},
        {"class 3, score 251", 2, 3, 0, false, 750, 251, lucky, 1, 3},
    };
    for (const auto& c : cases) {
        // Removes the units of the last row, since a leader left over would raise the base of this
        // one.
        TheScenario->delete_all_units();
        SetQuality(c.quality);
        soldier& u = Man(0, {10, 0, 10});
        // He stands 10 away, the very limit of a rank 1 leader's reach, and adds 100 to the 1000
        // per mille.
        if (c.leader_rank) Man(c.leader_rank, {20, 0, 10});
        u.aboard_vehicle = c.crewman ? 1 : 0;
        u.set_morale_state(c.state);
        // set_morale_state has just rescaled the value (state 5 would leave 400), so 500 must be
        // put back after it and not before.
        u.morale_value = 500;  // the value the rows are written for
        const int previous = u.orders.morale.previous_state;
        const Draws d = Peek(c.seed);
        // The score formula solved for the danger. With base 500, wanted score -1, r1 % 200 = 50
        // and r2 % 200 = 120 the danger is 571, and the check gets 500 - 571 + 120 - 50 = -1.
        u.cell_danger = c.base + d.r2 % 200 - d.r1 % 200 - c.score;
        EXPECT_TRUE(u.morale_check());
        EXPECT_EQ(u.morale_state, c.after) << c.what;
        EXPECT_EQ(RandDrawCount, static_cast<uint64_t>(c.draws)) << c.what;
        // When the state holds, the previous state must hold too. Setting the same state again
        // would overwrite it, so this tells the two apart.
        if (c.after == c.state) {
            EXPECT_EQ(u.orders.morale.previous_state, previous) << c.what << ": no state was set";
        } else {
            EXPECT_EQ(u.orders.morale.previous_state, c.state) << c.what;
        }
        EXPECT_EQ(u.orders.morale.check_interval, 10000) << c.what;
        EXPECT_EQ(u.orders.morale.check_watch.GetElapsed(), 0u) << c.what;
    }
}

// The first row is the control: the same man does fail when both options allow the test. With
// either switch the check takes no draws but still sets its next interval.
TEST_F(Morale, NoTestWithoutMoraleOrWithSpottingOff) {
    const struct {
        const char* what;
        bool no_morale, spotting_off;
        int draws;
    } cases[] = {{"both on", false, false, 2}, {"no morale", true, false, 0}, {"basic training", false, true, 0}};
    for (const auto& c : cases) {
        options_.no_morale = c.no_morale;
        battle->basic_training = c.spotting_off;
        soldier& u = Man(0, {0, 0, 0});
        // The draws move the score by at most 199 either way, so no seed can save a man from this
        // danger.
        u.cell_danger = 100000;  // any test fails
        // Starts at 0 so that finding 10000 afterwards proves this call set it, even where no test
        // was made.
        u.orders.morale.check_interval = 0;
        SeedCrtRand(1);
        u.morale_check();
        EXPECT_EQ(RandDrawCount, static_cast<uint64_t>(c.draws)) << c.what;
        EXPECT_EQ(u.morale_state, c.draws ? 3 : 2) << c.what;
        EXPECT_EQ(u.orders.morale.check_interval, 10000) << c.what;
    }
}

// A group past breaking (states 2-5) carries its men: the fit are not
// tested and the fallen are marked worst at once.
TEST_F(Morale, TheGroupsStateAndTheUnitsConditionDecideWhetherItIsTested) {
    // A second group in state 3, used only as a morale target. The row that points at it must come
    // out like the plain steady one, because the man's own group decides.
    full_group* routed = group_table[battle->new_group()];
    routed->side = 0;
    routed->orders.morale.state = 3;
    // As the rows use them, group states run 0 steady, 1 broken, 2 berserk, 3 routed, 4
    // surrendered, and health 1 fit, 2 wounded, 3 incapacitated, 4 dead. States 0 and 1 still let
    // a man be tested. A vehicle unit is left alone whatever its group does.
    const struct {
        const char* what;
        int group_state, health, vehicle_kind;
        bool surrendered, in_group, routed_target;
        int start_state, after, draws;
        bool set;  // set_morale_state was called
    } cases[] = {
        {"steady group, fit man", 0, 1, 0, false, true, false, 2, 3, 2, true},
        {"broken group, fit man", 1, 1, 0, false, true, false, 2, 3, 2, true},
        {"broken group, wounded man", 1, 2, 0, false, true, false, 2, 3, 2, true},
        {"routed group, fit man", 3, 1, 0, false, true, false, 2, 2, 0, false},
        {"berserk group, fit man", 2, 1, 0, false, true, false, 2, 2, 0, false},
        {"surrendered group, dead man", 4, 4, 0, false, true, false, 2, 6, 0, false},
        {"routed group, incapacitated man", 3, 3, 0, false, true, false, 1, 6, 0, false},
        {"routed group, wrecked vehicle unit", 3, 4, 2, false, true, false, 2, 2, 0, false},
        {"steady group, dead man", 0, 4, 0, false, true, false, 2, 2, 0, false},
        {"steady group, vehicle unit", 0, 1, 1, false, true, false, 2, 2, 0, false},
        {"surrendered man", 0, 1, 0, true, true, false, 2, 6, 0, true},
        {"surrendered man already worst", 0, 1, 0, true, true, false, 6, 6, 0, false},
        {"a routed morale target changes nothing", 0, 1, 0, false, true, true, 2, 3, 2, true},
        {"no group: tested as class 2", 0, 1, 0, false, false, false, 2, 3, 2, true},
    };
    for (const auto& c : cases) {
        group_->orders.morale.state = c.group_state;
        soldier& u = Man(0, {0, 0, 0});
        u.set_morale_state(c.start_state);
        // No state change can leave -5 here, so finding it afterwards proves that set_morale_state
        // was not called. It must follow the call above, which writes this field.
        u.orders.morale.previous_state = -5;
        u.health = c.health;
        u.vehicle_kind = c.vehicle_kind;
        u.surrendered = c.surrendered;
        // Without a group there is no quality class to read. The danger below assumes a base of
        // 500, so the row passes only if class 2 is taken instead.
        if (!c.in_group) u.group = -1;
        if (c.routed_target) u.orders.morale.target_group = routed->index;
        const int value = u.morale_value;
        const Draws d = Peek(9);
        u.cell_danger = 500 + d.r2 % 200 - d.r1 % 200 + 1;  // score -1 when tested
        u.morale_check();
        EXPECT_EQ(u.morale_state, c.after) << c.what;
        EXPECT_EQ(RandDrawCount, static_cast<uint64_t>(c.draws)) << c.what;
        if (c.set) {
            EXPECT_EQ(u.orders.morale.previous_state, c.start_state) << c.what;
            // The multiplier comes from the new state's table entry: 1800 for a surrendered man
            // sent to state 6, 1100 for one who slipped from 2 to 3.
            EXPECT_EQ(u.morale_multiplier, c.after == 6 ? 1800 : 1100) << c.what;
        } else {
            // Fallen men of a routed or surrendered group get state 6 written directly, so their
            // previous state and morale value stay as they were.
            EXPECT_EQ(u.orders.morale.previous_state, -5) << c.what;
            EXPECT_EQ(u.morale_value, value) << c.what << ": value untouched";
        }
        EXPECT_EQ(u.orders.morale.check_interval, 10000) << c.what;
    }
}

// Reach is 10 per rank and the bonus is 50 per rank plus 50, with nothing for rank 0.
TEST_F(Morale, LeadershipReachesAsFarAsTheLeadersRank) {
    const int range[8] = {0, 10, 20, 30, 40, 50, 60, 70};
    const int bonus[8] = {0, 100, 150, 200, 250, 300, 350, 400};
    for (int rank = 1; rank <= 7; ++rank) {
        for (float beyond : {0.0f, 0.5f}) {
            TheScenario->delete_all_units();
            soldier& u = Man(0, {100, 0, 100});
            // The leader stands off on both axes. For rank 1 that is 10 and 9.1, about 13.5 in a
            // straight line, yet he still leads, so the reach is measured along each axis and not
            // as a circle. Half a unit more along x loses him.
            Man(rank, {100 + range[rank] + beyond, 0, 100 - range[rank] + 0.9f});
            EXPECT_EQ(u.leadership_bonus(), beyond == 0 ? bonus[rank] : 0) << "rank " << rank << " +" << beyond;
        }
    }
    TheScenario->delete_all_units();
    EXPECT_EQ(Man(3, {0, 0, 0}).leadership_bonus(), 200) << "a leader leads himself";
    // The rank 3 man of the line above is still there, one unit away, so a man without rank gets
    // the same 200.
    EXPECT_EQ(Man(0, {1, 0, 0}).leadership_bonus(), 200);
}

// Each man placed here rules out one wrong way of choosing: nearest, last found, highest rank
// regardless of reach, side, health or kind. Rank 5 is 51 away with a reach of 50, while rank 4 is
// 30 away with a reach of 40 and wins.
TEST_F(Morale, LeadershipTakesTheHighestQualifyingRankOfTheSide) {
    soldier& u = Man(0, {100, 0, 100});
    Man(2, {105, 0, 100});                          // 150
    Man(5, {100, 0, 151});                          // out of reach
    Man(4, {130, 0, 100});                          // 250
    Man(3, {101, 0, 100});                          // lower than 4, found later
    Man(7, {101, 0, 100}, 1);                       // the other side
    Man(6, {101, 0, 100}).health = 3;               // incapacitated
    Man(6, {101, 0, 100}).vehicle_kind = 2;         // a vehicle unit
    EXPECT_EQ(u.leadership_bonus(), 250);
    // Same rank and place as the two left out above, so the rise from 250 to 350 is due to his
    // condition alone.
    Man(6, {101, 0, 100}).health = 2;               // wounded still leads
    EXPECT_EQ(u.leadership_bonus(), 350);
}

// The rows sit on both sides of each limit. Crewmen are class 2 up to rank 4, class 5 for ranks 5
// and 6, and class 4 from rank 7. Infantry gets 0, 1 and 4 over the same spans.
TEST_F(Morale, RankClassesOfVehicleUnitsCrewmenAndInfantry) {
    const struct {
        int rank, vehicle_class, crewman, infantry;
    } cases[] = {{0, -1, 2, 0}, {4, -1, 2, 0}, {5, -1, 5, 1}, {6, -1, 5, 1}, {7, -1, 4, 4}, {9, -1, 4, 4}};
    for (const auto& c : cases) {
        soldier& v = Man(c.rank, {0, 0, 0});
        v.vehicle_kind = 2;
        v.update_rank_class();
        EXPECT_EQ(v.facts.rank_class, c.vehicle_class) << c.rank;
        // The man was made with the row's rank, so the update itself must have cleared it. An
        // infantryman keeps his, as the last check shows.
        EXPECT_EQ(v.facts.rank, 0) << "a vehicle unit has no rank";
        soldier& crew = Man(c.rank, {0, 0, 0});
        crew.aboard_vehicle = 1;
        crew.update_rank_class();
        EXPECT_EQ(crew.facts.rank_class, c.crewman) << c.rank;
        soldier& man = Man(c.rank, {0, 0, 0});
        man.update_rank_class();
        EXPECT_EQ(man.facts.rank_class, c.infantry) << c.rank;
        EXPECT_EQ(man.facts.rank, c.rank);
    }
}

}  // namespace
