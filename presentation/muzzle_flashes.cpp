// Muzzle flashes.
#include "presentation/muzzle_flashes.h"

MuzzleFlashController::MuzzleFlashController()
    : Renderable(1, "MuzzleFlashes"), Updateable(-890, "MuzzleFlashes") {}

void MuzzleFlashController::Render() {
    // stand-in: no weapon fires, so no flash is shown.
}

void MuzzleFlashController::Update(float) {
    // stand-in: no weapon fires, so no flash fades.
}

void MuzzleFlashController::RemoveAll() {
    // stand-in: no flash is ever started, so none is on.
}

int MuzzleFlashController::AddFlash(void*, int, float, bool) {
    // stand-in: no flash slots yet; nothing is started.
    return -1;
}

int MuzzleFlashController::AddUnitFlash(void*, const Vec3&, bool, float) {
    // stand-in: no flash slots yet; nothing is started.
    return -1;
}

void MuzzleFlashController::SetFade(int, float, bool) {
    // stand-in: no flash slots yet, so there is no flash to fade.
}
