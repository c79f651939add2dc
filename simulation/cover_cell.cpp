// The choice of a destination cell that gives a unit cover.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "battlefield/cover_map.h"
#include "battlefield/data_base.h"
#include "battlefield/octant.h"
#include "battlefield/terrain_map.h"
#include "core/random.h"
#include "simulation/battle_tables.h"
#include "simulation/full_group.h"
#include "simulation/movement_grid.h"
#include "simulation/soldier.h"

namespace {

constexpr int32_t kMaxCoverRadius = 20;
// (distance weight, blocked-share divisor) by weight class 0-2.
constexpr int32_t kCoverWeights[3][2] = {{2, 20}, {4, 10}, {10, 5}};

bool enemy_man(const soldier& unit, int32_t index) {
    const soldier* o = unit_at(index);
    return o && o->side != unit.side && !o->is_vehicle_unit() && o->aboard_vehicle != 1;
}

// Water reaching no farther than this many cells from the point is a pond.
constexpr int32_t kPondReach = 20;

// The dry cell beside the water joined to the cell (in water) nearest it,
// where that water lies within kPondReach of it; -1 where it reaches
// farther (a river). Near-equal shores go to the one nearer the leader
// (lx, lz), so that men sent to points a little apart take the same one.
template <typename Water>
int32_t nearest_shore_of_pond(int32_t from, float lx, float lz, const Water& water) {
    const terrain_map& map = *TheTerrainMap;
    const int32_t n = map.width, fx = from / n, fz = from % n, side = 2 * kPondReach + 1;
    std::vector<uint8_t> seen(size_t(side) * size_t(side), 0);
    std::vector<int32_t> open{from};
    seen[size_t(kPondReach) * size_t(side) + size_t(kPondReach)] = 1;
    int32_t best = -1;
    float best_d = 0.0f;
    for (size_t k = 0; k < open.size(); ++k) {
        const int32_t x = open[k] / n, z = open[k] % n;
        for (int32_t dx = -1; dx <= 1; ++dx)
            for (int32_t dz = -1; dz <= 1; ++dz) {
                const int32_t cx = x + dx, cz = z + dz;
                if ((!dx && !dz) || cx < 0 || cz < 0 || cx >= n || cz >= map.depth) continue;
                if (std::abs(cx - fx) > kPondReach || std::abs(cz - fz) > kPondReach) return -1;
                uint8_t& s = seen[size_t(cx - fx + kPondReach) * size_t(side) + size_t(cz - fz + kPondReach)];
                if (s) continue;
                s = 1;
                const int32_t c = cx * n + cz;
                if (water(c)) {
                    open.push_back(c);
                    continue;
                }
                const float d = std::hypot(float(cx - fx), float(cz - fz)) +
                                0.2f * std::hypot(float(cx) - lx, float(cz) - lz);
                if (best < 0 || d < best_d || (d == best_d && c < best)) {
                    best = c;
                    best_d = d;
                }
            }
    }
    return best;
}

// The group's first fit or wounded man, else the unit itself.
const soldier& leader_of(const soldier& unit) {
    if (const full_group* g = group_at(unit.group))
        for (const soldier* u = g->first_unit; u; u = u->next_in_group)
            if (fit_or_wounded(*u) && !u->is_vehicle_unit() && u->aboard_vehicle != 1) return *u;
    return unit;
}

}  // namespace

int32_t soldier::choose_cover_cell(Vec3& point, int32_t radius, float heading, int32_t weight_class, int32_t flags) {
    terrain_map* map = TheTerrainMap;
    if (aboard_vehicle == 1 || !map || !map->cells || !elements_data_base) return -1;
    const int32_t r0 = std::max(radius, 2);
    const int octant = angle_to_octant(heading);
    if (weight_class < 0 || weight_class > 2) weight_class = 1;
    const int32_t m = kCoverWeights[weight_class][0], dv = kCoverWeights[weight_class][1];
    const int stance = std::clamp(anim.stance, 0, 3);
    const bool vehicle = is_vehicle_unit();
    const int32_t move_class = vehicle ? vehicle_movement_class(*this) : 0;
    movement_grid& grid = TheMovementGrid;
    const int32_t n = map->width;
    // The unit's own reservation would bar the cells about it, as it would
    // its path search: lifted while the cell is chosen.
    struct Lift {
        movement_grid& grid;
        const soldier& unit;
        int32_t cell;
        bool lifted;
        ~Lift() {
            if (lifted) grid.reserve_cells(cell, unit);
        }
    } lift{grid, *this, reserved_cell,
           grid.built() && grid.inside(reserved_cell) && (map->cells[reserved_cell] & kCellReserved) &&
               grid.reserved_side(reserved_cell) == side};
    if (lift.lifted) grid.release_reserved_cells(reserved_cell, *this);
    step_costs costs(grid, *this);

    // A cell the unit may be sent to stand in, woods and orchards included.
    auto may_stand = [&](int32_t cell) {
        const uint32_t word = map->cells[cell];
        const ElementRecord& e = elements_data_base[word & kCellElementMask];
        if (word & kCellBurning) return false;
        if (!vehicle && e[24 + stance] == 0) return false;
        if (vehicle) {
            const bool class_bit = grid.inside(cell) && move_class >= 0 && move_class <= 4 &&
                                   (grid.cells[size_t(cell)].flags & (1u << move_class));
            const int32_t p = 27 + move_class;
            if (class_bit || p < 0 || p > 40 || e[p] == 0) return false;
        }
        const bool driver = vehicle_kind == 2;
        if ((word & kCellOccupied) && !(driver && enemy_man(*this, grid.occupant(cell)))) return false;
        if (word & kCellReserved) {
            const int32_t side_field = grid.reserved_side(cell);
            const bool by_enemy_man = side_field != side && side_field != kMoveNoSide && grid.inside(cell) &&
                                      (grid.cells[size_t(cell)].flags & kMoveReservedByMan);
            if (!(driver && by_enemy_man)) return false;
        }
        // The path search takes the cell as its goal: a cell it refuses, or
        // one it can step into from no cell about it (walled in, or ringed
        // by cells others are bound for), is one the unit would never reach.
        if (!grid.built()) return true;
        const int32_t x = cell / n, z = cell % n;
        if (costs.at(x, z) == -1) return false;
        for (int32_t dx = -1; dx <= 1; ++dx)
            for (int32_t dz = -1; dz <= 1; ++dz)
                if ((dx || dz) && x + dx >= 0 && z + dz >= 0 && x + dx < n && z + dz < map->depth &&
                    costs.at(x + dx, z + dz) != -1)
                    return true;
        return false;
    };
    auto water = [&](int32_t cell) {
        return (elements_data_base[map->cells[cell] & kCellElementMask][ElementFlagsColumn] & (1 << 2)) != 0;
    };
    auto cell_of = [&](float x, float z) { return map->cell_x(x) * n + map->cell_z(z); };
    // A point in water no man is sent to stand in (a river, a pond, a
    // ford) has cells about it on either side: each man, from his own
    // draw, would take his on either, and those across would go round by
    // a crossing, the group split for good. The men's cells lie about the
    // first cell out of the water toward their leader, none across it.
    int32_t bank = -1;
    if ((flags & CoverOwnBank) && !vehicle && water(cell_of(point.x, point.z))) {
        // Water all within reach of the point is a pond: the men go to the
        // dry cell nearest the point, wherever round it that lies.
        const soldier& leader = leader_of(*this);
        bank = nearest_shore_of_pond(cell_of(point.x, point.z), (leader.position.x - map->origin_x) / 2.5f,
                                     (leader.position.z - map->origin_z) / 2.5f, water);
        const float dx = leader.position.x - point.x, dz = leader.position.z - point.z;
        const int32_t steps = int32_t(std::sqrt(dx * dx + dz * dz) / 1.25f);
        // Else the first dry cell toward the group's leader: on his bank.
        for (int32_t k = 1; k <= steps && bank < 0; ++k) {
            const float t = float(k) / float(steps);
            const int32_t c = cell_of(point.x + dx * t, point.z + dz * t);
            if (!water(c)) bank = c;
        }
        if (bank >= 0) {
            point.x = float(bank / n) * 2.5f + map->origin_x + 1.25f;
            point.z = float(bank % n) * 2.5f + map->origin_z + 1.25f;
        }
    }
    // The way from the cell to that bank's cell crosses no water.
    auto across = [&](int32_t cell) {
        if (bank < 0) return false;
        const float x0 = float(cell / n), z0 = float(cell % n), dx = float(bank / n) - x0, dz = float(bank % n) - z0;
        const int32_t steps = int32_t(std::max(std::fabs(dx), std::fabs(dz))) * 2;
        for (int32_t k = 1; k < steps; ++k) {
            const float t = float(k) / float(steps);
            const int32_t c = int32_t(x0 + dx * t + 0.5f) * n + int32_t(z0 + dz * t + 0.5f);
            if (water(c)) return true;
        }
        return false;
    };
    auto qualifies = [&](int32_t cell) {
        return !water(cell) && may_stand(cell) && !across(cell);
    };
    auto score = [&](int32_t cell) {
        const ElementRecord& e = elements_data_base[map->cells[cell] & kCellElementMask];
        const uint8_t* c = CoverCells ? CoverCells[cell].bytes : nullptr;
        const int32_t blocked = c ? c[2 * octant] : 0, distance = c ? c[2 * octant + 1] : 0;
        return e[9 + stance] / 4 + distance * m + e[13 + stance] * 10 - blocked / dv + 255;
    };

    int32_t place = 0;
    for (int32_t r = r0;; ++r) {
        if (r > kMaxCoverRadius) {
            // No cell near the point will do (deep in woods or water none
            // does): the unit takes the cell nearest the point it can stand
            // on, however far out. The footprint's first cell, a corner some
            // 25 units off, may be one nobody can stand on, and every man
            // sent there is sent to the same cell: a move there never ends;
            // the unit's own cell is, before it is first placed, one at the
            // map's edge.
            const int32_t ci = map->cell_x(point.x), cj = map->cell_z(point.z);
            int32_t chosen = -1;
            float nearest = 0.0f;
            auto consider = [&](int32_t x, int32_t z) {
                if (x < 0 || z < 0 || x >= n || z >= map->depth) return;
                const int32_t c = x * n + z;
                if (!may_stand(c) || (vehicle && (x < 2 || x > n - 2))) return;
                const float dx = float(x) * 2.5f + map->origin_x - point.x,
                            dz = float(z) * 2.5f + map->origin_z - point.z;
                if (chosen < 0 || dx * dx + dz * dz < nearest || (dx * dx + dz * dz == nearest && c < chosen)) {
                    chosen = c;
                    nearest = dx * dx + dz * dz;
                }
            };
            // Ring k holds the cells k columns or rows off the point's; none
            // of ring k lies nearer than k - 1 cells.
            const int32_t rings = std::max(n, map->depth);
            for (int32_t k = 0; k < rings; ++k) {
                const float inner = float(k - 1) * 2.5f;
                if (chosen >= 0 && k > 1 && inner * inner > nearest) break;
                for (int32_t d = -k; d <= k; ++d) {
                    consider(ci + d, cj - k);
                    if (k) consider(ci + d, cj + k);
                    if (d != -k && d != k) {
                        consider(ci - k, cj + d);
                        consider(ci + k, cj + d);
                    }
                }
            }
            const bool stands = last_cell >= 0 && cell >= 0 && cell < map->cell_count;
            if (chosen < 0) chosen = stands ? cell : map->footprint[0];
            point.x = float(chosen / n) * 2.5f + map->origin_x;
            point.z = float(chosen % n) * 2.5f + map->origin_z;
            return 0;
        }
        // The list is cut to the map's size, so every entry lies inside it.
        const int32_t count = map->footprint_cells(point, r);
        if (count <= 0) return -1;
        const int32_t start = DrawCrtRand() % count;
        int32_t best = -1, best_score = 0;
        for (int32_t v = 0; v < count; ++v) {
            const int32_t at = (start + v) % count;
            const int32_t cell = map->footprint[at];
            const int32_t value = score(cell);
            if (value > best_score && qualifies(cell)) {
                best = at;
                best_score = value;
            }
        }
        if (best < 0) continue;
        const int32_t column = map->footprint[best] / n;
        if (!vehicle || (column >= 2 && column <= n - 2)) {
            place = best;
            break;
        }
    }
    const int32_t cell = map->footprint[place];
    point.x = float(cell / n) * 2.5f + map->origin_x;
    point.z = float(cell % n) * 2.5f + map->origin_z;
    return place;
}
