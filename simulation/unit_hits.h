#pragma once
// What a hit does: the hit location, the test against a man's protection,
// the wound severity and its outcome, a vehicle's damage through its vehicle
// unit, and the blasts, fires, craters and flame of explosions. Every draw
// is a counted C run-time draw, taken in a fixed order.
#include <cstdint>

#include "battlefield/sector_map.h"
#include "environment/geometry.h"

class soldier;

// The unit as the danger grids read it.
sector_unit sector_view(const soldier& unit);

// 2 (10 in 100), 3 (60 in 100) or 4 (30 in 100); one draw.
int32_t roll_hit_location();
// The zone the tables index: 0 for location 2, 2 for location 4, else 1.
int32_t hit_zone(int32_t location);
// The penetration roll: true when `protection` stops a hit of `effect`.
// Twice the protection or more always gets through, below half never, at
// exactly half only a draw of 0. One draw.
bool protection_stops_hit(int32_t protection, int32_t effect);
// Severity 0-3 by blast band (0 the outer third of a blast, 1 a bullet or
// shell or the middle third, 2 the inner third) and zone; one draw.
int32_t roll_wound_severity(int32_t location, int32_t band);
// 2 within a third of the radius, 1 within two thirds, else 0 (whole thirds).
int32_t area_wound_band(int32_t distance, int32_t radius);

// What reached a man or a vehicle, for the battle tool's trace (the hook
// is null in play). `how`: "direct" (a shot's hit), "blast" (within a
// round's area radius), "support" (a support-fire shell's hit on the
// nearest unit), "flame" (a burning emitter), "crush" (run over: the firer
// is the vehicle's unit). The firer is -1 where no unit fired (support
// fire, a crater, a vehicle blowing up, flame).
struct hit_report {
    const char* how = "";
    int32_t victim = -1;           // unit index
    int32_t firer = -1;            // unit index
    int32_t weapon = -1;           // weapon row
    int32_t ammo_type = -1;
    float range = -1.0f;           // firer to the man (or the vehicle's unit), -1 without a firer
    int32_t blast_distance = -1;   // from the round's point, -1 for a direct hit
    int32_t area_radius = 0;
    int32_t effect = 0;
    int32_t cover = 0;             // the protection the man's cover or the vehicle's ground added
    int32_t vehicle = -1;          // the vehicle that ran the man over
    // A man: 1 wounded, 2 incapacitated, 3 killed. A vehicle: the location
    // and facing struck, whether the armour was pierced, the crew lost and
    // the damage result (10 destroyed).
    int32_t outcome = 0;
    int32_t location = -1, facing = -1, pierced = 0, crew_loss = 0, result = 0;
};
extern void (*UnitHitTrace)(const hit_report& report);
// The rounds of each shot a man fires from slots 0-2 (a crewman his
// mount's), for the same trace; its range is the firer's to his target.
extern void (*UnitShotTrace)(const soldier& firer, int32_t weapon, int32_t rounds);

// A round arrives: the hit it carries (on the shooter's target), the
// blast's wounds and vehicle damage, then fire and craters. The shooter may
// be gone (-1 or an empty slot): then no hit is applied and the blast still
// goes off.
void resolve_round_impact(const Vec3& point, int32_t shooter, int32_t weapon, int32_t ammo_type,
                          bool carries_hit = false, bool makes_craters = true);
// Burnable cells near the explosion may catch; a third of them starts a fire.
void apply_round_area_effect(const Vec3& point, int32_t weapon, int32_t ammo_type);
void make_blast_craters(const Vec3& point, int32_t weapon, int32_t ammo_type);
// A man the vehicle of `vehicle_unit` runs over dies.
void run_over(soldier& victim, const soldier& vehicle_unit);
// Flame of a burning emitter: men within it die, guns and vehicles burn.
void apply_area_damage(const Vec3& point, float radius);
// A support-fire shell on the unit nearest its impact (null none); false
// when it struck a crewman or a vehicle unit without a vehicle, which ends it
// without an explosion.
bool resolve_shell_impact(int32_t weapon, int32_t ammo_type, const Vec3& point, soldier* unit);
