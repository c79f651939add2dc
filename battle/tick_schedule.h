#pragma once
// The battle's own clocks for the tick and the thinking step: made with the
// battle, gone with it, so a battle runs the same whatever the process ran
// before it.
#include <cstdint>

#include "core/interval_timer.h"

struct tick_schedule {
    // The tick's spotting (500 ms) and occupancy (9300 ms) passes; interval 0
    // at first, so each is due at its first chance.
    IntervalTimer spotting{0};
    IntervalTimer occupancy{0};
    // The thinking step's slice (10 ms) and period (1000 ms after a group
    // pass; 0 at first, so a new battle thinks groups first), and where the
    // next unit and group passes start.
    IntervalTimer slice{10};
    IntervalTimer period{0};
    int32_t unit_index = 0;
    int32_t group_index = 0;
};
