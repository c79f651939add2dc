// Timed callbacks of the battle.
#include "simulation/countdown_timer_pool.h"

void countdown_timer_pool::update() {
    // stand-in: nothing starts a timer yet.
}
