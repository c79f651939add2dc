#pragma once
// The current battle's world-to-terrain-grid transform (2.5 world units a
// cell, 0.4 cells a unit) and putting points on the ground.
#include "environment/geometry.h"

struct MapBoundsRecord {
    float landExtentX = 0, landExtentZ = 0;
    float usableLandX = 0, usableLandZ = 0;
    float gridMinX = 0, gridMinY = 0, gridMinZ = 0;
    float gridMaxX = 0, gridMaxY = 0, gridMaxZ = 0;
    float gridMarginX = 0, gridMarginY = 0, gridMarginZ = 0;
    float cellSize = 2.5f;
    float cellsPerUnit = 0.4f;
    float gridOriginX = 0, gridOriginY = 0, gridOriginZ = 0;
};

class MapBounds {
public:
    // From the land, the terrain-element grid and the terrain map; run by
    // battle set-up and the map preview.
    static void Init();
    static const MapBoundsRecord& Get() { return record_; }
    static void SetForTest(const MapBoundsRecord& record) { record_ = record; }

private:
    static MapBoundsRecord record_;
};

// y becomes the ground height; unchanged without a height field.
void SnapToTerrain(Vec3* point);
// As SnapToTerrain, 0.36 higher on a building floor. A point off the
// terrain grid is never on a building floor.
void SnapToGround(Vec3* point);
