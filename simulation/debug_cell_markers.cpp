// Debug cell points.
#include "simulation/debug_cell_markers.h"

#include "battlefield/map_bounds.h"
#include "battlefield/terrain_map.h"

namespace {

constexpr float kCell = 2.5f;
constexpr float kHalfCell = 1.25f;

DebugCellMarkers::Point g_points[DebugCellMarkers::kMaxPoints];
int g_count = 0;

}  // namespace

void DebugCellMarkers::Add(int32_t cell, int32_t kind) {
    if (kind != kRecordedKind || g_count >= kMaxPoints) return;
    // A width of zero would make the division and remainder below divide by zero.
    if (!TheTerrainMap || TheTerrainMap->width <= 0) return;
    const int32_t width = TheTerrainMap->width;
    // The quotient steps x and the remainder steps z: with width 100, cell 205 lies 6.25 along x
    // and 13.75 along z from the origin.
    Vec3 p{float(cell / width) * kCell + TheTerrainMap->origin_x + kHalfCell, 0.0f,
           float(cell % width) * kCell + TheTerrainMap->origin_z + kHalfCell};
    SnapToGround(&p);
    g_points[g_count++] = {p, kind};
}

// Old points stay in the array until overwritten.
void DebugCellMarkers::Clear() { g_count = 0; }

int DebugCellMarkers::Count() { return g_count; }

// An index out of range gives slot 0, even when the list is empty.
const DebugCellMarkers::Point& DebugCellMarkers::Get(int i) { return g_points[i < 0 ? 0 : i >= g_count ? 0 : i]; }
