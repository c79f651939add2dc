// A vehicle model's moving parts, turned every tick from the battle's own
// frames: wheels and tracks roll with the ground covered and with turning
// on the spot, the turret traverses toward its target heading, and the
// other weapon mounts traverse within their arcs. The turret and mounts
// are lock-step (the fire code reads their headings); the wheels only look.
#include <algorithm>
#include <cmath>

#include "battlefield/terrain_map.h"
#include "core/angles.h"
#include "kit/frame.h"
#include "simulation/display_seam.h"
#include "simulation/battle_tables.h"
#include "simulation/side_unit_lists.h"
#include "simulation/soldier.h"
#include "simulation/vehicle.h"
#include "simulation/weapon_rows.h"
#include "simulation/weapon_slot.h"

namespace {

// Both tolerances are in radians: 0.01 is about 0.6 degrees and 0.03 about 1.7.
constexpr float TurretReached = 0.01f;
constexpr float MountReached = 0.03f;
constexpr int32_t FullCircle = 360;
// Starting value of the search in update_nearest_enemy, so an enemy whose weighted distance is
// 10000 or more is not picked.
constexpr float NoThreat = 10000.0f;
constexpr float GridCell = 2.5f;
constexpr int32_t HatchOpening = 3000;  // ms
constexpr int32_t HatchClosing = 10000;
constexpr int32_t HatchSound = 704;

float tick_seconds() { return static_cast<float>(UnitStepMs) * 0.001f; }

vehicle* crew_vehicle(const soldier& u) {
    return vehicle_at(u.own_vehicle);
}

// The rotation combines with the matrix the frame already has. Callers pass the whole accumulated
// angle, not the tick's step, so the frame has to be back in its unturned pose beforehand or the
// angles would pile up.
void turn_about(kit::Frame* f, kit::V3d axis, float degrees) {
    if (f) f->Rotate(axis, degrees, kit::CombineOp::Precombine);
}

// Raised by 360 while negative, without looping on a wild value.
int32_t raised(int32_t degrees) { return degrees < 0 ? (degrees % 360 + 360) % 360 : degrees; }
float raised(float degrees) {
    // -3700 becomes -100 here and then 260 in the loop. Values of 360 and above pass through
    // unchanged.
    if (degrees < -3600.0f) degrees = std::fmod(degrees, 360.0f);
    while (degrees < 0.0f) degrees += 360.0f;
    return degrees;
}

}  // namespace

// BindVehicleModelTags calls this before reading any tag, since the wheel and figure counts are
// appended to and a muzzle is bound only where none is set. Atomic indices use -1 for none,
// because 0 is a valid index.
void vehicle::clear_model_tags() {
    for (vehicle_wheel& w : wheels) w = vehicle_wheel{};
    wheel_count = 0;
    further_frames[0] = further_frames[1] = nullptr;
    turret_frame = shot_frame = nullptr;
    shot_distance = 0;
    mount4 = 0;
    std::fill(std::begin(mount_parts), std::end(mount_parts), 0);
    special_atomics[0] = special_atomics[1] = -1;
    std::fill(std::begin(crew_figures), std::end(crew_figures), -1);
    crew_figure_count = 0;
    for (int32_t g = 0; g < MountSets; ++g)
        for (vehicle_mount& m : mount_groups[g]) {
            m = vehicle_mount{};
            if (g == 0) m.angle = -1.0f;  // the second tag group
        }
    for (vehicle_mount& m : mounts) {
        m = vehicle_mount{};
        // Degrees per second; update_weapon_mounts multiplies it by the tick's seconds.
        m.traverse_speed = 25;
    }
}

// s is the ground covered in this tick, in the same unit as a wheel's circumference. Frames are
// turned by the stored angle before it advances, so they show the angle reached on the tick
// before.
void soldier::update_wheels(float s) {
    if (vehicle_kind != 1 && vehicle_kind != 2) return;
    vehicle* v = crew_vehicle(*this);
    if (!v) return;
    for (vehicle_wheel& w : v->wheels)
        if (w.frame) turn_about(w.frame, {0, 0, 1}, w.angle);
    if (action != UNIT_ACT_TURN) {
        if (s == 0.0f) return;
        for (vehicle_wheel& w : v->wheels) {
            if (!w.frame || w.circumference == 0.0f) continue;
            // Rolling 0.5 on a circumference of 2 adds 90 degrees.
            w.angle += s / w.circumference * 360.0f;
            if (w.angle > 359.0f || w.angle < -359.0f) w.angle = std::fabs(359.0f - w.angle);
        }
        return;
    }
    if (v->hull_turn_step == 0.0f) return;
    const bool gun = vehicle_kind == 1;
    // Matches the side that ReadAtomicTags stores from wheel tags 1 and 2.
    const int32_t turning_side = anim.turn_direction != 0 ? 2 : 1;
    // The hull turns on the spot at the type's rate whatever the pace.
    const float b = v->type.real(29) / 360.0f * tick_seconds() * (v->track_separation * Pi);
    // b is the ground one track covers in this tick: the share of a full turn made, times the
    // circle whose diameter is the track separation.
    for (vehicle_wheel& w : v->wheels) {
        if (!w.frame || w.circumference == 0.0f) continue;
        const float gain = path_spline ? b / w.circumference * 360.0f
                                       : anim.tick_speed_factor / w.circumference * (gun ? 20.0f : 100.0f);
        // For kind 1 the wheels of the other side run backwards; for kind 2 they stand still.
        if (w.side == turning_side)
            w.angle += gain;
        else if (gun)
            w.angle -= gain;
        if (w.angle > 359.0f || w.angle < -359.0f) w.angle = 0.0f;
    }
}

void soldier::update_turret() {
    if (vehicle_kind != 2) return;
    vehicle* v = crew_vehicle(*this);
    if (!v || !v->turret_frame) return;
    // The frame turns against the sign of the stored angle. This comes before the status test, so
    // a vehicle that no longer traverses still shows its turret where it stopped.
    turn_about(v->turret_frame, {0, 1, 0}, -v->turret_angle);
    if (status >= 3) return;
    const float target = v->mount4_heading;
    // Zero stands for no target. The step is cleared as well because update_weapon_mounts adds it
    // for the mounts above TurretMount.
    if (target == 0.0f) {
        v->turret_step = 0.0f;
        return;
    }
    // turret_angle is in degrees relative to the hull, while facing and the target are in radians.
    // One correction is enough while facing stays within a single turn: 350 degrees with a facing
    // of 1.0 gives 7.11, brought back to 0.83.
    float world = v->turret_angle * RadiansPerDegree + facing;
    if (world < 0.0f)
        world += TwoPi;
    else if (world > TwoPi)
        world -= TwoPi;
    v->turret_heading = world;
    if (std::fabs(world - target) < TurretReached) {
        v->turret_step = 0.0f;
        return;
    }
    bool smaller = world > target;
    // Takes the short way round: from 0.2 to 6.0 the plain comparison says to increase, but the
    // gap of 5.8 exceeds half a turn, so the turret decreases through zero.
    if (std::fabs(world - target) > Pi) smaller = !smaller;
    // The hull's step is in radians and goes in unconverted, as the game has it.
    float step = tick_seconds() * v->turret_rate + v->hull_turn_step;
    if (smaller) step = -step;
    v->turret_step = step;
    v->turret_angle += step;
    if (v->turret_angle > 360.0f)
        v->turret_angle -= 360.0f;
    else if (v->turret_angle < 0.0f)
        v->turret_angle += 360.0f;
}

// Reads turret_heading and turret_step, so update_turret has to run first for them to belong to
// the same tick.
void soldier::update_weapon_mounts() {
    if (vehicle_kind != 2) return;
    vehicle* v = crew_vehicle(*this);
    if (!v) return;
    const float hull = facing;
    // Once a limited mount's target fails the arc test, the mounts after it in the loop do not
    // step this tick either. Their frames are still turned to the angles they hold, and mounts
    // handled earlier have already moved.
    bool blocked = false;
    for (int32_t k = 0; k < VehicleMounts; ++k) {
        vehicle_mount& m = v->mounts[k];
        if (k == TurretMount || !m.frame) continue;
        turn_about(m.frame, {0, 1, 0}, -m.angle);
        if (m.target == 0.0f) continue;
        m.aim = v->part_heading(k);
        float diff = std::fabs(m.aim - m.target);
        if (diff < MountReached) {
            // Clearing the target makes the mount hold its angle until a new one is set.
            m.target = 0.0f;
            continue;
        }
        // The left limit alone decides this. BuildVehicleMountTable leaves 360 untouched when it
        // caps other large limits to 89.
        const bool full = m.left_limit == FullCircle;
        bool smaller = m.aim > m.target;
        if (full) {
            if (blocked) continue;
            if (diff > Pi) smaller = !smaller;
        } else {
            // Mounts below TurretMount ride on the hull and those above it on the turret, so their
            // arcs turn with different headings.
            const float base = (k < TurretMount ? hull : v->turret_heading) * DegreesPerRadian;
            // c and d are the arc's edges in whole degrees, cut toward zero. With no offset,
            // limits of 45 and a base of 28.6, c is -16 raised to 344 and d is 73.
            const int32_t c = raised(static_cast<int32_t>(static_cast<float>(m.arc_offset - m.left_limit) + base));
            const int32_t d = static_cast<int32_t>(static_cast<float>(m.arc_offset + m.right_limit) + base);
            // Not brought below 360: C and D are not either.
            const float g = raised((m.target + hull) * DegreesPerRadian);
            const float cf = static_cast<float>(c), df = static_cast<float>(d);
            if ((c < d && cf < g && g < df) || (c >= d && df < g && g < cf)) {
                blocked = true;
                continue;
            }
            if (blocked) continue;
            if (diff > Pi) {
                diff = TwoPi - diff;
                smaller = !smaller;
            }
            // Limits of 90 and 90 get here, 89 and 89 do not. y is the heading where the turn
            // would end; if it fails the edge test, the mount goes the long way round.
            if (m.left_limit + m.right_limit >= 180) {
                const float x = diff * DegreesPerRadian, a = m.aim * DegreesPerRadian;
                if (smaller) {
                    float y = a - x;
                    if (y < 0.0f) y += 360.0f;
                    if (!(c < d ? y < df : y > df)) smaller = false;
                } else {
                    float y = a + x;
                    if (y > 360.0f) y -= 360.0f;
                    if (!(d < c ? y < cf : y > cf)) smaller = true;
                }
            }
        }
        float step = static_cast<float>(m.traverse_speed) * tick_seconds() + v->hull_turn_step;
        if (k > TurretMount) step += v->turret_step;
        if (smaller) step = -step;
        m.angle += step;
        if (full) {
            if (m.angle > 360.0f)
                m.angle -= 360.0f;
            else if (m.angle < 0.0f)
                m.angle += 360.0f;
        } else {
            // Angles left of the rest position are negative: limits of 45 and 30 keep the mount
            // between -45 and 30.
            m.angle = std::min(std::max(m.angle, static_cast<float>(-m.left_limit)), static_cast<float>(m.right_limit));
        }
    }
}

// Gives a weighted distance in which smaller means more pressing. To a unit of kind 2, an enemy of
// kind 2 at 100 counts as 10, another vehicle as 5 and infantry as 100.
float soldier::threat_distance(float x, const soldier& other) const {
    const bool target_infantry = other.vehicle_kind == 0;
    float b = 1.0f;
    if (target_infantry) {
        const int32_t slot = other.current_weapon_slot();
        if (slot == -1 && other.fire.firing) {
            // b divides the distance, so 0.1 makes this man count as ten times farther away, while
            // a weapon of kind 7 makes him count as three times nearer. A missing row leaves b at
            // 1.
            b = 0.1f;
        } else if (slot != GrenadeSlot && slot != HandSlot) {
            const WeaponRow* row = weapon_table_row(other.weapon_in_slot(slot));
            const int32_t kind = row ? (*row)[11] : 0;
            b = kind == 7 ? 3.0f : kind == 13 ? 2.0f : 1.0f;
        }
    }
    const bool target_vehicle = other.vehicle_kind == 2;
    if (vehicle_kind == 2) {
        // Units of kind 2 ignore what the infantryman carries.
        if (target_infantry) return x;
        return x * (target_vehicle ? 0.1f : 0.05f);
    }
    if (vehicle_kind == 1) {
        if (target_infantry) return x / b;
        return x * (target_vehicle ? 0.1f : 0.05f);
    }
    if (target_infantry) return x / b;
    return x * (target_vehicle ? 0.25f : 0.125f);
}

void soldier::update_nearest_enemy() {
    // Units of any other side keep the nearest_enemy they had, since 1 - side would not index the
    // two lists.
    if (side != 0 && side != 1) return;
    const side_unit_list& enemies = SideUnitLists[1 - side];
    soldier* best = nullptr;
    float nearest = NoThreat;
    const sight_view view = sight_view_of();
    for (int32_t i = 0; i < enemies.count; ++i) {
        soldier* c = enemies.units[i];
        if (!c || !fit_or_wounded(*c) || !c->spotted || c->aboard_vehicle == 1) continue;
        // Sight is tested last, so it runs only for enemies that passed the checks above.
        if (!can_see(*c, view)) continue;
        const Vec3 d = {c->position.x - position.x, c->position.y - position.y, c->position.z - position.z};
        const float t = threat_distance(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z), *c);
        // A tie keeps the earlier candidate.
        if (t < nearest) nearest = t, best = c;
    }
    nearest_enemy = best;
    // With no enemy found the pointer is cleared, but the offset, the cell and the hatch keep
    // their last state.
    if (!best) return;
    nearest_enemy_offset = {position.x - best->position.x, position.y - best->position.y,
                            position.z - best->position.z};
    const terrain_map* m = TheTerrainMap;
    // floor, not a plain cast, so that 1.0 before the origin gives cell -1 and not 0; 7.0 past it
    // gives cell 2.
    nearest_enemy_cell[0] = m ? static_cast<int32_t>(std::floor((best->position.x - m->origin_x) / GridCell)) : -1;
    nearest_enemy_cell[1] = m ? static_cast<int32_t>(std::floor((best->position.z - m->origin_z) / GridCell)) : -1;
    const Vec3& o = nearest_enemy_offset;
    update_hatch(std::sqrt(o.x * o.x + o.y * o.y + o.z * o.z), *best);
}

// Takes the true distance, not the weighted one. An enemy at 80 closes the hatch if he is of kind
// 2 and opens it otherwise. While hatch_timer runs nothing changes, which keeps an enemy hovering
// at the threshold from flipping the hatch each tick.
void soldier::update_hatch(float distance, const soldier& enemy) {
    if (vehicle_kind != 2) return;
    vehicle* v = crew_vehicle(*this);
    if (!v || v->hatch_timer != 0) return;
    const float threshold = enemy.vehicle_kind == 2 ? 100.0f : 50.0f;
    const uint8_t open = distance >= threshold ? 1 : 0;
    if (open == v->hatch_open) return;
    v->hatch_timer = open ? HatchOpening : HatchClosing;
    v->hatch_open = open;
    BattleDisplay().PlayVoice(HatchSound, position, false, false, nation);
}
