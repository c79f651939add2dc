#pragma once
// Debug cell points: terrain cells the path finder and the movement grid
// mark for the soldier-marker pass to show. Only kind 7 is kept, and the
// game's callers pass other kinds, so the list stays empty in play. The
// game tick empties it; nothing of the battle reads it.
#include <cstdint>

#include "environment/geometry.h"

class DebugCellMarkers {
public:
    static constexpr int kMaxPoints = 900;
    static constexpr int32_t kRecordedKind = 7;
    struct Point {
        Vec3 position;
        int32_t kind;
    };

    // Records the centre of the terrain cell on the ground (kind 7 only,
    // while fewer than 900 points are held).
    static void Add(int32_t cell, int32_t kind);
    static void Clear();
    static int Count();
    static const Point& Get(int i);
};
