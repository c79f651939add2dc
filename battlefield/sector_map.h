#pragma once
// The sector and region danger grids: one sector per 4 x 4 terrain cells,
// one region per 3 x 3 sectors. Each cell of either grid records the side
// that owns the ground and, per side slot, a current danger that jumps at
// blasts and casualties and decays toward a floor that only casualties
// raise. Combat writes them, the tick decays them, the flags and a periodic
// pass decide the owners.
//
// Danger values run from 0 to 1,000; floors stay at most 500.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "environment/geometry.h"

class terrain_map;
class region_map;

constexpr int kDangerSlots = 4;

// Owner bytes besides the sides 0 and 1.
constexpr uint8_t kOwnerNeither = 2;
constexpr uint8_t kOwnerContested = 254;  // reads -2 as a signed byte
constexpr uint8_t kOwnerNone = 255;       // reads -1

struct grid_cell {
    uint8_t owner = kOwnerNone;
    int32_t current[kDangerSlots] = {};
    int32_t floor[kDangerSlots] = {};
};

// What the grids read of a unit. The unit records live in the simulation
// above this folder, which fills these views for the grids.
struct sector_unit {
    int32_t index = -1;
    int32_t side = -1;
    int32_t cell = -1;  // the terrain cell it stands in
    int32_t sector_index = -1;
    int32_t rank = 0;
    int32_t aboard_vehicle = 0;  // 1: a crewman riding in a vehicle
    int32_t vehicle_kind = 0;    // 1-3: the unit that stands for a vehicle or gun
    int32_t health = 0;          // 1 fit, 2 wounded, 3 incapacitated, 4 dead
    uint8_t surrendered = 0;

    bool is_vehicle_unit() const { return vehicle_kind >= 1 && vehicle_kind <= 3; }
};

// A knocked-out vehicle: its side and its vehicle unit.
struct sector_vehicle {
    int32_t side = -1;
    sector_unit unit;
};

// The running battle as the grids read it: the scenario's units and the
// movement grid's occupants. The battle installs one; tests give their own.
class sector_units {
public:
    virtual ~sector_units() = default;
    // The scenario's unit count; unit numbers from it on are not counted.
    virtual int32_t unit_count() const = 0;
    // The unit in a slot of the unit table; false for an empty slot.
    virtual bool unit(int32_t index, sector_unit* out) const = 0;
    // The slots of the battle's unit list, in its order.
    virtual void battle_units(std::vector<int32_t>& out) const = 0;
    // The unit on a terrain cell of the movement grid; -1 none.
    virtual int32_t occupant(int32_t cell) const = 0;
};

// Null while nothing is installed: no unit is seen.
extern const sector_units* TheSectorUnits;

class sector_map {
public:
    // Sizes the grid from TheTerrainMap, then builds TheRegionMap over it.
    void build();
    // The same from a given terrain map and region map (either may be null).
    void build(const terrain_map* terrain, region_map* regions);
    void free_cells();

    // Terrain cell number to sector number; 0 when the result lies outside
    // the grid.
    int32_t sector_of_cell(int32_t cell) const;
    // Direction 0 (north, -width) clockwise to 7; no bounds applied; any
    // other direction gives a.
    int32_t neighbour(int32_t a, int32_t direction) const;
    // Row range [r0, r1] and column range [c0, c1], both inclusive.
    struct window {
        int32_t r0, r1, c0, c1;
    };
    window clamp_window(int32_t r, int32_t c, int32_t radius) const;

    // Shell and round impacts: false for no point.
    bool add_blast(const Vec3* point, int32_t strength, int32_t radius);
    // A killed soldier: false for none, a crewman or a vehicle unit.
    bool add_casualty(const sector_unit* unit);
    bool add_vehicle_loss(const sector_vehicle* vehicle);

    // Every tick while the battle runs: at once on the first call, then
    // every 90,000 ms of game clock; recomputes the regions after.
    void decay();
    // The decay timer is process-wide; tests start it afresh.
    static void reset_decay_timer();

    // The owner from the units on the sector's 16 cells: a side, -2
    // contested, or, when no unit counts, the current owner as a signed byte.
    int32_t update_owner(int32_t sector);
    // A side, -2, or the current owner when no unit meets the test.
    int32_t resolve_contested(int32_t sector) const;
    // The periodic pass over the battle's units.
    void update_all_owners();

    // The terrain map's width in cells, N.
    int32_t terrain_width() const { return terrain_width_; }
    grid_cell* cell(int32_t sector) { return sector >= 0 && sector < count ? &cells[size_t(sector)] : nullptr; }

    std::vector<grid_cell> cells;
    int32_t width = 0;
    int32_t height = 0;
    int32_t count = 0;
    std::vector<int32_t> row_starts;

private:
    void decay_cells();
    int32_t terrain_width_ = 0;
    const terrain_map* terrain_ = nullptr;
    region_map* regions_ = nullptr;
};

class region_map {
public:
    // Sizes the regions from the sector grid: 3 x 3 sectors each.
    void build(const sector_map& sectors);
    void free_cells();
    int32_t region_of_cell(int32_t cell) const;
    // Each region from its centre sector and that sector's eight neighbours.
    void recompute(const sector_map& sectors);

    int32_t width = 0;
    int32_t height = 0;
    int32_t count = 0;
    std::vector<grid_cell> cells;
    std::vector<int32_t> row_starts;

private:
    int32_t terrain_width_ = 0;
};

// Null while no battle runs.
extern sector_map* TheSectorMap;
extern region_map* TheRegionMap;
