// The battlefield's animated water.
#include "presentation/water.h"

bool AddWaterModel(const char*, float, float, float, float) {
    // stand-in: no water is animated, so every model stays static scenery.
    return false;
}

WaterAnimClass* TheWaterAnim = nullptr;
float WaterLevel = 0.0f;
int WaterFrameNumber = 100;
int WaterFrameDivider = 2;

WaterAnimClass::WaterAnimClass() : Renderable(-20, "WaterAnim"), Updateable(0, "WaterAnim") {}

void WaterAnimClass::Render() {
    // stand-in: no water is animated, so nothing extra is drawn.
}

void WaterAnimClass::Update(float) {
    // stand-in: no water is animated, so nothing moves.
}
