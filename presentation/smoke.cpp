// Smoke.
#include "presentation/smoke.h"

SmokeController::SmokeController() : Renderable(122, "Smokes"), Updateable(-890, "Smokes") {}

void SmokeController::Render() {
    // stand-in: no smoke is ever started.
}

void SmokeController::Update(float) {
    // stand-in: no smoke is ever started.
}

void SmokeController::RemoveAll() {
    // stand-in: no smoke is ever started, so no emitter is busy.
}
