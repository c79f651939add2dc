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
};

extern scenario* TheScenario;
// True while a battle exists (set by battle creation, cleared by teardown).
extern uint8_t BattleScene;

void destroy_battle();
