// The world's lights around direct drawing.
#include "environment/environment.h"

void EnvApplyLights() {
    // stand-in: the world has no lights yet.
}

void EnvRestoreLights() {
    // stand-in: the world has no lights yet.
}
