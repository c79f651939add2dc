#pragma once
// What the cover map's files share: the element fields the walks read, the
// eye points of the cells, and the job every worker reads. The job's parts
// live apart: the tally of a cell's walks by octant (cover_tally.cpp), one
// walk at a time over the packed cells (cover_walk.cpp) and eight walks at
// once (cover_lanes.cpp). Only those files and cover_map.cpp include this.
// The helpers the tally and the walks call for every target and step are
// defined here or declared inline, so that the split costs no inlining.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define QOVA_COVER_LANES 1
#endif

#include "battlefield/cover_map.h"
#include "battlefield/line_of_sight.h"
#include "battlefield/octant.h"
#include "battlefield/terrain_map.h"
#include "environment/geometry.h"

namespace cover_local {

constexpr int kOctants = 8;
// Element record positions the walk reads.
constexpr int kElementHeight = 8;
constexpr int kElementBands = 17;  // 17-20, by clearance
constexpr int32_t kOpaque = 1;

// The x of every row's eye points and the z of every column's.
void EyeCoordinates(const terrain_map& map, std::vector<float>& xs, std::vector<float>& zs);
// The eye point of every cell, 1.5 above the ground, as a walk end.
std::vector<WalkEnd> EyeEnds(const terrain_map& map, const std::vector<float>& xs, const std::vector<float>& zs);

// Everything a worker reads: the eye point of every cell as a walk end, and
// the octant of every pair of cells.
class CoverJob {
public:
    explicit CoverJob(const terrain_map& map);

    // The cover of cell (r, c); codes holds a walk's answer per cell.
    void ComputeCell(int r, int c, CoverCell& out, std::vector<int32_t>& codes) const;

private:
    // Per cell: the ground, and the height up to which the element stands
    // (at or below it, the element is looked up); both in eighths.
    // Beside them, the highest ground or element top within kNear and
    // within kFar cells (either way, in both axes): a walk whose ray stays
    // above that over the next steps crosses them without a look at any
    // cell.
    struct Packed {
        uint16_t ground;
        uint8_t element;
        int32_t top;
        int32_t nearTop, farTop;
    };
    static constexpr int kNear = 3, kFar = 12;

    // The cells twice, by rows and by columns, so that the steps along a
    // walk's major axis read neighbouring memory.
    void PackCells();

    // The highest value within radius cells of each cell, both axes.
    static std::vector<int32_t> SquareMaxima(const std::vector<int32_t>& v, size_t wide, size_t deep, int radius);

    // cover_walk over the packed cells: the same cells, heights and sums,
    // step for step, with the element read only where it stands above the
    // ray. Rays stay within 10^9 + 1 eighths of 0, so clamping the top
    // into 32 bits changes no comparison. kVisible, or where it stopped.
    inline int32_t Walk(const WalkEnd& from, const WalkEnd& to) const;
    // Every walk from the eye one at a time, its answer in codes by target
    // cell.
    void WalkEach(const WalkEnd& eye, std::vector<int32_t>& codes) const;

    // A walk's answer: kVisible, or the stop cell's steps along the major
    // axis in the high half and across in the low.
    static constexpr int32_t kVisible = -1;
    static int32_t Code(int major, int across) { return int32_t(uint32_t(major) << 16 | uint32_t(across)); }

    // How many cells from this one on a walk may cross at once, 0 none.
    // The next radius + 1 cells lie within radius of this one, and the
    // ray's lowest point over them is at one end (the rounding keeps the
    // order of heights). Above the highest top there, the cells neither
    // stop the walk nor add anything but the weather's cost.
    static int Leap(const Packed& r, int k, int n, int64_t ray, int64_t height, int64_t step, int64_t sum,
                    int64_t cost) {
        if (k + kFar < n && ray > r.farTop && ((height + kFar * step) >> 16) > r.farTop &&
            sum + (kFar + 1) * cost < kObscurementLimit)
            return kFar + 1;
        if (k + kNear < n && ((height + kNear * step) >> 16) > r.nearTop &&
            sum + (kNear + 1) * cost < kObscurementLimit)
            return kNear + 1;
        return 0;
    }

    // a / n, far sooner than a division where a is below 2^32: the product
    // with 2^64 / n, rounded down, plus one has the quotient in its top
    // half exactly.
    static constexpr int kReciprocals = 1024;
    static uint64_t Quotient(uint64_t a, int n) {
        static const std::vector<uint64_t> table = [] {
            std::vector<uint64_t> t(kReciprocals, 0);
            for (uint64_t d = 2; d < uint64_t(kReciprocals); ++d) t[d] = UINT64_MAX / d + 1;
            return t;
        }();
        if (n < 2 || n >= kReciprocals || a >= (uint64_t(1) << 32)) return a / uint64_t(n);
        return uint64_t((static_cast<unsigned __int128>(a) * table[size_t(n)]) >> 64);
    }

    // rise / n, truncated toward 0.
    static int64_t StepOf(int64_t rise, int n) {
        const auto q = int64_t(Quotient(rise < 0 ? uint64_t(0) - uint64_t(rise) : uint64_t(rise), n));
        return rise < 0 ? -q : q;
    }

    // The walk's steps: where it stopped along the major axis (n when it
    // did not) and, in *across, along the minor.
    template <bool kNonNegative>
    static inline int Steps(const Packed* cells, ptrdiff_t at, ptrdiff_t majorStep, ptrdiff_t minorStep, int n,
                            int minor, int64_t height, int64_t step, int* across);

    static float Distance(uint32_t major, uint32_t across) {
        const float a = float(major), b = float(across);
        return std::sqrt(a * a + b * b);
    }

    // Most walks stop within 100 cells: their distances are looked up.
    static constexpr uint32_t kDistances = 128;
    void BuildDistances();

    float StopDistance(uint32_t code) const {
        const uint32_t major = code >> 16, across = code & 0xFFFF;
        if (major < kDistances && across < kDistances) return distances_[major * kDistances + across];
        return Distance(major, across);
    }

    static int OctantOf(float dx, float dz) { return angle_to_octant(VectorHeading({dx, 0.0f, dz})); }

    int Octant(int r, int c, int r2, int c2) const {
        if (!table_.empty()) return table_[size_t(r2 - r + n_ - 1) * size_t(2 * n_ - 1) + size_t(c2 - c + n_ - 1)];
        return OctantOf(xs_[size_t(r2)] - xs_[size_t(r)], zs_[size_t(c2)] - zs_[size_t(c)]);
    }

    // When the difference of two eye coordinates depends only on how many
    // cells lie between them (an origin that loses no bits), the octant of
    // a pair depends only on its offset and is looked up.
    static bool OffsetsOnly(const std::vector<float>& v);

    void BuildOctantTable();

    // Eight walks at once, from one eye to targets whose walks share their
    // length and major direction: a row of targets along i, or a column
    // along j. Each lane keeps its own line and ray; a lane that stops
    // keeps its answer while the others go on. Only where every height fits
    // in 15 bits, the element costs in 12, and the processor has the lanes.
    static constexpr int kLanes = 8;
    static constexpr int32_t kLaneMaxEighths = 32766, kLaneMaxCost = 4096, kLaneMaxSide = 8192;
    static constexpr int32_t kLaneOpaque = 1 << 28;

    struct LaneGroup {
        const int32_t* cells;  // by rows for walks along i, by columns along j
        const int32_t* elements;
        const int32_t* nearTops;  // laid out as cells
        const int32_t* farTops;
        int32_t at, n, majorStep, h0;
        alignas(32) int32_t offset[kLanes], rise[kLanes], target[kLanes];
    };

    // Per cell for the lanes: the ground and the top, each clamped to
    // 0-32767 and -1-32767 (rays lie within 0-32766, so no comparison
    // changes); the element apart. Per element and band its cost, an
    // opaque element one no sum outgrows.
    void PackLanes();

    // Every walk from the eye, its answer in codes by target cell.
    void WalkByLanes(const WalkEnd& eye, int32_t* codes) const;

    // Walks the group's lanes (the last repeated into the empty ones) and
    // empties it.
    inline void Flush(LaneGroup& g, int& count, int32_t* codes) const;

#if defined(QOVA_COVER_LANES)
    // The lanes' words at row + place: from the window of nine that starts
    // at lane 0 (places rise lane by lane), or gathered.
    template <bool kWindow>
    __attribute__((target("avx2"))) static inline __m256i LaneWords(const int32_t* words, int32_t row, __m256i place);

    // Steps (the rounding of heights never below 0), lane by lane.
    // rise / n, truncated toward 0, lane by lane: rises lie within 2^31
    // and n within 2^13, where the quotient of doubles truncates to the
    // exact one.
    __attribute__((target("avx2"))) static inline __m256i StepsOf(__m256i rise, int32_t n);

    // Steps from a failed leap to the next try.
    static constexpr int kRetestAfter = 5;

    // The lanes' line and ray moved s steps at once: the s steps' error
    // sums with s x minor = q n + r split off, so that at most one more
    // minor step is left to find.
    struct LaneLeap {
        int32_t s;
        __m256i q, r, rise, cost;
    };

    __attribute__((target("avx2"))) static inline LaneLeap LeapOf(int32_t s, __m256i minor, __m256i n,
                                                                  __m256i step, int32_t cost);

    // True when every live lane's next l.s cells lie under its ray (the
    // highest top within the radius of the lane's cell, below the ray at
    // both ends) and its sum stays below the limit: those steps add only
    // the weather's cost.
    template <bool kWindow>
    __attribute__((target("avx2"))) static inline bool LanesClear(const int32_t* tops, int32_t row, __m256i place,
                                                                  __m256i height, __m256i step, __m256i sum,
                                                                  __m256i live, const LaneLeap& l);

    template <bool kWindow>
    __attribute__((target("avx2"))) static inline void WalkLanes(const int32_t* bands, int32_t cost, bool leaps,
                                                                 const LaneGroup& g, int32_t* out);
#endif

    const terrain_map& map_;
    const int n_;
    std::vector<float> xs_, zs_;
    std::vector<WalkEnd> ends_;
    std::vector<uint8_t> table_;
    std::vector<float> distances_;
    std::vector<Packed> byRows_, byColumns_;
    bool lanes_ = false;
    int32_t cost_ = 0;
    std::vector<int32_t> laneCells_, laneElements_, laneCellsByColumns_, laneElementsByColumns_;
    std::vector<int32_t> laneBands_, rowCells_, columnCells_;
    bool leaps_ = false;
    std::vector<int32_t> laneNear_, laneNearByColumns_, laneFar_, laneFarByColumns_;
    std::vector<int32_t> endEighths_, endEighthsByColumns_;
};

}  // namespace cover_local
