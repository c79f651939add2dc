// What a unit can see: the always-seen distances, the field of view with
// its side view of moving targets, concealment against distance, and the
// eye-to-eye line of sight.
#include <algorithm>
#include <cmath>

#include "battlefield/data_base.h"
#include "battlefield/line_of_sight.h"
#include "battlefield/terrain_map.h"
#include "core/angles.h"
#include "environment/height_field.h"
#include "simulation/battle_record.h"
#include "simulation/battle_tables.h"
#include "simulation/full_group.h"
#include "simulation/side_unit_lists.h"
#include "simulation/soldier.h"

namespace {

// Always-seen distance by the observer's group class (rows) and the
// target's (columns).
constexpr float AlwaysSeenDistance[4][4] = {
    {10.0f, 20.0f, 40.0f, 40.0f},
    {10.0f, 20.0f, 40.0f, 40.0f},
    {5.0f, 10.0f, 20.0f, 20.0f},
    {5.0f, 10.0f, 20.0f, 20.0f},
};
constexpr int GroupQualityPosition = 20;

constexpr float ProneSideView = 0.26179913f;
constexpr float CrouchedSideView = 0.5235988f;
constexpr float StandingSideView = 0.6675885f;
constexpr float FastStandingSpeed = 3.0f;

bool spotting_off() { return TheBattleRecord && TheBattleRecord->basic_training; }

// The quality class of the unit's group; -1 when the group or its type is
// not in its table.
int32_t quality_class(const soldier& unit) {
    const full_group* g = group_at(unit.group);
    if (!g) return -1;
    if (!Group_data_base || g->type_row < 0 || g->type_row >= Group_data_base->count) return -1;
    const int32_t c = Group_data_base->rows[g->type_row][GroupQualityPosition];
    return c >= 0 && c <= 3 ? c : -1;
}

float eye_of(const soldier& unit) {
    const int s = unit.anim.stance;
    return s >= 0 && s <= 3 ? unit.eye_height[s] : 0.0f;
}

Vec3 raised(const Vec3& p, float h) { return {p.x, p.y + h, p.z}; }

float length(const Vec3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// Where v points against the facing, told from a dot product where that is
// far from a right angle: -1 behind by far, 1 ahead by far, 0 where only
// the bearing's arc tangent can tell. The margin dwarfs the rounding of the
// bearing, so the answer is the one the bearing would give. *cosine takes
// the cosine of the angle off the facing when the answer is not 0.
constexpr double Margin = 1e-3;

int clear_side(const sight_view& view, const Vec3& v, double* cosine_off) {
    if (!view.by_dot) return 0;
    const double planar = std::sqrt(double(v.x) * v.x + double(v.z) * v.z);
    if (planar < Margin) return 0;
    const double c = (double(v.x) * view.sine - double(v.z) * view.cosine) / planar;
    *cosine_off = c;
    return c < -Margin ? -1 : c > Margin ? 1 : 0;
}

// The observer's values for looking along view_facing from the given eye
// height.
sight_view view_with(const soldier& unit, float view_facing, float eye) {
    sight_view view;
    view.quality = quality_class(unit);
    if (view.quality >= 0) {
        const float* row = AlwaysSeenDistance[view.quality];
        view.reach = std::max(std::max(row[0], row[1]), std::max(row[2], row[3]));
    }
    view.facing = view_facing;
    view.eye_point = raised(unit.position, eye);
    if (TheTerrainMap) {
        view.map = TheTerrainMap;
        view.eye_end = walk_end(*TheTerrainMap, view.eye_point);
    }
    if (view_facing >= 0.0f && view_facing < 2.0f * Pi) {
        view.by_dot = true;
        // One facing is asked about for many searches in a row.
        thread_local float known = -1.0f;
        thread_local double sine = 0.0, cosine = 1.0;
        if (view_facing != known) {
            known = view_facing;
            sine = std::sin(double(view_facing));
            cosine = std::cos(double(view_facing));
        }
        view.sine = sine;
        view.cosine = cosine;
    }
    return view;
}

// For a moving target ahead by far: 1 seen, -1 not, by the cosine of the
// angle off the facing where that is far from the limit of the target's
// stance (the quarter turn plus its side view); 0 where only the bearing
// can tell.
int clear_side_view(const soldier& target, double cosine_off) {
    static const double limit_cosine[3] = {std::cos(double(QuarterPi + ProneSideView)),
                                           std::cos(double(QuarterPi + CrouchedSideView)),
                                           std::cos(double(QuarterPi + StandingSideView))};
    const int stance = target.anim.stance;
    if (stance < 0 || stance > 2 || (stance == 2 && !(target.speed < FastStandingSpeed))) return 1;
    const double c = limit_cosine[stance];
    return cosine_off > c + Margin ? 1 : cosine_off < c - Margin ? -1 : 0;
}

}  // namespace

bool soldier::always_seen(const soldier* target, float distance) const {
    if (!target) return false;
    const int32_t a = quality_class(*this);
    const int32_t b = quality_class(*target);
    if (a < 0 || b < 0) return false;
    return distance <= AlwaysSeenDistance[a][b];
}

bool soldier::can_see_unit(soldier& target) {
    if (spotting_off()) return false;
    const Vec3 v = target.position - position;
    if (always_seen(&target, length(v))) return true;
    return line_of_sight(raised(position, eye_of(*this)), raised(target.position, eye_of(target)), target);
}

bool soldier::can_see(soldier& target) {
    if (spotting_off()) return false;
    // A vehicle unit last in its group's list takes the same test as any
    // other vehicle unit.
    return infantry_can_see(target);
}

bool soldier::infantry_can_see(soldier& target) { return crew_can_see(target, facing, eye_of(*this)); }

namespace {

// What the sight test decides before its walk: 1 seen, -1 not, 0 where
// the walk tells.
[[gnu::always_inline]] inline int before_walk(const soldier& target, const Vec3& v, const sight_view& view) {
    const float d = length(v);
    // Beyond the class's longest always-seen distance the target's class
    // cannot matter.
    if (d <= view.reach) {
        const int32_t b = quality_class(target);
        if (b >= 0 && d <= AlwaysSeenDistance[view.quality][b]) return 1;
    }

    // Concealment first: it costs no angle.
    const int32_t c = target.cover_a;
    if (d > 200.0f) {
        if (c >= 250) return -1;
    } else if (d > 100.0f) {
        if (c >= 500) return -1;
    } else if (d > 25.0f) {
        if (c >= 750) return -1;
    }

    const bool moving = move_action(target.action);
    double cosine_off = 0.0;
    const int side = clear_side(view, v, &cosine_off);
    if (side < 0) return -1;
    // Ahead by far and standing still, or moving but far from the side
    // view's limit: no angle is needed.
    const int side_view = side > 0 && moving ? clear_side_view(target, cosine_off) : 1;
    if (side_view < 0) return -1;
    if (side == 0 || side_view == 0) {
        float a = std::fabs(view.facing - VectorHeading(v));
        if (a > Pi) a = 2.0f * Pi - a;
        if (a > HalfPi) return -1;

        if (a > QuarterPi && moving) {
            const float e = a - QuarterPi;
            switch (target.anim.stance) {
            case 0:
                if (e > ProneSideView) return -1;
                break;
            case 1:
                if (e > CrouchedSideView) return -1;
                break;
            case 2:
                if (target.speed < FastStandingSpeed && e > StandingSideView) return -1;
                break;
            default:
                break;
            }
        }
    }
    return 0;
}

// The one sight test behind crew_can_see and the searches' can_see.
bool sees(soldier& unit, soldier& target, const sight_view& view) {
    if (const int decided = before_walk(target, target.position - unit.position, view)) return decided > 0;
    const Vec3 to = raised(target.position, eye_of(target));
    if (view.map && view.map == TheTerrainMap) {
        // The pair's kept walk read straight from its slot: most lines a
        // search asks about were walked before.
        if (SightWalkMemo* kept = SightWalks) {
            kept->ready(*view.map);
            const int pair = unit.sight_pair(target);
            const WalkEnd end = walk_end(*view.map, to);
            int32_t obscurement = 0;
            const int known = kept->pair_answer(pair, view.eye_end, end, &obscurement);
            if (known > 0) unit.fire.obscurement = obscurement;
            if (known) return known > 0;
            if (pair >= 0) return sight_line_walk(*view.map, view.eye_end, end, &unit.fire.obscurement, pair);
        }
        return unit.line_of_sight(*view.map, view.eye_end, to, target);
    }
    return unit.line_of_sight(view.eye_point, to, target);
}

}  // namespace

bool soldier::crew_can_see(soldier& target, float view_facing, float eye) {
    return sees(*this, target, view_with(*this, view_facing, eye));
}

sight_view soldier::sight_view_of() const {
    sight_view view = view_with(*this, facing, eye_of(*this));
    view.off = spotting_off();
    return view;
}

bool soldier::can_see(soldier& target, const sight_view& view) { return !view.off && sees(*this, target, view); }

void soldier::prepare_first_sights() {
    if (!TheBattleRecord || !SightWalks || (side != 0 && side != 1) || !side_lists_hold(*TheBattleRecord)) return;
    if (status >= 3 || surrendered || aboard_vehicle != 0) return;
    const sight_view view = sight_view_of();
    if (view.off || !view.map || view.map != TheTerrainMap) return;
    // Only the walks the test would make; the unit keeps nothing of them.
    const side_unit_list& enemies = SideUnitLists[1 - side];
    for (int32_t i = 0; i < enemies.count; ++i) {
        const soldier& target = *enemies.units[i];
        if (before_walk(target, target.position - position, view) != 0) continue;
        int32_t obscurement = 0;
        sight_line_visible(*view.map, view.eye_end, raised(target.position, eye_of(target)), &obscurement,
                           sight_pair(target));
    }
}

bool soldier::clear_view_to(const Vec3& point) {
    Vec3 p = point;
    if (const terrain_map* m = TheTerrainMap; m && m->width > 0) {
        const GridPoint g = m->clamp_to_grid(p);
        p = {m->origin_x + g.i * 2.5f, m->origin_y + g.y * 2.5f, m->origin_z + g.j * 2.5f};
        float h = 0.0f;
        if (const HeightFieldClass* f = m->height_field()) f->GetHeight(p.x, p.z, &h);
        p.y = h + 3.0f;
    }
    if (length(p - position) <= 5.0f) return true;
    if (line_of_sight(raised(position, eye_of(*this)), p)) return true;
    return fire.obscurement >= 1000;
}
