// The idle routines units run while they have nothing else to do.
#include "simulation/idle_routines.h"

void idle_routine_table::build() {
    // stand-in: no idle routines exist yet.
}
