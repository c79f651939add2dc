#pragma once
// The battle's occupancy grid as the tick sees it.
#include <cstdint>

class movement_grid {
public:
    // Every cell's occupant and reservation marked afresh from the units.
    static void rebuild_occupancy();
    // The unit occupying a terrain cell; -1 none.
    static int32_t occupant(int32_t cell);

    // Sized from the terrain map at battle start and map preview.
    void init();
    void free_cells();
};

// Null while no battle runs.
extern movement_grid* TheMovementGrid;

// The path finder's debug markers show paths while this is set (console
// "dsp"); off at start.
extern int ShowPath;
