// The game's own effects behind CombatEffects.
#include "simulation/combat_effects.h"

#include "battlefield/buildings.h"
#include "environment/effect_pools.h"
#include "environment/environment.h"
#include "environment/projectiles.h"
#include "presentation/smoke.h"
#include "shell/sound_facade.h"

namespace {

constexpr float GrenadeApexHeight = 8.0f;
// 50 and 80 degrees a second.
constexpr float GrenadeSpinRates[2] = {0.8726646f, 1.3962634f};
constexpr int NoSoundSlot = 30;

EnvironmentObjects environment() {
    EnvironmentObjects objects;
    GetEnvironmentObjects(&objects);
    return objects;
}

float throw_grenade(int32_t side, const Vec3& start, const Vec3& target) {
    ProjectileController* p = environment().projectiles;
    // Without the controller (no world drawn) the grenade still takes its arc's time.
    if (!p) return ProjectileController::ArcFlightTime(GrenadeApexHeight, start, target);
    const int n = p->Launch(side, GrenadeApexHeight, start, target);
    ProjectileSlot& slot = p->Slot(n);
    slot.spin_rate[0] = GrenadeSpinRates[0];
    slot.spin_rate[1] = GrenadeSpinRates[1];
    return slot.flight_time;
}

void add_explosion(int32_t weapon, const Vec3& at, float size, int32_t kind, float heading) {
    if (GrenadeExplosionController* e = environment().grenadeExplosions)
        e->AddExplosion(weapon, at.x, at.y, at.z, size, kind, heading, 1, 0.0666667f);
}

void damage_building(const Vec3& at, float amount) { DamageNearestBuilding(at, amount, 0); }

int32_t add_smoke(int32_t particles, const Vec3& at, float duration, int32_t count, float size1, float size2,
                  int32_t kind) {
    SmokeController* s = environment().smokes;
    return s ? s->AddSmoke(particles, at.x, at.y, at.z, duration, count, size1, size2, kind) : 0;
}

int32_t play_sound(int32_t id, const Vec3& at, bool looped, bool take_oldest) {
    return SoundFacade::PlayVoice(id, at, looped, take_oldest, 0);
}

void update_sound(int32_t slot, const Vec3& at) { SoundFacade::UpdateSound(slot, at, true); }

void stop_sound(int32_t slot) {
    if (slot != NoSoundSlot) SoundFacade::StopSound(slot);
}

bool sound_playing(int32_t slot) { return SoundFacade::IsSoundPlaying(slot); }

}  // namespace

combat_effects default_combat_effects() {
    return {throw_grenade, add_explosion, damage_building, add_smoke, play_sound, update_sound, stop_sound, sound_playing};
}

combat_effects CombatEffects = default_combat_effects();
