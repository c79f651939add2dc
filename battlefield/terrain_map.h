#pragma once
// The battlefield's logic grid: one 32-bit word per 2.5-unit cell, cell
// (i, j) at i x N + j. Line of sight, smoke, fire, craters and the movement
// grid all read and change these words.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "environment/geometry.h"

class TerrainElementGrid;
class HeightFieldClass;

// Cell word layout.
constexpr uint32_t kCellElementMask = 0x7F;      // bits 0-6
constexpr uint32_t kCellBurning = 1u << 7;
constexpr uint32_t kCellNearObstacle = 1u << 8;
constexpr int kCellSmokeShift = 12;              // bits 12-13, levels 0-3
constexpr uint32_t kCellSmokeMask = 3u << kCellSmokeShift;
constexpr uint32_t kCellMoveFlags = 3u << 14;    // the movement grid's
constexpr int kCellHeightShift = 16;             // ground height in eighths

constexpr int kCraterElement = 59;
constexpr int kCraterWeaponId = 1018;
constexpr int kMaxFootprint = 30;                // the list holds 30 x 30

// The cell words; owned by the map between build_cells and free_cells.
extern uint32_t* TerrainCells;

struct CellWindow {
    int i0, i1, j0, j1;
};

struct GridPoint {
    int i, y, j;
};

class terrain_map {
public:
    static constexpr float kVerticalExtent = 80.0f;

    terrain_map() = default;
    ~terrain_map();
    terrain_map(const terrain_map&) = delete;
    terrain_map& operator=(const terrain_map&) = delete;

    // The loaded world the map is built from and queried against; either
    // may be null (no grid: an empty map; no heights: the flat default).
    void set_world(TerrainElementGrid* grid, const HeightFieldClass* heights);
    TerrainElementGrid* element_grid() const { return grid_; }
    // The height field the map was built from; null for none.
    const HeightFieldClass* height_field() const { return heights_; }
    // N from the element grid; returns the cell count.
    int init_size();
    // Fills every cell from the world, then marks the near-obstacle cells.
    void build_cells();
    void free_cells();
    void mark_near_obstacles();

    bool set_cell_element(int cell, int element);
    CellWindow clamp_window(int i, int j, int r) const;
    GridPoint clamp_to_grid(const Vec3& point) const;
    // Fills footprint with n x n cell numbers around the point (n at most
    // 30 and N); returns how many.
    int footprint_cells(const Vec3& point, int n);
    bool neighbours_passable(int a, int b, int moveClass) const;

    void clear_smoke(const Vec3& point, int r);
    void add_smoke(const Vec3& point, int radius);
    void mark_burning(const Vec3& point, float radius, bool on);
    void make_crater(const Vec3& point);
    void make_crater_at_cell(int i, int j);

    // The point's cell indices, each clamped into the map. Every sight
    // walk asks for them: inline.
    int cell_x(float x) const { return clamped_index((x - origin_x) * 0.4f); }
    int cell_z(float z) const { return clamped_index((z - origin_z) * 0.4f); }
    uint32_t cell(int i, int j) const { return cells[size_t(i) * size_t(depth) + size_t(j)]; }

    int32_t footprint[kMaxFootprint * kMaxFootprint] = {};
    std::vector<int32_t> row_starts;
    int width = 0;   // cells along x
    int depth = 0;   // cells along z
    int vertical_extent = 80;
    float width_f = 0, depth_f = 0;
    float vertical_extent_f = kVerticalExtent;
    float world_extent_x = 0, world_extent_z = 0;
    int cell_count = 0;
    uint32_t* cells = nullptr;  // TerrainCells while built
    // Counts the changes to what a sight walk reads (heights, elements,
    // smoke), so kept walks know when they no longer hold. Whoever writes
    // those bits outside the map's own functions calls sight_changed().
    uint64_t sight_version = 0;
    void sight_changed() { ++sight_version; }
    float origin_x = 0, origin_y = 0, origin_z = 0;

private:
    void raise_smoke(const CellWindow& w);
    int clamped_index(float fraction) const {
        if (!(fraction >= 0.0f)) return 0;  // NaN too
        if (fraction >= width_f) return width - 1;
        return int(fraction);
    }

    TerrainElementGrid* grid_ = nullptr;
    const HeightFieldClass* heights_ = nullptr;
};

// Null while no battle runs.
extern terrain_map* TheTerrainMap;

// Told of every element set_cell_element writes (the movement grid keeps
// its element bytes by it): the battle's wiring sets it for the battle's
// life; while null (no battle) nobody is told.
extern void (*CellElementChanged)(int cell, int element);

// Fires the crater round (weapon index, point) once rounds can fly; while
// null a crater only changes the ground.
extern void (*CraterRoundLauncher)(int weapon, const Vec3& point);
