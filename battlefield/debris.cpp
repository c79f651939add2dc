// Debris thrown out of explosions.
#include "battlefield/debris.h"

void DebrisClass::Update() {
    // stand-in: no debris models are loaded and nothing is ever thrown.
}

bool DebrisClass::Spawn(const Vec3&, float, int, int) {
    // stand-in: no debris models are loaded, so none can be thrown.
    return false;
}
