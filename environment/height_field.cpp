// The land's height field.
#include "environment/environment.h"

bool GetGroundHeight(float, float, float*) {
    // stand-in: the land has no height field yet.
    return false;
}
