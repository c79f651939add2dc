// Idle routines: the table's kinds and steps, their jitter, the look-right
// and wander steps, and the pending changes of kind.
#include "simulation/idle_routines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "action_fixture.h"
#include "core/random.h"

namespace {

using action_fixture::doubles;
using Idle = ActionFixture;
using Pending = ActionFixture;

// Puts the unit straight into a kind at step 0, past the pending queue, so previous_idle_kind is
// left alone. The load comes last because it works out idle_ms_left from the kind and step just
// set.
void StartKind(soldier& u, int32_t kind) {
    u.idle_kind = kind;
    u.idle_step = 0;
    idle_routine_load_step(u);
}

// Each call passes 100000 ms, longer than the longest step of kind 2 (under 75000 ms with jitter),
// so one call ends exactly one step and the step's own action can be checked by itself.
TEST_F(Idle, KindTwoWalksItsEightStepsAndStartsAgain) {
    soldier& u = Man();
    StartKind(u, 2);
    // Steps 0, 2 and 5 wander; the doubles find no cell, so only the search is seen.
    const bool wanders[8] = {true, false, true, false, false, true, false, false};
    // The second round shows that step 7 leads back to step 0 with a freshly loaded time, and not
    // to a routine that has run out.
    for (int round = 0; round < 2; ++round)
        for (int32_t s = 0; s < 8; ++s) {
            // Cleared per step so that the count below belongs to this step alone: one cell search
            // if it wanders, otherwise none.
            doubles.calls.clear();
            ASSERT_EQ(u.idle_step, s);
            idle_routine_step(u, 100000);
            EXPECT_EQ(doubles.calls.size(), wanders[s] ? 1u : 0u) << s;
            EXPECT_EQ(u.idle_step, s == 7 ? 0 : s + 1);
            EXPECT_EQ(u.idle_kind, 2);
        }
    EXPECT_EQ(u.previous_idle_kind, 2) << "kind 2 follows on to itself";
}

TEST_F(Idle, KindsFourAndFiveMoveOnToKindTwoAtTheNextTick) {
    for (int32_t kind : {4, 5}) {
        soldier& u = Man();
        u.idle_kind = 3;
        // With delay 0 the entry is due at the first tick. The kind the man had before, 3, must
        // then show up as the previous kind.
        ASSERT_EQ(u.push_pending_state(kind, 0, nullptr), 0);
        u.step_pending_states(67);
        EXPECT_EQ(u.idle_kind, kind);
        EXPECT_EQ(u.previous_idle_kind, 3);
        // One tick of 67 ms is enough to leave kinds 4 and 5. The change to kind 2 also moves the
        // previous kind on, from 3 to the kind just left.
        idle_routine_step(u, 67);
        EXPECT_EQ(u.idle_kind, 2) << kind;
        EXPECT_EQ(u.previous_idle_kind, kind);
        EXPECT_EQ(u.idle_step, 0);
    }
}

// A step ends only when its time falls below 0, not when it reaches it. The turn is a quarter
// circle added to the facing: pi/4 + pi/2 = 3 pi/4.
TEST_F(Idle, KindOneLooksRightEveryTenSeconds) {
    soldier& u = Man();
    u.facing = kPi / 4;
    SeedCrtRand(3);
    const uint64_t draws = RandDrawCount;
    StartKind(u, 1);
    EXPECT_EQ(RandDrawCount, draws) << "no jitter, no draw";
    for (int round = 0; round < 5; ++round) {
        // Empties the action slots so that a turn found in slot 0 must come from this round. The
        // expected heading is the same each round because the turn is only queued and the facing
        // stays pi/4.
        u.clear_actions();
        // 10000 ms left reaches 0 after 100 steps of 100 and runs below it on the 101st.
        for (int tick = 0; tick < 100; ++tick) idle_routine_step(u, 100);
        EXPECT_EQ(u.actions[0].type, -1) << round;
        idle_routine_step(u, 100);
        EXPECT_EQ(u.actions[0].type, UNIT_ACT_TURN) << round;
        EXPECT_NEAR(u.turn_heading, 3 * kPi / 4, 1e-4) << round;
        EXPECT_EQ(u.idle_kind, 1);
        // Five rounds give steps 1, 2, 3, 0, 1, so the return from the fourth step to the first is
        // covered too.
        EXPECT_EQ(u.idle_step, (round + 1) % 4);
    }
    EXPECT_EQ(RandDrawCount, draws);
}

TEST_F(Idle, EveryStepLastsWithinItsJitterAndCostsOneDraw) {
    struct Case {
        int32_t kind, step;
        int32_t low, high;  // milliseconds left after loading, high excluded
        bool draws;
    } cases[] = {
        {1, 0, 10000, 10001, false}, {1, 3, 10000, 10001, false},
        {2, 0, 8500, 11500, true},   {2, 1, 58500, 61500, true},  {2, 2, 17500, 22500, true},
        {2, 3, 45000, 75000, true},  {2, 4, 9000, 11000, true},   {2, 5, 9000, 11000, true},
        {2, 6, 45000, 75000, true},  {2, 7, 9000, 11000, true},   {3, 0, 45000, 75000, true},
        {3, 3, 45000, 75000, true},
    };
    soldier& u = Man();
    for (const Case& c : cases) {
        // Both start just outside the allowed range on the wrong side, so the first loaded value
        // replaces each of them.
        int32_t lowest = c.high, highest = c.low - 1;
        for (uint32_t k = 0; k < 400; ++k) {
            // Near seeds give near first draws; these spread over the range.
            const uint32_t seed = k * 2654435761u;
            // Seeding also sets the draw count back to 0, which is why the count below can be
            // compared with 1 or 0 directly.
            SeedCrtRand(seed);
            u.idle_kind = c.kind;
            u.idle_step = c.step;
            idle_routine_load_step(u);
            ASSERT_GE(u.idle_ms_left, c.low) << c.kind << " " << c.step;
            ASSERT_LT(u.idle_ms_left, c.high) << c.kind << " " << c.step;
            ASSERT_EQ(RandDrawCount, c.draws ? 1u : 0u) << c.kind << " " << c.step;
            lowest = std::min(lowest, u.idle_ms_left);
            highest = std::max(highest, u.idle_ms_left);
        }
        // Guards against a jitter that stays in bounds but hardly varies. For 8500 to 11500 the
        // values seen must lie more than 1500 ms apart.
        if (c.draws) { EXPECT_GT(highest - lowest, (c.high - c.low) / 2) << c.kind << " " << c.step << ": spread"; }
    }
}

// The man stands at the origin and the path leads along +x, so the heading is pi/2: headings count
// from +z towards +x. The order of the calls matters as well: choose a cell, reserve its point,
// then plan the way there.
TEST_F(Idle, WanderTurnsTowardThePathAndQueuesAMove) {
    soldier& u = Man(1);
    u.cover_radius = 7;
    doubles.cell = 4;
    doubles.cell_point = {20, 0, 0};
    doubles.give_path = true;
    doubles.path_point = {10, 0, 0};
    idle_wander(u);
    EXPECT_EQ(doubles.calls,
              (std::vector<std::string>{"choose_cover_cell 7 1", "place_at 20 0", "plan_move 0 0 to 20 0"}));
    EXPECT_NEAR(u.turn_heading, kPi / 2, 1e-5);
    EXPECT_EQ(u.actions[0].type, UNIT_ACT_TURN);
    // The turn, its animation request and the move must be queued in this order, so that the man
    // faces the path before he sets off.
    EXPECT_EQ(u.actions[1].value, TurnAnimationRequest);
    EXPECT_EQ(u.actions[2].type, UNIT_ACT_MOVE_AVG);

    // The stance class: 1 crouched, 2 standing, else 0.
    for (int32_t stance : {0, 2, 3}) {
        // Resets the doubles to offering no cell, so the search is the only call and its last
        // number shows the stance class: 2 for stance 2, 0 for stances 0 and 3.
        doubles = {};
        soldier& m = Man(stance);
        m.cover_radius = 5;
        idle_wander(m);
        EXPECT_EQ(doubles.calls, (std::vector<std::string>{"choose_cover_cell 5 " + std::to_string(stance == 2 ? 2 : 0)}));
        EXPECT_EQ(m.actions[0].type, -1) << "no cell, nothing more";
    }

    // A cell but no path: reserved, but no turn and no move.
    doubles = {};
    doubles.cell = 0;
    doubles.cell_point = {20, 0, 0};
    soldier& m = Man();
    idle_wander(m);
    // Search, reservation and planning all took place. The reservation comes before the planning,
    // so it has been made even though no path was found.
    EXPECT_EQ(doubles.calls.size(), 3u);
    EXPECT_EQ(m.actions[0].type, -1);
}

TEST_F(Pending, EqualKindsAndAnEleventhAreNotQueued) {
    soldier& u = Man();
    u.idle_kind = 2;
    EXPECT_EQ(u.push_pending_state(2, 100, nullptr), -1);
    EXPECT_EQ(u.pending_states[0].kind, -1);
    // Kind -1 is the free mark and kinds past 5 name no routine.
    for (int32_t kind : {-1, 6, 99}) EXPECT_EQ(u.push_pending_state(kind, 100, nullptr), -1) << kind;
    EXPECT_EQ(u.pending_states[0].kind, -1);
    // Alternating 3 and 1 keeps each entry different from the running kind 2 and from the entry
    // before it, so none is refused as equal. The return value is the slot taken.
    for (int32_t i = 0; i < 10; ++i) ASSERT_EQ(u.push_pending_state(i % 2 ? 1 : 3, i, nullptr), i);
    // Kind 4 is valid and differs from the others, so only the full queue of ten can refuse it.
    EXPECT_EQ(u.push_pending_state(4, 99, nullptr), -1);
    for (int32_t i = 0; i < 10; ++i) {
        EXPECT_EQ(u.pending_states[i].kind, i % 2 ? 1 : 3);
        EXPECT_EQ(u.pending_states[i].delay, i);
    }
}

// An entry is tested for being due before the tick is taken off: 150 becomes 50, then -50, and the
// third tick of 100 applies it. Only the front entry counts down, so the next one still has its
// full 500 when it moves up, and each point moves with its entry.
TEST_F(Pending, AKindZeroEntrySwitchesTheRoutineOffAfterItsDelayAndTheRestMoveUp) {
    soldier& u = Man();
    StartKind(u, 2);
    const Vec3 p1 = {1, 2, 3}, p2 = {4, 5, 6};
    ASSERT_EQ(u.push_pending_state(0, 150, nullptr), 0);
    ASSERT_EQ(u.push_pending_state(3, 500, &p1), 1);
    ASSERT_EQ(u.push_pending_state(1, 700, &p2), 2);
    u.run_actions(100);
    EXPECT_EQ(u.pending_states[0].delay, 50);
    u.run_actions(100);
    EXPECT_EQ(u.pending_states[0].delay, -50);
    EXPECT_EQ(u.idle_kind, 2);
    u.run_actions(100);
    EXPECT_EQ(u.idle_kind, 0);
    EXPECT_EQ(u.previous_idle_kind, 2);
    EXPECT_EQ(u.idle_step, 0);
    EXPECT_EQ(u.pending_states[0].kind, 3);
    EXPECT_EQ(u.pending_states[0].delay, 500);
    EXPECT_EQ(u.pending_states[0].point.z, 3.0f);
    EXPECT_EQ(u.pending_states[1].kind, 1);
    EXPECT_EQ(u.pending_states[1].delay, 700);
    EXPECT_EQ(u.pending_states[1].point.x, 4.0f);
    for (int i = 2; i < 10; ++i) EXPECT_EQ(u.pending_states[i].kind, -1) << i;
    // Kind 0 has no routine: its steps do nothing.
    const int32_t left = u.idle_ms_left;
    idle_routine_step(u, 100000);
    EXPECT_EQ(u.idle_ms_left, left);
    EXPECT_EQ(u.idle_kind, 0);
}

}  // namespace
