// The battle's occupancy grid.
#include "simulation/movement_grid.h"

void movement_grid::rebuild_occupancy() {
    // stand-in: no grid is built at battle start, so there is nothing to mark.
}

int ShowPath = 0;

int32_t movement_grid::occupant(int32_t) {
    // stand-in: no grid is built at battle start, so no cell has an occupant.
    return -1;
}

movement_grid* TheMovementGrid = nullptr;

void movement_grid::init() {
    // stand-in: the grid keeps no cells yet.
}

void movement_grid::free_cells() {
    // stand-in: the grid keeps no cells yet.
}
