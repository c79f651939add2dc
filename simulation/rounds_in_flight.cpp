// Shells, bullets and grenades on their way.
#include "simulation/rounds_in_flight.h"

#include <cmath>

#include "battlefield/sector_map.h"
#include "battlefield/terrain_map.h"
#include "environment/height_field.h"
#include "environment/projectiles.h"
#include "simulation/battle_tables.h"
#include "simulation/combat_effects.h"
#include "simulation/display_seam.h"
#include "simulation/soldier.h"
#include "simulation/unit_hits.h"
#include "simulation/weapon_rows.h"

// Keeps the rounds in the air in one singly linked list, oldest first, and lands each one when its
// time runs out. launch_round works out the whole flight time at once and appends the round at the
// tail. update_rounds_in_flight takes the tick's step off every round and passes the expired ones
// to land, which settles the hit first and the blast effects after it. No position along the way
// is kept, only the time left.
round_in_flight* FirstRoundInFlight = nullptr;

namespace {

// Null exactly when FirstRoundInFlight is null: launch_round tests this pointer to recognise an
// empty list, so whatever unlinks a round must keep both ends in step.
round_in_flight* LastRoundInFlight = nullptr;

constexpr int32_t GrenadeRow = 1;
constexpr float GrenadeRaise = 1.5f;
constexpr float GrenadeApexHeight = 8.0f;

int32_t straight_speed(int32_t weapon_kind) {
    if (weapon_kind == 5) return 20;
    if (weapon_kind == 4) return 30;
    return 75;
}

int32_t explosion_kind(int32_t weapon_kind, int32_t ammo_type) {
    // These two weapon kinds are tested first, so they give 2 whatever the ammo type, smoke
    // included.
    if (weapon_kind == 5 || weapon_kind == 14) return 2;
    if (ammo_type == 0) return 0;
    return ammo_type == SmokeAmmo ? 3 : 1;
}

// Whole milliseconds of a float time, saturated rather than overflowing on
// far-off points.
int32_t whole_ms(double ms) {
    // NaN fails every comparison, so the negated test catches it together with the very low values
    // and turns it into 0.
    if (!(ms > -2.0e9)) return ms != ms ? 0 : -2000000000;
    if (ms > 2.0e9) return 2000000000;
    return static_cast<int32_t>(ms);
}

void land(const round_in_flight& r) {
    // The hit is resolved at the round's own end point, before the ground height is looked up. A
    // weapon without a table row gets this far and no further.
    resolve_round_impact(r.to, r.shooter, r.weapon, r.ammo_type, r.hit != 0, r.crater == 0);
    if (r.solid) return;
    Vec3 ground = r.to;
    // The effects sit on the terrain surface; without a height field they stay at the end point's
    // own height.
    if (TheTerrainMap && TheTerrainMap->height_field()) TheTerrainMap->height_field()->GetHeight(ground.x, ground.z, &ground.y);
    const WeaponRow* row = weapon_table_row(r.weapon);
    if (!row) return;
    const weapon_stats w(*row);
    BattleDisplay().PlayVoice(w.impact_sound(), ground, false, false, 0);
    const float size = static_cast<float>(w.explosion_size(r.ammo_type)) * 1.0f;
    CombatEffects.add_explosion(r.weapon, ground, size, explosion_kind(w.weapon_kind(), r.ammo_type),
                                VectorHeading(r.to - r.from));
    CombatEffects.damage_building(ground, size);
    if (r.ammo_type == SmokeAmmo) {
        // The count also serves as the fourth argument. A size of 3 gives 12 particles; a fraction
        // is cut off.
        const int32_t particles = static_cast<int32_t>(4.0f * size);
        CombatEffects.add_smoke(particles, ground, 6.0f * size, particles, size, 2.0f * size, 1);
    }
    if (TheSectorMap)
        TheSectorMap->add_blast(&r.to, weapon_blast_value(r.weapon, r.ammo_type), w.blast_radius(r.ammo_type));
}

}  // namespace

round_in_flight& launch_round(int32_t weapon, const Vec3& from, const Vec3& to, int32_t ammo_type, int32_t shooter) {
    auto* r = new round_in_flight;
    r->from = from;
    r->to = to;
    r->weapon = weapon;
    r->ammo_type = ammo_type;
    r->shooter = shooter;
    if (LastRoundInFlight)
        LastRoundInFlight->next = r;
    else
        FirstRoundInFlight = r;
    LastRoundInFlight = r;

    if (weapon == GrenadeRow) {
        const soldier* thrower = unit_at(shooter);
        Vec3 start = from;
        start.y += GrenadeRaise;
        // The flight time is the battle's; the drawn grenade only follows it.
        const float seconds = ProjectileController::ArcFlightTime(GrenadeApexHeight, start, to);
        BattleDisplay().ThrowGrenade(thrower ? thrower->side : 0, GrenadeApexHeight, start, to);
        // The arc gives seconds and the list counts milliseconds, so 1.5 seconds becomes 1500.
        r->time_left_ms = whole_ms(static_cast<double>(seconds * 1000.0f));
        return *r;
    }
    const WeaponRow* row = weapon_table_row(weapon);
    const int32_t v = straight_speed(row ? weapon_stats(*row).weapon_kind() : -1);
    const Vec3 d = to - from;
    const float distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // The time is first taken at 700 units a second and cut to whole milliseconds, then scaled to
    // the weapon's speed and cut again. At distance 100 and speed 75, t is 142 and the result
    // 1325, where a single division would give 1333. Merging the two steps would change landing
    // ticks.
    const int32_t t = whole_ms(static_cast<double>(distance) * 0.0014285714 * 1000.0);
    r->time_left_ms = whole_ms(700.0 / v * t);
    return *r;
}

round_in_flight& launch_solid_round(int32_t weapon, const Vec3& from, const Vec3& to, int32_t ammo_type,
                                   int32_t shooter) {
    round_in_flight& r = launch_round(weapon, from, to, ammo_type, shooter);
    r.crater = 1;
    r.solid = 1;
    return r;
}

void update_rounds_in_flight() {
    round_in_flight* previous = nullptr;
    round_in_flight* r = FirstRoundInFlight;
    while (r) {
        r->time_left_ms -= UnitStepMs;
        // A round left with exactly 0 flies on and lands in the next walk.
        if (r->time_left_ms >= 0) {
            previous = r;
            r = r->next;
            continue;
        }
        land(*r);
        // Landing may have launched rounds behind this one; read the link only now.
        round_in_flight* next = r->next;
        if (previous)
            previous->next = next;
        else
            FirstRoundInFlight = next;
        // Only true when landing added nothing behind this round; otherwise the tail is already a
        // newer one and must stay.
        if (LastRoundInFlight == r) LastRoundInFlight = previous;
        delete r;
        r = next;
    }
}

void clear_rounds_in_flight() {
    while (FirstRoundInFlight) {
        round_in_flight* next = FirstRoundInFlight->next;
        delete FirstRoundInFlight;
        FirstRoundInFlight = next;
    }
    LastRoundInFlight = nullptr;
}

void launch_crater_round(int weapon, const Vec3& point) {
    launch_round(weapon, point, point, 1, -1);
    // launch_round has just appended the round, so the tail is the one to mark.
    LastRoundInFlight->crater = 1;
}
