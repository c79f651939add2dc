// The battlefield's animated water.
#include "presentation/water.h"

bool AddWaterModel(const char*, float, float, float, float) {
    // stand-in: no water is animated, so every model stays static scenery.
    return false;
}
