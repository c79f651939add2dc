// The land.
#include "environment/land.h"

LandSystemClass::LandSystemClass() : Renderable(-900, "LandSystem"), Updateable(1, "LandSystem") {}

void LandSystemClass::Render() {
    // stand-in: the land has no tiles yet.
}

void LandSystemClass::Update(float) {
    // stand-in: the land has no tiles yet.
}

void LandSystemClass::Clear() {
    // stand-in: the land has no tiles yet.
}
