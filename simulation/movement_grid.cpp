// The battle's movement grid.
#include "simulation/movement_grid.h"

#include <algorithm>

#include "battlefield/data_base.h"
#include "battlefield/terrain_map.h"
#include "environment/terrain_element_grid.h"
#include "simulation/battle_record.h"
#include "simulation/battle_tables.h"
#include "simulation/full_group.h"
#include "simulation/soldier.h"
#include "simulation/vehicle.h"

// Keeps track of who reserves and who occupies each battle cell, and prices a step into it for one
// unit. build() takes elements and passability from the terrain; units then mark and clear cells
// through for_unit_cells, whose callbacks change the grid's cells and the TerrainCells bits
// together. rebuild_occupancy redoes those marks from the unit table. step_costs reads both to
// reject blocked cells and prices the rest by element, caching each price.
movement_grid TheMovementGrid;
int ShowPath = 0;

namespace {

constexpr int kSlowElement = 19;

// Element record positions the costs read.
constexpr int kElementHeight = 8;
constexpr int kConcealment = 9;  // + stance
constexpr int kInfantryPassable = 24;  // + stance
constexpr int kInfantryCost = 26;
constexpr int kVehicleTerm = 27;  // + movement class
constexpr int32_t kWaterFlag = 1 << 2;

// The stance as an index into the element's per-stance columns.
int stance_of(const soldier& unit) { return std::clamp(unit.anim.stance, 0, 3); }

}  // namespace

// While the grid is not built cell_count is 0, so the call does nothing.
void movement_grid_keep_element(int cell, int element) {
    if (TheMovementGrid.inside(cell)) TheMovementGrid.cells[size_t(cell)].element = uint8_t(element);
}

int32_t vehicle_movement_class(const soldier& unit) {
    const vehicle* v = vehicle_at(unit.own_vehicle);
    return v ? v->type[33] : 0;
}

// Releasing first means that a failed build leaves an empty grid rather than the previous one. The
// grid is taken as square: one size serves as width and height, and the numbering x * width + z
// relies on it.
bool movement_grid::build() {
    release();
    if (!TheTerrainMap || !TheTerrainMap->cells || !TheTerrainMap->element_grid()) return false;
    const terrain_map& map = *TheTerrainMap;
    const TerrainElementGrid& grid = *map.element_grid();
    width = height = grid.Columns();
    if (width != map.width || width <= 0) {
        width = height = 0;
        return false;
    }
    cell_count = width * height;
    row_starts.resize(size_t(height));
    for (int32_t r = 0; r < height; ++r) row_starts[size_t(r)] = r * width;
    cells.assign(size_t(cell_count), movement_cell{});
    for (int32_t x = 0; x < width; ++x) {
        for (int32_t z = 0; z < height; ++z) {
            movement_cell& c = cells[size_t(x * width + z)];
            const TerrainCell* t = grid.GetCell(x, z);
            c.element = t ? t->element : 0;
            for (int k = 0; k < 5; ++k)
                if (!map.neighbours_passable(x, z, k)) c.flags |= uint8_t(1u << k);
            // The side field cannot stay 0, which would read as reserved by side 0; kMoveNoSide
            // stores 2 << 5 = 64 instead.
            c.flags = uint8_t((c.flags & ~kMoveSideMask) | (kMoveNoSide << kMoveSideShift));
        }
    }
    return true;
}

void movement_grid::release() {
    cells.clear();
    cells.shrink_to_fit();
    row_starts.clear();
    width = height = cell_count = 0;
    requester = nullptr;
}

// Crossing a column edge goes unnoticed: with width 100, direction 2 from cell 299 gives 300, the
// first cell of the next column, so callers must check the edges.
int32_t movement_grid::neighbour_cell(int32_t c, int32_t direction) const {
    const int32_t n = width;
    switch (direction) {
        case 0: return c - n;
        case 1: return c - n + 1;
        case 2: return c + 1;
        case 3: return c + n + 1;
        case 4: return c + n;
        case 5: return c + n - 1;
        case 6: return c - 1;
        case 7: return c - n - 1;
        default: return c;
    }
}

template <class Mark>
void movement_grid::for_unit_cells(int32_t cell, const soldier& unit, Mark mark) {
    // The mark callbacks index cells and TerrainCells unchecked, so the bounds are tested in this
    // function.
    if (unit.aboard_vehicle == 1 || !inside(cell) || !TerrainCells) return;
    if (!unit.is_vehicle_unit()) {
        mark(cell);
        return;
    }
    // Column and row are checked apart so that the block cannot wrap round an edge: with width
    // 100, cell 200 is column 2, row 0, and 199 would belong to column 1.
    const int32_t x = cell / width, z = cell % width;
    for (int32_t dx = -1; dx <= 1; ++dx)
        for (int32_t dz = -1; dz <= 1; ++dz)
            if (x + dx >= 0 && x + dx < width && z + dz >= 0 && z + dz < height) mark((x + dx) * width + z + dz);
}

void movement_grid::reserve_cells(int32_t cell, const soldier& unit) {
    const uint8_t side = uint8_t((unit.side & 3) << kMoveSideShift);
    const uint8_t man = unit.is_vehicle_unit() ? 0 : kMoveReservedByMan;
    for_unit_cells(cell, unit, [&](int32_t c) {
        TerrainCells[c] |= kCellReserved;
        uint8_t& f = cells[size_t(c)].flags;
        // Only the class bits survive, so a new reservation replaces the old one whole. Side 1
        // gives 32 for a vehicle and 32 + 128 = 160 for a man.
        f = uint8_t((f & kMoveClassBits) | side | man);
    });
}

void movement_grid::release_reserved_cells(int32_t cell, const soldier& unit) {
    for_unit_cells(cell, unit, [&](int32_t c) {
        TerrainCells[c] &= ~kCellReserved;
        uint8_t& f = cells[size_t(c)].flags;
        f = uint8_t((f & kMoveClassBits) | (kMoveNoSide << kMoveSideShift));
    });
}

void movement_grid::mark_occupied_cells(int32_t cell, const soldier& unit) {
    for_unit_cells(cell, unit, [&](int32_t c) {
        TerrainCells[c] |= kCellOccupied;
        cells[size_t(c)].occupant = int16_t(unit.index);
    });
}

void movement_grid::clear_occupied_cells(int32_t cell, const soldier& unit) {
    const bool vehicle = unit.is_vehicle_unit();
    for_unit_cells(cell, unit, [&](int32_t c) {
        // A vehicle's block may overlap other units' cells: only its own go.
        if (vehicle && cells[size_t(c)].occupant != unit.index) return;
        TerrainCells[c] &= ~kCellOccupied;
        cells[size_t(c)].occupant = -1;
    });
}

// Wipes the marks but keeps the class bits, which come from the terrain, then takes the units in
// table order, so the first to claim a cell keeps it. A later standing unit gets make_room set; a
// later moving one gets only its reservation.
void movement_grid::rebuild_occupancy() {
    if (!built() || !TerrainCells) return;
    for (int32_t c = 0; c < cell_count; ++c) {
        movement_cell& m = cells[size_t(c)];
        m.occupant = -1;
        m.flags = uint8_t((m.flags & kMoveClassBits) | (kMoveNoSide << kMoveSideShift));
        TerrainCells[c] &= ~(kCellReserved | kCellOccupied);
    }
    if (!TheBattleRecord) return;
    const int32_t count = std::min(TheBattleRecord->unit_count, int32_t(MaxUnits));
    for (int32_t i = 0; i < count; ++i) {
        soldier* u = unit_table[i];
        if (!u) continue;
        const bool active = fit_or_wounded(*u) || u->vehicle_kind != 0;
        if (!active || u->surrendered || u->aboard_vehicle == 1) continue;
        const bool moving = u->action == UNIT_ACT_MOVE_AVG || u->actions[0].type == UNIT_ACT_MOVE_AVG ||
                            u->actions[1].type == UNIT_ACT_MOVE_AVG;
        const bool taken = inside(u->cell) && (TerrainCells[u->cell] & kCellOccupied);
        if (moving) {
            reserve_cells(u->reserved_cell, *u);
            if (!taken) mark_occupied_cells(u->cell, *u);
        } else if (taken) {
            u->make_room = 1;
        } else {
            mark_occupied_cells(u->cell, *u);
        }
    }
}

int32_t movement_grid::occupant(int32_t cell) const { return inside(cell) ? cells[size_t(cell)].occupant : -1; }

int32_t movement_grid::reserved_side(int32_t cell) const {
    return inside(cell) ? (cells[size_t(cell)].flags & kMoveSideMask) >> kMoveSideShift : kMoveNoSide;
}

int32_t movement_grid::cell_cost(int32_t x, int32_t z) const {
    if (!requester || x < 0 || z < 0 || x >= width || z >= height) return -1;
    return step_costs(*this, *requester).at(x, z);
}

// Keeps raw pointers into the grid's cells and the terrain words, so build() or release() makes
// the object unusable. A class whose column would fall outside 0 to 40 gets no vehicle term; class
// 2 reads column 27 + 2 = 29.
step_costs::step_costs(const movement_grid& grid, const soldier& unit)
    : grid_(grid),
      unit_(unit),
      cells_(grid.cells.data()),
      words_(TerrainCells),
      width_(grid.width),
      man_(unit.vehicle_kind == 0),
      stance_(stance_of(unit)),
      move_class_(man_ ? 0 : vehicle_movement_class(unit)),
      vehicle_term_(kVehicleTerm + move_class_ >= 0 && kVehicleTerm + move_class_ <= 40 ? kVehicleTerm + move_class_ : -1),
      slow_factor_(1) {
    // Only units of a steady group pay more for craters and slow ground: triple for vehicles and
    // crews, double on foot.
    const full_group* g = group_at(unit.group);
    if (g && g->orders.morale.state == group_morale::Steady) slow_factor_ = (unit.is_vehicle_unit() || unit.aboard_vehicle == 1) ? 3 : 2;
}

// The cost of a cell of element e that the requester may enter, kept for
// the next cell of the same element.
int32_t step_costs::element_cost(uint8_t e) {
    // Impassable elements are remembered too, since known_ and not the cost tells whether an entry
    // is filled.
    known_[e] = true;
    return by_element_[e] = cost_of_element(e);
}

// On dry ground a man with infantry cost 30 and concealment 40 pays 100 - 30 = 70 plus 100 - 4 =
// 96, so 166, or 332 on a crater with factor 2. For vehicle kind 2 concealment adds to the cost
// instead: 4, not 96.
int32_t step_costs::cost_of_element(uint8_t e) const {
    static const ElementRecord kNoElement{};
    const ElementRecord& row = elements_data_base ? elements_data_base[e] : kNoElement;
    int32_t cost;
    if (man_) {
        if (row[kInfantryPassable + stance_] == 0) return -1;
        cost = 100 - row[kInfantryCost];
        if (row[ElementFlagsColumn] & kWaterFlag) cost = row[kElementHeight] <= 12 ? 45 : -150;
    } else {
        cost = 100 - (vehicle_term_ >= 0 ? row[vehicle_term_] : 0);
    }
    int32_t d = row[kConcealment + stance_] / 10;
    if (unit_.vehicle_kind != 2) d = 100 - d;
    cost += d;
    // Multiplying a negative cost would make slow ground cheaper still, so only costs from 0 up
    // are scaled.
    if (cost >= 0 && (e == kCraterElement || e == kSlowElement)) cost *= slow_factor_;
    return cost;
}

// Whether the vehicle's class may enter the cell and its 3 x 3 block stand
// there.
bool step_costs::vehicle_fits(int32_t x, int32_t z, int32_t c) const {
    const soldier& r = unit_;
    const movement_grid& grid = grid_;
    const int32_t width = grid.width, height = grid.height;
    const int32_t k = move_class_;
    // Passability is tested for the centre cell only; the block below is tested for other units.
    if (k >= 0 && k <= 4 && (grid.cells[size_t(c)].flags & (1u << k))) return false;
    for (int32_t dx = -1; dx <= 1; ++dx) {
        for (int32_t dz = -1; dz <= 1; ++dz) {
            const int32_t bx = x + dx, bz = z + dz;
            // Block cells beyond these limits are skipped, not refused, so the map's edge does not
            // stop a vehicle. With width 100, kind 2 looks at columns 1 to 97.
            if (r.vehicle_kind == 2 ? (bx < 1 || bx > width - 3 || bz < 1 || bz > height - 3)
                                    : (bx < 0 || bx >= width || bz < 0 || bz >= height))
                continue;
            const int32_t b = bx * width + bz;
            const uint32_t w = words_[b];
            if (w & kCellNearObstacle) continue;
            // The requester's own body never blocks its way.
            const int32_t who = grid.cells[size_t(b)].occupant;
            const bool occupied = (w & kCellOccupied) && who != r.index;
            if (r.vehicle_kind == 2) {
                if (occupied) {
                    // Kind 2 may enter cells held by men of another side, but stops for its own
                    // side, any vehicle and an occupant that cannot be found.
                    const soldier* o = unit_at(who);
                    if (!o || o->side == r.side || o->is_vehicle_unit()) return false;
                }
                // Reservations follow the same rule: only one made by a man of another side lets
                // kind 2 through.
                if ((w & kCellReserved) &&
                    (grid.reserved_side(b) == r.side || !(grid.cells[size_t(b)].flags & kMoveReservedByMan)))
                    return false;
            } else if (r.vehicle_kind == 1 && (occupied || (w & kCellReserved))) {
                // Kind 1 is stopped by any other occupant or any reservation, whatever the side.
                return false;
            }
        }
    }
    return true;
}

int32_t terrain_cell_index_at(const Vec3& point) {
    if (!TheTerrainMap || TheTerrainMap->width <= 0) return -1;
    // Columns are multiplied by depth, which matches the grid's numbering while depth equals
    // width.
    return TheTerrainMap->cell_x(point.x) * TheTerrainMap->depth + TheTerrainMap->cell_z(point.z);
}
