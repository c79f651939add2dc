// Planning a move: the path found on the terrain grid becomes the spline the
// model follows and the list of cells the look-ahead reads.
#include <algorithm>
#include <cmath>

#include "battlefield/terrain_map.h"
#include "core/angles.h"
#include "environment/height_field.h"
#include "kit/spline.h"
#include "simulation/full_group.h"
#include "simulation/movement_grid.h"
#include "simulation/path_finder.h"
#include "battlefield/data_base.h"
#include "environment/collideable.h"
#include "kit/anim.h"
#include "kit/frame.h"
#include "simulation/anim_rows.h"
#include "simulation/battle_tables.h"
#include "simulation/display_seam.h"
#include "simulation/soldier.h"
#include "simulation/vehicle.h"
#include "simulation/unit_think.h"

// Lets path_spline own a kit object: resetting it hands the old spline to the kit's own Destroy,
// not to delete.
void spline_deleter::operator()(kit::Spline* spline) const { kit::Spline::Destroy(spline); }

namespace {

constexpr float CellSize = 2.5f;
constexpr float HalfCell = 1.25f;
constexpr float ShortestMove = 2.5f;
constexpr int32_t SearchBudget = 7500;

// The height stays 0 when there is no map or no height field.
Vec3 on_ground(float x, float z) {
    float h = 0.0f;
    if (TheTerrainMap)
        if (const HeightFieldClass* f = TheTerrainMap->height_field()) f->GetHeight(x, z, &h);
    return {x, h, z};
}

// With the map's origin at 0, cell (4, 2) has its centre at x 11.25 and z 6.25.
Vec3 cell_centre(const path_point& p) {
    const float ox = TheTerrainMap ? TheTerrainMap->origin_x : 0.0f;
    const float oz = TheTerrainMap ? TheTerrainMap->origin_z : 0.0f;
    return on_ground(static_cast<float>(p.x) * CellSize + ox + HalfCell, static_cast<float>(p.z) * CellSize + oz + HalfCell);
}

// The signs of the two differences alone count. Codes run round the compass from 0 at column -1
// through 2 at row -1 and 4 at column +1 to 6 at row +1, with the diagonals between; the same cell
// gives -1. The footprint table in path_look_ahead is indexed by these codes.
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

// Every cell about the cell one the requester may not step into (or off
// the map).
bool walled_in(int32_t x, int32_t z) {
    const movement_grid& grid = TheMovementGrid;
    // The requester is dereferenced untested, so it must be set before this is called, as
    // plan_move does on its first line.
    step_costs costs(grid, *grid.requester);
    for (int32_t dx = -1; dx <= 1; ++dx)
        for (int32_t dz = -1; dz <= 1; ++dz) {
            const int32_t nx = x + dx, nz = z + dz;
            // The cell itself is skipped and neighbours off the map count as closed. One neighbour
            // with a cost other than -1 is enough of a way in.
            if ((dx || dz) && nx >= 0 && nz >= 0 && nx < grid.width && nz < grid.height && costs.at(nx, nz) != -1)
                return false;
        }
    return true;
}

// Another unit stands on the cell.
bool taken_by_another(int32_t x, int32_t z, int32_t unit) {
    // Cells are stored column by column, so a step of one column is a whole depth further on. The
    // caller must have checked the map and the bounds.
    const int32_t cell = x * TheTerrainMap->depth + z;
    return (TheTerrainMap->cells[cell] & kCellOccupied) && TheMovementGrid.occupant(cell) != unit;
}

}  // namespace

// Searches the grid, lays a spline through the cells found, and fills path_cells and the path
// record from the same list, so all three must change together. When no way is found the old path
// is already gone and the unit is left without a spline.
void soldier::plan_move(const Vec3& from, const Vec3& point) {
    TheMovementGrid.requester = this;
    path_tripled = 0;
    release_path();
    // The point may be the unit's own reservation, which a new choice moves.
    Vec3 to = point;
    place_at(to);
    // A target nearer than one cell still gets its place above, but no path is planned to it.
    if (distance(from, to) < ShortestMove || !TheTerrainMap || TheTerrainMap->width <= 0) return;

    // The unit's own reservation would bar its way: lift it for the search.
    TheMovementGrid.release_reserved_cells(reserved_cell, *this);
    const path_point start = {TheTerrainMap->cell_x(from.x), TheTerrainMap->cell_z(from.z)};
    path_point goal = {TheTerrainMap->cell_x(to.x), TheTerrainMap->cell_z(to.z)};
    std::vector<path_point> cells;
    // A goal the unit may not enter is never reached: the search would
    // only spend its budget, or walk the unit beside it, for nothing.
    const bool goal_inside =
        goal.x >= 0 && goal.z >= 0 && goal.x < TheMovementGrid.width && goal.z < TheMovementGrid.height;
    // A man's goal that the men sent with him have walled in since he chose
    // it (they are bound for every cell about it) is one no way reaches, and
    // one another man stands on he may not enter: he takes the best free
    // cell near it instead, and does not end his move short of it.
    if (goal_inside && vehicle_kind == 0 && (walled_in(goal.x, goal.z) || taken_by_another(goal.x, goal.z, index))) {
        Vec3 near = to;
        choose_cover_cell(near, 3, facing, anim.stance, 0);
        place_at(near);
        // Choosing the new place may have reserved cells again, and those would bar the search
        // just as the first ones did.
        TheMovementGrid.release_reserved_cells(reserved_cell, *this);
        to = near;
        goal = {TheTerrainMap->cell_x(to.x), TheTerrainMap->cell_z(to.z)};
        TheMovementGrid.requester = this;
    }
    // The cost is asked afresh because the goal may have been changed just above; -1 means the
    // unit may not enter.
    if (goal_inside && step_costs(TheMovementGrid, *this).at(goal.x, goal.z) != -1) {
        path_request search;
        search.unit = this;
        // A search its budget cut off goes on where it stopped for a second
        // budget (a crossing far along a bank); past that it gives up with
        // the way to the cell nearest the goal, where the unit would
        // otherwise stand on its start for good.
        const auto call = [&](int32_t flags) {
            return path_finder::search(search, TheMovementGrid, start.x, start.z, goal.x, goal.z, SearchBudget, flags);
        };
        // The first success ends the chain. The result of the last call is not tested: whatever
        // points it leaves are taken as the path.
        if (!call(0) && !call(path_finder::kPastNodeLimit)) call(0);
        // The result is stored goal first; the path runs from its end.
        cells.assign(search.points.rbegin(), search.points.rend());
        // The points must be copied out before the request is freed.
        path_finder::free_request(search);
    }
    // Put back whether or not the search found a way; a negative cell means there is no
    // reservation.
    if (reserved_cell >= 0) TheMovementGrid.reserve_cells(reserved_cell, *this);
    // A path cut here no longer ends at the goal, so to_goal below turns false and the length is
    // measured to the last cell kept.
    if (cells.size() > static_cast<size_t>(path_finder::kNodeLimit)) cells.resize(path_finder::kNodeLimit);
    // A search that gave up where it began found no way at all; walked, that
    // path would keep the unit treading on its cell for the whole distance.
    const bool to_goal = !cells.empty() && cells.back() == goal;
    if (!to_goal && cells.size() == 1 && cells.front() == start) cells.clear();
    // Cells left after the cuts above. Eight of them make the path at least 20 units long, or
    // longer when the straight distance is greater.
    const int32_t n = static_cast<int32_t>(cells.size());
    // Paced over the way to where the path ends: to the point sent to only
    // when it gets there.
    path_length_units = std::max(static_cast<float>(n) * CellSize,
                                 to_goal || n == 0 ? distance(from, to) : distance(from, cell_centre(cells.back())));
    path_t = 0.001f;
    if (n == 0) return;

    std::vector<kit::V3d> control;
    control.reserve(static_cast<size_t>(n) * 3 + 1);
    // The curve starts from the unit's true position, not from its cell's centre, so the model
    // does not jump when the walk begins.
    control.push_back(kit::V3d(from.x, from.y, from.z));
    if (n > 3) {
        std::vector<Vec3> points;
        points.reserve(static_cast<size_t>(n));
        for (const path_point& c : cells) points.push_back(cell_centre(c));
        // Odd inner points move to the middle of their neighbours, which flattens the grid's
        // zigzag: centres at x 1.25, 3.75 and 3.75 put the middle one at 2.5. The neighbours have
        // even indexes and are not moved, so working in place is sound; the last point keeps its
        // place.
        for (size_t i = 1; i + 1 < points.size(); i += 2)
            points[i] = on_ground((points[i - 1].x + points[i + 1].x) * 0.5f, (points[i - 1].z + points[i + 1].z) * 0.5f);
        for (const Vec3& p : points) control.push_back(kit::V3d(p.x, p.y, p.z));
    } else {
        // Three cells or fewer give too few points by themselves, so each cell adds three: two
        // cells make six points and, with the start, seven.
        path_tripled = 1;
        for (int32_t i = 0; i < n; ++i) {
            const Vec3 a = cell_centre(cells[static_cast<size_t>(i)]);
            const Vec3 b = i + 1 < n ? cell_centre(cells[static_cast<size_t>(i + 1)]) : a;
            // From x 1.25 to 3.75 the points fall at about 1.25, 2.08 and 2.92. The last cell has
            // no next one and repeats its own centre three times.
            for (int32_t k = 0; k < 3; ++k) {
                const float f = static_cast<float>(k) / 3.0f;
                const Vec3 p = on_ground(a.x + (b.x - a.x) * f, a.z + (b.z - a.z) * f);
                control.push_back(kit::V3d(p.x, p.y, p.z));
            }
        }
    }
    // Index 1 exists because an empty path has already returned; first_path_point hands this value
    // out.
    path_second_point = {control[1].x, control[1].y, control[1].z};
    teleport_to(to);
    path_spline.reset(kit::Spline::Create(control));

    // Two entries more than the path has cells: entry n repeats the last cell so that every step
    // has a cell to compare with, and the one after keeps its default.
    path_cells.assign(static_cast<size_t>(n) + 2, path_cell{});
    for (int32_t i = 0; i <= n; ++i) {
        const path_point& c = cells[static_cast<size_t>(std::min(i, n - 1))];
        path_cells[static_cast<size_t>(i)] = {c.x, c.z, -1};
    }
    // The last step compares the final cell with its copy and so gets -1, which the look-ahead
    // takes as no direction.
    for (int32_t i = 0; i < n; ++i)
        path_cells[static_cast<size_t>(i)].direction =
            direction_code(path_cells[static_cast<size_t>(i)], path_cells[static_cast<size_t>(i + 1)]);
    // The two extra entries are left out of the count, so the cursor and the look-ahead do not run
    // into them.
    path_cell_count = n;
    path_cell_index = 0;
    // The unit keeps its path: the tick and the action runner ask whether
    // it has one. The model's frame is placed afresh on the new spline.
    path = new path_request;
    path->unit = this;
    // Goal first again, the order in which the search itself stores its points, while path_cells
    // runs from the start.
    path->points.assign(cells.rbegin(), cells.rend());
    path->path_length = static_cast<int16_t>(n - 1);
    anim.last_applied_frame = -1;
    // A destination behind is walked with the animation reversed; update_model then adds pi to the
    // path's heading so the unit keeps its back to the way.
    anim.play_direction = destination_behind() ? -1 : 1;
}

namespace anim_row {

stride_writes StrideWrites;

// Keeps the list sorted by row with one entry for a row: a later write replaces the stride in
// place. A stride the row already has is not stored.
void stride_writes::write(int32_t row, float stride) {
    if (anim_row::stride(row) == stride) return;
    auto at = std::lower_bound(rows.begin(), rows.end(), row,
                               [](const std::pair<int32_t, float>& w, int32_t r) { return w.first < r; });
    if (at != rows.end() && at->first == row)
        at->second = stride;
    else
        rows.insert(at, {row, stride});
}

}  // namespace anim_row

namespace {

constexpr float FramesPerSecond = 14.925373f;  // frames of 67 ms
// Seconds; animations shorter than this advance their frame index on each clock step.
constexpr float ShortAnimation = 0.5f;
constexpr float LargestClockStep = 20000.0f;
constexpr float ArrivalDistance = 0.8f;
constexpr float GunTurnRate = 0.22439769f;  // rad/s
constexpr float VehicleCrewStride = 2.021f;
constexpr float VehicleAcceleration = 0.7083f;
constexpr float LowestRamp = 0.2f;
constexpr int ElementSpeedColumn = 24;         // + stance
constexpr int ElementVehicleSpeedColumn = 27;  // + mobility class
constexpr int ElementKindColumn = 22;
constexpr int32_t LowObstacleFlag = 4;
constexpr int VehicleTopSpeed = 25;      // vehicle type: real
constexpr int VehicleTurnRate = 29;      // vehicle type: real, degrees per second
constexpr int VehicleMobilityClass = 33;
constexpr float StanceSpeed[3] = {2.5f, 1.48257f, 1.11111f};
constexpr uint32_t OccupiedBit = 1u << 15;
constexpr int32_t TrenchEdgeElement = 11;
constexpr int32_t OverWall = 53;
constexpr int32_t InsertActionRequest = 206;
constexpr uint32_t DividerKind = 2;

float frame_seconds() { return static_cast<float>(UnitStepMs) * 0.001f; }

bool in_walk(int32_t a) { return a == 2 || a == 15 || a == 19 || a == 25; }

const terrain_map* map_with_cells() {
    const terrain_map* m = TheTerrainMap;
    return m && m->cells && m->cell_count > 0 ? m : nullptr;
}

// Gives -1 without a map or outside it, which matches none of the element numbers tested below.
int32_t element_at(int32_t cell) {
    const terrain_map* m = map_with_cells();
    if (!m || cell < 0 || cell >= m->cell_count) return -1;
    return static_cast<int32_t>(m->cells[cell] & kCellElementMask);
}

const ElementRecord* element_record(int32_t cell) {
    const int32_t e = element_at(cell);
    return e >= 0 && elements_data_base ? &elements_data_base[e] : nullptr;
}

// A cell outside the map is never occupied.
bool occupied(int32_t cell) {
    const terrain_map* m = map_with_cells();
    return m && cell >= 0 && cell < m->cell_count && (m->cells[cell] & OccupiedBit) != 0;
}

vehicle* vehicle_of(const soldier& u) {
    return vehicle_at(u.own_vehicle);
}

// A heading of -0.5 becomes about 5.78. A value that is not finite becomes 0, so it cannot spread
// into the unit's facing.
float wrapped(float h) {
    if (!std::isfinite(h)) return 0.0f;
    h = std::fmod(h, TwoPi);
    return h < 0.0f ? h + TwoPi : h;
}

// Whether the shorter way from the heading to the target is toward smaller
// headings; the side flips where the difference passes pi.
bool target_lies_left(float heading, float target) {
    // From 0.1 to 6.2 the difference is 6.1, positive but more than pi, so the answer is left:
    // going down through zero is only about 0.18.
    const float diff = target - heading;
    return (diff < 0.0f) != (std::fabs(diff) > Pi);
}

// Forward is (sin h, -cos h).
float heading_of(const kit::V3d& axis) { return std::atan2(axis.x, -axis.z); }

}  // namespace

bool cell_is_element_11(int32_t cell) { return element_at(cell) == TrenchEdgeElement; }

bool cell_has_low_obstacle(int32_t cell) {
    const ElementRecord* e = element_record(cell);
    return e && ((*e)[ElementFlagsColumn] & LowObstacleFlag) && (*e)[ElementKindColumn] < 13;
}

bool cell_in_element_set_a(int32_t cell) {
    const int32_t e = element_at(cell);
    return e == 26 || e == 30 || e == 32 || e == 36 || e == 39 || e == 42;
}

bool cell_in_element_set_b(int32_t cell) {
    const int32_t e = element_at(cell);
    return e == 60 || e == 63 || e == 66;
}

bool cell_flag_bit_11(int32_t cell) {
    const ElementRecord* e = element_record(cell);
    return e && ((*e)[ElementFlagsColumn] & (1 << 11)) != 0;
}

bool cell_is_element_59_or_19(int32_t cell) {
    const int32_t e = element_at(cell);
    return e == 59 || e == 19;
}

// Gives 1 when the step goes onto element 17, 2 when it leaves it and 0 when nothing changes; a
// cell outside the map counts as not 17.
int32_t cells_element_17_change(int32_t first, int32_t second) {
    const bool a = element_at(first) == 17, b = element_at(second) == 17;
    if (a) return b ? 0 : 2;
    return b ? 1 : 0;
}

int32_t soldier::point_blocking_for_stance(const Vec3& point) const {
    const terrain_map* m = map_with_cells();
    if (!m) return -1;
    return cell_blocking_for_stance(m->cell_x(point.x), m->cell_z(point.z));
}

// The answer is -1 when nothing blocks, -2 when the cell's move flags do, or the number of the
// element whose speed in this stance is 0. Element numbers start at 0, so callers must compare
// with -1 and not test for zero.
int32_t soldier::cell_blocking_for_stance(int32_t column, int32_t row) const {
    const terrain_map* m = map_with_cells();
    if (!m || column < 0 || row < 0 || column >= m->width || row >= m->depth) return -1;
    const int32_t cell = column * m->depth + row;
    const int32_t e = element_at(cell);
    const int32_t s = std::clamp(anim.stance, 0, 2);
    if (elements_data_base && elements_data_base[e][ElementSpeedColumn + s] == 0) return e;
    return (m->cells[cell] & kCellMoveFlags) != 0 ? -2 : -1;
}

// The cursor moves forward and never back: at entry 5 it tries 6, 7 and 8, and it stays where it
// is when the unit stands on none of them.
void soldier::advance_path_cursor() {
    const terrain_map* m = TheTerrainMap;
    if (!m || path_cell_count <= 0) return;
    // Smoothing may cut a corner past a path cell: look a few entries on.
    const int32_t end = std::min<int32_t>({path_cell_count, static_cast<int32_t>(path_cells.size()), path_cell_index + 4});
    for (int32_t k = path_cell_index + 1; k < end; ++k) {
        const path_cell& e = path_cells[static_cast<size_t>(k)];
        if (e.column * m->depth + e.row == cell) {
            path_cell_index = k;
            return;
        }
    }
}

bool soldier::first_path_point(Vec3& point) const {
    if (!path_spline) return false;
    point = path_second_point;
    return true;
}

// Returns the distance for this tick and leaves in tick_speed_factor how fast the animation should
// run to match it. A man's distance comes from his row's stride, the ground and his stance; a crew
// with a path takes the vehicle's speed instead. update_model needs both results.
float soldier::step_distance() {
    anim.tick_speed_factor = anim.speed_ramp;
    const bool crew = vehicle_kind == 1 || vehicle_kind == 2;
    if (vehicle_kind == 1) {
        if (in_walk(anim.common_animation)) {
            const float f = anim.stance == 2 ? 1.5f : anim.stance == 1 ? 0.962f : 0.203f;
            anim.speed_factor_a = f;
            anim.speed_factor_b = f;
        } else {
            // Outside the walk animations the unit covers no ground, but its animation still runs
            // at full rate through the second factor.
            anim.speed_factor_a = 0.0f;
            anim.speed_factor_b = 1.0f;
        }
    }
    const float frame = frame_seconds();
    float d = 0.0f;
    if (anim.speed_factor_a != 0.0f) {
        const ElementRecord* e = element_record(cell);
        if (crew) {
            const vehicle* v = vehicle_of(*this);
            const int32_t mobility = v ? std::clamp(v->type[VehicleMobilityClass], 0, 4) : 0;
            const int32_t speed = e ? (*e)[ElementVehicleSpeedColumn + mobility] : 0;
            // The table holds percent, so 80 becomes 0.8 of the ramp. A speed of 0 leaves the
            // plain ramp set at the top.
            if (speed != 0) anim.tick_speed_factor = static_cast<float>(speed) * 0.01f * anim.speed_ramp;
        } else {
            const int32_t s = std::clamp(anim.stance, 0, 2);
            const int32_t speed = e ? (*e)[ElementSpeedColumn + s] : 0;
            // At 80 percent, full ramp and stance 1 the factor is 0.8 times 1.48257, about 1.19.
            if (speed != 0) anim.tick_speed_factor = static_cast<float>(speed) * 0.01f * anim.speed_ramp * StanceSpeed[s];
            d = anim_row::stride(anim.animation_row) * anim.tick_speed_factor * frame;
        }
    }
    if (crew && path_spline) {
        vehicle* v = vehicle_of(*this);
        // The stride must be in place before it is read below, where a stride of zero ends the
        // step with no distance.
        if (vehicle_kind == 2 && anim_row::record(anim.animation_row))
            anim_row::StrideWrites.write(anim.animation_row, VehicleCrewStride);
        if (v) {
            float top = v->type.real(VehicleTopSpeed);
            const float factor = scale_by_vehicle_pace(top);
            // Too fast is cut to the top at once, while a slower vehicle gains speed by the tick.
            // The last gain may pass the top a little, and the next tick cuts it back.
            if (v->current_speed > top)
                v->current_speed = top;
            else
                v->current_speed += VehicleAcceleration * factor * frame;
        }
        const float stride = anim_row::stride(anim.animation_row);
        // Both are divisors below, so zero has to leave here.
        if (stride == 0.0f || frame <= 0.0f) {
            anim.tick_speed_factor = 1.0f;
            return 0.0f;
        }
        d = (v ? v->current_speed : 0.0f) * anim.tick_speed_factor * frame;
        // Turns the distance back into an animation rate: 0.2 units with a stride of 2 and a tick
        // of 0.05 s give a factor of 2.
        anim.tick_speed_factor = d / (stride * frame);
    }
    // A unit that covers no ground plays its animation at its normal rate, whatever the ramp was.
    if (d == 0.0f) anim.tick_speed_factor = 1.0f;
    return d;
}

// Must follow step_distance in the tick, because it overwrites the speed factors set there. Kind 2
// turns in vehicle_turn_step instead, and a blend holds the turn back.
void soldier::turn_step() {
    if (vehicle_kind == 2 || aboard_vehicle != 0 || anim.blend_time_left > 0.0f || action != UNIT_ACT_TURN) return;
    float rate = GunTurnRate;
    if (vehicle_kind != 1) {
        const int32_t frames = anim_row::value(anim.animation_row, anim_row::Frames);
        // An animation of 30 frames gives half of pi per second, so half a turn takes about as
        // long as the animation plays. At least one frame is assumed, to keep the division
        // defined.
        rate = 15.0f / static_cast<float>(std::max(frames, 1)) * Pi;
    }
    const bool left = anim.turn_direction != 0;
    const float heading = wrapped(facing + (left ? -rate : rate) * frame_seconds());
    // While the target is still on the side being turned to, the step stands. Once it lies on the
    // other side the step went past it: turning right from 1.00 to 1.05 with the target at 1.03
    // lands exactly on 1.03.
    if (target_lies_left(heading, turn_heading) == left) {
        move_to(position, heading);
        if (vehicle_kind == 1) anim.speed_factor_b = anim.tick_speed_factor = 1.0f;
    } else {
        move_to(position, turn_heading);
        // Zero factors hold the animation still once the heading is reached.
        anim.speed_factor_b = anim.tick_speed_factor = 0.0f;
    }
}

void soldier::vehicle_turn_step() {
    if (vehicle_kind != 2) return;
    vehicle* v = vehicle_of(*this);
    if (!v) return;
    if (action != UNIT_ACT_TURN) {
        // Without a turn the step must read zero, or the last turn's value would stay behind.
        v->hull_turn_step = 0.0f;
        return;
    }
    // On the spot, at the type's rate whatever the pace (as `turn_toward`
    // timed it).
    anim.speed_factor_b = 1.0f;
    const float rate = v->type.real(VehicleTurnRate);
    const bool left = anim.turn_direction != 0;
    // The type's rate is in degrees: 30 a second over a tick of 0.05 s is 1.5 degrees, about 0.026
    // radians.
    float step = frame_seconds() * rate * RadiansPerDegree;
    if (left) step = -step;
    const float heading = wrapped(facing + step);
    if (target_lies_left(heading, turn_heading) == left) {
        move_to(position, heading);
    } else {
        move_to(position, turn_heading);
        step = 0.0f;
    }
    v->hull_turn_step = step;
}

// Reads the next few path cells, reacts to a unit standing on the next one, and slows or speeds up
// the ramp by what lies ahead. Men also change stance here and queue the step over a low obstacle.
// The path may be replaced or gone on return, so the caller must test the spline again.
int32_t soldier::path_look_ahead() {
    const terrain_map* m = map_with_cells();
    if (!m || path_cell_count <= 0 || path_cells.empty()) return 0;
    // Everything is read before the reaction to a blocker, which may plan
    // the path again or drop it.
    const int32_t last = std::min<int32_t>(path_cell_count, static_cast<int32_t>(path_cells.size())) - 1;
    // Reads beyond the last cell give the last cell, so near the end the later cells repeat it.
    const auto entry = [&](int32_t i) -> const path_cell& {
        return path_cells[static_cast<size_t>(std::clamp(i, 0, last))];
    };
    const auto cell_of = [&](const path_cell& p) { return p.column * m->depth + p.row; };
    const int32_t c0 = cell_of(entry(path_cell_index));
    int32_t later[3];
    for (int k = 0; k < 3; ++k) {
        const int32_t c = cell_of(entry(path_cell_index + 1 + k));
        // A cell equal to the current one is stored as 0, meaning nothing further ahead; at the
        // path's end this ends the look-ahead.
        later[k] = c == c0 ? 0 : c;
    }
    const int32_t c1 = later[0], c2 = later[1];
    const int32_t step_code[2] = {entry(path_cell_index).direction, entry(path_cell_index + 1).direction};
    if (c1 == 0) return 0;

    // No reaction when the unit already stands on that cell, nor when the occupant is the unit
    // itself or unknown.
    if (cell != c1 && occupied(c1)) {
        const int32_t who = TheMovementGrid.occupant(c1);
        if (who >= 0 && who != index) react_to_path_blocker(c1);
    }

    const bool crew = vehicle_kind == 1 || vehicle_kind == 2;
    float q = 1.0f;
    if (crew) {
        const int32_t w = TheMovementGrid.width > 0 ? TheMovementGrid.width : m->depth;
        // Tests the three cells a vehicle's block would newly cover when it steps from s in the
        // given direction. Code -1, the path's end, counts as free.
        const auto footprint_occupied = [&](int32_t s, int32_t code) {
            // Indexed by direction code, as column and row offsets from s: code 4, one column on,
            // looks at (1, 0), (1, -1) and (1, 1).
            static constexpr int32_t along[8][3][2] = {
                {{-1, 0}, {-1, -1}, {-1, 1}}, {{-1, -1}, {-2, -1}, {-1, -2}}, {{0, -1}, {-1, -1}, {1, -1}},
                {{1, -1}, {0, -1}, {1, 0}},   {{1, 0}, {1, -1}, {1, 1}},      {{1, 1}, {2, 1}, {1, 2}},
                {{0, 1}, {-1, 1}, {1, 1}},    {{-1, 1}, {-2, 1}, {-1, 2}}};
            if (code < 0 || code > 7) return false;
            // Its own block, where the way cuts a corner, is no one in its
            // way, as it is none to its path search.
            for (const auto& o : along[code]) {
                const int32_t c = s + o[0] * w + o[1];
                if (occupied(c) && TheMovementGrid.occupant(c) != index) return true;
            }
            return false;
        };
        if (footprint_occupied(c1, step_code[0])) q *= 0.95f;
        if (c2 != 0 && footprint_occupied(c2, step_code[1])) q *= 0.8f;
    } else {
        // For a man the nearer cell weighs more, 0.8 against 0.95; for a crew it is the other way
        // round. With both taken the factor is 0.76 either way.
        if (occupied(c1)) q = 0.8f;
        if (c2 != 0 && occupied(c2)) q *= 0.95f;
    }
    // Each blocked cell brings q to 0.95 or less, so this branch means a clear way. With a man's
    // next cell taken the ramp falls 1, 0.8, 0.64 and so on, and rests at 0.2 from the eighth
    // tick.
    if (q >= 0.96f)
        anim.speed_ramp = std::min(anim.speed_ramp * 1.1f, anim.ramp_limit);
    else
        anim.speed_ramp = std::max(anim.speed_ramp * q, LowestRamp);
    if (crew) return 0;

    // Changed one cell ahead, so the man has left stance 0 before he steps onto element 11.
    if (anim.stance == 0 && (cell_is_element_11(c0) || cell_is_element_11(c1))) {
        anim.set_stance(*this, 1);
        queue_action(UNIT_ACT_MOVE_AVG, -1, 0, 0);
    }

    // One step over at a time: the obstacle stays ahead for several ticks and would otherwise
    // queue the request again in each of them.
    if (anim.animation_id == OverWall || find_action_history(InsertActionRequest) >= 0) return 0;
    for (const int32_t c : {c0, c1}) {
        if (!cell_has_low_obstacle(c)) continue;
        const Vec3 forward = {std::sin(facing), 0.0f, -std::cos(facing)};
        // Facing 0 looks toward smaller z, so a man at z 10 probes from 8.9 to 7.0, half a unit
        // above his position.
        const Vec3 from = {position.x + forward.x * 1.1f, position.y + 0.5f, position.z + forward.z * 1.1f};
        const Vec3 to = {position.x + forward.x * 3.0f, position.y + 0.5f, position.z + forward.z * 3.0f};
        if (!Collideable::FindHits(from, to, DividerKind)) continue;
        // Distances are taken from the man's position, not from the start of the probe. The -1
        // stands for no hit so far, and a nearest hit beyond 2.5 is left for a later tick.
        float nearest = -1.0f;
        for (int k = 0; k < HitList.count; ++k) {
            const HitRecord& h = HitList.records[k];
            const float dx = h.x - position.x, dy = h.y - position.y, dz = h.z - position.z;
            const float dist = std::sqrt(dx * dx + dy * dy + dz * dz);
            if (nearest < 0.0f || dist < nearest) nearest = dist;
        }
        if (nearest < 0.0f || nearest > 2.5f) continue;
        if (anim.stance == 0 || anim.stance == 1) anim.set_stance(*this, 2);
        // Read after the stance change, so it holds the new stance and not the one he came with.
        anim.previous_stance = anim.stance;
        anim.inserted_animation = OverWall;
        queue_action(-1, InsertActionRequest, -10, 0);
        break;
    }
    return 0;
}

// One tick of the unit: distance, turn, animation clock and pose, then the place on the path or on
// open ground. The order matters, since the clock uses the factors the first two leave, and the
// path moves by the distance just computed.
void soldier::update_model() {
    if (aboard_vehicle != 0) return;
    const bool crew = vehicle_kind == 1 || vehicle_kind == 2;
    const int32_t dir = path_spline ? anim.play_direction : 1;
    const float frame = frame_seconds();
    anim.tick_speed_factor = 1.0f;
    const float d = step_distance();
    speed = frame > 0.0f ? d / frame : 0.0f;
    if (vehicle_kind == 2)
        vehicle_turn_step();
    else
        turn_step();

    // A blend holds the animation clock but not the walk: the path below still advances by d.
    if (anim.blend_time_left > 0.0f && !crew) {
        // A step of the blend for every loaded model; the clock waits.
        for (int32_t h = 0; h < 3; ++h)
            if (anim.clumps[h]) anim.blend_step(frame, *this);
        // Without a loaded model no blend step runs, so the time left would not go down and the
        // clock would wait for good.
        if (!anim.clumps[0] && !anim.clumps[1] && !anim.clumps[2]) anim.blend_time_left = 0.0f;
    } else {
        const int32_t row = anim.animation_row;
        const float stride = anim_row::stride(row);
        // On the move the animation advances by distance over stride, so the feet keep pace with
        // the ground: 0.1 units at a stride of 2 is 0.05 s.
        float a = d != 0.0f ? (stride != 0.0f ? d / stride : 0.0f)
                            : anim.speed_factor_b * anim.tick_speed_factor * frame;
        // Written as a negated range so that a value that is not a number fails it too and becomes
        // 0.
        if (!(a >= 0.0f && a <= LargestClockStep)) a = 0.0f;
        anim.pending_time += a;
        anim.animation_time += a;
        anim.frame_time = anim.animation_time * FramesPerSecond;
        if (anim.animation_time > static_cast<float>(anim.frame_index + 1) * anim.time_per_frame ||
            anim.animation_length < ShortAnimation)
            ++anim.frame_index;
        if (anim_row::value(row, anim_row::Loop) != 1 && anim.animation_time >= anim.animation_length) {
            on_animation_end();
            // Time left from the ended animation must not be added to whatever on_animation_end
            // has started.
            anim.pending_time = 0.0f;
        }
        // A man is posed when his frame index changes, and pending_time gathers the ticks between;
        // crews are posed on each tick.
        if (anim.frame_index != anim.last_applied_frame || crew) pose_models(dir);
    }
    const Vec3 p = position;
    const Vec3 forward = {std::sin(facing), 0.0f, -std::cos(facing)};
    // The posed model's parts turn to their angles, then move on.
    if (crew) update_wheels(0.0f);
    if (vehicle_kind == 2) {
        update_weapon_mounts();
        update_turret();
    }
    // The drawn model follows the parts where they now stand.
    if (crew && anim.clumps[model_slot >= 0 && model_slot < 3 ? model_slot : 0]) BattleDisplay().PlaceUnitModel(*this);
    if (path_spline) {
        // path_t is a fraction of the path: 0.1 units on a path of 20 add 0.005. A turn holds the
        // unit at its place on the curve.
        const float step = action == UNIT_ACT_TURN || path_length_units <= 0.0f ? 0.0f : d / path_length_units;
        if (crew) update_wheels(anim.play_direction == -1 ? -d : d);
        anim.speed_ramp = std::min(anim.speed_ramp * 1.02f, anim.ramp_limit);
        // The look-ahead may plan the path again round a blocker: the unit
        // then walks the new path from its start, or, when none was found,
        // stands where it is as a unit without a path does.
        if (path_look_ahead() == 0 && path_spline) path_t += step;
    }
    if (path_spline) {
        const int32_t walk = anim.play_direction;
        if (!anim.root_frames[model_slot >= 0 && model_slot < 3 ? model_slot : 0] && !anim.root_frame) {
            // Without a model the walk uses a bare frame, which must start at the unit's position
            // because its place is read back below.
            anim.walk_frame(-1)->modelling.pos = kit::V3d(p.x, p.y, p.z);
        }
        kit::Frame& root = *anim.walk_frame(model_slot);
        // At the end the frame keeps the place it was last given; the curve is not read beyond 1.
        if (path_t > 1.0f) {
            path_t = 1.0f;
        } else if (anim.frame_index != anim.last_applied_frame || crew) {
            root.modelling = path_spline->MatrixAt(path_t);
            root.UpdateObjects();
            anim.last_applied_frame = anim.frame_index;
        }
        const Vec3 at = {root.modelling.pos.x, root.modelling.pos.y, root.modelling.pos.z};
        // The curve gives the direction of travel; half a turn is added for a unit walking
        // backwards.
        const float along = heading_of(root.modelling.at) + (walk == -1 ? Pi : 0.0f);
        if (path_t >= 1.0f) {
            path_t -= 1.0f;
            if (anim.speed_factor_a > 0.0f) {
                // The unit is moved first, so that whatever on_path_finished starts begins from
                // the end of this path.
                move_to(at, along);
                on_path_finished();
            }
            return;
        }
        // The unit looks along its path just in a plain move. With a turn or fire at the head of
        // the queue, or a turn behind it, the present facing is kept so the path does not undo it.
        const bool face_path = action == UNIT_ACT_MOVE_AVG && actions[0].type != UNIT_ACT_TURN &&
                               actions[0].type != UNIT_ACT_FIRE && actions[1].type != UNIT_ACT_TURN;
        move_to(at, face_path ? along : facing);
        return;
    }

    const float dx = path_destination.x - p.x, dz = path_destination.z - p.z;
    if (dx * dx + dz * dz < ArrivalDistance * ArrivalDistance && action != UNIT_ACT_TURN) {
        // Height is left out of the arrival test. A unit whose animation has no stride is merely
        // standing there, so no arrival is reported for it.
        if (anim_row::stride(anim.animation_row) != 0.0f) on_path_finished();
        return;
    }
    const Vec3 q = {p.x + forward.x * d, p.y, p.z + forward.z * d};
    const terrain_map* m = TheTerrainMap;
    const bool inside = m && q.x > m->origin_x && q.x < m->origin_x + static_cast<float>(m->width) * CellSize &&
                        q.z > m->origin_z && q.z < m->origin_z + static_cast<float>(m->depth) * CellSize;
    // Without a path a crew in a turn may still shift by d, and then only to a point strictly
    // inside the map.
    if (inside && crew && action == UNIT_ACT_TURN) move_to(q, facing);
}

// Moves the loaded holders' clocks by the same pending time, in the direction given, and runs the
// weapon nodes for men. The time is used up at the end, so a second call poses without advancing.
void soldier::pose_models(int32_t dir) {
    const bool crew = vehicle_kind == 1 || vehicle_kind == 2;
    // The two direction values cancel out, the same test by which load_model_and_animation starts
    // from the end.
    const bool backwards = anim.direction_field + dir == 0;
    bool fire_step_done = false;
    for (int32_t h = 0; h < 3; ++h) {
        auto* hierarchy = static_cast<kit::AnimHierarchy*>(anim.hierarchies[h]);
        if (!anim.clumps[h] || !hierarchy) continue;
        if (backwards)
            hierarchy->SubTime(anim.pending_time);
        else
            hierarchy->AddTime(anim.pending_time);
        hierarchy->UpdateMatrices();
        // The companion in holder 2 does not fire, and crews do not use this step at all.
        if (!crew && h < 2) {
            anim.update_weapon_nodes(hierarchy, *this);
            fire_step_done = true;
        }
    }
    const int32_t current = model_slot >= 0 && model_slot < 3 ? model_slot : 0;
    // The hierarchy's own clock is copied when there is one; without it the time is counted on by
    // hand, so a unit with no readable model keeps a running clock.
    if (const auto* hierarchy = static_cast<const kit::AnimHierarchy*>(anim.hierarchies[current]);
        hierarchy && anim.clumps[current])
        anim.model_time = hierarchy->time;
    else
        anim.model_time += backwards ? -anim.pending_time : anim.pending_time;
    // A man whose model could not be read still fires on his fire frame.
    if (!crew && !fire_step_done) anim.update_weapon_nodes(nullptr, *this);
    anim.pending_time = 0.0f;
}

void soldier::on_path_finished() {
    using namespace order_rules;
    // Applies to a unit of a group when neither its own nor the group's order is a move and it is
    // not closing in. If it also stands without a path, there is no leg to end.
    if (full_group* g = group_of_unit(*this); g && !is_move_kind(current_kind()) &&
                                                    !is_move_kind(g->current_order_kind()) && !closing_in[0] &&
                                                    !stopped_short) {
        if (!turning_or_moving(action) && !has_path(*this)) return;
        // Held while the leg's end is handled, so a nested call skips this block; cleared again at
        // the end.
        stopped_short = 1;
    }
    move_direction = 1;
    // The finished path goes before on_leg_done, which can then plan the next leg without losing
    // it here.
    release_path();
    on_leg_done(0);
    stopped_short = 0;
}
