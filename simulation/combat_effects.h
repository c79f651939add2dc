#pragma once
// What a hit or a landing round does to the world on every machine:
// explosions, building damage, and smoke and fire emitters, which mark the
// terrain's smoke and burning cells. The simulation reaches them only
// through CombatEffects; tests put recorders in its entries, and
// default_combat_effects gives the game's own back. What is only shown or
// heard goes through the display seam instead.
#include <cstdint>

#include "environment/geometry.h"

struct combat_effects {
    void (*add_explosion)(int32_t weapon, const Vec3& at, float size, int32_t kind, float heading);
    void (*damage_building)(const Vec3& at, float amount);
    // A smoke (kind 1) or fire (kind 3) emitter; its slot.
    int32_t (*add_smoke)(int32_t particles, const Vec3& at, float duration, int32_t count, float size1, float size2,
                         int32_t kind);
};

combat_effects default_combat_effects();
extern combat_effects CombatEffects;
