// Shells, bullets and grenades on their way.
#include "simulation/rounds_in_flight.h"

void update_rounds_in_flight() {
    // stand-in: nothing is ever fired, so no round is in flight.
}

void clear_rounds_in_flight() {
    // stand-in: nothing is ever fired, so there is no round to free.
}
