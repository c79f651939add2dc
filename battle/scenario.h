#pragma once
// The running battle as the shell's tick and shutdown see it.
#include <cstdint>

class soldier;

class scenario {
public:
    bool running = false;  // begun and not paused
    bool started = false;
    bool stopped = false;
    soldier* first_unit = nullptr;  // the battle's chain of units

    // Visibility of every group from this pass's spotting.
    void update_group_status();
    // The battle's time-budgeted thinking step, last of the tick.
    void update_ai();
    // A newly focused unit starts the cycling through own units afresh.
    void reset_unit_cycling();
};

// Null while no battle runs.
extern scenario* TheScenario;
