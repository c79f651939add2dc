// Timed callbacks of the battle.
#include "simulation/countdown_timer_pool.h"

void countdown_timer_pool::update() {
    // stand-in: nothing starts a timer yet.
}

countdown_timer_pool CountdownTimers;

void countdown_timer_pool::init_templates() {
    // stand-in: no templates are defined yet.
}

int32_t countdown_timer_pool::start(int32_t) {
    // stand-in: no templates are defined yet, so nothing starts.
    return -1;
}
