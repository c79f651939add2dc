// Projectiles.
#include "environment/projectiles.h"

ProjectileController::ProjectileController() : Renderable(0, "Projectiles"), Updateable(2, "Projectiles") {}

void ProjectileController::Render() {
    // stand-in: nothing is ever thrown.
}

void ProjectileController::Update(float) {
    // stand-in: nothing is ever thrown.
}

void ProjectileController::StopAll() {
    // stand-in: nothing is ever thrown, so nothing is in flight.
}
