#pragma once
// What a hit or a landing round asks of the world, the presentation and the
// sound: grenades thrown on their arc, explosions, building damage, smoke
// and fire emitters, and positional sounds. The simulation reaches them only
// through CombatEffects; tests put recorders in its entries, and
// default_combat_effects gives the game's own back.
#include <cstdint>

#include "environment/geometry.h"

struct combat_effects {
    // A grenade of the side thrown from start to target with its spin; the
    // flight time in seconds.
    float (*throw_grenade)(int32_t side, const Vec3& start, const Vec3& target);
    void (*add_explosion)(int32_t weapon, const Vec3& at, float size, int32_t kind, float heading);
    void (*damage_building)(const Vec3& at, float amount);
    // A smoke (kind 1) or fire (kind 3) emitter; its slot.
    int32_t (*add_smoke)(int32_t particles, const Vec3& at, float duration, int32_t count, float size1, float size2,
                         int32_t kind);
    // A sound at a point; the slot it plays in (30 none).
    int32_t (*play_sound)(int32_t id, const Vec3& at, bool looped, bool take_oldest);
    void (*update_sound)(int32_t slot, const Vec3& at);
    void (*stop_sound)(int32_t slot);
    bool (*sound_playing)(int32_t slot);
};

combat_effects default_combat_effects();
extern combat_effects CombatEffects;
