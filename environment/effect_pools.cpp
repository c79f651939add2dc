// The billboard effect pools.
#include "environment/effect_pools.h"

#include "environment/effect_slots.h"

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
    // stand-in: recorded puffs are not drawn.
}

void DirtKickupController::Update(float) {
    // stand-in: recorded puffs neither animate nor trail.
}

int DirtKickupController::AddKickup(float x, float y, float z, float scale, int texture_row, float frame_time) {
    // stand-in: the puff is only recorded; nothing animates or draws it.
    const int n = FirstFreeSlot(slots_);
    DirtSlot& s = slots_[n];
    s.position = {x, y, z};
    s.scale = scale;
    s.texture_row = texture_row;
    s.frame_time = frame_time;
    s.frame = 0;
    s.elapsed = s.trail_elapsed = 0;
    s.active = 1;
    return n;
}

void DirtKickupController::StopAll() {
    // stand-in: puffs are only recorded, so stopping them is all there is.
    for (DirtSlot& s : slots_) s.active = 0;
}
