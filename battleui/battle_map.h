#pragma once
// What the overlay and jump maps read of the running battle: the
// battlefield's extents and the maps' orientation, the picture named after
// the loaded world, the groups of the table and the deployment phase.
// Interface code of this machine: it reads and changes nothing of the battle.
#include <cstdint>

#include "battleui/map_geometry.h"
#include "core/string.h"
#include "environment/geometry.h"

class full_group;

// The current battlefield (the terrain map's extents; none without one) and
// the options' orientation on the given screen rectangle.
MapView BattleMapView(float left, float top, float width, float height);
// folder + the loaded world's file name + suffix; empty when the name is
// not a plain file name, so no picture is loaded.
QV_Util::String WorldMapPicture(const char* folder, const char* suffix);
// The group at a slot of the table the battle counts; null outside it.
full_group* MapGroupAt(int32_t index);
// The number of group slots the battle counts.
int32_t MapGroupCount();
// The net manager's deployment phase.
bool MapInDeployment();
// The point's world x, z to screen x (in x) and y (in z) on the view, and
// back with the ground height in y.
void MapPointToScreen(const MapView& view, Vec3& point);
void MapPointToWorld(const MapView& view, Vec3& point);
// Whether a land system exists.
bool MapHasLand();
// The ground height at a world point (the edge's beyond the field); false,
// and 0, without a land or a height field.
bool MapGroundHeight(float x, float z, float& height);
