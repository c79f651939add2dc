// The maps' shared geometry.
#include "battleui/map_geometry.h"

#include "kit/math.h"

namespace {

// Bit 0 is set for one and three turns, the two cases where the extents swap. It agrees with the
// "& 3" in the switches below for values outside 0-3 too: 5 turns count as 1 in both.
bool OddTurn(const MapView& view) { return (view.turns & 1) != 0; }

// The extents of the turned axes.
float TurnedExtentX(const MapView& view) { return OddTurn(view) ? view.extentZ : view.extentX; }
float TurnedExtentZ(const MapView& view) { return OddTurn(view) ? view.extentX : view.extentZ; }

}  // namespace

// Both results need both inputs, so the originals are copied before either is overwritten. With
// extents 400 by 200 and one turn, (100, 50) becomes (200 - 50, 100) = (150, 100), within the
// turned 200 by 400.
void TurnMapPoint(const MapView& view, float& x, float& z) {
    const float w = view.extentX, d = view.extentZ, ox = x, oz = z;
    switch (view.turns & 3) {
        case 1: x = d - oz, z = ox; break;
        case 2: x = w - ox, z = d - oz; break;
        case 3: x = oz, z = w - ox; break;
        default: break;
    }
}

void UnturnMapPoint(const MapView& view, float& x, float& z) {
    const float w = view.extentX, d = view.extentZ, tx = x, tz = z;
    switch (view.turns & 3) {
        case 1: x = tz, z = d - tx; break;
        case 2: x = w - tx, z = d - tz; break;
        case 3: x = w - tz, z = tx; break;
        default: break;
    }
}

void MapWorldToScreen(const MapView& view, float x, float z, float& sx, float& sy) {
    TurnMapPoint(view, x, z);
    const float ex = TurnedExtentX(view), ez = TurnedExtentZ(view);
    sx = view.left + (ex > 0 ? x * view.width / ex : 0.0f);
    sy = view.top + (ez > 0 ? z * view.height / ez : 0.0f);
}

void MapScreenToWorld(const MapView& view, float sx, float sy, float& x, float& z) {
    const float ex = TurnedExtentX(view), ez = TurnedExtentZ(view);
    if (ex <= 0 || ez <= 0 || view.width <= 0 || view.height <= 0) {
        x = z = 0;
        return;
    }
    // The scaling uses the turned extents, so it must come before the turn is undone.
    x = (sx - view.left) * ex / view.width;
    z = (sy - view.top) * ez / view.height;
    UnturnMapPoint(view, x, z);
}

void CameraArrowCorners(float mapX, float mapY, float headingDegrees, int turns, float corners[4][2]) {
    static const float kCorners[4][2] = {{-16, 0}, {0, 0}, {-16, 16}, {0, 16}};
    // A heading of 45 with no turns gives angle 0 and leaves the corners as listed. The corner (0,
    // 0) is the pivot, so it stays on the map point at any angle.
    const float angle = headingDegrees - 45.0f + 90.0f * float(turns);
    const kit::Matrix turn = kit::RotationMatrix(kit::V3d(0, -1, 0), angle);
    for (int i = 0; i < 4; ++i) {
        const kit::V3d p = kit::TransformPoint(turn, kit::V3d(kCorners[i][0], 0, kCorners[i][1]));
        corners[i][0] = p.x + mapX;
        corners[i][1] = p.z + mapY;
    }
}
