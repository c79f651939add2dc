#pragma once
// The battle's movement grid: for every terrain cell, the vehicle movement
// classes that cannot pass it, who has reserved it and who stands in it. The
// terrain map's cell words carry two matching bits (14 reserved, 15
// occupied) so that other code tests occupancy without the grid.
//
// Cells are numbered like the terrain map's: the cell of column x and row z
// is x x N + z.
#include <cstdint>
#include <vector>

#include "battlefield/terrain_map.h"
#include "environment/geometry.h"

class soldier;

// Byte 0 of a movement cell.
constexpr uint8_t kMoveClassBits = 0x1F;  // bit k: impassable for movement class k
constexpr int kMoveSideShift = 5;         // bits 5-6: side that reserved the cell
constexpr uint8_t kMoveSideMask = 3u << kMoveSideShift;
constexpr uint8_t kMoveReservedByMan = 1u << 7;
constexpr int32_t kMoveNoSide = 2;

// Terrain-word bits the grid keeps in step with its cells.
constexpr uint32_t kCellReserved = 1u << 14;
constexpr uint32_t kCellOccupied = 1u << 15;

struct movement_cell {
    uint8_t flags = 0;
    uint8_t element = 0;
    int16_t occupant = -1;
};

class movement_grid {
public:
    // From the terrain map and its element grid (battle start, map preview);
    // false without a built map.
    bool build();
    void release();
    bool built() const { return !cells.empty(); }

    // Neighbour of a cell in direction 0-7 (0 = c - N, clockwise); any other
    // direction gives the cell itself. No bounds are applied.
    int32_t neighbour_cell(int32_t cell, int32_t direction) const;

    // The marking operations. Crewmen mark nothing, a vehicle unit marks the
    // 3 x 3 block around the cell, anyone else the cell alone; cells outside
    // the map are left out.
    void reserve_cells(int32_t cell, const soldier& unit);
    void release_reserved_cells(int32_t cell, const soldier& unit);
    void mark_occupied_cells(int32_t cell, const soldier& unit);
    void clear_occupied_cells(int32_t cell, const soldier& unit);
    // Every reservation and occupant marked afresh from the unit table.
    void rebuild_occupancy();

    // Step cost of the cell for the requester; -1 impassable (any other
    // value, a negative one too, is passable).
    int32_t cell_cost(int32_t x, int32_t z) const;

    // The unit standing in the cell; -1 none or outside the map.
    int32_t occupant(int32_t cell) const;
    int32_t reserved_side(int32_t cell) const;
    bool inside(int32_t cell) const { return cell >= 0 && cell < cell_count; }

    std::vector<int32_t> row_starts;  // entry r = r x N
    int32_t width = 0;
    int32_t height = 0;
    int32_t cell_count = 0;
    const soldier* requester = nullptr;  // whose costs cell_cost gives
    std::vector<movement_cell> cells;

private:
    template <class Mark>
    void for_unit_cells(int32_t cell, const soldier& unit, Mark mark);
};

// cell_cost with the requester's part worked out once, for the path finder's
// many cells in a row, and the part that depends on the cell's element alone
// kept per element. Good while the requester and the cells' data stand
// still; the cells asked for must lie inside the grid.
class step_costs {
public:
    step_costs(const movement_grid& grid, const soldier& unit);
    int32_t at(int32_t x, int32_t z) {
        if (!words_) return -1;
        const int32_t c = x * width_ + z;
        const uint8_t e = cells_[c].element;
        if (man_) {
            const uint32_t w = words_[c];
            if ((w & (kCellReserved | kCellOccupied | kCellBurning)) && !(w & kCellNearObstacle)) return -1;
        } else if (!vehicle_fits(x, z, c)) {
            return -1;
        }
        return known_[e] ? by_element_[e] : element_cost(e);
    }

private:
    bool vehicle_fits(int32_t x, int32_t z, int32_t c) const;
    int32_t element_cost(uint8_t e);
    int32_t cost_of_element(uint8_t e) const;

    const movement_grid& grid_;
    const soldier& unit_;
    const movement_cell* cells_;
    const uint32_t* words_;  // the terrain words; none: nothing passable
    int32_t width_;
    bool man_;
    int stance_;
    int32_t move_class_;
    int32_t vehicle_term_;  // its position in the element record, -1 none
    int32_t slow_factor_;   // on craters and slow ground
    bool known_[256] = {};
    int32_t by_element_[256];
};

// One per battle; empty before the battle starts and after teardown.
extern movement_grid TheMovementGrid;
// Keeps TheMovementGrid's element byte of a cell as the terrain map changes
// it: the battle's wiring makes it the map's CellElementChanged.
void movement_grid_keep_element(int cell, int element);

// The movement class (0-4) of a vehicle unit's vehicle; 0 without one.
int32_t vehicle_movement_class(const soldier& unit);

// The terrain cell of a world point; a point off the map is put on its
// nearest edge cell. -1 while there is no map.
int32_t terrain_cell_index_at(const Vec3& point);

// The path finder's debug markers show paths while this is set (console
// "dsp"); off at start.
extern int ShowPath;
