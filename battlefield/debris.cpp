// Debris thrown out of explosions.
#include "battlefield/debris.h"

void DebrisClass::Update() {
    // stand-in: no debris models are loaded and nothing is ever thrown.
}

DebrisClass* TheDebris = nullptr;
