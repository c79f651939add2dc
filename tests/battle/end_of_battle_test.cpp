// The end of a battle on small battles placed by hand: prisoners,
// experience, medals, losses, the after-battle copies and the survivors
// file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "battle/group_list.h"
#include "battle/scenario.h"
#include "core/archive.h"
#include "core/random.h"
#include "simulation/group_fixture.h"
#include "simulation/selection.h"

namespace {

// The C run-time generator, kept apart from the game's copy.
struct CrtModel {
    // The seed goes in here. The first call to Next already steps the state, so the seed itself is
    // never returned as a draw.
    uint32_t state;
    int Next() {
        state = state * 214013u + 2531011u;
        // Bits 16 to 30 of the state form the number, so the result lies between 0 and 32767.
        return int((state >> 16) & 0x7fff);
    }
};

// Builds groups, men and lorries directly in the battle's tables, so that a test states just the
// facts its rule depends on. Group comes first, then Man or Lorry append to its chain in call
// order. That order matters, because the first man in the chain is the leader and refills go by
// place.
class EndOfBattle : public GroupFixture {
protected:
    // Takes a free group slot and sets the fields the end of battle reads. The type row stays 0
    // whatever type code is passed, so a group of type 3002 can be told from one of 3001 by its
    // code alone.
    full_group* Group(int side, int type_code = 3001, Vec3 centre = {0, 0, 0}) {
        full_group* g = group_table[battle->new_group()];
        g->side = side;
        g->type_row = 0;
        g->type_code = type_code;
        g->status = GroupInPlay;
        g->centre = centre;
        return g;
    }
    // A man at the end of the group's chain.
    soldier& Man(full_group* g, int health, int id = kRifleman) {
        soldier& u = NewUnit(id, false, g->side);
        // Health 1 is fit and 4 is dead. Men at 2 or 3 still count as up for capture and
        // experience, but not as survivors when medals are handed out.
        u.health = health;
        Chain(g, u);
        return u;
    }
    // The unit that stands for a lorry, with its vehicle record.
    soldier& Lorry(full_group* g, Vec3 at, bool destroyed) {
        soldier& u = NewUnit(kLorry, true, g->side);
        u.health = 1;
        u.position = at;
        // The vehicle and its unit refer to each other: the record points to the unit, and the
        // unit keeps the record's slot. Both links must be set, since the tests find the vehicle
        // through own_vehicle.
        const int32_t slot = battle->new_vehicle();
        vehicle& v = *vehicle_table[slot];
        v.side = g->side;
        v.group = g->index;
        v.unit = &u;
        v.destroyed = destroyed;
        u.own_vehicle = slot;
        Chain(g, u);
        return u;
    }
    // Appends at the tail by walking the links themselves rather than the men, so an empty chain
    // needs no case of its own. The strength count grows for a lorry's unit as well as for a man.
    void Chain(full_group* g, soldier& u) {
        u.group = g->index;
        soldier** link = &g->first_unit;
        while (*link) link = &(*link)->next_in_group;
        *link = &u;
        ++g->strength_count;
    }
    // The field is cleared first and at most its size less one is copied, so the name always ends
    // in a zero and a longer one is cut.
    static void Name(soldier& u, const char* name) {
        std::memset(u.facts.name, 0, sizeof u.facts.name);
        std::strncpy(u.facts.name, name, sizeof u.facts.name - 1);
    }
};

// Capture is marked man by man, through surrendered, and depends on beaten_side being set before
// the evaluation runs.
TEST_F(EndOfBattle, TheBeatenSidesMenAndAbandonedVehiclesAreCaptured) {
    // Side 1 is beaten: its men still up, and the men after its lorry, are
    // taken; the dead and the withdrawn are not; side 0 is untouched.
    full_group* lorry1 = Group(1);
    soldier& l1 = Lorry(lorry1, {0, 0, 0}, false);
    soldier& crewUp = Man(lorry1, 3);
    soldier& crewDead = Man(lorry1, 4);
    full_group* squad1 = Group(1);
    soldier& fit1 = Man(squad1, 1);
    soldier& wounded1 = Man(squad1, 2);
    soldier& gone1 = Man(squad1, 1);
    // He is fit and on the beaten side, so the withdrawn mark alone keeps him from being taken.
    gone1.withdrawn = 1;
    full_group* squad0 = Group(0);
    soldier& fit0 = Man(squad0, 1);
    battle->beaten_side = 1;
    battle->evaluate_end_of_battle();
    for (const soldier* u : {&l1, &crewUp, &fit1, &wounded1}) EXPECT_EQ(u->surrendered, 1) << u->index;
    for (const soldier* u : {&crewDead, &gone1, &fit0}) EXPECT_EQ(u->surrendered, 0) << u->index;
    // The crew and the lorry's unit are captured, yet the group's own status does not change on
    // this path.
    EXPECT_EQ(lorry1->status, GroupInPlay);
}

// No side is set as beaten here, so a capture can come from the distance rule alone. That rule
// sets the group's status as well as the men's marks.
TEST_F(EndOfBattle, ADestroyedVehicleSurrendersOnlyWhenTheNearestGroupInPlayIsTheEnemys) {
    // Distances from the lorry at the origin: in the first row about 70.7 to its own side and 14.1
    // to the enemy, in the second 7.1 and 14.1. The third repeats the first row's distances with
    // the lorry intact, so being near the enemy is not enough.
    const struct {
        const char* what;
        Vec3 own, enemy;
        bool destroyed;
        bool taken;
    } cases[] = {
        {"enemy nearer", {50, 0, 50}, {10, 0, -10}, true, true},
        {"own side nearer", {5, 0, 5}, {10, 0, 10}, true, false},
        {"not destroyed", {50, 0, 50}, {10, 0, 10}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The lorry's own group is in play with its centre at the origin, at distance 0. It must
        // not count as the nearest group, or the first row could never end in surrender.
        full_group* lorry = Group(0);
        soldier& unit = Lorry(lorry, {0, 0, 0}, c.destroyed);
        soldier& crew = Man(lorry, 1);
        full_group* own = Group(0, 3001, c.own);
        soldier& ownMan = Man(own, 1);
        full_group* enemy = Group(1, 3001, c.enemy);
        soldier& enemyMan = Man(enemy, 1);
        battle->evaluate_end_of_battle();
        EXPECT_EQ(lorry->status, c.taken ? GroupSurrendered : GroupInPlay);
        EXPECT_EQ(unit.surrendered, c.taken);
        EXPECT_EQ(crew.surrendered, c.taken);
        EXPECT_EQ(ownMan.surrendered, 0);
        EXPECT_EQ(enemyMan.surrendered, 0);
        // Each round clears the field, because a group left over from an earlier row could be the
        // nearest one in the next.
        battle->delete_all_vehicles();
        battle->delete_all_units();
        // The units are already deleted, so the chain heads are cleared before the groups are
        // handed back and no group points to a deleted man.
        for (full_group* g : {lorry, own, enemy}) g->first_unit = nullptr;
        for (full_group* g : {lorry, own, enemy}) battle->delete_group(g->index);
    }
}

// A gain is a share of the room left below 1000. With no tallies the numbers fit a rate of 50 for
// the first value and half that for the others: (1000 - 200) x 50 / 1000 = 40, (1000 - 600) x 25 /
// 1000 = 10 and 1000 x 25 / 1000 = 25. Tallies raise the rate: the third row, starting from 0,
// gains 92 and 46. A value at 1000 gains nothing, and at 999 the division rounds down to 0.
TEST_F(EndOfBattle, MenStillUpGainExperienceByTheirTallies) {
    const struct {
        int tallies[5];  // vehicle tallies V1-V3, men M1 and M2
        int health;
        bool captured;
        int before[3];  // skill values 1, 3, 4
        int gains[3];
    } cases[] = {
        {{0, 0, 0, 0, 0}, 1, false, {200, 600, 0}, {40, 10, 25}},
        {{1, 0, 0, 1, 1}, 3, false, {500, 0, 999}, {33, 33, 0}},
        {{0, 2, 1, 0, 4}, 2, false, {0, 0, 1000}, {92, 46, 0}},
        {{0, 0, 0, 0, 0}, 1, true, {200, 600, 0}, {0, 0, 0}},
        {{0, 0, 0, 0, 0}, 4, false, {200, 600, 0}, {0, 0, 0}},
    };
    full_group* g = Group(0);
    std::vector<soldier*> men;
    for (const auto& c : cases) {
        soldier& u = Man(g, c.health);
        std::copy(std::begin(c.tallies), std::end(c.tallies), u.facts.statistics);
        // A captured man gains nothing even when fit, as the fourth row shows; the fifth shows the
        // same for a dead one.
        u.surrendered = c.captured;
        u.facts.skill = c.before[0];
        u.facts.skill_11 = c.before[1];
        u.facts.skill_12 = c.before[2];
        // Marksmanship is set to a value of its own so that a change would show: this step must
        // leave it alone. It rises when a man is promoted to leader.
        u.facts.marksmanship = 321;
        men.push_back(&u);
    }
    battle->gain_experience();
    for (size_t i = 0; i < men.size(); ++i) {
        const auto& c = cases[i];
        const unit_facts& f = men[i]->facts;
        SCOPED_TRACE(i);
        EXPECT_EQ(f.skill, c.before[0] + c.gains[0]);
        EXPECT_EQ(f.skill_11, c.before[1] + c.gains[1]);
        EXPECT_EQ(f.skill_12, c.before[2] + c.gains[2]);
        EXPECT_EQ(f.marksmanship, 321);
        EXPECT_EQ(f.skill_gains[0], c.gains[0]);
        // Gain slot 1 is passed over here because it belongs to marksmanship, so the second and
        // third values checked report in slots 2 and 3.
        EXPECT_EQ(f.skill_gains[2], c.gains[1]);
        EXPECT_EQ(f.skill_gains[3], c.gains[2]);
    }
}

// Sixty men of side 0 whose tallies keep ten points apart, so the draw
// (0-9) never reorders them: man i scores 10 i plus his draw.
class ComputerMedals : public EndOfBattle {
protected:
    // The expected awards name men by unit slot, so the unit table must be empty on entry for man
    // i to get slot i.
    std::vector<soldier*> Sixty() {
        full_group* g = Group(0);
        std::vector<soldier*> men;
        for (int i = 0; i < 60; ++i) {
            soldier& u = Man(g, 1);
            u.facts.statistics[3] = 10 * i;
            men.push_back(&u);
        }
        return men;
    }
    // Flattens the awards to one number each, slot x 10 + kind, so 524 is man 52 with kind 4. A
    // man with two of a kind would appear twice. Kind 5, the wound award, is left out and checked
    // separately.
    static std::vector<int> Awards(const std::vector<soldier*>& men) {
        std::vector<int> got;
        for (const soldier* u : men)
            for (int k = 0; k < 5; ++k)
                for (int n = 0; n < u->facts.results[k]; ++n) got.push_back(u->index * 10 + k);
        return got;
    }
};

// The survivors divided by a number that depends on the result give the level, and the level gives
// the list of kinds. The kinds are dealt in order from the best score down, and a man who has
// received one is passed over for the next.
TEST_F(ComputerMedals, TheBestScoresGetTheLevelsAwardsInKindOrder) {
    const struct {
        int result;
        std::vector<int> awards;  // man x 10 + kind, by man
        uint64_t draws;
    } cases[] = {
        // 60 / 1 reaches level 0: kinds 0, 1, 2, 3, 3, 4, 4, 4 to men 59 down to 52.
        {4, {524, 534, 544, 553, 563, 572, 581, 590}, 60 * 8},
        // 60 / 5 = 12 reaches level 3: kinds 3, 4, 4.
        {0, {574, 584, 593}, 60 * 3},
        // Another result counts as 0.
        {7, {574, 584, 593}, 60 * 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        std::vector<soldier*> men = Sixty();
        // The draw count is compared with this round's draws alone, so it has to start afresh here
        // in each round.
        SeedCrtRand(11);
        EXPECT_TRUE(battle->award_medals(0, c.result, false));
        // The total comes to sixty draws for each award: 480 for eight awards and 180 for three. A
        // change in how often the scores are drawn would shift the random numbers that follow,
        // even if the same men won.
        EXPECT_EQ(RandDrawCount, c.draws);
        EXPECT_EQ(Awards(men), c.awards);
        for (const soldier* u : men) EXPECT_EQ(u->facts.results[5], 0);
        // Units and group go before the next round so that slots start from 0 again, as the
        // expected numbers require.
        battle->delete_all_units();
        battle->delete_group(0);
    }
}

TEST_F(ComputerMedals, EqualScoresGoToTheLowerSlot) {
    // Two men, equal tallies: level 5 (2 / 1 >= 1) gives one kind-4 award
    // to the higher draw, and on equal draws to the lower slot.
    uint32_t equal = 0, higher_second = 0;
    // Zero means not found yet, which is why the search starts at seed 1. It stops once it has one
    // seed with equal draws and one where the second man draws higher.
    for (uint32_t seed = 1; !equal || !higher_second; ++seed) {
        CrtModel m{seed};
        // The first draw belongs to the man in the lower slot and the second to the other, the
        // order in which the game is expected to draw for them.
        const int a = m.Next() % 10, b = m.Next() % 10;
        if (a == b && !equal) equal = seed;
        if (b > a && !higher_second) higher_second = seed;
    }
    for (auto [seed, winner] : {std::pair{equal, 0}, std::pair{higher_second, 1}}) {
        full_group* g = Group(1);
        // A braced list is evaluated from left to right, so men[0] is created first and has the
        // lower slot.
        soldier* men[2] = {&Man(g, 1), &Man(g, 1)};
        SeedCrtRand(seed);
        battle->award_medals(1, 4, false);
        // One award for two candidates costs two draws. This ties the model's a and b to the draws
        // the game really used.
        EXPECT_EQ(RandDrawCount, 2u);
        EXPECT_EQ(men[winner]->facts.results[4], 1) << seed;
        EXPECT_EQ(men[1 - winner]->facts.results[4], 0) << seed;
        battle->delete_all_units();
        battle->delete_group(g->index);
    }
}

// Men at health 2, 3 and 4 are not survivors for medals, so nothing is drawn and no kind from 0 to
// 4 is given. Each of them still gets one wound award, in results[5], while the dead man of the
// other side gets none from this call.
TEST_F(ComputerMedals, ASideWithoutSurvivorsGetsOnlyWoundAwards) {
    full_group* g = Group(0);
    soldier* men[3] = {&Man(g, 2), &Man(g, 3), &Man(g, 4)};
    soldier& other = Man(Group(1), 4);
    SeedCrtRand(5);
    EXPECT_TRUE(battle->award_medals(0, 4, false));
    EXPECT_EQ(RandDrawCount, 0u);
    for (const soldier* u : men) {
        EXPECT_EQ(u->facts.results[5], 1);
        for (int k = 0; k < 5; ++k) EXPECT_EQ(u->facts.results[k], 0);
    }
    EXPECT_EQ(other.facts.results[5], 0);
}

TEST_F(EndOfBattle, AHumanSideHandsOutItsAllotment) {
    full_group* g = Group(0);
    soldier& a = Man(g, 1);
    soldier& b = Man(g, 1);
    // Five survivors at result 0: 5 / 5 = 1, level 5, one kind-4 award.
    for (int i = 0; i < 3; ++i) Man(g, 1);
    // For a human side the call hands nothing out. It sets up an allotment, which
    // set_medal_allotment then draws on man by man.
    EXPECT_TRUE(battle->award_medals(0, 0, true));
    EXPECT_EQ(battle->medals_left(0, 4), 1);
    EXPECT_EQ(battle->medals_left(0, 0), 0);
    // Kind 0 is not in the allotment: refused unless he holds one.
    EXPECT_FALSE(battle->set_medal_allotment(0, a.index, 0, true));
    a.facts.results[0] = 1;
    // Asking for a kind he already holds answers true without adding a second, even though the
    // allotment has none of that kind.
    EXPECT_TRUE(battle->set_medal_allotment(0, a.index, 0, true));
    EXPECT_EQ(a.facts.results[0], 1);
    // Give, take back, give again: one award and one log entry.
    EXPECT_TRUE(battle->set_medal_allotment(0, b.index, 4, true));
    EXPECT_EQ(battle->medals_left(0, 4), 0);
    EXPECT_TRUE(battle->set_medal_allotment(0, b.index, 4, false));
    EXPECT_EQ(b.facts.results[4], 0);
    EXPECT_EQ(battle->medals_left(0, 4), 1);
    EXPECT_TRUE(battle->set_medal_allotment(0, b.index, 4, true));
    EXPECT_EQ(b.facts.results[4], 1);
    const medal_book& m = battle->medals;
    // The count is net of what was taken back: give, take, give leaves 1. The kind 0 award written
    // straight into the man's record is not counted either.
    EXPECT_EQ(m.given[0], 1);
    EXPECT_EQ(m.log_kind[0][0], 4);
    EXPECT_EQ(m.log_unit[0][0], b.index);
    // The log ends at the first kind of -1, so the award taken back has left no entry behind.
    EXPECT_EQ(m.log_kind[0][1], -1);
    // Nothing left to give: a second man is refused.
    EXPECT_FALSE(battle->set_medal_allotment(0, a.index, 4, true));
}

// Sixty men at result 4 give 60 / 1, level 0, with one award of kind 0 and three of kind 4. Five
// men at result 0 give 5 / 5 = 1, level 5, with a single kind 4. Giving on one side must not
// change the other's count or stock.
TEST_F(EndOfBattle, TwoHumanSidesKeepTheirOwnAllotments) {
    full_group* g0 = Group(0);
    for (int i = 0; i < 60; ++i) Man(g0, 1);
    full_group* g1 = Group(1);
    for (int i = 0; i < 5; ++i) Man(g1, 1);
    EXPECT_TRUE(battle->award_medals(0, 4, true));  // level 0
    EXPECT_TRUE(battle->award_medals(1, 0, true));  // level 5
    EXPECT_EQ(battle->medals_left(0, 0), 1);
    EXPECT_EQ(battle->medals_left(0, 4), 3);
    EXPECT_EQ(battle->medals_left(1, 4), 1);
    EXPECT_EQ(battle->medals_left(1, 3), 0);
    EXPECT_TRUE(battle->set_medal_allotment(0, g0->first_unit->index, 0, true));
    EXPECT_EQ(battle->medals.given[0], 1);
    EXPECT_EQ(battle->medals.given[1], 0);
    EXPECT_TRUE(battle->set_medal_allotment(1, g1->first_unit->index, 4, true));
    EXPECT_EQ(battle->medals.given[0], 1);
    EXPECT_EQ(battle->medals.given[1], 1);
    EXPECT_EQ(battle->medals_left(0, 0), 0);
    EXPECT_EQ(battle->medals_left(1, 4), 0);
}

TEST_F(EndOfBattle, AnAllotmentRefusesSlotsSidesAndKindsItDoesNotHold) {
    full_group* g = Group(0);
    soldier& man = Man(g, 1);
    soldier& lorry = Lorry(g, {0, 0, 0}, false);
    soldier& enemy = Man(Group(1), 1);
    // With unit -1 the third argument is a level, not a kind. Level 0 has an award of kind 0 in
    // stock, so the refusals of kind 0 below come from the side or the unit and not from an empty
    // allotment.
    battle->set_medal_allotment(0, -1, 0, true);
    const struct {
        // Just three units exist, so 279, 280 and -5 name no man. The rest are a lorry, an enemy's
        // man, kinds outside 0 to 4 and sides that do not exist. Unit -1 is missing from the rows
        // because it would set the level instead.
        int side, unit, kind;
    } refused[] = {{0, 280, 0}, {0, -5, 0}, {0, 279, 0}, {0, lorry.index, 0}, {0, enemy.index, 0},
                   {0, man.index, 5}, {0, man.index, -1}, {4, man.index, 0}, {-1, man.index, 0}};
    for (const auto& r : refused) EXPECT_FALSE(battle->set_medal_allotment(r.side, r.unit, r.kind, true)) << r.unit;
    EXPECT_EQ(battle->medals.given[0], 0);
    // A level outside 0-6 counts as 6 and says so.
    EXPECT_FALSE(battle->set_medal_allotment(1, -1, 9, true));
    EXPECT_EQ(battle->medals.level[1], 6);
    // Asking after an unknown side or kind answers 0, the same as an allotment that is used up.
    EXPECT_EQ(battle->medals_left(7, 0), 0);
    EXPECT_EQ(battle->medals_left(0, 5), 0);
}

TEST_F(EndOfBattle, LossesCountTheFallenAndCapturedAndVehiclesOutOfAction) {
    full_group* g = Group(0);
    for (int h : {1, 2, 3, 4, 4}) Man(g, h);
    Man(g, 1).surrendered = 1;
    Man(Group(1), 4);
    // Vehicles of side 0: class 1 destroyed, class 1 of a surrendered
    // group, class 2 whose unit is captured, class 2 intact.
    const struct {
        int armour_class;
        bool destroyed, surrendered_group, captured;
    } vehicles[] = {{1, true, false, false}, {1, false, true, false}, {2, false, false, true}, {2, false, false, false}};
    for (const auto& v : vehicles) {
        // Each vehicle gets a group of its own, so the surrender of one group cannot make another
        // row's vehicle a loss.
        full_group* vg = Group(0);
        soldier& unit = Lorry(vg, {0, 0, 0}, v.destroyed);
        vehicle_table[unit.own_vehicle]->armour_class = v.armour_class;
        if (v.surrendered_group) vg->status = GroupSurrendered;
        unit.surrendered = v.captured;
    }
    // Two dead and one captured make 3. The men at health 2 and 3 are not losses, and the captured
    // lorry's unit is not counted as a man.
    EXPECT_EQ(battle->count_losses(0, 0), 3);
    EXPECT_EQ(battle->count_losses(0, 1), 2);
    EXPECT_EQ(battle->count_losses(0, 2), 1);
    EXPECT_EQ(battle->count_losses(0, 3), 1);
    EXPECT_EQ(battle->count_losses(1, 0), 1);
    EXPECT_EQ(battle->count_losses(1, 1), 0);
    // A category outside 0 to 3 answers -1, which a caller can tell from a true count of 0.
    EXPECT_EQ(battle->count_losses(0, 4), -1);
    EXPECT_EQ(battle->count_losses(0, -1), -1);
}

// Covers the copies made after the battle, on which a group carries on into the next one. Run
// makes them from the groups as they stand, so everything a test needs must be placed before it is
// called.
class Copies : public EndOfBattle {
protected:
    void SetUp() override {
        EndOfBattle::SetUp();
        // The force lists are filled by type row while groups carry type codes. These checks fix
        // the pairing the tests rely on: row 0 is 3001 and row 1 is 3002.
        ASSERT_EQ(GroupTypeTable::GetId(0), 3001);
        ASSERT_EQ(GroupTypeTable::GetId(1), 3002);
    }
    // A squad of ten whose first `up` men are fit and the rest dead.
    full_group* Squad(int side, int up, int type = 3001) {
        full_group* g = Group(side, type);
        for (int i = 0; i < 10; ++i) Man(g, i < up ? 1 : 4);
        return g;
    }
    // The pointers are indexed by side, and a null one means that side has no force list to strike
    // from.
    void Run(QAI::GroupList* side0 = nullptr, QAI::GroupList* side1 = nullptr) {
        QAI::GroupList* forces[2] = {side0, side1};
        battle->copy_groups_to_task_forces(forces);
    }
    static std::vector<soldier*> Men(const full_group* copy) {
        std::vector<soldier*> men;
        for (soldier* m = copy->first_unit; m; m = m->next_in_group) men.push_back(m);
        return men;
    }
};

// Five of ten is exactly half and still carries on with status 0; four of ten falls short and gets
// -1. The list starts with two entries of row 0 and one of row 1, so striking one for each weak
// copy leaves 1 and 0.
TEST_F(Copies, HalfTheMenUpCarriesOnAndAWeakerCopyStrikesItsForceEntry) {
    Squad(0, 5);
    Squad(0, 4);
    Squad(0, 4, 3002);
    QAI::GroupList forces;
    for (int type : {0, 0, 1}) ASSERT_TRUE(forces.Add(type));
    Run(&forces);
    const full_group* c0 = battle->find_saved_group(0);
    const full_group* c1 = battle->find_saved_group(1);
    const full_group* c2 = battle->find_saved_group(2);
    ASSERT_TRUE(c0 && c1 && c2);
    EXPECT_EQ(c0->next_group, c1);
    EXPECT_EQ(Men(c0).size(), 10u);
    EXPECT_EQ(c0->status, 0);
    EXPECT_EQ(c1->status, -1);
    EXPECT_EQ(c2->status, -1);
    // One group of each weak copy's type goes.
    EXPECT_EQ(forces.GetCount(0), 1);
    EXPECT_EQ(forces.GetCount(1), 0);
    // The battle's own groups are left as they were.
    EXPECT_EQ(group_table[1]->status, GroupInPlay);
    // Slot 19 is the last man of the second squad, one of its dead.
    EXPECT_EQ(unit_table[19]->health, 4);
}

// Four of the six are up, so the copy is strong. Baker and Charlie tie at rank 4 and the earlier
// in the chain becomes leader. His move opens a second gap, so two places need refilling: his own
// and Dog's.
TEST_F(Copies, AStrongCopyPromotesForItsLeaderAndRefillsFromWeakCopies) {
    // Strong: the leader (rank 3) dead, then ranks 1, 4, 4, 2 (dead), 1.
    full_group* strong = Group(0);
    const struct {
        int rank, health;
        const char* name;
    } men[] = {{3, 4, "Leader"}, {1, 1, "Able"}, {4, 1, "Baker"}, {4, 1, "Charlie"}, {2, 4, "Dog"}, {1, 1, "Easy"}};
    for (const auto& m : men) {
        soldier& u = Man(strong, m.health);
        u.facts.rank = m.rank;
        Name(u, m.name);
    }
    soldier& baker = *unit_table[2];
    baker.facts.marksmanship = 600;
    baker.facts.experience = 420;
    baker.facts.statistics[3] = 7;
    // A weak copy of the same side with two riflemen up, and one whose men
    // are grenadiers.
    full_group* weak = Group(0, 3002);
    soldier& fox = Man(weak, 1);
    Name(fox, "Fox");
    fox.facts.rank = 5;
    soldier& george = Man(weak, 1);
    Name(george, "George");
    // Three dead bring this group to two of five, below half, which is what makes its men
    // available as donors.
    for (int i = 0; i < 3; ++i) Man(weak, 4);
    Run();
    const full_group* copy = battle->find_saved_group(strong->index);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->status, 0);
    const std::vector<soldier*> c = Men(copy);
    ASSERT_EQ(c.size(), 6u);
    // The leader's copy: Baker's name and values, the leader's rank, fit,
    // and skill value 2 up by (1000 - 600) x 50 / 1000.
    EXPECT_STREQ(c[0]->facts.name, "Baker");
    // He takes the rank of the post, 3, and not his own 4, while his experience and tallies come
    // with him.
    EXPECT_EQ(c[0]->facts.rank, 3);
    EXPECT_EQ(c[0]->facts.experience, 420);
    EXPECT_EQ(c[0]->facts.statistics[3], 7);
    EXPECT_EQ(c[0]->facts.marksmanship, 620);
    EXPECT_EQ(c[0]->facts.skill_gains[1], 20);
    // Baker's unit in the battle rises alike and takes the leader's rank.
    EXPECT_EQ(baker.facts.marksmanship, 620);
    EXPECT_EQ(baker.facts.skill_gains[1], 20);
    EXPECT_EQ(baker.facts.rank, 3);
    // Baker's own place and Dog's are refilled by the weak copy's men in order.
    EXPECT_STREQ(c[2]->facts.name, "Fox");
    EXPECT_EQ(c[2]->facts.rank, 5);
    EXPECT_STREQ(c[4]->facts.name, "George");
    const std::vector<soldier*> donors = Men(battle->find_saved_group(weak->index));
    // A donor is marked as surrendered in the weak copy once he is used, so the next gap goes to
    // George and not to Fox again.
    EXPECT_EQ(donors[0]->surrendered, 1);
    EXPECT_EQ(donors[1]->surrendered, 1);
    for (const soldier* m : c) {
        EXPECT_EQ(m->health, 1) << m->facts.name;
        EXPECT_EQ(m->surrendered, 0) << m->facts.name;
    }
}

// A donor must have the same unit code as the man he replaces. The rifleman up in the weak copy
// cannot fill a grenadier's place, so he stays unmarked and the place gets a new man with a new
// name and empty awards and tallies.
TEST_F(Copies, WithoutADonorADownMemberStartsANewCareer) {
    full_group* strong = Group(0);
    for (int i = 0; i < 3; ++i) Name(Man(strong, 1), "Up");
    soldier& down = Man(strong, 4, kGrenadier);
    Name(down, "Down");
    down.facts.results[5] = 2;
    down.facts.statistics[0] = 3;
    // The weak copy has riflemen only.
    full_group* weak = Group(0, 3002);
    Man(weak, 1);
    Man(weak, 4);
    Man(weak, 4);
    Run();
    const std::vector<soldier*> c = Men(battle->find_saved_group(strong->index));
    EXPECT_STRNE(c[3]->facts.name, "Down");
    EXPECT_EQ(c[3]->health, 1);
    EXPECT_EQ(c[3]->facts.results[5], 0);
    EXPECT_EQ(c[3]->facts.statistics[0], 0);
    EXPECT_EQ(Men(battle->find_saved_group(weak->index))[0]->surrendered, 0);
}

// A copy is found by the slot of the man it was made from. Medals can be given after the copies
// exist, so an award has to reach both records or it would be lost to the next battle.
TEST_F(Copies, AwardsAfterTheCopiesCountOnTheCopyToo) {
    full_group* g = Squad(1, 10);
    Run();
    soldier& man = *g->first_unit->next_in_group;
    soldier* copy = battle->find_saved_unit(man.index);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, &man);
    battle->set_medal_allotment(1, -1, 0, true);
    EXPECT_TRUE(battle->set_medal_allotment(1, man.index, 2, true));
    EXPECT_EQ(copy->facts.results[2], 1);
    EXPECT_EQ(battle->find_saved_unit(279), nullptr);
}

// Two strong copies, the second with a lorry in front of its men.
class Survivors : public Copies {
protected:
    void SetUp() override {
        Copies::SetUp();
        full_group* a = Group(0);
        const char* names[] = {"Able", "Baker"};
        for (int i = 0; i < 2; ++i) {
            soldier& u = Man(a, 1);
            Name(u, names[i]);
            // Every field gets a different number, and the two men differ by one, so a field read
            // back into the wrong place or the wrong man shows up.
            u.facts.rank = 2 + i;
            u.facts.skill = 100 + i;
            u.facts.experience = 200 + i;
            u.facts.marksmanship = 300 + i;
            u.facts.weapon_handling = 400 + i;
            u.facts.statistics[4] = 5 + i;
            u.facts.results[1] = 1 + i;
        }
        Squad(1, 2);  // weak: not written
        full_group* b = Group(1, 3004);
        Lorry(b, {0, 0, 0}, false);
        // Chain counted the lorry, but the write compares the strength with the men it writes.
        // Without this step the group would record two and write one, and the write would answer
        // false.
        --b->strength_count;
        Name(Man(b, 1), "Charlie");
        Run();
        // ctest runs each case in its own process at once: one file per case.
        path_ = ::testing::TempDir() + "survivors_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".sav";
    }
    void TearDown() override {
        std::remove(path_.c_str());
        Copies::TearDown();
    }
    std::string path_;
};

TEST_F(Survivors, WrittenAndReadBackTheGroupsComeInOrderWithTheirMen) {
    QV_Util::Archive archive;
    EXPECT_TRUE(battle->write_survivors(archive));
    ASSERT_TRUE(archive.WriteFile(QV_Util::String(path_.c_str())));
    // The list read back belongs to the caller, who has to release it.
    full_group* first = read_survivors_file(QV_Util::String(path_.c_str()));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->next_group, nullptr);
    EXPECT_EQ(first->next_group->next_group, nullptr);
    EXPECT_EQ(first->type_code, 3001);
    EXPECT_EQ(first->next_group->type_code, 3004);
    const std::vector<soldier*> men = Men(first);
    ASSERT_EQ(men.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        const unit_facts& f = men[size_t(i)]->facts;
        EXPECT_STREQ(f.name, i ? "Baker" : "Able");
        EXPECT_EQ(f.unit_code, kRifleman);
        EXPECT_EQ(f.rank, 2 + i);
        EXPECT_EQ(f.skill, 100 + i);
        EXPECT_EQ(f.experience, 200 + i);
        EXPECT_EQ(f.marksmanship, 300 + i);
        EXPECT_EQ(f.weapon_handling, 400 + i);
        EXPECT_EQ(f.statistics[4], 5 + i);
        EXPECT_EQ(f.results[1], 1 + i);
    }
    const std::vector<soldier*> crew = Men(first->next_group);
    // The lorry's unit is not written; the crewman is all that comes back.
    ASSERT_EQ(crew.size(), 1u);
    EXPECT_STREQ(crew[0]->facts.name, "Charlie");
    full_group* lorry = first->next_group;
    EXPECT_EQ(unlink_group_by_type(first, 3004), lorry);
    EXPECT_EQ(first->next_group, nullptr);
    release_saved_groups(first);
    // The group taken out is no longer reached from the first one, so it needs a release of its
    // own.
    release_saved_groups(lorry);
}

TEST_F(Survivors, AWoundedManOrAMissingManMakesTheWriteSayFalse) {
    {
        QV_Util::Archive archive;
        battle->first_saved_group->first_unit->health = 2;
        EXPECT_FALSE(battle->write_survivors(archive));
        // The man is made fit again so that the second failure can come from the count alone:
        // three recorded, two present.
        battle->first_saved_group->first_unit->health = 1;
    }
    QV_Util::Archive archive;
    ++battle->first_saved_group->strength_count;
    EXPECT_FALSE(battle->write_survivors(archive));
}

TEST_F(Survivors, OtherObjectsAreSkippedAndNoScenarioRecordGivesNothing) {
    // Read back from bytes: the objects are fresh, not the battle's copies.
    QV_Util::Archive archive;
    battle->write_survivors(archive);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(archive.ToBytes(bytes));
    QV_Util::Archive written;
    ASSERT_TRUE(written.FromBytes(bytes.data(), int32_t(bytes.size()), 0));
    // The six are the scenario record, a group, Able, Baker, the second group and Charlie. The
    // weak copy and the lorry's unit are absent.
    ASSERT_EQ(written.GetCount(), 6);
    // A soldier before any group, and objects of other classes among them.
    QV_Util::Archive mixed;
    soldier* stray = new soldier();
    Name(*stray, "Stray");
    mixed.Add(written.GetObject(0));
    mixed.Add(stray);
    mixed.Add(new QV_AI::SelectList());
    for (uint32_t i = 1; i < uint32_t(written.GetCount()); ++i) {
        // This puts a foreign object between the group and its first man, so skipping it must not
        // end the group.
        if (i == 2) mixed.Add(new QAI::GroupList());
        mixed.Add(written.GetObject(i));
    }
    full_group* first = read_survivors(mixed);
    ASSERT_NE(first, nullptr);
    const std::vector<soldier*> men = Men(first);
    ASSERT_EQ(men.size(), 2u);
    EXPECT_STREQ(men[0]->facts.name, "Able");
    EXPECT_STREQ(men[1]->facts.name, "Baker");
    ASSERT_NE(first->next_group, nullptr);
    EXPECT_STREQ(Men(first->next_group)[0]->facts.name, "Charlie");
    release_saved_groups(first);

    QV_Util::Archive headless;
    // Starting at 1 leaves out the scenario record. Without it the reader gives null, even though
    // the groups and men are intact.
    for (uint32_t i = 1; i < uint32_t(written.GetCount()); ++i) headless.Add(written.GetObject(i));
    EXPECT_EQ(read_survivors(headless), nullptr);
}

TEST_F(Survivors, TheCopiesListTakeOutByTypeAndFindBySlot) {
    full_group* list = battle->first_saved_group;
    full_group* lorry = unlink_group_by_type(list, 3004);
    ASSERT_NE(lorry, nullptr);
    EXPECT_EQ(lorry->type_code, 3004);
    EXPECT_EQ(lorry->next_group, nullptr);
    EXPECT_EQ(unlink_group_by_type(list, 3004), nullptr);
    EXPECT_EQ(unlink_group_by_type(list, 9999), nullptr);
    // The calls worked on a local head, so it is put back as the battle's head, and the group
    // taken out is released separately.
    battle->first_saved_group = list;
    release_saved_groups(lorry);
    EXPECT_EQ(battle->find_saved_group(2), nullptr);
    // Slot 1 is the weak copy: it is left out of the file but stays in the list.
    EXPECT_NE(battle->find_saved_group(1), nullptr);
}

// A survivors file written byte by byte: the header, a scenario record for
// `groups` groups, one group recording `recorded` men and `men` soldiers.
std::vector<uint8_t> SurvivorsFile(int32_t groups, int32_t recorded, int men) {
    std::vector<uint8_t> b;
    // Writes the lowest byte first, so 3001, which is 0x0BB9, becomes B9 0B 00 00. The cast to
    // unsigned keeps the shift well defined for negative values.
    auto i32 = [&b](int32_t v) {
        for (int k = 0; k < 4; ++k) b.push_back(uint8_t(uint32_t(v) >> (8 * k)));
    };
    // A string is its length followed by its bytes, with no closing zero; an empty one is just a
    // length of 0.
    auto str = [&](const char* s) {
        i32(int32_t(std::strlen(s)));
        for (const char* p = s; *p; ++p) b.push_back(uint8_t(*p));
    };
    i32(1);
    i32(0);
    str("scenario");
    str("");
    i32(0);
    i32(groups);
    str("full_group");
    str("");
    i32(0);     // version
    i32(3001);  // type code
    i32(4);     // group slot
    // The recorded strength is independent of the number of soldiers written below, which lets a
    // test make the two disagree.
    i32(recorded);
    for (int m = 0; m < men; ++m) {
        str("soldier");
        str("");
        i32(0);     // format
        i32(1101);  // unit code
        i32(4);     // group
        str(m ? "Hill" : "Kane");
        for (int32_t v : {3, 500, 600, 700, 800, 900, 100, 200}) i32(v);  // rank and skills
        // The tallies are shifted by the man's number, so the first man's run from 0 to 4 and the
        // second's from 1 to 5.
        for (int k = 0; k < 5; ++k) i32(k + m);
        for (int k = 0; k < 6; ++k) i32(k == 5 ? 1 : 0);
    }
    return b;
}

// A file that ends early keeps the men it does hold. A group count far beyond the contents gives
// no list at all, not the one group that is there, and a count of 0 gives none although a group's
// bytes follow.
TEST_F(Survivors, HandWrittenFilesReadAsFarAsTheyHoldAndNoFurther) {
    const struct {
        const char* what;
        int32_t groups, recorded;
        int men;
        bool any;
        size_t got;
    } cases[] = {
        {"whole", 1, 2, 2, true, 2},
        {"one man fewer than recorded", 1, 2, 1, true, 1},
        {"group count of a million", 1000000, 2, 2, false, 0},
        {"no groups", 0, 2, 2, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> bytes = SurvivorsFile(c.groups, c.recorded, c.men);
        FILE* out = std::fopen(path_.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        // Closing writes out what is still buffered, so it must come before the read.
        std::fclose(out);
        full_group* first = read_survivors_file(QV_Util::String(path_.c_str()));
        EXPECT_EQ(first != nullptr, c.any);
        // Null is the expected answer for the last two rows, with nothing to inspect or release.
        if (!first) continue;
        EXPECT_EQ(first->index, 4);
        EXPECT_EQ(first->type_code, 3001);
        const std::vector<soldier*> men = Men(first);
        // The size must match before men[0] is used, so this check ends the test instead of
        // letting it read past an empty list.
        ASSERT_EQ(men.size(), c.got);
        EXPECT_STREQ(men[0]->facts.name, "Kane");
        EXPECT_EQ(men[0]->facts.rank, 3);
        EXPECT_EQ(men[0]->facts.skill_12, 900);
        EXPECT_EQ(men[0]->facts.statistics[4], 4);
        EXPECT_EQ(men[0]->facts.results[5], 1);
        release_saved_groups(first);
    }
}

}  // namespace
