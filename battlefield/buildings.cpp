// The battlefield's buildings.
#include "battlefield/buildings.h"

void UpdateBuildingVisibility() {
    // stand-in: no buildings exist whose roofs could be shown or hidden.
}

void CleanupAllBuildings() {
    // stand-in: no buildings are ever made, so none is left to free.
}

void CreateWorldBuildings(const std::vector<WorldBuilding>&) {
    // stand-in: no building is made from the world file yet.
}

int FindBuildingAtCell(int) {
    // stand-in: no building marks its footprint, so no cell holds one.
    return -1;
}

float BuildingRoofHeight(int) {
    // stand-in: no building is ever found, so no roof is asked for.
    return 0.0f;
}
