// The sky.
#include "environment/sky.h"

SkyClass::SkyClass() : Renderable(-1000, "SkyClass"), Updateable(1, "SkyClass") {}

void SkyClass::Render() {
    // stand-in: the sky has no dome to draw.
}

void SkyClass::Update(float) {
    // stand-in: the sky has no clouds to move.
}

void SkyClass::SetBackgroundTexture(const char*) {
    // stand-in: the sky loads no textures.
}

void SkyClass::SetCloudTexture(const char*) {
    // stand-in: the sky loads no textures.
}

void SkyClass::SetHorizonTexture(const char*) {
    // stand-in: the sky loads no textures.
}
