// Least battlefield logic the shell needs: no terrain or sector map, no buildings, flags or debris.
#include "battlefield/battlefield.h"

sector_map* TheSectorMap = nullptr;

void sector_map::decay() {}
void UpdateBuildingVisibility() {}
void CleanupAllBuildings() {}
void VictoryFlagsClass::Update(int) {}
void DebrisClass::Update() {}

terrain_map* TheTerrainMap = nullptr;
