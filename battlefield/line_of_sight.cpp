// The three walks share one loop: integer line, 16.16 ray height, and the
// obscurement that elements taller than the ray, smoke and weather add.
#include "battlefield/line_of_sight.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "battlefield/data_base.h"
#include "battlefield/terrain_map.h"

int32_t SightCostPerCell = 0;
const float* LineOfFireEyeHeights = nullptr;
SightWalkMemo* SightWalks = nullptr;

namespace {

constexpr int kElementHeight = 8;
constexpr int kElementBands = 17;  // 17-20, by clearance
constexpr int kElementFlags = 34;
constexpr int32_t kOpaque = 1;
constexpr int kStages = 3;

struct Thresholds {
    uint32_t t[kStages];
    int32_t t4;
};

struct Cell {
    int i, j;
};

struct WalkResult {
    bool blocked = false;
    Cell stop{0, 0};
    int64_t sum = 0;
    int stage = 0;
    Cell reached[kStages] = {};
};

int32_t EighthsOf(float y) {
    float e = y * 8.0f;
    if (!(e == e)) return 0;
    return int32_t(std::clamp(e, -1.0e9f, 1.0e9f));
}

// From cell (i, j) at h0 eighths to (iEnd, jEnd) at h1 eighths. One copy
// per kind of walk, so the cover map's billions of walks test neither smoke
// nor thresholds.
template <bool kSmoke, bool kLimits>
WalkResult WalkCellsOf(const terrain_map& map, int i, int j, int iEnd, int jEnd, int32_t h0Eighths, int32_t h1Eighths,
                       const Thresholds* limits) {
    WalkResult r;
    r.stop = {i, j};
    const int di = std::abs(iEnd - i), dj = std::abs(jEnd - j);
    const bool alongZ = dj >= di;
    const int n = alongZ ? dj : di;
    const int minor = alongZ ? di : dj;
    if (n == 0 || !map.cells) return r;
    const int si = iEnd > i ? 1 : -1, sj = jEnd > j ? 1 : -1;

    const int64_t h0 = int64_t(h0Eighths) * 65536, h1 = int64_t(h1Eighths) * 65536;
    const int64_t step = (h1 - h0) / n;
    int64_t height = h0;
    int error = n / 2;
    const uint32_t* cells = map.cells;
    const size_t depth = size_t(map.depth);
    const ElementRecord* elements = elements_data_base;
    const int64_t cost = SightCostPerCell;

    for (int k = 0; k < n; ++k) {
        const uint32_t w = cells[size_t(i) * depth + size_t(j)];
        const int64_t ground = w >> kCellHeightShift;
        const int64_t ray = height / 65536 + ((height & 0x8000) ? 1 : 0);
        const int64_t clearance = ray - ground;
        r.stop = {i, j};
        if (clearance <= 0) {
            r.blocked = true;
            return r;
        }
        if (k > 0) {
            if constexpr (kSmoke) r.sum += int64_t((w & kCellSmokeMask) >> kCellSmokeShift) * 128;
            if (elements) {
                const ElementRecord& e = elements[w & kCellElementMask];
                if (e[kElementHeight] >= clearance) {
                    if (e[kElementFlags] & kOpaque) {
                        r.blocked = true;
                        return r;
                    }
                    const int band = clearance > 16 ? 3 : clearance > 12 ? 2 : clearance > 6 ? 1 : 0;
                    r.sum += e[kElementBands + band];
                }
            }
        }
        r.sum += cost;
        bool limit = r.sum >= kObscurementLimit;
        if constexpr (kLimits) {
            for (; r.stage < kStages && uint32_t(r.sum) >= limits->t[r.stage]; ++r.stage) r.reached[r.stage] = {i, j};
            if (r.stage == kStages && r.sum >= limits->t4) limit = true;
        }
        if (limit) {
            r.blocked = true;
            return r;
        }
        height += step;
        error += minor;
        if (error >= n) {
            error -= n;
            if (alongZ) i += si;
            else j += sj;
        }
        if (alongZ) j += sj;
        else i += si;
    }
    return r;
}

WalkResult WalkCells(const terrain_map& map, int i, int j, int iEnd, int jEnd, int32_t h0Eighths, int32_t h1Eighths,
                     bool smoke, const Thresholds* limits) {
    if (limits) return WalkCellsOf<true, true>(map, i, j, iEnd, jEnd, h0Eighths, h1Eighths, limits);
    if (smoke) return WalkCellsOf<true, false>(map, i, j, iEnd, jEnd, h0Eighths, h1Eighths, nullptr);
    return WalkCellsOf<false, false>(map, i, j, iEnd, jEnd, h0Eighths, h1Eighths, nullptr);
}

WalkResult Walk(const terrain_map& map, const Vec3& from, const Vec3& to, bool smoke, const Thresholds* limits) {
    // Both ends clamp into the map: a point off it reads the edge cells.
    return WalkCells(map, map.cell_x(from.x), map.cell_z(from.z), map.cell_x(to.x), map.cell_z(to.z),
                     EighthsOf(from.y), EighthsOf(to.y), smoke, limits);
}

float CellDistance(Cell a, Cell b) {
    const float dx = float(b.i - a.i), dz = float(b.j - a.j);
    return std::sqrt(dx * dx + dz * dz);
}

Cell StartCell(const terrain_map& map, const Vec3& from) { return {map.cell_x(from.x), map.cell_z(from.z)}; }

float EyeHeight(int stance) {
    if (!LineOfFireEyeHeights || stance < 0 || stance > 3) return 0.0f;
    return LineOfFireEyeHeights[stance];
}

}  // namespace

SightWalkMemo::SightWalkMemo() : slots_(size_t(1) << kSlotBits) {}

SightWalkMemo::Slot* SightWalkMemo::slot_for(const terrain_map& map, int i0, int j0, int i1, int j1, int32_t h0,
                                             int32_t h1) {
    constexpr int kKeyed = 1 << 16;
    if (i0 < 0 || j0 < 0 || i1 < 0 || j1 < 0 || i0 >= kKeyed || j0 >= kKeyed || i1 >= kKeyed || j1 >= kKeyed)
        return nullptr;
    if (map_ != &map || cells_ != map.cells || version_ != map.sight_version || cost_ != SightCostPerCell ||
        elements_ != elements_data_base) {
        map_ = &map, cells_ = map.cells, version_ = map.sight_version, cost_ = SightCostPerCell;
        elements_ = elements_data_base;
        if (++epoch_ == 0) {
            std::fill(slots_.begin(), slots_.end(), Slot{});
            epoch_ = 1;
        }
    }
    const uint64_t ends = uint64_t(i0) | uint64_t(j0) << 16 | uint64_t(i1) << 32 | uint64_t(j1) << 48;
    const uint64_t heights = uint64_t(uint32_t(h0)) | uint64_t(uint32_t(h1)) << 32;
    const uint64_t mixed = ends * 0x9E3779B97F4A7C15ull ^ heights * 0xC2B2AE3D27D4EB4Full;
    Slot& slot = slots_[size_t((mixed ^ (mixed >> 29)) >> (64 - kSlotBits))];
    if (slot.epoch != epoch_ || slot.ends != ends || slot.heights != heights) {
        slot.ends = ends;
        slot.heights = heights;
        slot.epoch = 0;
    }
    return &slot;
}

SightWalk walk_line_of_sight(const terrain_map& map, const Vec3& from, const Vec3& to) {
    const Cell start = StartCell(map, from), end = StartCell(map, to);
    const int32_t h0 = EighthsOf(from.y), h1 = EighthsOf(to.y);
    SightWalkMemo::Slot* slot = SightWalks ? SightWalks->slot_for(map, start.i, start.j, end.i, end.j, h0, h1) : nullptr;
    if (slot) ++SightWalks->walks;
    if (slot && slot->epoch) {
        ++SightWalks->kept;
        return {slot->visible, slot->obscurement, slot->distance};
    }
    WalkResult r = WalkCells(map, start.i, start.j, end.i, end.j, h0, h1, true, nullptr);
    SightWalk s;
    s.visible = !r.blocked;
    s.obscurement = int32_t(r.sum);
    s.distance = CellDistance(start, r.stop);
    if (slot) {
        slot->epoch = SightWalks->epoch();
        slot->visible = s.visible;
        slot->obscurement = s.obscurement;
        slot->distance = s.distance;
    }
    return s;
}

bool cover_line_of_sight(const terrain_map& map, const Vec3& from, const Vec3& to, float* distance) {
    WalkResult r = Walk(map, from, to, false, nullptr);
    if (!r.blocked) return true;
    *distance = CellDistance(StartCell(map, from), r.stop);
    return false;
}

bool cover_walk(const terrain_map& map, const CoverWalkEnd& from, const CoverWalkEnd& to, float* distance) {
    WalkResult r = WalkCells(map, from.i, from.j, to.i, to.j, from.eighths, to.eighths, false, nullptr);
    if (!r.blocked) return true;
    *distance = CellDistance({from.i, from.j}, r.stop);
    return false;
}

CoverWalkEnd cover_walk_end(const terrain_map& map, const Vec3& point) {
    return {map.cell_x(point.x), map.cell_z(point.z), EighthsOf(point.y)};
}

bool cover_line_of_sight(const Vec3& from, const Vec3& to, float* distance) {
    if (!TheTerrainMap) return true;
    return cover_line_of_sight(*TheTerrainMap, from, to, distance);
}

bool line_of_fire(const terrain_map& map, const Vec3& from, const Vec3& to, int firerStance, int targetStance,
                  float* d1, float* d2, float* d3, float* d4, uint32_t t1, uint32_t t2, uint32_t t3, int32_t t4) {
    Vec3 a = from, b = to;
    a.y += EyeHeight(firerStance);
    b.y += EyeHeight(targetStance);
    const Thresholds limits{{t1, t2, t3}, t4};
    WalkResult r = Walk(map, a, b, true, &limits);
    const Cell start = StartCell(map, a);
    float* stageOut[kStages] = {d1, d2, d3};
    for (int s = 0; s < kStages; ++s) *stageOut[s] = s < r.stage ? CellDistance(start, r.reached[s]) : 0.0f;
    *d4 = r.blocked ? CellDistance(start, r.stop) : 0.0f;
    return !r.blocked || *d4 == 0.0f;
}

bool line_of_fire(const Vec3& from, const Vec3& to, int firerStance, int targetStance, float* d1, float* d2,
                  float* d3, float* d4, uint32_t t1, uint32_t t2, uint32_t t3, int32_t t4) {
    *d1 = *d2 = *d3 = *d4 = 0.0f;
    if (!TheTerrainMap) return true;
    return line_of_fire(*TheTerrainMap, from, to, firerStance, targetStance, d1, d2, d3, d4, t1, t2, t3, t4);
}
