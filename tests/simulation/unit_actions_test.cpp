// The action runner, turning toward a point, facing the target and aiming a
// vehicle's mounts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "action_fixture.h"
#include "simulation/vehicle.h"

namespace {

using action_fixture::doubles;
using action_fixture::Free;
using Runner = ActionFixture;
using Turning = ActionFixture;

// Valid only for a vehicle's own unit, whose `own_vehicle` is an index into the vehicle table.
vehicle& VehicleOf(const soldier& u) { return *vehicle_table[u.own_vehicle]; }

// Writes a queue slot directly, bypassing queue_action(), so a test controls both waits exactly.
// Slots must be filled from 0 without gaps, as the runner works from the head.
void Set(soldier& u, int i, int32_t type, int32_t value, int32_t p1, int32_t second_wait = 0) {
    u.actions[i] = unit_action{type, value, p1, 0, second_wait, 0};
}

// A head entry is taken only on a tick that finds its wait already at or below zero. A wait of 150
// in ticks of 67 goes 83, 16, -51, and the fourth tick takes the entry.
TEST_F(Runner, AWaitIsCountedDownAndTheHeadTakenOnlyOnceSpent) {
    soldier& u = Man();
    u.action = UNIT_ACT_COWER;
    Set(u, 0, UNIT_ACT_RELOAD, -1, 150);
    for (int tick = 1; tick <= 3; ++tick) {
        u.run_actions(67);
        ASSERT_EQ(u.action, UNIT_ACT_COWER) << tick;
        ASSERT_EQ(u.actions[0].type, UNIT_ACT_RELOAD) << tick;
    }
    // The wait is not clamped at zero: it ends at -51.
    EXPECT_EQ(u.actions[0].p1, 150 - 3 * 67);
    u.run_actions(67);
    EXPECT_EQ(u.action, UNIT_ACT_RELOAD);
    EXPECT_EQ(u.previous_action, UNIT_ACT_COWER);
    EXPECT_TRUE(Free(u.actions[0]));

    // The second wait holds the head as well, and both count down.
    Set(u, 0, UNIT_ACT_COWER, -1, 0, 100);
    // The first wait is already spent, but the second holds the entry for this tick. Both lose the
    // full 100, which takes the first to -100.
    u.run_actions(100);
    EXPECT_EQ(u.actions[0].type, UNIT_ACT_COWER);
    EXPECT_EQ(u.actions[0].p1, -100);
    EXPECT_EQ(u.actions[0].second_wait, 0);
    u.run_actions(100);
    EXPECT_EQ(u.action, UNIT_ACT_COWER);
}

// An entry of type -1 carries an animation request in its value. Its negative wait lets it be
// taken at once, and that time is handed on to the entry behind it.
TEST_F(Runner, ATimedRequestSetsTheAnimationAndLengthensTheNextWait) {
    struct Case {
        int32_t next_p1, next_second;
        int32_t want_p1, want_second;
    } cases[] = {{200, 0, 950, 0}, {0, 0, 0, 750}, {0, 40, 0, 790}};
    for (const Case& c : cases) {
        soldier& u = Man();
        // The 750 goes to the next entry's first wait if that is running (200 + 750 = 950) and
        // otherwise to its second wait (40 + 750 = 790).
        Set(u, 0, -1, 210, -750);
        Set(u, 1, UNIT_ACT_COWER, -1, c.next_p1, c.next_second);
        u.run_actions(67);
        EXPECT_EQ(u.animation_request, 210);
        EXPECT_EQ(u.animation_request_set, 1);
        EXPECT_EQ(u.action, UNIT_ACT_REST) << "a request is no action";
        EXPECT_EQ(u.actions[0].type, UNIT_ACT_COWER);
        // The full 950 is still there, so the lengthened wait is not counted down in the tick that
        // lengthened it.
        EXPECT_EQ(u.actions[0].p1, c.want_p1) << c.next_p1 << " " << c.next_second;
        EXPECT_EQ(u.actions[0].second_wait, c.want_second) << c.next_p1 << " " << c.next_second;
    }
    // Taking any other type clears the request flag.
    soldier& u = Man();
    u.animation_request_set = 1;
    Set(u, 0, UNIT_ACT_COWER, -1, 0);
    u.run_actions(67);
    EXPECT_EQ(u.animation_request_set, 0);
}

// An action that blocks the head leaves it in the queue instead of dropping it. After surrender
// only death gets through; after bailing out or dying nothing does, not even another death.
TEST_F(Runner, SurrenderLetsOnlyDeathOnAndBailOutOrDeathNothing) {
    struct Case {
        int32_t action, head, want_action;
        bool taken;
    } cases[] = {
        {UNIT_ACT_SURRENDER, UNIT_ACT_REST, UNIT_ACT_SURRENDER, false},
        {UNIT_ACT_SURRENDER, UNIT_ACT_FIRE, UNIT_ACT_SURRENDER, false},
        {UNIT_ACT_SURRENDER, UNIT_ACT_DEATH, UNIT_ACT_DEATH, true},
        {UNIT_ACT_BAIL_OUT, UNIT_ACT_DEATH, UNIT_ACT_BAIL_OUT, false},
        {UNIT_ACT_BAIL_OUT, UNIT_ACT_REST, UNIT_ACT_BAIL_OUT, false},
        {UNIT_ACT_DEATH, UNIT_ACT_REST, UNIT_ACT_DEATH, false},
        {UNIT_ACT_DEATH, UNIT_ACT_DEATH, UNIT_ACT_DEATH, false},
    };
    for (const Case& c : cases) {
        soldier& u = Man();
        u.action = c.action;
        Set(u, 0, c.head, 7, 0);
        // Would move up to slot 0 if the head were simply removed. In the one case that is taken,
        // slot 0 is free because death empties the whole queue.
        Set(u, 1, UNIT_ACT_COWER, 8, 0);
        u.run_actions(67);
        EXPECT_EQ(u.action, c.want_action) << c.action << " " << c.head;
        EXPECT_EQ(Free(u.actions[0]), c.taken) << c.action << " " << c.head;
        if (!c.taken) { EXPECT_EQ(u.actions[0].type, c.head) << c.action << " " << c.head; }
    }
}

// Most actions save the one they replace as the previous action, while surrender, immobilised and
// bail-out write themselves into both fields. Types that are only removed change neither.
TEST_F(Runner, HeadTypesSetTheActionAsTheirTableSays) {
    struct Case {
        int32_t head, action, previous;
    } cases[] = {
        {UNIT_ACT_REST, UNIT_ACT_REST, UNIT_ACT_FIRE},
        {UNIT_ACT_COWER, UNIT_ACT_COWER, UNIT_ACT_FIRE},
        {UNIT_ACT_TURN, UNIT_ACT_TURN, UNIT_ACT_FIRE},
        {UNIT_ACT_AIM, UNIT_ACT_AIM, UNIT_ACT_FIRE},
        {UNIT_ACT_FIRE, UNIT_ACT_FIRE, UNIT_ACT_FIRE},
        {UNIT_ACT_RELOAD, UNIT_ACT_RELOAD, UNIT_ACT_FIRE},
        {UNIT_ACT_SURRENDER, UNIT_ACT_SURRENDER, UNIT_ACT_SURRENDER},
        {UNIT_ACT_IMMOBILISED, UNIT_ACT_IMMOBILISED, UNIT_ACT_IMMOBILISED},
        {UNIT_ACT_BAIL_OUT, UNIT_ACT_BAIL_OUT, UNIT_ACT_BAIL_OUT},
        // Only removed.
        {2, UNIT_ACT_FIRE, 9},
        {5, UNIT_ACT_FIRE, 9},
        {15, UNIT_ACT_FIRE, 9},
        {20, UNIT_ACT_FIRE, 9},
        {22, UNIT_ACT_FIRE, 9},
        {19, UNIT_ACT_FIRE, 9},
    };
    for (const Case& c : cases) {
        soldier& u = Man();
        u.action = UNIT_ACT_FIRE;
        // A marker: it survives only where the runner leaves the previous action alone.
        u.previous_action = 9;
        Set(u, 0, c.head, 31, 0);
        // The wait of 500 keeps this entry from being taken, so its value 32 in slot 0 shows that
        // the queue moved up by one.
        Set(u, 1, UNIT_ACT_COWER, 32, 500);
        u.run_actions(67);
        EXPECT_EQ(u.action, c.action) << c.head;
        EXPECT_EQ(u.previous_action, c.previous) << c.head;
        // Every type taken is logged in the history, including those that are only removed.
        EXPECT_EQ(u.action_history[0].type, c.head) << c.head;
        EXPECT_EQ(u.actions[0].value, 32) << c.head << ": the queue moves up";
    }
    EXPECT_EQ(Plays(), 0);
}

TEST_F(Runner, HandToHandPlaysItsSoundOnceAndDeathClearsTheQueue) {
    soldier& u = Man();
    Set(u, 0, UNIT_ACT_H2H, 50, 0);
    // Its wait makes the second tick a mere countdown, which shows that the sound belongs to
    // taking the entry and not to being in hand-to-hand.
    Set(u, 1, UNIT_ACT_COWER, -1, 400);
    u.run_actions(67);
    EXPECT_EQ(u.action, UNIT_ACT_H2H);
    EXPECT_EQ(u.previous_action, UNIT_ACT_REST);
    EXPECT_EQ(Plays(), 1) << "sound 801, the only file of the folder";
    u.run_actions(67);
    EXPECT_EQ(Plays(), 1);

    soldier& d = Man();
    d.action = UNIT_ACT_FIRE;
    Set(d, 0, UNIT_ACT_DEATH, -1, 0);
    Set(d, 1, UNIT_ACT_REST, -1, 0);
    Set(d, 2, UNIT_ACT_FIRE, -1, 0);
    d.run_actions(67);
    EXPECT_EQ(d.action, UNIT_ACT_DEATH);
    EXPECT_EQ(d.previous_action, UNIT_ACT_DEATH);
    // Death frees all slots, not just its own, so nothing queued earlier can run on a dead man.
    for (const unit_action& a : d.actions) EXPECT_TRUE(Free(a));
}

// For a man aboard a vehicle the runner returns before it does any work: waits stand still,
// pending states stay, and even an entry that is due is not taken.
TEST_F(Runner, ACrewmansRunnerDoesNothing) {
    soldier& u = Man();
    u.aboard_vehicle = 1;
    Set(u, 0, UNIT_ACT_FIRE, -1, 100);
    u.push_pending_state(3, 0, nullptr);
    u.run_actions(67);
    EXPECT_EQ(u.actions[0].p1, 100);
    EXPECT_EQ(u.pending_states[0].kind, 3) << "no pending step either";
    // The entry is now due, so only the crew check can hold it back.
    u.actions[0].p1 = 0;
    u.run_actions(67);
    EXPECT_EQ(u.action, UNIT_ACT_REST);
    EXPECT_EQ(u.actions[0].type, UNIT_ACT_FIRE);
}

// A head of type -2 is cleared in place when a real entry stands behind it, and the tick ends
// there. The entry behind neither moves up nor counts down, so its wait stays at 300. With an
// empty slot behind it, the -2 is taken like any other type and logged.
TEST_F(Runner, AHeadOfMinusTwoBecomesFreeOnlyBeforeARealEntry) {
    struct Case {
        int32_t type, value;
        bool freed;
    } cases[] = {{-1, 208, true}, {UNIT_ACT_COWER, -1, true}, {0, -1, true}, {-1, -1, false}};
    // An entry counts as real unless both type and value are -1, so a type of 0 or a request for
    // animation 208 is enough.
    for (const Case& c : cases) {
        soldier& u = Man();
        Set(u, 0, -2, -1, 0);
        Set(u, 1, c.type, c.value, 300);
        u.run_actions(67);
        const std::string what = std::to_string(c.type) + " " + std::to_string(c.value);
        if (c.freed) {
            // Type -1 with value -1 is the empty mark: the runner stops there.
            EXPECT_TRUE(Free(u.actions[0])) << what;
            EXPECT_EQ(u.actions[1].p1, 300) << what;
        } else {
            EXPECT_EQ(u.action_history[0].type, -2) << what << ": taken as any other type";
        }
        EXPECT_EQ(u.action, UNIT_ACT_REST) << what;
    }
}

// A queued turn is two entries: the turn itself, then an animation request whose wait lasts as
// long as the turn. The heading is applied when the second one is taken. The unit then rests,
// unless a move stands one or two places behind, in which case it stays in the turn action until
// the move takes over.
TEST_F(Runner, AFinishedTurnTakesItsHeadingAndRestsUnlessAMoveIsQueued) {
    struct Case {
        const char* name;
        int32_t at1, at2;  // queued behind the turn's wait (0 none)
        int32_t want_action;
    } cases[] = {
        {"nothing behind", 0, 0, UNIT_ACT_REST},
        {"a move next", UNIT_ACT_MOVE_AVG, 0, UNIT_ACT_TURN},
        {"a move after one more", UNIT_ACT_COWER, UNIT_ACT_MOVE_AVG, UNIT_ACT_TURN},
        {"a move too far back", UNIT_ACT_COWER, UNIT_ACT_FIRE, UNIT_ACT_REST},
    };
    for (const Case& c : cases) {
        soldier& u = Man();
        const Vec3 p = AtDegrees(30);
        u.turn_toward(p, 0);
        // 30 degrees is a sixth of a half turn: 1234.5 / 6 + 300 = 505.75, truncated.
        ASSERT_EQ(u.actions[1].p1, 505) << c.name;
        // The long waits keep these entries queued, so they are seen by the look-ahead but never
        // taken during the test.
        if (c.at1) Set(u, 2, c.at1, -1, 5000);
        if (c.at2) Set(u, 3, c.at2, -1, 5000);
        u.run_actions(100);
        EXPECT_EQ(u.action, UNIT_ACT_TURN) << c.name;
        // 505 ms: six ticks count it down, the seventh takes it.
        for (int tick = 0; tick < 6; ++tick) u.run_actions(100);
        EXPECT_EQ(u.facing, 0.0f) << c.name;
        EXPECT_EQ(u.action, UNIT_ACT_TURN) << c.name;
        u.run_actions(100);
        EXPECT_NEAR(u.facing, kPi / 6, 1e-5) << c.name;
        EXPECT_EQ(u.animation_request, TurnAnimationRequest) << c.name;
        EXPECT_EQ(u.action, c.want_action) << c.name;
        // Going to rest records the turn as the previous action. If the turn stays in force, the
        // rest from before it is still recorded.
        EXPECT_EQ(u.previous_action, c.want_action == UNIT_ACT_REST ? UNIT_ACT_TURN : UNIT_ACT_REST) << c.name;
    }

    // A move at the head is taken as a move.
    soldier& u = Man();
    u.action = UNIT_ACT_TURN;
    u.reserved_position = {5, 0, 5};
    Set(u, 0, UNIT_ACT_MOVE_AVG, -1, 0);
    u.run_actions(100);
    EXPECT_EQ(u.action, UNIT_ACT_MOVE_AVG);
}

// A move that gets no path ends its leg where the unit stands, once the
// entry is off the queue (a retry's queued move went with it, and the unit
// stood with its move unended).
TEST_F(Runner, AMoveWithoutAPathEndsItsLegAndEveryMoveTeleportsToTheReservation) {
    soldier& u = Man();
    u.position = {10, 0, 20};
    u.reserved_position = {30, 0, 40};
    Set(u, 0, UNIT_ACT_MOVE_AVG, -1, 0);
    u.run_actions(67);
    EXPECT_EQ(u.action, UNIT_ACT_MOVE_AVG);
    EXPECT_EQ(u.previous_action, UNIT_ACT_REST);
    // The whole list is compared, so the order matters as well: plan, teleport to the reservation,
    // then end the leg.
    EXPECT_EQ(doubles.calls,
              (std::vector<std::string>{"plan_move 10 20 to 30 40", "teleport_to 30 40", "end_leg_where_standing"}));

    // With a path the unit turns toward its first point (mirrored when walking
    // backwards) and queues the move again.
    for (int32_t direction : {1, -1}) {
        doubles = {};
        doubles.give_path = true;
        doubles.path_point = {10, 0, 10};  // straight ahead of the unit at (10, 0, 20)
        soldier& m = Man();
        m.position = {10, 0, 20};
        // A quarter turn away from the path's first point, so the unit has to turn before it can
        // walk.
        m.facing = kPi / 2;
        m.move_direction = direction;
        m.reserved_position = {30, 0, 40};
        Set(m, 0, UNIT_ACT_MOVE_AVG, -1, 0);
        m.run_actions(67);
        EXPECT_EQ(doubles.calls, (std::vector<std::string>{"plan_move 10 20 to 30 40", "teleport_to 30 40"}));
        // The first point lies along -z, which is heading 0. A unit walking backwards must show it
        // its back, hence pi.
        EXPECT_NEAR(m.turn_heading, direction == 1 ? 0.0f : kPi, 1e-5) << direction;
        EXPECT_EQ(m.actions[0].type, UNIT_ACT_TURN) << direction;
        EXPECT_EQ(m.actions[1].type, -1) << direction;
        EXPECT_EQ(m.actions[1].value, TurnAnimationRequest) << direction;
        // The move is queued again behind both entries of the turn, so it is taken only after the
        // turn is done.
        EXPECT_EQ(m.actions[2].type, UNIT_ACT_MOVE_AVG) << direction;
    }

    // A unit that keeps a path only steps on.
    doubles = {};
    soldier& w = Man();
    // Only the fact that a path is set matters here, so the address of a local is enough.
    int32_t token = 0;
    w.path = reinterpret_cast<path_request*>(&token);
    w.reserved_position = {30, 0, 40};
    Set(w, 0, UNIT_ACT_MOVE_AVG, -1, 0);
    w.run_actions(67);
    // Cleared before the local goes out of scope, so the unit does not keep a dangling address.
    w.path = nullptr;
    EXPECT_EQ(doubles.calls, (std::vector<std::string>{"teleport_to 30 40"}));
}

// The leg ends only once the move's entry is off the queue: what the leg's
// end queues (a rest, the group's next leg) is not taken off with it.
TEST_F(Runner, AMoveWithoutAPathEndsItsLegOnceItsEntryIsTakenOff) {
    ActionRequests.end_leg_where_standing = [](soldier& u) {
        doubles.calls.push_back(Free(u.actions[0]) ? "end_leg, queue empty" : "end_leg, entry still queued");
        // Queued from inside the end of the leg. If the runner took the old entry off only after
        // this call, the wrong entry could be removed, and the checks below would not find the
        // wait of 3000.
        u.queue_action(UNIT_ACT_MOVE_AVG, -1, 3000, 0);
    };
    soldier& u = Man();
    u.position = {10, 0, 20};
    u.reserved_position = {30, 0, 40};
    Set(u, 0, UNIT_ACT_MOVE_AVG, -1, 0);
    u.run_actions(67);
    // back() on an empty vector is undefined, so the test stops here if nothing was called.
    ASSERT_FALSE(doubles.calls.empty());
    EXPECT_EQ(doubles.calls.back(), "end_leg, queue empty");
    EXPECT_EQ(u.actions[0].type, UNIT_ACT_MOVE_AVG);
    EXPECT_EQ(u.actions[0].p1, 3000) << "the leg's end queued it";
}

// The move is taken off the queue and recorded as the previous action, but no path is planned and
// the unit is not teleported; it goes straight to rest.
TEST_F(Runner, AnImmobilisedDrivingVehicleRestsInsteadOfMoving) {
    soldier& u = VehicleUnit(3004);
    ASSERT_EQ(u.vehicle_kind, 2);
    VehicleOf(u).immobilised = 1;
    u.action = UNIT_ACT_FIRE;
    u.reserved_position = {30, 0, 40};
    Set(u, 0, UNIT_ACT_MOVE_AVG, -1, 0);
    u.run_actions(67);
    EXPECT_EQ(u.action, UNIT_ACT_REST);
    EXPECT_EQ(u.previous_action, UNIT_ACT_MOVE_AVG);
    EXPECT_TRUE(doubles.calls.empty());
    EXPECT_TRUE(Free(u.actions[0]));
}

// One row of the turn table: what is queued, or the heading taken at once.
struct Queued {
    int32_t p1;       // the wait's length, -1 for nothing queued
    float heading;    // the wait's heading
};

// Checks the two entries of a queued turn and that nothing follows them. A wanted length below
// zero means that no turn may be queued at all.
void ExpectTurn(const soldier& u, const Queued& want, const std::string& what) {
    if (want.p1 < 0) {
        EXPECT_TRUE(Free(u.actions[0])) << what;
        return;
    }
    EXPECT_EQ(u.actions[0].type, UNIT_ACT_TURN) << what;
    EXPECT_EQ(u.actions[1].type, -1) << what;
    EXPECT_EQ(u.actions[1].value, TurnAnimationRequest) << what;
    EXPECT_EQ(u.actions[1].p1, want.p1) << what;
    float h;
    // The heading is stored as the bits of a float in an integer field, so the bits must be
    // copied; a plain conversion would give an unrelated number.
    std::memcpy(&h, &u.actions[1].p2, sizeof h);
    EXPECT_NEAR(h, want.heading, 1e-5) << what;
    EXPECT_TRUE(Free(u.actions[2])) << what;
}

// The time depends on the stance and on the share of a half turn. Under pi/10 (18 degrees) the man
// faces the point at once, as with 17 degrees, and under 0.01 rad nothing happens: 0.3 degrees is
// about 0.005 rad.
TEST_F(Turning, AnInfantrymanQueuesATurnByItsStanceOrTurnsAtOnce) {
    struct Case {
        int32_t stance;
        float degrees;
        Queued want;
        float facing_after;  // facing left by the turn
    } cases[] = {
        // (d / 180) x length x 1000 + 300, truncated.
        {2, 30, {505, kPi / 6}, 0},   // 1/6 x 1234.5 + 300
        {1, 30, {450, kPi / 6}, 0},   // 1/6 x 903 + 300
        {0, 30, {633, kPi / 6}, 0},   // 1/6 x 2001 + 300
        {2, -90, {917, 3 * kPi / 2}, 0},
        {2, 17, {-1, 0}, 17 * kPi / 180},
        {2, 0.3f, {-1, 0}, 0},  // under 0.01 rad: nothing at all
    };
    for (const Case& c : cases) {
        soldier& u = Man(c.stance);
        u.turn_toward(AtDegrees(c.degrees), 0);
        const std::string what = std::to_string(c.stance) + " " + std::to_string(c.degrees);
        ExpectTurn(u, c.want, what);
        EXPECT_NEAR(u.facing, c.facing_after, 1e-5) << what;
    }
    // Exactly pi/10 is not under it.
    soldier& u = Man();
    // The limit itself still queues a turn: 1234.5 / 10 + 300 = 423.45, truncated to 423.
    u.facing = kPi / 10.0f;
    u.turn_toward(Vec3{0, 0, -10}, 0);
    ExpectTurn(u, {423, 0}, "pi/10");  // 0.1 x 1234.5 + 300
    EXPECT_EQ(u.anim.turn_direction, 1) << "toward the smaller heading";
    EXPECT_FLOAT_EQ(u.turn_heading, 0);
}

// Some animation classes skip the queue and turn at once, however large the angle. Class 9 depends
// on the mode too: it turns at once in modes 0 and 100 but queues the turn in mode 21.
TEST_F(Turning, WeaponClassesThatTurnAtOnce) {
    struct Case {
        int32_t anim_class, mode;
        bool at_once;
    } cases[] = {{5, 0, true},   {7, 0, true},  {11, 0, true}, {15, 21, true}, {19, 0, true},
                 {9, 0, true},   {9, 100, true}, {9, 21, false}, {10, 0, false}, {20, 0, false},
                 {4, 0, false},  {6, 0, false}};
    for (const Case& c : cases) {
        soldier& u = Man();
        u.anim_class = c.anim_class;
        u.turn_toward(AtDegrees(90), c.mode);
        const std::string what = std::to_string(c.anim_class) + " mode " + std::to_string(c.mode);
        if (c.at_once) {
            EXPECT_NEAR(u.facing, kPi / 2, 1e-5) << what;
            ExpectTurn(u, {-1, 0}, what);
        } else {
            EXPECT_EQ(u.facing, 0.0f) << what;
            ExpectTurn(u, {917, kPi / 2}, what);  // 1/2 x 1234.5 + 300
        }
    }
}

// A turn on the spot takes the time a turn of its size takes at the type's
// rate, on a path or not, whatever the pace of the move: a tank sent with
// caution (pace 3) moves off after a half turn in 6 s, not in a minute.
TEST_F(Turning, ADrivingVehicleTurnsOnTheSpotAtItsRateWhateverItsPace) {
    struct Case {
        const char* name;
        bool on_path;
        int32_t pace;
        Queued want;
    } cases[] = {
        // 100 degrees at 30 degrees a second.
        {"no path", false, 3, {3333, 0}},
        {"pace 3", true, 3, {3333, 0}},
        {"pace 4", true, 4, {3333, 0}},
        {"pace 5", true, 5, {3333, 0}},
        {"pace 6", true, 6, {3333, 0}},
        {"pace 0", true, 0, {3333, 0}},
    };
    for (const Case& c : cases) {
        soldier& u = VehicleUnit(3004);
        ASSERT_EQ(u.vehicle_kind, 2);
        vehicle& v = VehicleOf(u);
        // Entry 29 of the vehicle type is the hull's turn rate in degrees a second.
        v.type.set_real(29, 30.0f);
        v.pace_value = c.pace;
        int32_t token = 0;
        if (c.on_path) u.path = reinterpret_cast<path_request*>(&token);
        u.turn_toward(AtDegrees(100), 0);
        u.path = nullptr;
        ExpectTurn(u, c.want, c.name);
        EXPECT_EQ(u.facing, 0.0f) << c.name;
    }

    // Each row changes one thing that must stop the turn. A rate of zero or less has to be refused
    // because the time is the angle divided by the rate.
    struct Refusal {
        const char* name;
        float degrees;
        uint8_t immobilised, knocked_out;
        bool turn_queued;
        float rate;
    } refusals[] = {
        {"under a degree", 0.8f, 0, 0, false, 30},
        {"immobilised", 100, 1, 0, false, 30},
        {"knocked out", 100, 0, 1, false, 30},
        {"turn queued", 100, 0, 0, true, 30},
        {"no turn rate", 100, 0, 0, false, 0},
        {"negative turn rate", 100, 0, 0, false, -5},
    };
    for (const Refusal& r : refusals) {
        soldier& u = VehicleUnit(3004);
        vehicle& v = VehicleOf(u);
        v.type.set_real(29, r.rate);
        v.immobilised = r.immobilised;
        v.knocked_out = r.knocked_out;
        if (r.turn_queued) Set(u, 0, UNIT_ACT_TURN, -1, 0);
        u.turn_toward(AtDegrees(r.degrees), 0);
        EXPECT_EQ(u.facing, 0.0f) << r.name;
        // With a turn already in slot 0, a second one would show up in slot 1.
        EXPECT_TRUE(Free(u.actions[r.turn_queued ? 1 : 0])) << r.name;
    }
}

// A gun's `turn_rate` is the time of a half turn in seconds, not a speed, and no fixed 300 ms is
// added: 90 degrees takes half of 12.345 s, or 6172 ms. Below pi/100 (1.8 degrees) it does not
// turn.
TEST_F(Turning, AGunTurnsByItsHalfTurnTime) {
    soldier& u = VehicleUnit(3003);
    ASSERT_EQ(u.vehicle_kind, 1);
    u.anim.turn_rate = 12.345f;
    u.turn_toward(AtDegrees(1.7f), 0);  // under pi/100
    ExpectTurn(u, {-1, 0}, "under pi/100");
    u.turn_toward(AtDegrees(90), 0);
    ExpectTurn(u, {6172, 0}, "pi/2");  // 1/2 x 12.345 x 1000
    EXPECT_EQ(u.facing, 0.0f);

    soldier& g = VehicleUnit(3003);
    VehicleOf(g).immobilised = 1;
    g.turn_toward(AtDegrees(90), 0);
    ExpectTurn(g, {-1, 0}, "immobilised");
}

// In mode 100 a vehicle that has mount 4 aims the mount and leaves the hull alone. The heading is
// set at once with nothing queued, and the aim points receive the target position.
TEST_F(Turning, ModeHundredAimsMountFourInsteadOfTheHull) {
    soldier& u = VehicleUnit(3004);
    vehicle& v = VehicleOf(u);
    v.type.set_real(29, 30.0f);
    v.mount4 = 1;
    const Vec3 p = AtDegrees(100);
    u.turn_toward(p, 100);
    EXPECT_TRUE(Free(u.actions[0]));
    EXPECT_NEAR(v.mount4_heading, 100 * kPi / 180, 1e-5);
    EXPECT_EQ(v.aim_points[0].x, p.x);
    EXPECT_EQ(v.aim_points[1].z, p.z);
    // Another mode turns the hull.
    u.turn_toward(p, 0);
    ExpectTurn(u, {3333, 0}, "mode 0");
    // Without the mount the hull turns in mode 100 too.
    soldier& w = VehicleUnit(3004);
    VehicleOf(w).type.set_real(29, 30.0f);
    w.turn_toward(p, 100);
    ExpectTurn(w, {3333, 0}, "no mount 4");
}

// Mounts 0 to 2 are checked through `mount_aim_heading`, while index 4 goes to the separate
// `mount4_heading`. An offset of half a degree is ignored, and so is any request while the vehicle
// is knocked out or its unit has status 3.
TEST_F(Turning, AimingAMountNeedsAFitVehicleAndMoreThanADegree) {
    soldier& u = VehicleUnit(3004);
    vehicle& v = VehicleOf(u);
    u.aim_vehicle_weapon_at(AtDegrees(45), 2);
    EXPECT_NEAR(v.mount_aim_heading[2], kPi / 4, 1e-5);
    u.aim_vehicle_weapon_at(AtDegrees(0.5f), 1);
    EXPECT_EQ(v.mount_aim_heading[1], 0.0f);
    v.knocked_out = 1;
    u.aim_vehicle_weapon_at(AtDegrees(60), 0);
    EXPECT_EQ(v.mount_aim_heading[0], 0.0f);
    // Repaired again, so that the unit's status is the only thing that can refuse the next
    // request.
    v.knocked_out = 0;
    u.status = 3;
    u.aim_vehicle_weapon_at(AtDegrees(60), 4);
    EXPECT_EQ(v.mount4_heading, 0.0f);
    // A man has no mounts to aim.
    soldier& m = Man();
    // Nothing to compare: the call has to return without touching a vehicle, since the man has
    // none.
    m.aim_vehicle_weapon_at(AtDegrees(60), 4);
}

// A target unit comes first. Without one, the unit turns toward its last attacker, provided fire
// is coming in, the attacker is known and no target point is set.
TEST_F(Turning, FaceTargetTurnsTowardTheTargetOrTheAttacker) {
    soldier& target = Man();
    target.position = {10, 0, 0};

    soldier& u = Man();
    u.fire.target_unit = target.index;
    u.face_target();
    EXPECT_NEAR(u.turn_heading, kPi / 2, 1e-5);
    EXPECT_EQ(u.actions[0].type, UNIT_ACT_TURN);

    // No target: the attacker, while fire comes in and no point is set. A
    // reset clears the point (its cells) and leaves where the last burst
    // aimed: a man who has fired still turns toward his attacker.
    struct Case {
        const char* name;
        int32_t cell_x;
        float point_x;
        int32_t incoming;
        bool attacker, turns;
    } cases[] = {{"attacker", -1, -1, 1, true, true},
                 {"after a burst and a reset", -1, 3, 1, true, true},
                 {"target point set", 3, 3, 1, true, false},
                 {"no fire", -1, -1, 0, true, false},
                 {"attacker unknown", -1, -1, 1, false, false}};
    for (const Case& c : cases) {
        soldier& m = Man();
        m.fire.target_unit = -1;
        // The cell decides whether a point is set, and -1 means none. The second row leaves 3 in
        // the point's own x and must still turn.
        m.fire.target_cell_x = c.cell_x;
        m.fire.target_point.x = c.point_x;
        m.incoming_fire = c.incoming;
        m.last_attacker = c.attacker ? &target : nullptr;
        m.face_target();
        EXPECT_EQ(m.actions[0].type, c.turns ? UNIT_ACT_TURN : -1) << c.name;
    }

    // Toward the attacker a vehicle with mount 4 aims it.
    soldier& lorry = VehicleUnit(3004);
    vehicle& v = VehicleOf(lorry);
    v.type.set_real(29, 30.0f);
    // Turning toward the attacker uses the mount when there is one, as in mode 100, so the hull's
    // queue stays empty.
    v.mount4 = 1;
    lorry.fire.target_unit = -1;
    lorry.incoming_fire = 1;
    lorry.last_attacker = &target;
    lorry.face_target();
    EXPECT_NEAR(v.mount4_heading, kPi / 2, 1e-5);
    EXPECT_TRUE(Free(lorry.actions[0]));

    // Skipped while turning or moving.
    for (int32_t action : {UNIT_ACT_TURN, UNIT_ACT_MOVE_AVG}) {
        soldier& m = Man();
        m.action = action;
        m.fire.target_unit = target.index;
        // Facing is skipped here, so a unit already turning or moving does not get a second turn
        // queued on top.
        m.face_target();
        EXPECT_TRUE(Free(m.actions[0])) << action;
        EXPECT_EQ(m.turn_heading, 0.0f) << action;
    }
}

// The bearing is asked for again and again with the same offsets: each
// answer must stay the one for its own offset, whatever was asked between.
TEST(HeadingBetween, EachOffsetKeepsItsOwnBearingWhenAskedAgain) {
    constexpr float Pi = 3.14159265358979f;
    struct Case {
        Vec3 from, to;
        float heading;
    } cases[] = {
        {{0, 0, 0}, {0, 0, -1}, 0.0f},           {{0, 0, 0}, {1, 0, 0}, Pi / 2},
        {{0, 0, 0}, {0, 0, 1}, Pi},              {{0, 0, 0}, {-1, 0, 0}, 3 * Pi / 2},
        {{0, 0, 0}, {1, 0, -1}, Pi / 4},         {{0, 0, 0}, {1, 0, 1}, 3 * Pi / 4},  // same x, other z
        {{0, 0, 0}, {-1, 0, 1}, 5 * Pi / 4},     {{0, 0, 0}, {-1, 0, -1}, 7 * Pi / 4},  // same z, other x
        {{5, 0, 5}, {5, 0, 5}, 0.0f},            {{5, 2, 5}, {5, 9, 5}, 0.0f},  // height alone: no bearing
        {{10, 0, 20}, {10, 0, 10}, 0.0f},        {{10, 7, 20}, {20, -3, 20}, Pi / 2},
        {{0, 0, 0}, {-0.0f, 0, 1}, Pi},          {{3, 0, 3}, {3, 0, 3}, 0.0f},
    };
    // Later rounds ask for the same offsets after hundreds of others, so an answer remembered from
    // a different offset would show up as a wrong bearing.
    for (int round = 0; round < 3; ++round) {
        for (const Case& c : cases)
            EXPECT_NEAR(heading_between(c.from, c.to), c.heading, 1e-5f)
                << round << ": " << c.to.x << "," << c.to.z;
        // Many other offsets between the rounds.
        for (int i = 1; i <= 600; ++i) {
            const float d = float(i);
            EXPECT_NEAR(heading_between({0, 0, 0}, {d, 0, -d}), Pi / 4, 1e-5f) << i;
        }
    }
}

// Paces 3, 4 and 5 slow a vehicle to 0.1, 0.4 and 0.95 of the value; every other pace tried leaves
// it unchanged.
TEST_F(Turning, PaceFactors) {
    soldier& u = VehicleUnit(3004);
    struct Case {
        int32_t pace;
        float factor;
    } cases[] = {{3, 0.1f}, {4, 0.4f}, {5, 0.95f}, {6, 1.0f}, {2, 1.0f}, {7, 1.0f}, {0, 1.0f}};
    for (const Case& c : cases) {
        VehicleOf(u).pace_value = c.pace;
        // Set afresh for each case because the call scales its argument in place as well as
        // returning the factor: at pace 3 the 20 becomes 2.
        float value = 20.0f;
        EXPECT_FLOAT_EQ(u.scale_by_vehicle_pace(value), c.factor) << c.pace;
        EXPECT_FLOAT_EQ(value, 20.0f * c.factor) << c.pace;
    }
}

}  // namespace
