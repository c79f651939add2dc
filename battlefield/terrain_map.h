#pragma once
// The battlefield's logic grid: one 32-bit word per 2.5-unit cell, cell
// (i, j) at i x depth + j; the low 7 bits name the terrain element.
#include <cstdint>

class terrain_map {
public:
    int width = 0;   // cells along x
    int depth = 0;   // cells along z
    uint32_t* cells = nullptr;
    static constexpr float kVerticalExtent = 80.0f;
};

// Null while no battle runs.
extern terrain_map* TheTerrainMap;
