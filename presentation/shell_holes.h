#pragma once
// Shell holes: the ground decals explosions leave.
#include <cstdint>

#include "environment/geometry.h"

class ShellHole {
public:
    static constexpr int kSlots = 2000;
    // Adds a decal at the point; its slot, -1 when every slot is taken.
    static int AddHole(const Vec3& position, int kind, float rotation, float size, uint8_t flag);
};

// The battle's decals; null while no battle runs.
extern ShellHole* TheShellHoles;
