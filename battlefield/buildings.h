#pragma once
// The battlefield's buildings as the tick and shutdown see them.

#include <string>
#include <vector>

#include "environment/world_layout.h"

// One building of the world file: its model path (the default house when
// the file's name was unreadable) and its record.
struct WorldBuilding {
    std::string modelPath;
    world::Object record;
};
// Makes the buildings of a world file's building chunk, at most 100, each
// at its index.
void CreateWorldBuildings(const std::vector<WorldBuilding>& buildings);
void UpdateBuildingVisibility();
void CleanupAllBuildings();
// The building whose number the terrain-element grid cell holds (cell
// index column x rows + row); -1 for none.
int FindBuildingAtCell(int cell);
// The roof height of a building FindBuildingAtCell found.
float BuildingRoofHeight(int building);
