// The game's own effects behind CombatEffects.
#include "simulation/combat_effects.h"

#include "battlefield/buildings.h"
#include "simulation/battle_effects.h"

namespace {

void add_explosion(int32_t weapon, const Vec3& at, float size, int32_t kind, float heading) {
    // Does nothing while TheBattleEffects is null; the last two arguments are the same for every
    // explosion.
    if (TheBattleEffects) TheBattleEffects->explosions.Add(weapon, at, size, kind, heading, 1, 0.0666667f);
}

void damage_building(const Vec3& at, float amount) { DamageNearestBuilding(at, amount, 0); }

int32_t add_smoke(int32_t particles, const Vec3& at, float duration, int32_t count, float size1, float size2,
                  int32_t kind) {
    // With no battle effects nothing is emitted and the returned slot is 0.
    if (!TheBattleEffects) return 0;
    return TheBattleEffects->smoke.AddSmoke(particles, at.x, at.y, at.z, duration, count, size1, size2, kind);
}

}  // namespace

// Aggregate initialisation goes by position, so this order must match the struct's members.
combat_effects default_combat_effects() { return {add_explosion, damage_building, add_smoke}; }

combat_effects CombatEffects = default_combat_effects();
