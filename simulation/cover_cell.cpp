// The choice of a destination cell that gives a unit cover.
#include <algorithm>
#include <vector>

#include "battlefield/cover_map.h"
#include "battlefield/data_base.h"
#include "battlefield/octant.h"
#include "battlefield/terrain_map.h"
#include "core/random.h"
#include "simulation/battle_tables.h"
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

// Of the cells a unit can walk to from its own cell (over cells its ground
// lets it pass, as the path finder steps), the one that passes the test
// nearest the point, by the squared distance of its corner; on equal
// distance the lowest cell number. -1 when there is none. The walk keeps to
// the box around the unit's cell and the point, widened by the cover
// search's greatest radius: its buffers are the box's, not the map's.
template <class Passable, class Fits>
int32_t nearest_reachable_cell(const terrain_map& map, int32_t from, const Vec3& point, Passable passable, Fits fits) {
    const int32_t n = map.width, d = map.depth;
    if (from < 0 || from >= map.cell_count) return -1;
    const int32_t fx = from / d, fz = from % d;
    const int32_t px = std::clamp(map.cell_x(point.x), 0, n - 1), pz = std::clamp(map.cell_z(point.z), 0, d - 1);
    const int32_t x0 = std::max(std::min(fx, px) - kMaxCoverRadius, 0),
                  x1 = std::min(std::max(fx, px) + kMaxCoverRadius, n - 1);
    const int32_t z0 = std::max(std::min(fz, pz) - kMaxCoverRadius, 0),
                  z1 = std::min(std::max(fz, pz) + kMaxCoverRadius, d - 1);
    const int32_t span = z1 - z0 + 1;
    const auto slot = [&](int32_t x, int32_t z) { return size_t(x - x0) * size_t(span) + size_t(z - z0); };
    std::vector<uint8_t> seen(size_t(x1 - x0 + 1) * size_t(span), 0);
    std::vector<int32_t> queue{from};
    seen[slot(fx, fz)] = 1;
    int32_t best = -1;
    float best_distance = 0.0f;
    for (size_t k = 0; k < queue.size(); ++k) {
        const int32_t cell = queue[k];
        const int32_t x = cell / d, z = cell % d;
        if (fits(cell)) {
            const float dx = float(x) * 2.5f + map.origin_x - point.x, dz = float(z) * 2.5f + map.origin_z - point.z;
            const float distance = dx * dx + dz * dz;
            if (best < 0 || distance < best_distance || (distance == best_distance && cell < best)) {
                best = cell;
                best_distance = distance;
            }
        }
        for (int32_t sx = -1; sx <= 1; ++sx) {
            for (int32_t sz = -1; sz <= 1; ++sz) {
                const int32_t nx = x + sx, nz = z + sz;
                if ((sx == 0 && sz == 0) || nx < x0 || nz < z0 || nx > x1 || nz > z1) continue;
                const int32_t next = nx * d + nz;
                if (seen[slot(nx, nz)] || !passable(next)) continue;
                seen[slot(nx, nz)] = 1;
                queue.push_back(next);
            }
        }
    }
    return best;
}

}  // namespace

int32_t soldier::choose_cover_cell(Vec3& point, int32_t radius, float heading, int32_t weight_class, int32_t) {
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
        // The path search takes the cell as its goal: a cell it refuses is
        // one the unit would never set out for.
        return !grid.built() || costs.at(cell / n, cell % n) != -1;
    };
    auto qualifies = [&](int32_t cell) {
        const ElementRecord& e = elements_data_base[map->cells[cell] & kCellElementMask];
        return !(e[ElementFlagsColumn] & (1 << 2)) && may_stand(cell);
    };
    auto score = [&](int32_t cell) {
        const ElementRecord& e = elements_data_base[map->cells[cell] & kCellElementMask];
        const uint8_t* c = CoverCells ? CoverCells[cell].bytes : nullptr;
        const int32_t blocked = c ? c[2 * octant] : 0, distance = c ? c[2 * octant + 1] : 0;
        return e[9 + stance] / 4 + distance * m + e[13 + stance] * 10 - blocked / dv + 255;
    };

    // Passable as the path finder steps: the ground, not who stands on it.
    auto passable = [&](int32_t cell) {
        if (!vehicle) return elements_data_base[map->cells[cell] & kCellElementMask][24 + stance] != 0;
        return !(grid.inside(cell) && move_class >= 0 && move_class <= 4 &&
                 (grid.cells[size_t(cell)].flags & (1u << move_class)));
    };

    int32_t place = 0;
    for (int32_t r = r0;; ++r) {
        if (r > kMaxCoverRadius) {
            // No cell near the point will do (among woods or an orchard none
            // does): the unit goes to the free cell nearest the point that it
            // can reach, or stays where it is. The last footprint's first
            // cell, a corner some 25 units off, may be one nobody can reach,
            // and every man sent there is sent to the same cell: a move
            // there never ends.
            int32_t chosen = nearest_reachable_cell(*map, cell, point, passable, [&](int32_t c) {
                return may_stand(c) && (!vehicle || (c / n >= 2 && c / n <= n - 2));
            });
            if (chosen < 0) chosen = cell >= 0 && cell < map->cell_count ? cell : map->footprint[0];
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
