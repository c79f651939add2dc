#pragma once
// Shells, bullets and grenades on their way: rounds whose weapon explodes
// count their time of flight down tick by tick, then land. One list in
// launch order; a round launched while the list is walked (a charge set off
// by a landing) joins its tail and is counted down in the same walk.
#include <cstdint>

#include "environment/geometry.h"

struct round_in_flight {
    Vec3 from = {0, 0, 0};
    Vec3 to = {0, 0, 0};
    int32_t time_left_ms = 0;  // lands when below 0
    int32_t weapon = -1;
    int32_t ammo_type = 0;
    int32_t shooter = -1;  // unit index, -1 none
    // A crater's own round makes no craters where it lands: each crater it
    // made would launch another round, and one shell would crater the map.
    int32_t crater = 0;
    // A gun's round that does not explode: where it lands it makes only the
    // hit it carries (no blast, sound, explosion or danger mark).
    int32_t solid = 0;
    // The shot that fired it hit: its hit lands with this round. Each round
    // carries its own, as two shells of a burst may be in the air at once.
    uint8_t hit = 0;
    round_in_flight* next = nullptr;
};

// The oldest round, null when none flies.
extern round_in_flight* FirstRoundInFlight;

// Weapon row 1 is thrown on the grenade arc from 1.5 above `from`; every
// other weapon flies straight at 20, 30 or 75 units a second by its kind.
// The round stays the list's; the caller sets the hit it carries.
round_in_flight& launch_round(int32_t weapon, const Vec3& from, const Vec3& to, int32_t ammo_type, int32_t shooter);
// A gun's round that does not explode: it carries its shot's hit and
// makes nothing else where it lands.
round_in_flight& launch_solid_round(int32_t weapon, const Vec3& from, const Vec3& to, int32_t ammo_type,
                                   int32_t shooter);
// Counts every round down by the tick's step and lands those below 0.
void update_rounds_in_flight();
// Frees every round in flight (a world unload).
void clear_rounds_in_flight();
// The crater's round: type 1 from the point to the point, no shooter. The
// world load hands it to the terrain map's crater launcher.
void launch_crater_round(int weapon, const Vec3& point);
