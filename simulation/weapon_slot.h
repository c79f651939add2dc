#pragma once
// A unit's or a vehicle mount's binding to a weapon row, held in the
// battle's weapon-slot table, and the unit's current burst.
#include <cstdint>

#include "core/stopwatch.h"
#include "environment/geometry.h"

class soldier;

// weapon_slot flags.
constexpr uint8_t SlotChargeWentOff = 1 << 2;
constexpr uint8_t SlotMagazineLoaded = 1 << 3;
constexpr uint8_t SlotMade = 1 << 4;

struct weapon_slot {
    int32_t record_index = 0;  // its own slot, set when the record is reset
    int32_t weapon = -1;       // weapon row, -1 none
    int32_t owner_unit = -1;   // the unit's index
    int32_t owner_team = -1;   // the unit's team
    int32_t owner_extra[2] = {-1, -1};
    int32_t mount_position = -1;  // 0-3 on a vehicle
    int32_t mount_group = -1;
    int32_t slot_number = -1;  // 0-2 for a unit's slot
    uint8_t flags = 0;
    int32_t loaded_ammo = -1;
    int32_t previous_ammo = -1;
    int32_t requested_ammo = -1;
    int32_t magazine_rounds = 0;  // rounds left in the loaded magazine
    int32_t spare = 0;
    int32_t low_ammo_level = 0;  // magazines left at which the unit reports low ammunition
    uint8_t low_ammo_reported = 0;
    uint8_t out_of_ammo_reported = 0;

    // Clears the record for table slot `index`; flag bits 4-7 stay.
    void reset(int32_t index);
};

// The unit's current burst.
struct fire_state {
    int32_t fire_slot = -1;
    int32_t ammo_type = -1;
    int32_t weapon_kind = -1;
    int32_t indirect = -1;
    int32_t target_unit = -1;
    int32_t target_vehicle = -1;
    int32_t target_team = -1;
    int32_t target_group = -1;
    int32_t target_side = -1;
    int32_t last_target = -1;
    int32_t target_cell_x = -1;
    int32_t target_cell_z = -1;
    int32_t shots_fired = 0;
    int32_t obscurement = 0;
    int32_t range = 0;
    int32_t bearing_deg = 0;
    float bearing = 0;
    int32_t target_concealment = 0;
    int32_t target_cover = 0;
    int32_t effect = 0;
    Vec3 target_point = {-1.0f, -1.0f, -1.0f};
    Vec3 to_target = {-1.0f, -1.0f, -1.0f};
    float distance = -1.0f;
    Vec3 aim_point = {-1.0f, -1.0f, -1.0f};
    uint8_t firing = 0;
    int32_t cooldown_ms = 0;  // fire is allowed below 0
    Stopwatch stopwatch;  // started by the unit tick
    int32_t burst_length = -1;
    uint8_t hit_pending = 0;
    int32_t rounds_left = 0;  // of the burst's slot and type

    // Clears the target, keeping it in last_target; the burst stops.
    void reset();
    // Fixes the target point and the vector, bearing and range to it from
    // the firer; outside point mode the point is the target's. False for a
    // vehicle unit and without a target.
    bool aim_at(const soldier& firer, bool point_mode);
};
