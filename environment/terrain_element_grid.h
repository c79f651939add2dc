#pragma once
// TerrainElementGrid: the terrain element of every grid cell of the world.

class TerrainElementGrid {
public:
    TerrainElementGrid();
};
