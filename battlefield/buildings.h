#pragma once
// The battlefield's buildings as the tick and shutdown see them.

void UpdateBuildingVisibility();
void CleanupAllBuildings();
