// The battlefield's logic grid: built from the world's element grid and
// height field at battle start, changed by smoke, fire and craters.
#include "battlefield/terrain_map.h"

#include <algorithm>
#include <cmath>

#include "battlefield/data_base.h"
#include "environment/height_field.h"
#include "environment/terrain_element_grid.h"

terrain_map* TheTerrainMap = nullptr;
void (*CellElementChanged)(int cell, int element) = nullptr;
uint32_t* TerrainCells = nullptr;
void (*CraterRoundLauncher)(int weapon, const Vec3& point) = nullptr;

namespace {

constexpr int kElementPassability = 27;  // positions 27-31, one per movement class
constexpr int kMoveClasses = 5;

// Truncation that stays defined for any float; far values only need to
// land beyond every index.
int64_t Truncate(float f) {
    // NaN is the one value unequal to itself; it becomes 0 because casting it to an integer is
    // undefined.
    if (!(f == f)) return 0;
    if (f >= 1e15f) return int64_t(1e15);
    if (f <= -1e15f) return -int64_t(1e15);
    return int64_t(f);
}

}  // namespace

terrain_map::~terrain_map() { free_cells(); }

// Keeps both pointers without taking ownership and copies the origin. Sizes and cells stay as they
// were until init_size and then build_cells run.
void terrain_map::set_world(TerrainElementGrid* grid, const HeightFieldClass* heights) {
    grid_ = grid;
    heights_ = heights;
    origin_x = grid ? grid->OriginX() : 0.0f;
    origin_y = grid ? grid->OriginY() : 0.0f;
    origin_z = grid ? grid->OriginZ() : 0.0f;
}

// Sets the sizes but allocates nothing. Cell numbers are i * depth + j, so build_cells must follow
// before cells are indexed with a new depth.
int terrain_map::init_size() {
    // A non-square grid: the smaller side keeps every index inside it.
    int n = grid_ ? std::min(grid_->Columns(), grid_->Rows()) : 0;
    if (n < 0) n = 0;
    width = depth = n;
    vertical_extent = 80;
    width_f = depth_f = float(n);
    vertical_extent_f = kVerticalExtent;
    world_extent_x = width_f * 2.5f;
    world_extent_z = depth_f * 2.5f;
    cell_count = n * n;
    return cell_count;
}

// Needs init_size after set_world: a positive cell_count is what lets the loop use grid_ without a
// null test. An empty map ends with cells null, which the other methods test for.
void terrain_map::build_cells() {
    free_cells();
    if (cell_count <= 0) return;
    TerrainCells = new uint32_t[size_t(cell_count)]();
    cells = TerrainCells;
    row_starts.resize(size_t(width));
    for (int i = 0; i < width; ++i) row_starts[size_t(i)] = i * depth;
    for (int i = 0; i < width; ++i) {
        for (int j = 0; j < depth; ++j) {
            const TerrainCell* c = grid_->GetCell(i, j);
            // 255 is "no element": only the element bits are kept, so it
            // never reads as a burning element 127.
            uint32_t element = c ? (c->element & kCellElementMask) : 0;
            float x = (float(i) + 1.25f) * 2.5f + origin_x;
            float z = (float(j) + 1.25f) * 2.5f + origin_z;
            // The flat default lies 5 units above origin_y; with origin_y 0 it is stored as 40
            // eighths.
            float y = 2.0f * 2.5f + origin_y;
            if (heights_) heights_->GetHeight(x, z, &y);
            // Only 16 bits are kept, so a negative height wraps: -1.0 becomes -8 eighths, stored
            // as 0xFFF8.
            uint32_t height = uint32_t(Truncate(y * 8.0f)) & 0xFFFFu;
            cells[size_t(i) * size_t(depth) + size_t(j)] = (height << kCellHeightShift) | element;
        }
    }
    // Must follow the whole fill: the loop above assigns entire words and would wipe flags set on
    // cells it had yet to reach.
    mark_near_obstacles();
    sight_changed();
}

// Leaves width, depth and cell_count alone, since build_cells calls this first and then allocates
// by them.
void terrain_map::free_cells() {
    // Only the array this map built is ours to free.
    if (cells && cells == TerrainCells) {
        delete[] TerrainCells;
        TerrainCells = nullptr;
    }
    cells = nullptr;
    row_starts.clear();
    sight_changed();
}

// Sets flags and clears none. Element 56 at (10, 10) flags the square 7 to 13 both ways, 49 cells
// including its own. The OR leaves element bits alone, so marking during the scan cannot change
// what later cells read.
void terrain_map::mark_near_obstacles() {
    if (!cells) return;
    for (int i = 0; i < width; ++i) {
        for (int j = 0; j < depth; ++j) {
            int element = int(cell(i, j) & kCellElementMask);
            int reach = 0;
            if (element == 56 || element == 11) reach = 3;
            else if (element == 27 || element == 28 || element == 33 || element == 41) reach = 1;
            if (reach == 0) continue;
            CellWindow w = clamp_window(i, j, reach);
            for (int a = w.i0; a <= w.i1; ++a)
                for (int b = w.j0; b <= w.j1; ++b) cells[size_t(a) * size_t(depth) + size_t(b)] |= kCellNearObstacle;
        }
    }
}

// Writes the world grid and the cell word together so they agree. With depth 100, cell 205 is (2,
// 5). The other bits of the word, height and smoke among them, survive.
bool terrain_map::set_cell_element(int cellNumber, int element) {
    if (!cells || cellNumber < 0 || cellNumber >= cell_count) return false;
    uint32_t e = uint32_t(element) & kCellElementMask;
    if (grid_) {
        if (TerrainCell* c = grid_->GetCell(cellNumber / depth, cellNumber % depth)) c->element = uint8_t(element);
    }
    cells[cellNumber] = (cells[cellNumber] & ~kCellElementMask) | e;
    sight_changed();
    // Told last, so a listener that reads the map finds the new element; it gets the number
    // unmasked.
    if (CellElementChanged) CellElementChanged(cellNumber, element);
    return true;
}

// For a centre inside the map both ends are valid cells. With width and depth 100, (2, 50) and r 3
// give i 0 to 5 and j 47 to 53.
CellWindow terrain_map::clamp_window(int i, int j, int r) const {
    return {std::max(i - r, 0), std::min(i + r, width - 1), std::max(j - r, 0), std::min(j + r, depth - 1)};
}

// Multiplying by 0.4 divides by the 2.5-unit cell: 12 units from the origin is 4.8, so cell 4.
// Negative and NaN values give 0. On an empty map a non-negative x gives -1, so callers test cells
// first.
GridPoint terrain_map::clamp_to_grid(const Vec3& point) const {
    auto clamp = [](float g, int extent) {
        if (!(g >= 0.0f)) return 0;
        if (g >= float(extent)) return extent - 1;
        return int(g);
    };
    return {clamp((point.x - origin_x) * 0.4f, width), clamp((point.y - origin_y) * 0.4f, vertical_extent),
            clamp((point.z - origin_z) * 0.4f, depth)};
}

// Near an edge the block shifts inward instead of being cut. With width 100 and n 4, half is 2 and
// i stops at 98, covering 96 to 99. Each call overwrites the previous list.
int terrain_map::footprint_cells(const Vec3& point, int n) {
    n = std::min({n, kMaxFootprint, width});
    if (n <= 0 || !cells) return 0;
    int half = n / 2, odd = n % 2;
    int i = std::clamp(cell_x(point.x), half, width - half - odd);
    int j = std::clamp(cell_z(point.z), half, depth - half - odd);
    for (int e = 0; e < n * n; ++e) footprint[e] = (i - half + e / n) * depth + (j - half + e % n);
    return n * n;
}

// Tests the eight cells around (a, b), not (a, b) itself. A null neighbour counts as blocked.
bool terrain_map::neighbours_passable(int a, int b, int moveClass) const {
    if (!grid_ || !elements_data_base || moveClass < 0 || moveClass >= kMoveClasses) return false;
    for (int di = -1; di <= 1; ++di) {
        for (int dj = -1; dj <= 1; ++dj) {
            if (di == 0 && dj == 0) continue;
            const TerrainCell* c = grid_->GetCell(a + di, b + dj);
            if (!c || elements_data_base[c->element][kElementPassability + moveClass] == 0) return false;
        }
    }
    return true;
}

// Takes i1 and j1 as one past the end, which is how add_smoke can pass a single cell as {i, i + 1,
// j, j + 1}.
void terrain_map::raise_smoke(const CellWindow& w) {
    sight_changed();
    for (int a = w.i0; a < w.i1; ++a) {
        for (int b = w.j0; b < w.j1; ++b) {
            uint32_t& word = cells[size_t(a) * size_t(depth) + size_t(b)];
            // Level 3 is the ceiling: one more would carry into bit 14, which belongs to the
            // movement grid.
            if ((word & kCellSmokeMask) != kCellSmokeMask) word += 1u << kCellSmokeShift;
        }
    }
}

// The radius is in world units. Radius 25 gives r 10: one level over that window, then a second
// over r 3, so the middle is thicker. When r is 1 or 2 the second level goes to the centre cell
// alone.
void terrain_map::add_smoke(const Vec3& point, int radius) {
    if (!cells) return;
    int i = cell_x(point.x), j = cell_z(point.z);
    int r = int(Truncate(0.4f * float(radius)));
    if (r < 1) r = 1;
    raise_smoke(clamp_window(i, j, r));
    if (r / 3 == 0)
        raise_smoke({i, i + 1, j, j + 1});
    else
        raise_smoke(clamp_window(i, j, r / 3));
}

// Here r counts cells, unlike the world-unit radius of add_smoke. Any smoke level drops straight
// to 0.
void terrain_map::clear_smoke(const Vec3& point, int r) {
    if (!cells) return;
    CellWindow w = clamp_window(cell_x(point.x), cell_z(point.z), r);
    sight_changed();
    for (int a = w.i0; a < w.i1; ++a)
        for (int b = w.j0; b < w.j1; ++b) cells[size_t(a) * size_t(depth) + size_t(b)] &= ~kCellSmokeMask;
}

// Burning is not among the things sight_version tracks, so kept sight walks stay valid and
// sight_changed is not called.
void terrain_map::mark_burning(const Vec3& point, float radius, bool on) {
    if (!cells) return;
    GridPoint g = clamp_to_grid(point);
    // The fraction goes before scaling: 12.9 becomes 12, then 120 / 25 gives 4 cells. The clamp
    // keeps the result within int.
    int r = int(std::clamp<int64_t>(Truncate(radius), -1000000, 1000000) * 10 / 25);
    CellWindow w = clamp_window(g.i, g.j, r);
    for (int a = w.i0; a < w.i1; ++a) {
        for (int b = w.j0; b < w.j1; ++b) {
            uint32_t& word = cells[size_t(a) * size_t(depth) + size_t(b)];
            word = on ? (word | kCellBurning) : (word & ~kCellBurning);
        }
    }
}

void terrain_map::make_crater(const Vec3& point) {
    if (!cells) return;
    // No crater weapon in the tables: the ground still changes.
    int weapon = Weapon_data_base ? find_weapon(kCraterWeaponId) : -1;
    if (weapon >= 0 && CraterRoundLauncher) CraterRoundLauncher(weapon, point);
    // cell_x and cell_z clamp, so a point outside the map changes an edge cell.
    set_cell_element(cell_x(point.x) * depth + cell_z(point.z), kCraterElement);
}

// The height matters only to the launched round; the cell is chosen from x and z.
void terrain_map::make_crater_at_cell(int i, int j) {
    Vec3 p{float(i) * 2.5f + origin_x, 0.0f, float(j) * 2.5f + origin_z};
    if (heights_) heights_->GetHeight(p.x, p.z, &p.y);
    make_crater(p);
}
