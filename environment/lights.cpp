// The world's lights.
#include "environment/lights.h"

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
