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

int32_t SmokeController::AddSmoke(int32_t particles, float x, float y, float z, float duration, int32_t count,
                                  float size1, float size2, int32_t kind) {
    // stand-in: no emitter runs; the call is only noted, and everything goes to slot 0.
    last_ = {particles, x, y, z, duration, count, size1, size2, kind};
    ++started_;
    return 0;
}
