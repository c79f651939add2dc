// The world's lights.
#include "environment/lights.h"

#include "environment/world_layout.h"

LightSystemClass::LightSystemClass() : Updateable(-50, "Light System") {}

void LightSystemClass::Update(float) {
    // stand-in: the world has no lights yet.
}

void LightSystemClass::Apply() {
    // stand-in: the world has no lights yet.
}

void LightSystemClass::Restore() {
    // stand-in: the world has no lights yet.
}

void LightSystemClass::Unload() {
    // stand-in: the world has no lights yet.
}

bool LightSystemClass::Read(world::Source& file) {
    // stand-in: the lights are read and checked but none is kept.
    world::Lights lights;
    return world::ReadLights(file, lights);
}
