#pragma once
// Debris thrown out of explosions.
#include "environment/geometry.h"

class DebrisClass {
public:
    static void Update();
    // Throws debris of a model and an animation from an explosion; false
    // when the model or the animation cannot be had.
    static bool Spawn(const Vec3& position, float size, int model_index, int animation_index);
};
