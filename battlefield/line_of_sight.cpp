// The three walks share one loop: integer line, 16.16 ray height, and the
// obscurement that elements taller than the ray, smoke and weather add.
#include "battlefield/line_of_sight.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>

#include "battlefield/data_base.h"
#include "battlefield/terrain_map.h"

int32_t SightCostPerCell = 0;
const float* LineOfFireEyeHeights = nullptr;
SightWalkMemo* SightWalks = nullptr;

namespace {

constexpr int kElementHeight = 8;
constexpr int kElementBands = 17;  // 17-20, by clearance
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

// From cell (i, j) at h0 eighths to (iEnd, jEnd) at h1 eighths. One copy
// per kind of walk, so the cover map's billions of walks test neither smoke
// nor thresholds. The walk steps a pointer through the cells and finds a
// cell's (i, j) from it only where it reports one. kAbove: both heights are
// at least 0, and so is the ray all along, where its rounding to whole
// eighths is one shift.
template <bool kSmoke, bool kLimits, bool kAbove>
WalkResult WalkCellsOf(const terrain_map& map, int i, int j, int n, int minor, bool alongZ, int si, int sj,
                       int32_t h0Eighths, int32_t h1Eighths, const Thresholds* limits, SightWalkMemo* blocks) {
    WalkResult r;
    const int64_t h0 = int64_t(h0Eighths) * 65536, h1 = int64_t(h1Eighths) * 65536;
    const int64_t step = (h1 - h0) / n;
    // Above ground the half is added once, here.
    int64_t height = kAbove ? h0 + 0x8000 : h0;
    // The line's error less n: stepping sideways is then a sign test.
    int error = n / 2 - n;
    const uint32_t* cells = map.cells;
    const ptrdiff_t depth = ptrdiff_t(map.depth);
    const ptrdiff_t majorStep = alongZ ? sj : si * depth, minorStep = alongZ ? si * depth : sj;
    const ptrdiff_t diagonalStep = majorStep + minorStep;
    const uint32_t* cell = cells + ptrdiff_t(i) * depth + j;
    const auto at = [cells, depth](const uint32_t* c) {
        const ptrdiff_t k = c - cells;
        return Cell{int(k / depth), int(k % depth)};
    };
    const ElementRecord* elements = elements_data_base;
    const int64_t cost = SightCostPerCell;
    int64_t sum = 0;
    int stage = 0;
    const auto stopped = [&](bool blocked) {
        r.blocked = blocked;
        r.stop = at(cell);
        r.sum = sum;
        r.stage = stage;
        return r;
    };
    const auto clearance_over = [&](uint32_t w) {
        const int64_t ground = w >> kCellHeightShift;
        if constexpr (kAbove) return (height >> 16) - ground;
        else return height / 65536 + ((height & 0x8000) ? 1 : 0) - ground;
    };
    // The weather's cost of the cell, then whether the sum blocks.
    const auto over_limit = [&] {
        sum += cost;
        bool limit = sum >= kObscurementLimit;
        if constexpr (kLimits) {
            for (; stage < kStages && uint32_t(sum) >= limits->t[stage]; ++stage) r.reached[stage] = at(cell);
            if (stage == kStages && sum >= limits->t4) limit = true;
        }
        return limit;
    };

    // The start cell adds only the weather.
    if (clearance_over(*cell) <= 0 || over_limit()) return stopped(true);
    // A step on to the next cell and what it adds; true when the walk
    // stops there.
    const auto visit_next = [&] {
        height += step;
        error += minor;
        const bool sideways = error >= 0;
        cell += sideways ? diagonalStep : majorStep;
        error -= sideways ? n : 0;
        const uint32_t w = *cell;
        const int64_t clearance = clearance_over(w);
        if (clearance <= 0) return true;
        if constexpr (kSmoke) sum += int64_t((w & kCellSmokeMask) >> kCellSmokeShift) * 128;
        if (elements) {
            const ElementRecord& e = elements[w & kCellElementMask];
            if (e[kElementHeight] >= clearance) {
                if (e[ElementFlagsColumn] & kOpaque) return true;
                const int band = clearance > 16 ? 3 : clearance > 12 ? 2 : clearance > 6 ? 1 : 0;
                sum += e[kElementBands + band];
            }
        }
        return over_limit();
    };
    if constexpr (kSmoke && !kLimits && kAbove) {
        if (blocks) {
            // The walk goes in runs of cells in one block column along the
            // line: a run crosses at most two blocks across. A run adds only
            // the weather where the ray passes above both blocks' tops all
            // along (its height rounds between its ends) and the sum stays
            // under the limit at its end (it changes by the same cost every
            // cell, and a run starts under the limit).
            constexpr int kShift = SightWalkMemo::kBlockShift, kLast = SightWalkMemo::kBlockCells - 1;
            const int sa = alongZ ? sj : si, sb = alongZ ? si : sj;
            const int64_t* tops = blocks->block_tops();
            const ptrdiff_t down = blocks->blocks_down();
            const ptrdiff_t strideA = alongZ ? 1 : down, strideB = alongZ ? down : 1;
            // Only the first run starts inside a block column; the others
            // start at its edge and step a whole column on.
            const int a = (alongZ ? j : i) + sa;
            int b = alongZ ? i : j;  // across, the last cell visited
            ptrdiff_t column = ptrdiff_t(a >> kShift) * strideA;
            const ptrdiff_t columnStep = sa * strideA;
            // One run of cells in the column; false where the walk stops.
            // An unknown top is above every ray: the test then fails, and
            // only there the tops are worked out and the test made again.
            const auto run_over = [&](const int run) __attribute__((always_inline)) {
                const int first = error + minor >= 0 ? b + sb : b;
                const int sideSteps = (error + run * minor + n) / n;
                b += sideSteps * sb;
                const int64_t* top = &tops[column + ptrdiff_t(first >> kShift) * strideB];
                const int64_t* top2 = &tops[column + ptrdiff_t(b >> kShift) * strideB];
                column += columnStep;
                const int64_t low = std::min(height + step, height + int64_t(run) * step) >> 16;
                const bool clear = sum + cost * run < kObscurementLimit;
                bool passes = low > std::max(*top, *top2) && clear;
                if (!passes && __builtin_expect(*top == SightWalkMemo::kUnknownTop ||
                                                    *top2 == SightWalkMemo::kUnknownTop, 0)) {
                    // Any cell of a block names it.
                    const int blockA = int((column - columnStep) / strideA) << kShift;
                    const int64_t t = *top == SightWalkMemo::kUnknownTop
                                          ? blocks->block_top(alongZ ? first : blockA, alongZ ? blockA : first)
                                          : *top;
                    const int64_t t2 = *top2 == SightWalkMemo::kUnknownTop
                                           ? blocks->block_top(alongZ ? b : blockA, alongZ ? blockA : b)
                                           : *top2;
                    passes = low > std::max(t, t2) && clear;
                }
                if (passes) {
                    height += int64_t(run) * step;
                    error += run * minor - sideSteps * n;
                    cell += run * majorStep + sideSteps * minorStep;
                    sum += cost * run;
                    return true;
                }
                for (int t = 0; t < run; ++t)
                    if (visit_next()) return false;
                return true;
            };
            // The runs between the first and the last are whole columns.
            int left = n - 1;
            if (left > 0) {
                const int run = std::min(((a & kLast) ^ (sa > 0 ? kLast : 0)) + 1, left);
                if (!run_over(run)) return stopped(true);
                left -= run;
            }
            for (; left >= SightWalkMemo::kBlockCells; left -= SightWalkMemo::kBlockCells)
                if (!run_over(SightWalkMemo::kBlockCells)) return stopped(true);
            if (left > 0 && !run_over(left)) return stopped(true);
            return stopped(false);
        }
    }
    for (int k = 1; k < n; ++k)
        if (visit_next()) return stopped(true);
    return stopped(false);
}

template <bool kSmoke, bool kLimits>
WalkResult WalkCellsOf(const terrain_map& map, int i, int j, int iEnd, int jEnd, int32_t h0Eighths, int32_t h1Eighths,
                       const Thresholds* limits, SightWalkMemo* blocks) {
    const int di = std::abs(iEnd - i), dj = std::abs(jEnd - j);
    const bool alongZ = dj >= di;
    const int n = alongZ ? dj : di;
    const int minor = alongZ ? di : dj;
    if (n == 0 || !map.cells || map.depth <= 0) {
        WalkResult r;
        r.stop = {i, j};
        return r;
    }
    const int si = iEnd > i ? 1 : -1, sj = jEnd > j ? 1 : -1;
    if (h0Eighths >= 0 && h1Eighths >= 0)
        return WalkCellsOf<kSmoke, kLimits, true>(map, i, j, n, minor, alongZ, si, sj, h0Eighths, h1Eighths, limits,
                                                  blocks);
    return WalkCellsOf<kSmoke, kLimits, false>(map, i, j, n, minor, alongZ, si, sj, h0Eighths, h1Eighths, limits,
                                               nullptr);
}

// blocks: the memo whose block tops a unit walk may skip by, or null.
WalkResult WalkCells(const terrain_map& map, int i, int j, int iEnd, int jEnd, int32_t h0Eighths, int32_t h1Eighths,
                     bool smoke, const Thresholds* limits, SightWalkMemo* blocks = nullptr) {
    if (limits) return WalkCellsOf<true, true>(map, i, j, iEnd, jEnd, h0Eighths, h1Eighths, limits, nullptr);
    if (smoke) return WalkCellsOf<true, false>(map, i, j, iEnd, jEnd, h0Eighths, h1Eighths, nullptr, blocks);
    return WalkCellsOf<false, false>(map, i, j, iEnd, jEnd, h0Eighths, h1Eighths, nullptr, nullptr);
}

WalkResult Walk(const terrain_map& map, const Vec3& from, const Vec3& to, bool smoke, const Thresholds* limits) {
    // Both ends clamp into the map: a point off it reads the edge cells.
    return WalkCells(map, map.cell_x(from.x), map.cell_z(from.z), map.cell_x(to.x), map.cell_z(to.z),
                     walk_eighths(from.y), walk_eighths(to.y), smoke, limits);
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

SightWalk walk_line_of_sight(const terrain_map& map, const Vec3& from, const Vec3& to) {
    WalkResult r = Walk(map, from, to, true, nullptr);
    SightWalk s;
    s.visible = !r.blocked;
    s.obscurement = int32_t(r.sum);
    s.distance = CellDistance(StartCell(map, from), r.stop);
    return s;
}

namespace {

constexpr int32_t kAnswers = 0xFFFF;

}  // namespace

// Both tables are made, and their pages touched, with the battle.
SightWalkMemo::SightWalkMemo(int pairs)
    : slots_(size_t(1) << kSlotBits),
      pairs_(size_t(std::clamp(pairs, 0, int(kPairs)))),
      pair_count_(uint32_t(pairs_.size())) {}

// A pair has its own slot: its walk is seldom another pair's. The pair's
// test is a branch of its own: nearly every ask names a pair. Inline: only
// this file calls it, and under -fPIC a plain member would be called out of
// line on every ask.
[[gnu::always_inline]] inline SightWalkMemo::Slot& SightWalkMemo::slot_of(uint64_t key, uint64_t both, int pair) {
    if (__builtin_expect(uint32_t(pair) < pair_count_, 1)) return pairs_[size_t(pair)];
    const uint64_t mixed = key * 0x9E3779B97F4A7C15ull ^ both * 0xC2B2AE3D27D4EB4Full;
    return slots_[size_t((mixed ^ (mixed >> 29)) >> (64 - kSlotBits))];
}

void SightWalkMemo::forget(const terrain_map& map) {
    map_ = &map, cells_ = map.cells, version_ = map.sight_version, cost_ = SightCostPerCell;
    elements_ = elements_data_base;
    // Every block is worked out afresh when a walk first needs it.
    blocks_across_ = std::max((map.width + kBlockCells - 1) >> kBlockShift, 0);
    blocks_down_ = std::max((map.depth + kBlockCells - 1) >> kBlockShift, 0);
    tops_.assign(size_t(blocks_across_) * size_t(blocks_down_), kUnknownTop);
    if (filled_) {
        std::fill(slots_.begin(), slots_.end(), Slot{});
        std::fill(pairs_.begin(), pairs_.end(), Slot{});
        filled_ = false;
    }
}

// Inlined where the unit walks ask, the answer found costs little; inline also keeps
// GCC from refusing it as interposable under -fPIC. Only this file calls it.
[[gnu::always_inline]] inline bool SightWalkMemo::find(const terrain_map& map, const WalkEnd& from, const WalkEnd& to,
                                                 bool* visible, int32_t* obscurement, int pair) {
    ++walks;
    ready(map);
    uint64_t key, both;
    if (!key_of(from, to, &key, &both) || !answer_of(slot_of(key, both, pair), key, both, visible, obscurement))
        return false;
    ++kept;
    return true;
}

void SightWalkMemo::keep(const WalkEnd& from, const WalkEnd& to, bool visible, int32_t obscurement, int pair) {
    // An obscurement the answer cannot hold is simply not kept.
    if (visible && (obscurement < 0 || obscurement > kAnswers - 2)) return;
    uint64_t key, both;
    if (!key_of(from, to, &key, &both)) return;
    filled_ = true;
    Slot& slot = slot_of(key, both, pair);
    slot.ends_and_answer = key | uint64_t(visible ? obscurement + 2 : 1) << 48;
    slot.heights = both;
}

bool SightWalkMemo::blocks_fit(const terrain_map& map) const {
    return map.width > 0 && map.depth > 0 && blocks_across_ == (map.width + kBlockCells - 1) >> kBlockShift &&
           blocks_down_ == (map.depth + kBlockCells - 1) >> kBlockShift;
}

int64_t SightWalkMemo::block_top(int i, int j) {
    const terrain_map& map = *map_;
    const ElementRecord* elements = elements_data_base;
    const int bi = i >> kBlockShift, bj = j >> kBlockShift;
    int64_t top = 0;
    const int iEnd = std::min((bi + 1) << kBlockShift, map.width), jEnd = std::min((bj + 1) << kBlockShift, map.depth);
    for (int ci = bi << kBlockShift; ci < iEnd && top != kSmokedTop; ++ci)
        for (int cj = bj << kBlockShift; cj < jEnd; ++cj) {
            const uint32_t w = map.cell(ci, cj);
            if (w & kCellSmokeMask) {
                top = kSmokedTop;
                break;
            }
            const int64_t tallest = elements ? std::max<int64_t>(elements[w & kCellElementMask][kElementHeight], 0) : 0;
            top = std::max(top, int64_t(w >> kCellHeightShift) + tallest);
        }
    tops_[size_t(bi) * size_t(blocks_down_) + size_t(bj)] = top;
    return top;
}

namespace {

[[gnu::always_inline]] inline bool WalkAndKeep(const terrain_map& map, const WalkEnd& from, const WalkEnd& to,
                                               int32_t* obscurement, int pair) {
    SightWalkMemo* blocks = SightWalks && SightWalks->blocks_fit(map) ? SightWalks : nullptr;
    const WalkResult r = WalkCells(map, from.i, from.j, to.i, to.j, from.eighths, to.eighths, true, nullptr, blocks);
    const bool visible = !r.blocked;
    if (visible) *obscurement = int32_t(r.sum);
    if (SightWalks) SightWalks->keep(from, to, visible, int32_t(r.sum), pair);
    return visible;
}

[[gnu::always_inline]] inline bool SightLineVisible(const terrain_map& map, const WalkEnd& from, const WalkEnd& to,
                                                    int32_t* obscurement, int pair) {
    bool visible = false;
    if (SightWalks && SightWalks->find(map, from, to, &visible, obscurement, pair)) return visible;
    return WalkAndKeep(map, from, to, obscurement, pair);
}

}  // namespace

bool sight_line_visible(const terrain_map& map, const WalkEnd& from, const Vec3& to, int32_t* obscurement, int pair) {
    return SightLineVisible(map, from, walk_end(map, to), obscurement, pair);
}

bool sight_line_visible(const terrain_map& map, const Vec3& from, const Vec3& to, int32_t* obscurement, int pair) {
    return SightLineVisible(map, walk_end(map, from), walk_end(map, to), obscurement, pair);
}

bool sight_line_walk(const terrain_map& map, const WalkEnd& from, const WalkEnd& to, int32_t* obscurement, int pair) {
    return WalkAndKeep(map, from, to, obscurement, pair);
}

bool cover_line_of_sight(const terrain_map& map, const Vec3& from, const Vec3& to, float* distance) {
    WalkResult r = Walk(map, from, to, false, nullptr);
    if (!r.blocked) return true;
    *distance = CellDistance(StartCell(map, from), r.stop);
    return false;
}

bool cover_walk(const terrain_map& map, const WalkEnd& from, const WalkEnd& to, float* distance) {
    WalkResult r = WalkCells(map, from.i, from.j, to.i, to.j, from.eighths, to.eighths, false, nullptr);
    if (!r.blocked) return true;
    *distance = CellDistance({from.i, from.j}, r.stop);
    return false;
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
