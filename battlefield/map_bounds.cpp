// The battle's map bounds and the ground snaps.
#include "battlefield/map_bounds.h"

#include <cmath>

#include "battlefield/terrain_map.h"
#include "battlefield/data_base.h"
#include "environment/environment.h"

// Holds the current battle's grid bounds and uses them to place points on the ground. Init fills
// the shared record from the world extent, and the building-floor test reads its grid origin, so
// Init must run before SnapToGround.
MapBoundsRecord MapBounds::record_;

void MapBounds::Init() {
    WorldExtent world = GetWorldExtent();
    MapBoundsRecord& b = record_;
    b.landExtentX = world.landTilesX * 180.0f;
    b.landExtentZ = world.landTilesZ * 180.0f;
    b.usableLandX = b.landExtentX - 2.0f;
    b.usableLandZ = b.landExtentZ - 2.0f;
    b.gridMinX = b.gridMinY = b.gridMinZ = 4.0f;
    b.gridMaxX = world.gridWidth - 4.0f;
    b.gridMaxY = terrain_map::kVerticalExtent - 4.0f;
    b.gridMaxZ = world.gridDepth - 4.0f;
    b.gridMarginX = b.gridMarginY = b.gridMarginZ = 4.0f;
    b.cellSize = 2.5f;
    b.cellsPerUnit = 0.4f;
    b.gridOriginX = world.gridOriginX;
    b.gridOriginY = world.gridOriginY;
    b.gridOriginZ = world.gridOriginZ;
}

void SnapToTerrain(Vec3* point) {
    float height;
    if (GetGroundHeight(point->x, point->z, &height)) point->y = height;
}

namespace {

bool OnBuildingFloor(const Vec3& point) {
    const terrain_map* map = TheTerrainMap;
    if (!map || !map->cells) return false;
    const MapBoundsRecord& b = MapBounds::Get();
    // Cells are 2.5 units wide, so a point 11 units past the origin gives 4.4 and lands in cell 4.
    float fi = std::floor((point.x - b.gridOriginX) * 0.4f);
    float fj = std::floor((point.z - b.gridOriginZ) * 0.4f);
    // The range test runs on floats before the casts, and its negated form also turns away a NaN
    // coordinate.
    if (!(fi >= 0.0f && fi < map->width && fj >= 0.0f && fj < map->depth)) return false;
    size_t cell = size_t(fi) * size_t(map->depth) + size_t(fj);
    return ElementIsBuildingFloor(int(map->cells[cell] & 0x7F));
}

}  // namespace

void SnapToGround(Vec3* point) {
    // The terrain snap comes first because it overwrites y and would erase the 0.36 lift.
    SnapToTerrain(point);
    if (OnBuildingFloor(*point)) point->y += 0.36f;
}
