#pragma once
// What a unit does with nothing else to do: timed steps of looking about,
// wandering between cover cells or resting, looping or handing over to a
// follow-on kind.
#include <cstdint>

class soldier;

using idle_callback = void (*)(soldier& unit);

struct idle_routine_step_def {
    int32_t period = 0;  // ms
    int32_t jitter = 0;  // ms: negative centres the spread on the period
    int32_t spare[2] = {-1, -1};
    idle_callback callback = nullptr;
};

struct idle_routine_kind {
    int32_t step_count = 0;
    int32_t loop = 0;
    int32_t follow_on = 2;
    idle_routine_step_def steps[20];
};

class idle_routine_table {
public:
    static constexpr int32_t Kinds = 6;
    static constexpr int32_t MaxSteps = 20;
    idle_routine_kind kinds[Kinds];

    // Kinds 0 to 5; built at battle start and at map preview.
    void build();
};

extern idle_routine_table IdleRoutines;

// Copies the unit's current step into the unit; a jitter costs one counted
// draw.
void idle_routine_load_step(soldier& unit);
// Counts the step down by the tick's step and moves on when it has run out.
void idle_routine_step(soldier& unit, int32_t step_ms);

// The step callbacks.
void idle_look_right(soldier& unit);
void idle_wander(soldier& unit);
void idle_do_nothing(soldier& unit);
