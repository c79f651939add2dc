#pragma once
// The battlefield's per-tick and teardown entry points as the shell calls them.
#include <cstdint>

class sector_map {
public:
    // Danger values fade with game time.
    void decay();
};
extern sector_map* TheSectorMap;

void UpdateBuildingVisibility();
void CleanupAllBuildings();

namespace VictoryFlagsClass {
void Update(int localSide);
}
namespace DebrisClass {
void Update();
}

// The battlefield's logic grid: one 32-bit word per 2.5-unit cell, cell
// (i, j) at i x depth + j; the low 7 bits name the terrain element.
class terrain_map {
public:
    int width = 0;   // cells along x
    int depth = 0;   // cells along z
    uint32_t* cells = nullptr;
    static constexpr float kVerticalExtent = 80.0f;
};
extern terrain_map* TheTerrainMap;
