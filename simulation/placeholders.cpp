// Least simulation the shell needs: units, rounds, occupancy and countdowns do nothing.
#include "simulation/simulation.h"

void soldier::spot_enemies() {}
void soldier::update() {}
void update_rounds_in_flight() {}
void movement_grid::rebuild_occupancy() {}
void countdown_timer_pool::update() {}
