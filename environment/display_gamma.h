#pragma once
// The display's gamma ramp, set from a brightness (the brightness keys).

// The brightness last set, 0 to below 1; 0.5 at start.
float DisplayBrightness();
// Clamps to 0..0.999 and sets the device's ramp: 0.5 is the identity, lower
// darkens toward black, higher lifts the blacks. Without a device that takes
// a ramp nothing changes and the brightness is not stored.
void SetDisplayGamma(float brightness);
