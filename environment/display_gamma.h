#pragma once
// The display's gamma ramp, set from a brightness.

// The brightness last set, 0 to below 1.
float DisplayBrightness();
void SetDisplayGamma(float brightness);
