#pragma once
// The battlefield's animated water.

// Takes a static object of the world file whose model is water (name
// without its folder prefix, position, heading in radians): true when it
// is one and the water keeps it; false leaves it to the static scenery.
bool AddWaterModel(const char* name, float x, float y, float z, float heading);
