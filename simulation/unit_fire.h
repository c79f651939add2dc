#pragma once
// Helpers the fire and shot code share: the firer's vehicle and mount, the
// weapon rows of its slots, the scatter of an aim point and the table
// lookups that must not run off a table.
#include <cstdint>

#include "battlefield/data_base.h"
#include "environment/geometry.h"

class soldier;
class vehicle;
struct weapon_slot;

namespace unit_fire {

// A weapon row by index; null outside the table.
const WeaponRow* row_of(int32_t weapon);
// The ammunition type as a table index: a type outside 0-4 reads as 1.
int32_t table_ammo(int32_t type);
// The type a burst fires: forced_ammo, else ammo_type, else 0.
int32_t firing_ammo(const soldier& unit);
// The unit that stands for the crewman's vehicle, and that vehicle; null
// for anyone else or a stale link.
vehicle* crew_vehicle(const soldier& unit);
// The record of slot 0-2, null for an empty slot or another one.
weapon_slot* slot_record(const soldier& unit, int32_t slot);
// The record is mount 0 of the vehicle's current mount set.
bool is_main_mount(const vehicle& v, const weapon_slot& record);
// The crewman's slot-0 record is his vehicle's current main mount.
bool crew_on_main_mount(const soldier& unit);
// A model part turns the mount of the record (none until models exist).
bool mount_turns(const vehicle& v, const weapon_slot& record);
// The ground height at x, z (0 without a map).
float ground_height(float x, float z);
// The point snapped into the grid and put on the ground.
Vec3 clamp_to_ground(const Vec3& point);
// The point moved by a scatter of size s: two draws for x, then two for z.
Vec3 scatter(const Vec3& point, float s);
// One draw as a probability, r(1000) x 0.001.
float draw_chance();
// Some weapon of the unit reaches and, where it must, sees the point (with
// smoke rounds for smoke): an order to fire there can be carried out.
// Nothing of the unit changes.
bool can_fire_at_location(soldier& unit, const Vec3& point, bool smoke = false);
// The same for a burst at the target as fire_at_unit would start it.
bool can_fire_at_unit(soldier& unit, soldier& target);

}  // namespace unit_fire
