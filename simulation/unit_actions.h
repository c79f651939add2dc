#pragma once
// The action runner and turning: what they ask of the unit's moves and
// paths, and the turn animation lengths they read.
#include <cstdint>

#include "environment/geometry.h"

class soldier;

// Seconds of the turn animation for stances 0 to 2, filled from the
// animation files at start-up; 1.0 s each until then.
extern float TurnAnimDurations[3];

// What the runner, turning and the idle routines ask of a unit's moves and
// paths. Tests put recording doubles here; the entries call the unit's own
// operations otherwise.
struct action_requests {
    void (*move_to)(soldier& unit, const Vec3& point, float heading);
    void (*teleport_to)(soldier& unit, const Vec3& point);
    void (*place_at)(soldier& unit, const Vec3& point);
    void (*plan_move)(soldier& unit, const Vec3& from, const Vec3& to);
    bool (*first_path_point)(const soldier& unit, Vec3& point);
    void (*end_leg_where_standing)(soldier& unit);
    int32_t (*choose_cover_cell)(soldier& unit, Vec3& point, int32_t radius, float heading, int32_t stance_class,
                                 int32_t flags);
};
extern action_requests ActionRequests;
action_requests default_action_requests();

// Heading from one point to another, 0 along -z growing toward +x.
float heading_between(const Vec3& from, const Vec3& to);
// The point a unit setting off along its path turns toward: the path's
// point, or, walking backwards, that point mirrored through the unit.
Vec3 path_facing_point(const soldier& unit, const Vec3& path_point);
