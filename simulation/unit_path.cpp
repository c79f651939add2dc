// Planning a move: the path found on the terrain grid becomes the spline the
// model follows and the list of cells the look-ahead reads.
#include <algorithm>
#include <cmath>

#include "battlefield/terrain_map.h"
#include "environment/height_field.h"
#include "kit/spline.h"
#include "simulation/full_group.h"
#include "simulation/movement_grid.h"
#include "simulation/path_finder.h"
#include "battlefield/data_base.h"
#include "simulation/soldier.h"
#include "simulation/unit_think.h"

void spline_deleter::operator()(kit::Spline* spline) const { kit::Spline::Destroy(spline); }

namespace {

constexpr float CellSize = 2.5f;
constexpr float HalfCell = 1.25f;
constexpr float ShortestMove = 2.5f;
constexpr int32_t SearchBudget = 7500;

Vec3 on_ground(float x, float z) {
    float h = 0.0f;
    if (TheTerrainMap)
        if (const HeightFieldClass* f = TheTerrainMap->height_field()) f->GetHeight(x, z, &h);
    return {x, h, z};
}

Vec3 cell_centre(const path_point& p) {
    const float ox = TheTerrainMap ? TheTerrainMap->origin_x : 0.0f;
    const float oz = TheTerrainMap ? TheTerrainMap->origin_z : 0.0f;
    return on_ground(static_cast<float>(p.x) * CellSize + ox + HalfCell, static_cast<float>(p.z) * CellSize + oz + HalfCell);
}

int32_t direction_code(const path_cell& from, const path_cell& to) {
    const int32_t dc = to.column - from.column, dr = to.row - from.row;
    if (dc > 0) return dr > 0 ? 5 : dr == 0 ? 4 : 3;
    if (dc < 0) return dr > 0 ? 7 : dr == 0 ? 0 : 1;
    return dr > 0 ? 6 : dr < 0 ? 2 : -1;
}

float distance(const Vec3& a, const Vec3& b) {
    const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

void soldier::plan_move(const Vec3& from, const Vec3& to) {
    TheMovementGrid.requester = this;
    path_tripled = 0;
    release_path();
    place_at(to);
    if (distance(from, to) < ShortestMove || !TheTerrainMap || TheTerrainMap->width <= 0) return;

    // The unit's own reservation would bar its way: lift it for the search.
    TheMovementGrid.release_reserved_cells(reserved_cell, *this);
    path_request search;
    search.unit = this;
    path_finder::search(search, TheMovementGrid, TheTerrainMap->cell_x(from.x), TheTerrainMap->cell_z(from.z),
                        TheTerrainMap->cell_x(to.x), TheTerrainMap->cell_z(to.z), SearchBudget, 0);
    // The result is stored goal first; the path runs from its end.
    std::vector<path_point> cells(search.points.rbegin(), search.points.rend());
    path_finder::free_request(search);
    if (reserved_cell >= 0) TheMovementGrid.reserve_cells(reserved_cell, *this);
    if (cells.size() > static_cast<size_t>(path_finder::kNodeLimit)) cells.resize(path_finder::kNodeLimit);
    const int32_t n = static_cast<int32_t>(cells.size());
    path_length_units = std::max(static_cast<float>(n) * CellSize, distance(from, to));
    path_t = 0.001f;
    if (n == 0) return;

    std::vector<kit::V3d> control;
    control.reserve(static_cast<size_t>(n) * 3 + 1);
    control.push_back(kit::V3d(from.x, from.y, from.z));
    if (n > 3) {
        std::vector<Vec3> points;
        points.reserve(static_cast<size_t>(n));
        for (const path_point& c : cells) points.push_back(cell_centre(c));
        for (size_t i = 1; i + 1 < points.size(); i += 2)
            points[i] = on_ground((points[i - 1].x + points[i + 1].x) * 0.5f, (points[i - 1].z + points[i + 1].z) * 0.5f);
        for (const Vec3& p : points) control.push_back(kit::V3d(p.x, p.y, p.z));
    } else {
        path_tripled = 1;
        for (int32_t i = 0; i < n; ++i) {
            const Vec3 a = cell_centre(cells[static_cast<size_t>(i)]);
            const Vec3 b = i + 1 < n ? cell_centre(cells[static_cast<size_t>(i + 1)]) : a;
            for (int32_t k = 0; k < 3; ++k) {
                const float f = static_cast<float>(k) / 3.0f;
                const Vec3 p = on_ground(a.x + (b.x - a.x) * f, a.z + (b.z - a.z) * f);
                control.push_back(kit::V3d(p.x, p.y, p.z));
            }
        }
    }
    path_second_point = {control[1].x, control[1].y, control[1].z};
    teleport_to(to);
    path_spline.reset(kit::Spline::Create(control));

    path_cells.assign(static_cast<size_t>(n) + 2, path_cell{});
    for (int32_t i = 0; i <= n; ++i) {
        const path_point& c = cells[static_cast<size_t>(std::min(i, n - 1))];
        path_cells[static_cast<size_t>(i)] = {c.x, c.z, -1};
    }
    for (int32_t i = 0; i < n; ++i)
        path_cells[static_cast<size_t>(i)].direction =
            direction_code(path_cells[static_cast<size_t>(i)], path_cells[static_cast<size_t>(i + 1)]);
    path_cell_count = n;
    path_cell_index = 0;
    anim.play_direction = destination_behind() ? -1 : 1;
}

namespace {

constexpr float Pi = 3.1415927f;
constexpr int32_t StrideColumn = 3;  // the animation record's stride
constexpr int ElementSpeedColumn = 24;  // + stance
constexpr float StanceSpeed[3] = {2.5f, 1.48257f, 1.11111f};

float frame_seconds() { return static_cast<float>(UnitStepMs) * 0.001f; }

float stride_of(int32_t id) {
    if (!Anim_data_base || id < 0 || id >= MaxAnimRecords) return 0.0f;
    return Anim_data_base[id].real(StrideColumn);
}

bool in_walk(int32_t a) { return a == 2 || a == 15 || a == 19 || a == 25; }

int32_t element_at(int32_t cell) {
    const terrain_map* m = TheTerrainMap;
    if (!m || !m->cells || cell < 0 || cell >= m->cell_count) return -1;
    return static_cast<int32_t>(m->cells[cell] & 0x7f);
}

// Forward is (sin h, -cos h).
float heading_of(const kit::V3d& t) { return std::atan2(t.x, -t.z); }

}  // namespace

float soldier::step_distance() {
    anim.tick_speed_factor = anim.speed_ramp;
    if (vehicle_kind == 1) {
        if (in_walk(anim.common_animation)) {
            const float f = anim.stance == 2 ? 1.5f : anim.stance == 1 ? 0.962f : 0.203f;
            anim.speed_factor_a = f;
            anim.speed_factor_b = f;
        } else {
            anim.speed_factor_a = 0.0f;
            anim.speed_factor_b = 1.0f;
        }
    }
    float d = 0.0f;
    if (anim.speed_factor_a != 0.0f && !is_vehicle_unit()) {
        const int32_t e = element_at(cell);
        const int32_t s = std::clamp(anim.stance, 0, 2);
        const int32_t v = e >= 0 && elements_data_base ? elements_data_base[e][ElementSpeedColumn + s] : 0;
        if (v != 0) anim.tick_speed_factor = static_cast<float>(v) * 0.01f * anim.speed_ramp * StanceSpeed[s];
        d = stride_of(anim.animation_id) * anim.tick_speed_factor * frame_seconds();
    }
    if (d == 0.0f) anim.tick_speed_factor = 1.0f;
    return d;
}

void soldier::update_model() {
    if (is_vehicle_unit()) return;
    const int32_t dir = path_spline ? anim.play_direction : 1;
    anim.tick_speed_factor = 1.0f;
    const float d = step_distance();
    if (!path_spline) {
        const float dx = path_destination.x - position.x, dz = path_destination.z - position.z;
        if (dx * dx + dz * dz < 0.8f * 0.8f && action != UNIT_ACT_TURN && stride_of(anim.animation_id) != 0.0f)
            on_path_finished();
        return;
    }
    const float step = action == UNIT_ACT_TURN || path_length_units <= 0.0f ? 0.0f : d / path_length_units;
    anim.speed_ramp = std::min(anim.speed_ramp * 1.02f, anim.ramp_limit);
    path_t += step;
    if (path_t > 1.0f) path_t = 1.0f;
    const kit::V3d p = path_spline->Point(std::min(path_t, 1.0f));
    const float along = heading_of(path_spline->Tangent(std::min(path_t, 1.0f))) + (dir == -1 ? Pi : 0.0f);
    const Vec3 at = {p.x, p.y, p.z};
    if (path_t >= 1.0f) {
        path_t -= 1.0f;
        if (anim.speed_factor_a > 0.0f) {
            move_to(at, along);
            on_path_finished();
        }
        return;
    }
    const bool face_path = action == UNIT_ACT_MOVE_AVG && actions[0].type != UNIT_ACT_TURN &&
                           actions[0].type != UNIT_ACT_FIRE && actions[1].type != UNIT_ACT_TURN;
    move_to(at, face_path ? along : facing);
}

void soldier::on_path_finished() {
    using namespace order_rules;
    if (const full_group* g = group_of_unit(*this); g && !is_move_kind(current_kind()) &&
                                                    !is_move_kind(g->current_order_kind()) && !closing_in[0] &&
                                                    !stopped_short) {
        if (!moving_action(action) && !has_path(*this)) return;
        stopped_short = 1;
    }
    move_direction = 1;
    release_path();
    on_leg_done(0);
    stopped_short = 0;
}
