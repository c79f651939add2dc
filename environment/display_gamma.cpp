// The display's gamma ramp.
#include "environment/display_gamma.h"

float DisplayBrightness() {
    // stand-in: no gamma ramp is kept; the brightness is the middle one.
    return 0.5f;
}

void SetDisplayGamma(float) {
    // stand-in: the gamma ramp is not set.
}
