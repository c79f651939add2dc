// The billboard effect pools.
#include "environment/effect_pools.h"

GrenadeExplosionController::GrenadeExplosionController()
    : Renderable(123, "GrenadeExplosions"), Updateable(-890, "GrenadeExplosions") {}

void GrenadeExplosionController::Render() {
    // stand-in: no explosion is ever started.
}

void GrenadeExplosionController::Update(float) {
    // stand-in: no explosion is ever started.
}

DirtKickupController::DirtKickupController() : Renderable(1, "DirtKickups"), Updateable(-890, "DirtKickups") {}

void DirtKickupController::Render() {
    // stand-in: no dirt is ever kicked up.
}

void DirtKickupController::Update(float) {
    // stand-in: no dirt is ever kicked up.
}

void DirtKickupController::StopAll() {
    // stand-in: no dirt is ever kicked up, so none is in the air.
}
