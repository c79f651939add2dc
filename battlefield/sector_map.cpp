// The sector and region danger grids: blasts, casualties, decay and owners.
#include "battlefield/sector_map.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "battlefield/terrain_map.h"
#include "battlefield/unit_codes.h"
#include "core/interval_timer.h"

// Tracks danger and ground ownership on a sector grid, and danger again on a coarser region grid
// averaged from it. Blasts raise current danger in every side slot, while losses raise both the
// current danger and the floor of the losing side's slot. The timed decay lowers current danger
// toward the floors and then recomputes the regions, which is how sector changes reach them.
// Ownership is worked out separately from the units seen through TheSectorUnits. The sectors must
// be built before anything is recorded, and before the regions, whose size derives from them.
sector_map* TheSectorMap = nullptr;
region_map* TheRegionMap = nullptr;
const sector_units* TheSectorUnits = nullptr;

namespace {

constexpr int32_t kSectorCells = 4;
constexpr int32_t kRegionSectors = 3;
constexpr int32_t kDangerMax = 1000;
constexpr int32_t kFloorMax = 500;
constexpr uint32_t kDecayIntervalMs = 90000;
constexpr int32_t kVehicleWeight = 8;

// Products in 64 bits: strengths come from weapon rows, and a large one
// must not overflow on its way to the stored value.
int32_t TowardMax(int64_t value, int64_t keepPerMille) {
    // Keeps the given per-mille share of the gap to 1000, so repeated hits add less and less: 200
    // with a keep of 900 becomes 1000 - 800 * 900 / 1000 = 280, and the next such hit gives 352.
    return int32_t(kDangerMax - (kDangerMax - value) * keepPerMille / kDangerMax);
}

void SetOwner(grid_cell& cell, int32_t result) { cell.owner = uint8_t(result); }

// Both grids: w x h cells of the initial values, one row start per row.
void SizeGrid(int32_t w, int32_t h, std::vector<grid_cell>& cells, std::vector<int32_t>& rows, int32_t& count) {
    count = w * h;
    cells.assign(size_t(count), grid_cell{});
    rows.resize(size_t(h));
    for (int32_t r = 0; r < h; ++r) rows[size_t(r)] = r * w;
}

void ClearGrid(std::vector<grid_cell>& cells, std::vector<int32_t>& rows, int32_t& count, int32_t& w, int32_t& h) {
    cells.clear();
    rows.clear();
    count = w = h = 0;
}

// The grid cell over a terrain cell, span terrain cells a side; 0 off the grid.
int32_t GridCellOf(int32_t cellNumber, int32_t terrainWidth, int32_t span, int32_t width, int32_t count) {
    if (terrainWidth <= 0) return 0;
    // Terrain cells are numbered x * terrainWidth + z. With a terrain 40 wide and a span of 4,
    // cell 405 is x 10, z 5, which is grid cell 2 * 10 + 1 = 21.
    const int32_t x = cellNumber / terrainWidth, z = cellNumber % terrainWidth;
    // A result of 0 can mean either the real first cell or a number off the grid; callers cannot
    // tell the two apart.
    const int32_t n = (x / span) * width + z / span;
    return n >= 0 && n < count ? n : 0;
}

// One timer serves the whole process. It is empty until the first decay and again after a reset,
// and decay creates it when needed.
std::unique_ptr<IntervalTimer>& DecayTimer() {
    static std::unique_ptr<IntervalTimer> timer;
    return timer;
}

}  // namespace

void sector_map::build() { build(TheTerrainMap, TheRegionMap); }

void sector_map::build(const terrain_map* terrain, region_map* regions) {
    // The pointers are kept, not copied, for later blasts and decays, so both objects must outlive
    // their use here. A null terrain gives an empty grid.
    terrain_ = terrain;
    regions_ = regions;
    terrain_width_ = terrain ? terrain->width : 0;
    width = terrain ? terrain->width / kSectorCells : 0;
    height = terrain ? terrain->depth / kSectorCells : 0;
    SizeGrid(width, height, cells, row_starts, count);
    // Regions come last because they take their size from the sector width and height set just
    // above.
    if (regions) regions->build(*this);
}

void sector_map::free_cells() { ClearGrid(cells, row_starts, count, width, height); }

int32_t sector_map::sector_of_cell(int32_t cellNumber) const {
    return GridCellOf(cellNumber, terrain_width_, kSectorCells, width, count);
}

int32_t sector_map::neighbour(int32_t a, int32_t direction) const {
    switch (direction) {
        case 0: return a - width;
        case 1: return a - width + 1;
        case 2: return a + 1;
        case 3: return a + width + 1;
        case 4: return a + width;
        case 5: return a + width - 1;
        case 6: return a - 1;
        case 7: return a - width - 1;
        default: return a;
    }
}

sector_map::window sector_map::clamp_window(int32_t r, int32_t c, int32_t radius) const {
    return {std::max(r - radius, 0), std::min(r + radius, width - 1), std::max(c - radius, 0),
            std::min(c + radius, height - 1)};
}

bool sector_map::add_blast(const Vec3* point, int32_t strength, int32_t radius) {
    if (!point) return false;
    // With no terrain or an empty grid the blast is accepted but changes nothing; false is kept
    // for a missing point.
    if (!terrain_ || count <= 0 || height <= 0) return true;
    const GridPoint g = terrain_->clamp_to_grid(*point);
    const int32_t centre = sector_of_cell(g.i * terrain_width_ + g.j);
    // A negative radius would divide by zero below; it hits one sector.
    const int32_t k = std::max((radius + 5) / 10, 0);
    const int64_t v = strength;
    // The radius is rounded to tens: 4 gives 0 and stays in one sector, 5 gives 1, and 24 gives 2.
    if (k == 0) {
        grid_cell& c = cells[size_t(centre)];
        for (int32_t& current : c.current) current = TowardMax(current, kDangerMax - v);
        return true;
    }
    // Strength falls off evenly by ring. Strength 300 with k = 2 gives a step of 100, so the
    // centre takes 300, the first ring 200 and the second 100.
    const int64_t step = v / (int64_t(k) + 1);
    const int32_t row = centre / height, column = centre % height;
    const window w = clamp_window(row, column, k);
    for (int32_t r = w.r0; r <= w.r1; ++r) {
        for (int32_t c = w.c0; c <= w.c1; ++c) {
            const int32_t s = r * width + c;
            if (s < 0 || s >= count) continue;
            // The larger of the row and column offsets makes the rings square, so a diagonal
            // neighbour is hit as hard as a straight one.
            const int64_t d = std::max(std::abs(r - row), std::abs(c - column));
            const int64_t f = (int64_t(k) - d + 1) * step;
            for (int32_t& current : cells[size_t(s)].current) current = TowardMax(current, kDangerMax - f);
        }
    }
    return true;
}

bool sector_map::add_casualty(const sector_unit* u) {
    if (!u || u->aboard_vehicle == 1 || u->is_vehicle_unit()) return false;
    grid_cell* c = cell(u->sector_index);
    if (!c || u->side < 0 || u->side >= kDangerSlots) return false;
    // Ranks from 5 up count double. On an untouched sector a lower rank sets the floor to 50 and
    // the current danger to 100; a higher one sets 100 and 200.
    const int64_t g = u->rank < 5 ? 50 : 100;
    int32_t& floor = c->floor[u->side];
    int32_t& current = c->current[u->side];
    floor = std::min(TowardMax(floor, kDangerMax - g), kFloorMax);
    current = std::min(TowardMax(current, kDangerMax - 2 * g), kDangerMax);
    return true;
}

bool sector_map::add_vehicle_loss(const sector_vehicle* v) {
    if (!v) return false;
    grid_cell* c = cell(v->unit.sector_index);
    if (!c || v->side < 0 || v->side >= kDangerSlots) return false;
    // Keeping 800 and 600 per mille makes this heavier than a soldier's loss: an untouched sector
    // goes to a floor of 200 and a current danger of 400.
    int32_t& floor = c->floor[v->side];
    int32_t& current = c->current[v->side];
    floor = std::min(TowardMax(floor, 800), kFloorMax);
    current = std::min(TowardMax(current, 600), kDangerMax);
    return true;
}

void sector_map::decay() {
    std::unique_ptr<IntervalTimer>& timer = DecayTimer();
    if (!timer) timer = std::make_unique<IntervalTimer>(0);
    if (!timer->Due()) return;
    timer->Restart(kDecayIntervalMs);
    // Sectors decay before the regions are recomputed, so the regions average the new values.
    decay_cells();
    if (regions_) regions_->recompute(*this);
}

void sector_map::reset_decay_timer() { DecayTimer().reset(); }

void sector_map::decay_cells() {
    for (grid_cell& c : cells) {
        for (int s = 0; s < kDangerSlots; ++s) {
            // Each pass removes a tenth but stops at the floor: 500 over a floor of 100 drops to
            // 450, while 100 over a floor of 95 stops at 95. A value below its floor is lifted to
            // it.
            if (c.floor[s] < c.current[s])
                c.current[s] = std::max(c.floor[s], c.current[s] - c.current[s] / 10);
            else
                c.current[s] = c.floor[s];
        }
    }
}

int32_t sector_map::update_owner(int32_t sector) {
    grid_cell* c = cell(sector);
    if (!c) return -1;
    bool seen[2] = {false, false};
    const int32_t r = sector / width, col = sector % width;
    if (TheSectorUnits) {
        for (int32_t a = 0; a < kSectorCells; ++a) {
            for (int32_t b = 0; b < kSectorCells; ++b) {
                // This reverses sector_of_cell, walking the 4 x 4 terrain cells that belong to the
                // sector.
                const int32_t n = TheSectorUnits->occupant((r * kSectorCells + a) * terrain_width_ + col * kSectorCells + b);
                sector_unit u;
                if (n < 0 || !TheSectorUnits->unit(n, &u)) continue;
                if (!fit_or_wounded(u) || u.surrendered || u.side < 0 || u.side > 1) continue;
                seen[u.side] = true;
            }
        }
    }
    int32_t result;
    // Units of both sides go to the weighted count; a lone side takes the sector outright, and
    // with nobody counted the owner stays.
    if (seen[0] && seen[1]) result = resolve_contested(sector);
    else if (seen[0] || seen[1]) result = seen[0] ? 0 : 1;
    else result = int8_t(c->owner);
    // The cast to a byte stores -2 as 254 and -1 as 255, matching the owner constants.
    if (result != kOwnerNeither) SetOwner(*c, result);
    return result;
}

int32_t sector_map::resolve_contested(int32_t sector) const {
    if (sector < 0 || sector >= count) return -1;
    const int32_t keep = int8_t(cells[size_t(sector)].owner);
    if (!TheSectorUnits) return keep;
    const int32_t units = TheSectorUnits->unit_count();
    const int32_t r = sector / width, col = sector % width;
    // Remembers units already weighed, since one unit may occupy several cells. Sixteen entries
    // suffice because each cell adds at most one.
    int32_t counted[kSectorCells * kSectorCells];
    int counts = 0;
    int32_t sides[2], weights[2];
    int sideCount = 0;
    for (int32_t a = 0; a < kSectorCells; ++a) {
        for (int32_t b = 0; b < kSectorCells; ++b) {
            const int32_t n = TheSectorUnits->occupant((r * kSectorCells + a) * terrain_width_ + col * kSectorCells + b);
            if (n < 0 || n >= units || std::find(counted, counted + counts, n) != counted + counts) continue;
            sector_unit u;
            if (!TheSectorUnits->unit(n, &u) || !fit_or_wounded(u) || u.surrendered || u.side < 0 || u.side > 1) continue;
            counted[counts++] = n;
            int k = int(std::find(sides, sides + sideCount, u.side) - sides);
            if (k == sideCount) {
                sides[sideCount] = u.side;
                weights[sideCount++] = 0;
            }
            // One vehicle or gun outweighs seven soldiers and ties with eight.
            weights[k] += u.vehicle_kind != 0 ? kVehicleWeight : 1;
        }
    }
    if (sideCount == 0) return keep;
    int best = 0;
    int32_t total = 0;
    for (int k = 0; k < sideCount; ++k) {
        total += weights[k];
        // The strict comparison means that on a tie the side met first in the cell scan stays
        // ahead.
        if (weights[k] > weights[best]) best = k;
    }
    return 2 * weights[best] < total ? -2 : sides[best];
}

void sector_map::update_all_owners() {
    if (!TheSectorUnits || count <= 0) return;
    std::vector<int32_t> battle;
    TheSectorUnits->battle_units(battle);
    // Every changed sector once, however many there are.
    std::vector<int32_t> noted;
    // Disputed sectors are only collected here and resolved after the loop, so several units in
    // one sector cost a single resolve.
    auto note = [&noted](int32_t s) {
        if (std::find(noted.begin(), noted.end(), s) == noted.end()) noted.push_back(s);
    };
    for (int32_t n : battle) {
        sector_unit u;
        if (!TheSectorUnits->unit(n, &u)) continue;
        if ((!fit_or_wounded(u) && !u.is_vehicle_unit()) || u.side < 0 || u.side > 1) continue;
        const int32_t s = sector_of_cell(u.cell);
        grid_cell& c = cells[size_t(s)];
        if (c.owner == kOwnerContested) note(s);
        else if (c.owner == kOwnerNone) c.owner = uint8_t(u.side);
        else if (c.owner <= 1 && c.owner != u.side) note(s);
    }
    for (int32_t s : noted) SetOwner(cells[size_t(s)], resolve_contested(s));
}

void region_map::build(const sector_map& sectors) {
    terrain_width_ = sectors.terrain_width();
    // The division drops leftover sectors: a grid 10 sectors wide gives 3 regions, and the last
    // sector belongs to none.
    width = sectors.width / kRegionSectors;
    height = sectors.height / kRegionSectors;
    SizeGrid(width, height, cells, row_starts, count);
}

void region_map::free_cells() { ClearGrid(cells, row_starts, count, width, height); }

int32_t region_map::region_of_cell(int32_t cellNumber) const {
    return GridCellOf(cellNumber, terrain_width_, kSectorCells * kRegionSectors, width, count);
}

void region_map::recompute(const sector_map& sectors) {
    for (int32_t r = 0; r < height; ++r) {
        for (int32_t c = 0; c < width; ++c) {
            // The middle of the 3 x 3 block: with 12 sectors a row, region row 1, column 2 has its
            // centre at 4 * 12 + 7 = 55.
            const int32_t centre = (kRegionSectors * r + 1) * sectors.width + kRegionSectors * c + 1;
            int32_t nine[9] = {centre};
            for (int d = 0; d < 8; ++d) nine[d + 1] = sectors.neighbour(centre, d);
            grid_cell& region = cells[size_t(r * width + c)];
            for (int s = 0; s < kDangerSlots; ++s) {
                int64_t floors = 0, currents = 0;
                for (int32_t n : nine) {
                    if (n < 0 || n >= sectors.count) continue;
                    floors += sectors.cells[size_t(n)].floor[s];
                    currents += sectors.cells[size_t(n)].current[s];
                }
                // The sum is divided by nine even if a neighbour was skipped. One sector at 900
                // among eight at 0 gives 100.
                const int32_t f = int32_t(std::clamp<int64_t>(floors / 9, 0, kFloorMax));
                // The current danger is held at or above the region's floor, the same rule that
                // decay keeps for sectors.
                const int32_t cur = int32_t(std::min<int64_t>(std::max<int64_t>(currents / 9, f), kDangerMax));
                region.floor[s] = f;
                region.current[s] = cur;
            }
        }
    }
}
