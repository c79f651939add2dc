// Idle routines and the pending changes of idle kind a team schedules.
#include "simulation/idle_routines.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "core/angles.h"
#include "core/random.h"
#include "simulation/soldier.h"
#include "simulation/unit_actions.h"

// Runs timed idle behaviour for soldiers from a shared table of routine kinds, each a short list
// of steps with a period, a jitter and a callback. build fills the table; idle_routine_step counts
// down the unit's timer, fires the callback when it runs out, and has idle_routine_load_step set
// up the next step. A separate per-soldier queue holds delayed changes of kind, and when one falls
// due it restarts the unit at step 0 of the new kind.
idle_routine_table IdleRoutines;

namespace {

constexpr float LookDistance = 100.0f;

bool valid_kind(int32_t kind) { return kind >= 0 && kind < idle_routine_table::Kinds; }

// Resets the whole entry first, so follow_on returns to its default and no steps survive a
// rebuild. The list must fit in steps, since the loop does not check.
void set_steps(idle_routine_kind& k, int32_t loop, std::initializer_list<idle_routine_step_def> steps) {
    k = idle_routine_kind{};
    k.loop = loop;
    for (const idle_routine_step_def& s : steps) k.steps[k.step_count++] = s;
}

idle_routine_step_def step(int32_t period, int32_t jitter, idle_callback callback) {
    idle_routine_step_def s;
    s.period = period;
    s.jitter = jitter;
    s.callback = callback;
    return s;
}

}  // namespace

void idle_routine_table::build() {
    const idle_routine_step_def look = step(10000, 0, idle_look_right);
    const idle_routine_step_def rest = step(60000, -30000, idle_do_nothing);
    set_steps(kinds[0], 0, {});
    set_steps(kinds[1], 1, {look, look, look, look});
    // A null callback makes a step a plain wait between the wander moves.
    set_steps(kinds[2], 0,
              {step(10000, -3000, idle_wander), step(60000, -3000, nullptr), step(20000, -5000, idle_wander),
               step(60000, -30000, nullptr), step(10000, -2000, nullptr), step(10000, -2000, idle_wander),
               step(60000, -30000, nullptr), step(10000, -2000, nullptr)});
    set_steps(kinds[3], 1, {rest, rest, rest, rest});
    set_steps(kinds[4], 0, {});
    set_steps(kinds[5], 0, {});
}

void idle_routine_load_step(soldier& unit) {
    // A kind or step out of the table loads an empty step.
    const bool known = valid_kind(unit.idle_kind) && unit.idle_step >= 0 && unit.idle_step < idle_routine_table::MaxSteps;
    const idle_routine_step_def s = known ? IdleRoutines.kinds[unit.idle_kind].steps[unit.idle_step] : idle_routine_step_def{};
    unit.idle_ms_left = s.period;
    unit.idle_jitter = s.jitter;
    unit.idle_callback = s.callback;
    const int32_t j = s.jitter;
    if (j == 0) return;
    const int32_t r = DrawCrtRand();
    // Negative jitter spreads around the period, positive only lengthens it. With period 60000 and
    // jitter -30000, a non-negative r adds -15000 to 14999, giving 45000 to 74999 ms.
    unit.idle_ms_left += j < 0 ? r % -j + j / 2 : r % j;
}

void idle_routine_step(soldier& unit, int32_t step_ms) {
    if (unit.idle_kind == 0 || !valid_kind(unit.idle_kind)) return;
    unit.idle_ms_left -= step_ms;
    // A timer at exactly 0 still waits for the next call. Any overshoot is dropped, because
    // loading the next step overwrites the timer.
    if (unit.idle_ms_left >= 0) return;
    if (unit.idle_callback) unit.idle_callback(unit);
    ++unit.idle_step;
    const idle_routine_kind& kind = IdleRoutines.kinds[unit.idle_kind];
    if (unit.idle_step >= kind.step_count) {
        unit.idle_step = 0;
        if (!kind.loop) {
            unit.previous_idle_kind = unit.idle_kind;
            // The load below then reads step 0 of the follow-on kind, not of the finished one.
            unit.idle_kind = kind.follow_on;
        }
    }
    idle_routine_load_step(unit);
}

void idle_look_right(soldier& unit) {
    // A quarter turn: with facing 0, h is Pi / 2 and the point lies 100 units along +x.
    const float h = unit.facing + Pi / 2;
    const Vec3 point = {unit.position.x + LookDistance * std::sin(h), unit.position.y,
                        unit.position.z - LookDistance * std::cos(h)};
    unit.turn_toward(point, 0);
}

void idle_wander(soldier& unit) {
    const int32_t stance_class = unit.anim.stance == 1 || unit.anim.stance == 2 ? unit.anim.stance : 0;
    Vec3 cell = unit.position;
    // A negative result means no cell was chosen, so the unit keeps its place and nothing is
    // queued.
    if (ActionRequests.choose_cover_cell(unit, cell, unit.cover_radius, unit.deploy_facing, stance_class, 0) < 0) return;
    ActionRequests.place_at(unit, cell);
    ActionRequests.plan_move(unit, unit.position, cell);
    Vec3 first;
    if (!ActionRequests.first_path_point(unit, first)) return;
    unit.turn_toward(path_facing_point(unit, first), 0);
    unit.queue_action(UNIT_ACT_MOVE_AVG, -1, 0, 0);
}

void idle_do_nothing(soldier&) {}

// Takes the first free entry and returns its index, or -1 if the request is refused or the queue
// is full. Only the current kind is refused as a duplicate; the same kind may be queued twice.
int32_t soldier::push_pending_state(int32_t kind, int32_t delay, const Vec3* point) {
    // Kind -1 marks a free entry and above 5 names no routine.
    if (!valid_kind(kind) || kind == idle_kind) return -1;
    for (int32_t i = 0; i < MaxPendingIdle; ++i) {
        pending_idle& e = pending_states[i];
        if (e.kind != -1) continue;
        e.kind = kind;
        e.delay = delay;
        e.point = point ? *point : Vec3{0, 0, 0};
        return i;
    }
    return -1;
}

void soldier::pop_pending_state() {
    std::copy(pending_states + 1, pending_states + MaxPendingIdle, pending_states);
    pending_states[MaxPendingIdle - 1] = pending_idle{};
}

void soldier::step_pending_states(int32_t step_ms) {
    pending_idle& first = pending_states[0];
    // Only the front entry counts down, so delays add up along the queue. The call that uses up
    // the delay still returns, and the change happens on the next one: delay 100 with 40 ms steps
    // is applied on the fourth call.
    if (first.delay >= 1) {
        first.delay -= step_ms;
        return;
    }
    if (first.kind == -1) return;
    previous_idle_kind = idle_kind;
    idle_kind = first.kind;
    idle_step = 0;
    idle_routine_load_step(*this);
    pop_pending_state();
}
