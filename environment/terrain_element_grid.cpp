// The terrain element grid.
#include "environment/terrain_element_grid.h"

TerrainElementGrid::TerrainElementGrid() {
    // stand-in: the grid holds no cells until the world file is read.
}
