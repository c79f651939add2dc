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

// The cells a unit can walk to from its own cell, over ground its kind may
// pass and round the cells others have reserved (the path search steps
// into neither). The walk keeps to the box around the unit's cell and the
// point, widened by the cover search's greatest radius: a cell beyond a
// river, or a wall, that only a long way round reaches is not reached; and
// the box's buffers, not the map's, are filled. The walk is made the first
// time a cell is asked for that the straight way does not reach.
template <class Passable>
class walk_reach {
public:
    walk_reach(const terrain_map& map, int32_t from, const Vec3& point, Passable passable)
        : map_(map), from_(from), passable_(passable) {
        const int32_t n = map.width, d = map.depth;
        if (from < 0 || from >= map.cell_count) {
            from_ = -1;
            return;
        }
        fx_ = from / d;
        fz_ = from % d;
        const int32_t px = std::clamp(map.cell_x(point.x), 0, n - 1), pz = std::clamp(map.cell_z(point.z), 0, d - 1);
        x0_ = std::max(std::min(fx_, px) - kMaxCoverRadius, 0);
        x1_ = std::min(std::max(fx_, px) + kMaxCoverRadius, n - 1);
        z0_ = std::max(std::min(fz_, pz) - kMaxCoverRadius, 0);
        z1_ = std::min(std::max(fz_, pz) + kMaxCoverRadius, d - 1);
    }

    bool known() const { return from_ >= 0; }

    bool reaches(int32_t cell) {
        if (from_ < 0 || cell < 0 || cell >= map_.cell_count) return false;
        const int32_t x = cell / map_.depth, z = cell % map_.depth;
        if (x < x0_ || x > x1_ || z < z0_ || z > z1_) return false;
        if (straight_way(x, z)) return true;
        if (!seen_.empty() && seen_[slot(x, z)]) return true;
        switch (near_way(cell)) {
            case Near::Open: return true;
            case Near::Closed: return false;
            case Near::Unknown: break;
        }
        walk(slot(x, z));
        return seen_[slot(x, z)] != 0;
    }

    // Of the cells reached that pass the test, the one nearest the point
    // by the squared distance of its corner; on equal distance the lowest
    // cell number. -1 when there is none.
    template <class Fits>
    int32_t nearest(const Vec3& point, Fits fits) {
        if (from_ < 0) return -1;
        walk(kWholeWalk);
        const int32_t d = map_.depth;
        int32_t best = -1;
        float best_distance = 0.0f;
        for (const int32_t cell : queue_) {
            if (!fits(cell)) continue;
            const float dx = float(cell / d) * 2.5f + map_.origin_x - point.x,
                        dz = float(cell % d) * 2.5f + map_.origin_z - point.z;
            const float distance = dx * dx + dz * dz;
            if (best < 0 || distance < best_distance || (distance == best_distance && cell < best)) {
                best = cell;
                best_distance = distance;
            }
        }
        return best;
    }

private:
    size_t slot(int32_t x, int32_t z) const { return size_t(x - x0_) * size_t(z1_ - z0_ + 1) + size_t(z - z0_); }

    // Diagonally, then straight on: a way of as many steps as the cell
    // lies off, on open ground the common case.
    bool straight_way(int32_t x, int32_t z) {
        int32_t cx = fx_, cz = fz_;
        while (cx != x || cz != z) {
            cx += (x > cx) - (x < cx);
            cz += (z > cz) - (z < cz);
            if (!passable_(cx * map_.depth + cz)) return false;
        }
        return true;
    }

    // The few cells about the cell that it opens onto: one of them the
    // straight way reaches (Open), or none and no more of them (Closed, a
    // cell walled in); else the whole walk must tell.
    enum class Near { Open, Closed, Unknown };
    Near near_way(int32_t cell) {
        constexpr size_t kNearCells = 48;
        const int32_t d = map_.depth;
        near_.clear();
        near_.push_back(cell);
        for (size_t k = 0; k < near_.size(); ++k) {
            const int32_t x = near_[k] / d, z = near_[k] % d;
            if (k > 0 && straight_way(x, z)) return Near::Open;
            for (int32_t sx = -1; sx <= 1; ++sx) {
                for (int32_t sz = -1; sz <= 1; ++sz) {
                    const int32_t nx = x + sx, nz = z + sz;
                    if ((sx == 0 && sz == 0) || nx < x0_ || nz < z0_ || nx > x1_ || nz > z1_) continue;
                    const int32_t next = nx * d + nz;
                    if (next == from_) return Near::Open;
                    if (!passable_(next) || std::find(near_.begin(), near_.end(), next) != near_.end()) continue;
                    if (near_.size() >= kNearCells) return Near::Unknown;
                    near_.push_back(next);
                }
            }
        }
        return Near::Closed;
    }

    // Walks on, breadth first, until the cell of the slot is reached or
    // no cell is left; a later call goes on where this one stopped.
    static constexpr size_t kWholeWalk = ~size_t{0};
    void walk(size_t target) {
        const int32_t d = map_.depth;
        if (seen_.empty()) {
            seen_.assign(size_t(x1_ - x0_ + 1) * size_t(z1_ - z0_ + 1), 0);
            queue_.push_back(from_);
            seen_[slot(fx_, fz_)] = 1;
        }
        for (; next_ < queue_.size(); ++next_) {
            if (target != kWholeWalk && seen_[target]) return;
            const int32_t x = queue_[next_] / d, z = queue_[next_] % d;
            for (int32_t sx = -1; sx <= 1; ++sx) {
                for (int32_t sz = -1; sz <= 1; ++sz) {
                    const int32_t nx = x + sx, nz = z + sz;
                    if ((sx == 0 && sz == 0) || nx < x0_ || nz < z0_ || nx > x1_ || nz > z1_) continue;
                    const int32_t next = nx * d + nz;
                    if (seen_[slot(nx, nz)] || !passable_(next)) continue;
                    seen_[slot(nx, nz)] = 1;
                    queue_.push_back(next);
                }
            }
        }
    }

    const terrain_map& map_;
    int32_t from_;
    Passable passable_;
    int32_t fx_ = 0, fz_ = 0, x0_ = 0, x1_ = 0, z0_ = 0, z1_ = 0;
    size_t next_ = 0;  // the first cell of the queue not yet walked from
    std::vector<int32_t> near_;
    std::vector<uint8_t> seen_;
    std::vector<int32_t> queue_;
};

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

    // Passable as the path finder steps: the ground, and for a man the
    // cells others are bound for (he may not step into them), not who
    // stands on it now.
    auto passable = [&](int32_t cell) {
        const uint32_t word = map->cells[cell];
        if (!vehicle)
            return elements_data_base[word & kCellElementMask][24 + stance] != 0 &&
                   (!(word & (kCellReserved | kCellBurning)) || (word & kCellNearObstacle));
        return !(grid.inside(cell) && move_class >= 0 && move_class <= 4 &&
                 (grid.cells[size_t(cell)].flags & (1u << move_class)));
    };
    // A unit placed, not walked, may be put anywhere; one that walks is sent
    // only where it can walk: a cell beyond water, or walled in by others'
    // cells, it would never reach, and its move would end where it stands.
    walk_reach<decltype(passable)> reach(*map, (flags & kCoverCellPlaced) ? -1 : cell, point, passable);
    auto reachable = [&](int32_t c) { return !reach.known() || reach.reaches(c); };

    int32_t place = 0;
    for (int32_t r = r0;; ++r) {
        if (r > kMaxCoverRadius) {
            // No cell near the point will do (among woods or an orchard none
            // does): the unit goes to the free cell nearest the point that it
            // can reach, or stays where it is. The last footprint's first
            // cell, a corner some 25 units off, may be one nobody can reach,
            // and every man sent there is sent to the same cell: a move
            // there never ends.
            walk_reach<decltype(passable)> all(*map, cell, point, passable);
            int32_t chosen = (reach.known() ? reach : all).nearest(point, [&](int32_t c) {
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
            if (value > best_score && qualifies(cell) && reachable(cell)) {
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
