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
