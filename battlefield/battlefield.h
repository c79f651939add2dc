#pragma once
// The battlefield's per-tick and teardown entry points as the shell calls them.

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
