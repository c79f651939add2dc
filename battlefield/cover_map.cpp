// The cover map: computed from the terrain map on every core, cached beside
// the world file, summarised per sector.
#include "battlefield/cover_map.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define QOVA_COVER_LANES 1
#endif

#include "battlefield/data_base.h"
#include "battlefield/line_of_sight.h"
#include "battlefield/octant.h"
#include "battlefield/terrain_map.h"
#include "environment/height_field.h"
#include "win/debug.h"
#include "win/file_writer.h"
#include "win/paths.h"

CoverCell* CoverCells = nullptr;
CoverSector* CoverSectors = nullptr;
int32_t CoverSectorCount = 0;
CoverMapClass* TheCoverMap = nullptr;
int CoverThreads = 0;
bool CoverWalkLanes = true;

namespace {

CoverMapSeam* g_seam = nullptr;

constexpr int kOctants = 8;
constexpr int kSectorCells = 4;
// Element record positions the walk reads.
constexpr int kElementHeight = 8;
constexpr int kElementBands = 17;  // 17-20, by clearance
constexpr int kElementFlags = 34;
constexpr int32_t kOpaque = 1;

// Per direction: the two neighbouring octants and the centre octant.
constexpr int kSectorWeights[kOctants][3] = {{7, 1, 0}, {6, 0, 7}, {1, 3, 2}, {0, 2, 1},
                                             {3, 5, 4}, {2, 4, 3}, {5, 7, 6}, {4, 6, 5}};

// The x of every row's eye points and the z of every column's.
void EyeCoordinates(const terrain_map& map, std::vector<float>& xs, std::vector<float>& zs) {
    xs.resize(size_t(map.width));
    zs.resize(size_t(map.width));
    for (int k = 0; k < map.width; ++k) {
        xs[size_t(k)] = (float(k) + 1.25f) * 2.5f + map.origin_x;
        zs[size_t(k)] = (float(k) + 1.25f) * 2.5f + map.origin_z;
    }
}

// The eye point of every cell, 1.5 above the ground, as a walk end.
std::vector<WalkEnd> EyeEnds(const terrain_map& map, const std::vector<float>& xs, const std::vector<float>& zs) {
    const int n = map.width;
    const HeightFieldClass* heights = map.height_field();
    std::vector<WalkEnd> ends(size_t(n) * size_t(n));
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c) {
            float ground = 0.0f;
            if (heights) heights->GetHeight(xs[size_t(r)], zs[size_t(c)], &ground);
            const Vec3 eye{xs[size_t(r)], ground + 1.5f, zs[size_t(c)]};
            ends[size_t(r) * size_t(n) + size_t(c)] = walk_end(map, eye);
        }
    }
    return ends;
}

// FNV-1a, 64 bits, over little-endian words.
class Fnv {
public:
    void Bytes(const uint8_t* p, size_t count) {
        for (size_t k = 0; k < count; ++k) hash_ = (hash_ ^ p[k]) * 1099511628211ull;
    }
    void Word(uint32_t v) {
        const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        Bytes(b, 4);
    }
    void Real(float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        Word(bits);
    }
    uint64_t Value() const { return hash_; }

private:
    uint64_t hash_ = 14695981039346656037ull;
};

// Everything of the world the computation reads: the map's size and cells,
// every cell's eye point as a walk end, and the fields of the element table
// the walk looks at. Equal for two worlds whose cover is the same.
uint64_t WorldInputs(const terrain_map& map) {
    Fnv fnv;
    fnv.Word(uint32_t(map.width));
    fnv.Word(uint32_t(map.depth));
    for (size_t k = 0; k < size_t(map.width) * size_t(map.depth); ++k) fnv.Word(map.cells[k]);
    std::vector<float> xs, zs;
    EyeCoordinates(map, xs, zs);
    for (float x : xs) fnv.Real(x);
    for (float z : zs) fnv.Real(z);
    for (const WalkEnd& end : EyeEnds(map, xs, zs)) {
        fnv.Word(uint32_t(end.i));
        fnv.Word(uint32_t(end.j));
        fnv.Word(uint32_t(end.eighths));
    }
    fnv.Word(elements_data_base ? 1 : 0);
    if (elements_data_base) {
        for (uint32_t e = 0; e <= kCellElementMask; ++e) {
            const ElementRecord& row = elements_data_base[e];
            for (int field : {kElementHeight, kElementBands, kElementBands + 1, kElementBands + 2, kElementBands + 3,
                              kElementFlags})
                fnv.Word(uint32_t(row[field]));
        }
    }
    return fnv.Value();
}

// The seal of a cache: its world's inputs and its own bytes.
uint64_t Seal(uint64_t inputs, const uint8_t* cache, size_t size) {
    Fnv fnv;
    for (int shift = 0; shift < 64; shift += 8) {
        const uint8_t b = uint8_t(inputs >> shift);
        fnv.Bytes(&b, 1);
    }
    fnv.Bytes(cache, size);
    return fnv.Value();
}

// Everything a worker reads: the eye point of every cell as a walk end, and
// the octant of every pair of cells.
class CoverJob {
public:
    explicit CoverJob(const terrain_map& map) : map_(map), n_(map.width) {
        EyeCoordinates(map, xs_, zs_);
        ends_ = EyeEnds(map, xs_, zs_);
        BuildOctantTable();
        BuildDistances();
        PackCells();
        PackLanes();
    }

    // The cover of cell (r, c); codes holds a walk's answer per cell.
    void ComputeCell(int r, int c, CoverCell& out, std::vector<int32_t>& codes) const {
        codes.resize(size_t(n_) * size_t(n_));
        const WalkEnd& eye = ends_[size_t(r) * size_t(n_) + size_t(c)];
        if (lanes_) {
            WalkByLanes(eye, codes.data());
        } else {
            for (size_t t = 0; t < codes.size(); ++t) codes[t] = Walk(eye, ends_[t]);
        }
        uint32_t count[kOctants] = {}, blocked[kOctants] = {};
        float distance[kOctants] = {};
        // Neighbouring targets mostly share their octant: its sums are held
        // apart while it lasts, and added to in the same order.
        int held = -1;
        uint32_t heldCount = 0, heldBlocked = 0;
        float heldDistance = 0.0f;
        const int n = n_;
        const int32_t* row = codes.data();
        for (int r2 = 0; r2 < n; ++r2, row += n) {
            // The 3 x 3 around the cell never counts.
            const bool near = std::abs(r - r2) < 2;
            const int skipFrom = near ? std::max(c - 1, 0) : n, skipTo = near ? std::min(c + 2, n) : n;
            const uint8_t* octants =
                table_.empty() ? nullptr : &table_[size_t(r2 - r + n - 1) * size_t(2 * n - 1) + size_t(n - 1 - c)];
            for (int c2 = 0; c2 < n; ++c2) {
                if (c2 == skipFrom) {
                    c2 = skipTo - 1;
                    continue;
                }
                const int k = octants ? octants[c2] : Octant(r, c, r2, c2);
                if (k != held) {
                    if (held >= 0) count[held] = heldCount, blocked[held] = heldBlocked, distance[held] = heldDistance;
                    held = k, heldCount = count[k], heldBlocked = blocked[k], heldDistance = distance[k];
                }
                ++heldCount;
                const int32_t code = row[c2];
                // Without a branch: a visible target adds 0 to a sum that
                // is never -0, which leaves it as it is.
                const uint32_t stop = code != kVisible ? uint32_t(code) : 0;
                heldBlocked += code != kVisible;
                // The stop cell lies code >> 16 cells along the major axis
                // and the low half across.
                heldDistance += StopDistance(stop);
            }
        }
        if (held >= 0) count[held] = heldCount, blocked[held] = heldBlocked, distance[held] = heldDistance;
        std::memset(out.bytes, 0, sizeof out.bytes);
        for (int k = 0; k < kOctants; ++k) {
            if (count[k] == 0) continue;
            out.bytes[2 * k] = uint8_t(blocked[k] * 255 / count[k]);
            out.bytes[2 * k + 1] = uint8_t(uint32_t(distance[k]) / count[k]);
        }
    }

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
    void PackCells() {
        if (!map_.cells) return;
        const size_t wide = size_t(map_.width), deep = size_t(map_.depth);
        byRows_.resize(wide * deep);
        byColumns_.resize(wide * deep);
        const ElementRecord* elements = elements_data_base;
        for (size_t i = 0; i < wide; ++i) {
            for (size_t j = 0; j < deep; ++j) {
                const uint32_t w = map_.cells[i * deep + j];
                const int64_t ground = w >> kCellHeightShift;
                int64_t top = INT32_MIN;
                if (elements)
                    top = std::clamp<int64_t>(ground + elements[w & kCellElementMask][kElementHeight], INT32_MIN,
                                              INT32_MAX);
                byRows_[i * deep + j] = byColumns_[j * wide + i] = {uint16_t(ground), uint8_t(w & kCellElementMask),
                                                                     int32_t(top), 0, 0};
            }
        }
        std::vector<int32_t> highest(wide * deep);
        for (size_t k = 0; k < wide * deep; ++k) highest[k] = std::max<int32_t>(byRows_[k].ground, byRows_[k].top);
        const std::vector<int32_t> nearTop = SquareMaxima(highest, wide, deep, kNear);
        const std::vector<int32_t> farTop = SquareMaxima(highest, wide, deep, kFar);
        for (size_t i = 0; i < wide; ++i) {
            for (size_t j = 0; j < deep; ++j) {
                Packed& a = byRows_[i * deep + j];
                Packed& b = byColumns_[j * wide + i];
                a.nearTop = b.nearTop = nearTop[i * deep + j];
                a.farTop = b.farTop = farTop[i * deep + j];
            }
        }
    }

    // The highest value within radius cells of each cell, both axes.
    static std::vector<int32_t> SquareMaxima(const std::vector<int32_t>& v, size_t wide, size_t deep, int radius) {
        const auto r = size_t(radius);
        std::vector<int32_t> along(v.size()), out(v.size());
        for (size_t i = 0; i < wide; ++i)
            for (size_t j = 0; j < deep; ++j) {
                int32_t m = INT32_MIN;
                for (size_t q = j > r ? j - r : 0; q <= j + r && q < deep; ++q) m = std::max(m, v[i * deep + q]);
                along[i * deep + j] = m;
            }
        for (size_t i = 0; i < wide; ++i)
            for (size_t j = 0; j < deep; ++j) {
                int32_t m = INT32_MIN;
                for (size_t q = i > r ? i - r : 0; q <= i + r && q < wide; ++q) m = std::max(m, along[q * deep + j]);
                out[i * deep + j] = m;
            }
        return out;
    }

    // cover_walk over the packed cells: the same cells, heights and sums,
    // step for step, with the element read only where it stands above the
    // ray. Rays stay within 10^9 + 1 eighths of 0, so clamping the top
    // into 32 bits changes no comparison. kVisible, or where it stopped.
    int32_t Walk(const WalkEnd& from, const WalkEnd& to) const {
        const int di = std::abs(to.i - from.i), dj = std::abs(to.j - from.j);
        const bool alongZ = dj >= di;
        const int n = alongZ ? dj : di;
        const int minor = alongZ ? di : dj;
        if (n == 0 || byRows_.empty()) return kVisible;
        const ptrdiff_t wide = map_.width, deep = map_.depth;
        const Packed* cells;
        ptrdiff_t at, majorStep, minorStep;
        if (alongZ) {
            cells = byRows_.data(), at = ptrdiff_t(from.i) * deep + from.j;
            majorStep = to.j > from.j ? 1 : -1, minorStep = to.i > from.i ? deep : -deep;
        } else {
            cells = byColumns_.data(), at = ptrdiff_t(from.j) * wide + from.i;
            majorStep = to.i > from.i ? 1 : -1, minorStep = to.j > from.j ? wide : -wide;
        }

        const int64_t h0 = int64_t(from.eighths) * 65536, h1 = int64_t(to.eighths) * 65536;
        const int64_t rise = h1 - h0;
        const int64_t step = StepOf(rise, n);
        int m = 0;
        const int k = h0 >= 0 && h1 >= 0 ? Steps<true>(cells, at, majorStep, minorStep, n, minor, h0, step, &m)
                                         : Steps<false>(cells, at, majorStep, minorStep, n, minor, h0, step, &m);
        return k == n ? kVisible : Code(k, m);
    }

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
    static int Steps(const Packed* cells, ptrdiff_t at, ptrdiff_t majorStep, ptrdiff_t minorStep, int n, int minor,
                     int64_t height, int64_t step, int* across) {
        int error = n / 2;
        int64_t sum = 0;
        const int64_t cost = SightCostPerCell;
        // Heights never below 0: rounding is one add and a shift.
        if constexpr (kNonNegative) height += 0x8000;
        int k = 0, m = 0;
        for (; k < n; ++k) {
            const Packed c = cells[at];
            int64_t ray;
            if constexpr (kNonNegative) ray = height >> 16;
            else ray = height / 65536 + ((height & 0x8000) ? 1 : 0);
            if (ray <= c.ground) break;
            if (ray <= c.top && k > 0) {
                const ElementRecord& e = elements_data_base[c.element];
                if (e[kElementFlags] & kOpaque) break;
                const int64_t clearance = ray - c.ground;
                const int band = clearance > 16 ? 3 : clearance > 12 ? 2 : clearance > 6 ? 1 : 0;
                sum += e[kElementBands + band];
            } else if (kNonNegative && k > 0 && cost >= 0 && ray > c.nearTop) {
                // Heights below 0 round otherwise, and not in order.
                if (const int s = Leap(c, k, n, ray, height, step, sum, cost)) {
                    sum += s * cost;
                    height += s * step;
                    const int total = error + s * minor;
                    const int over = int(Quotient(uint64_t(total), n));
                    error = total - over * n;
                    at += s * majorStep + over * minorStep;
                    m += over;
                    k += s - 1;
                    continue;
                }
            }
            sum += cost;
            if (sum >= kObscurementLimit) break;
            height += step;
            // Without a branch: the minor steps follow no pattern a
            // predictor learns.
            error += minor;
            const int over = -int(error >= n);
            error -= n & over;
            at += majorStep + (minorStep & ptrdiff_t(over));
            m -= over;
        }
        *across = m;
        return k;
    }

    static float Distance(uint32_t major, uint32_t across) {
        const float a = float(major), b = float(across);
        return std::sqrt(a * a + b * b);
    }

    // Most walks stop within 100 cells: their distances are looked up.
    static constexpr uint32_t kDistances = 128;
    void BuildDistances() {
        distances_.resize(kDistances * kDistances);
        for (uint32_t a = 0; a < kDistances; ++a)
            for (uint32_t b = 0; b < kDistances; ++b) distances_[a * kDistances + b] = Distance(a, b);
    }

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
    static bool OffsetsOnly(const std::vector<float>& v) {
        for (size_t a = 0; a < v.size(); ++a)
            for (size_t b = 0; b < v.size(); ++b)
                if (v[b] - v[a] != v[b > a ? b - a : 0] - v[b > a ? 0 : a - b]) return false;
        return true;
    }

    void BuildOctantTable() {
        if (n_ <= 0 || !OffsetsOnly(xs_) || !OffsetsOnly(zs_)) return;
        const int side = 2 * n_ - 1;
        table_.resize(size_t(side) * size_t(side));
        for (int dr = -(n_ - 1); dr < n_; ++dr) {
            const float dx = dr >= 0 ? xs_[size_t(dr)] - xs_[0] : xs_[0] - xs_[size_t(-dr)];
            for (int dc = -(n_ - 1); dc < n_; ++dc) {
                const float dz = dc >= 0 ? zs_[size_t(dc)] - zs_[0] : zs_[0] - zs_[size_t(-dc)];
                table_[size_t(dr + n_ - 1) * size_t(side) + size_t(dc + n_ - 1)] = uint8_t(OctantOf(dx, dz));
            }
        }
    }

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
    void PackLanes() {
        lanes_ = false;
#if defined(QOVA_COVER_LANES)
        if (!CoverWalkLanes || !__builtin_cpu_supports("avx2")) return;
#else
        return;
#endif
        if (!map_.cells || map_.width != n_ || map_.depth != n_ || n_ > kLaneMaxSide) return;
        for (const WalkEnd& e : ends_)
            if (e.eighths < 0 || e.eighths > kLaneMaxEighths) return;
        cost_ = SightCostPerCell;
        if (cost_ < -kLaneMaxCost || cost_ > kLaneMaxCost) return;
        const ElementRecord* elements = elements_data_base;
        laneBands_.assign(size_t(kCellElementMask + 1) * 4, 0);
        if (elements) {
            for (uint32_t e = 0; e <= kCellElementMask; ++e) {
                for (int band = 0; band < 4; ++band) {
                    const int32_t v = elements[e][kElementBands + band];
                    if (elements[e][kElementFlags] & kOpaque) {
                        laneBands_[e * 4 + uint32_t(band)] = kLaneOpaque;
                    } else {
                        if (v < -kLaneMaxCost || v > kLaneMaxCost) return;
                        laneBands_[e * 4 + uint32_t(band)] = v;
                    }
                }
            }
        }
        // Twice, by rows and by columns, so that a group's lanes read
        // neighbouring cells; beyond the last, room for a window's read.
        const size_t cellCount = size_t(n_) * size_t(n_);
        laneCells_.assign(cellCount + kLanes + 1, 0);
        laneElements_.assign(cellCount + kLanes + 1, 0);
        laneCellsByColumns_.assign(cellCount + kLanes + 1, 0);
        laneElementsByColumns_.assign(cellCount + kLanes + 1, 0);
        for (size_t i = 0; i < size_t(n_); ++i) {
            for (size_t j = 0; j < size_t(n_); ++j) {
                const Packed& p = byRows_[i * size_t(n_) + j];
                const int32_t ground = std::min<int32_t>(p.ground, 32767);
                const int32_t top = std::clamp<int32_t>(p.top, -1, 32767);
                laneCells_[i * size_t(n_) + j] = laneCellsByColumns_[j * size_t(n_) + i] =
                    int32_t(uint32_t(ground) | uint32_t(top) << 16);
                laneElements_[i * size_t(n_) + j] = laneElementsByColumns_[j * size_t(n_) + i] = p.element;
            }
        }
        // Leaps need the sums to grow step by step.
        leaps_ = cost_ >= 0;
        for (auto* v : {&laneNear_, &laneNearByColumns_, &laneFar_, &laneFarByColumns_})
            v->assign(cellCount + kLanes + 1, 0);
        for (size_t i = 0; i < size_t(n_); ++i) {
            for (size_t j = 0; j < size_t(n_); ++j) {
                const Packed& p = byRows_[i * size_t(n_) + j];
                laneNear_[i * size_t(n_) + j] = laneNearByColumns_[j * size_t(n_) + i] = p.nearTop;
                laneFar_[i * size_t(n_) + j] = laneFarByColumns_[j * size_t(n_) + i] = p.farTop;
            }
        }
        // The targets' heights in the order each pass reads them.
        endEighths_.resize(cellCount);
        endEighthsByColumns_.resize(cellCount);
        for (size_t r = 0; r < size_t(n_); ++r) {
            for (size_t c = 0; c < size_t(n_); ++c) {
                const int32_t eighths = ends_[r * size_t(n_) + c].eighths;
                endEighths_[r * size_t(n_) + c] = endEighthsByColumns_[c * size_t(n_) + r] = eighths;
            }
        }
        rowCells_.resize(size_t(n_));
        columnCells_.resize(size_t(n_));
        for (int k = 0; k < n_; ++k) {
            rowCells_[size_t(k)] = ends_[size_t(k) * size_t(n_)].i;
            columnCells_[size_t(k)] = ends_[size_t(k)].j;
        }
        // Every row's ends share their i, every column's their j.
        for (int r = 0; r < n_; ++r)
            for (int c = 0; c < n_; ++c)
                if (ends_[size_t(r) * size_t(n_) + size_t(c)].i != rowCells_[size_t(r)] ||
                    ends_[size_t(r) * size_t(n_) + size_t(c)].j != columnCells_[size_t(c)])
                    return;
        lanes_ = true;
    }

    // Every walk from the eye, its answer in codes by target cell.
    void WalkByLanes(const WalkEnd& eye, int32_t* codes) const {
        LaneGroup g{};
        g.h0 = eye.eighths;
        int count = 0;
        auto add = [&](int target, int offset, int32_t eighths) {
            g.offset[count] = offset;
            g.rise[count] = (eighths - eye.eighths) * 65536;
            g.target[count] = target;
            if (++count == kLanes) Flush(g, count, codes);
        };
        // Along i: a row of targets at one distance.
        for (int r2 = 0; r2 < n_; ++r2) {
            const int di = rowCells_[size_t(r2)] - eye.i;
            g.n = std::abs(di);
            if (g.n == 0) continue;
            g.majorStep = di > 0 ? n_ : -n_;
            g.cells = laneCells_.data(), g.elements = laneElements_.data();
            g.nearTops = laneNear_.data(), g.farTops = laneFar_.data();
            g.at = eye.i * n_ + eye.j;
            for (int c2 = 0; c2 < n_; ++c2) {
                const int dj = columnCells_[size_t(c2)] - eye.j;
                if (std::abs(dj) < g.n) add(r2 * n_ + c2, dj, endEighths_[size_t(r2 * n_ + c2)]);
            }
            Flush(g, count, codes);
        }
        // Along j, ties included: a column.
        for (int c2 = 0; c2 < n_; ++c2) {
            const int dj = columnCells_[size_t(c2)] - eye.j;
            g.n = std::abs(dj);
            g.majorStep = dj > 0 ? n_ : -n_;
            g.cells = laneCellsByColumns_.data(), g.elements = laneElementsByColumns_.data();
            g.nearTops = laneNearByColumns_.data(), g.farTops = laneFarByColumns_.data();
            g.at = eye.j * n_ + eye.i;
            for (int r2 = 0; r2 < n_; ++r2) {
                const int di = rowCells_[size_t(r2)] - eye.i;
                if (std::abs(di) > g.n) continue;
                if (g.n == 0) codes[r2 * n_ + c2] = kVisible;
                else add(r2 * n_ + c2, di, endEighthsByColumns_[size_t(c2 * n_ + r2)]);
            }
            Flush(g, count, codes);
        }
    }

    // Walks the group's lanes (the last repeated into the empty ones) and
    // empties it.
    void Flush(LaneGroup& g, int& count, int32_t* codes) const {
        if (count == 0) return;
        for (int l = count; l < kLanes; ++l) {
            g.offset[l] = g.offset[count - 1];
            g.rise[l] = g.rise[count - 1];
        }
        int32_t out[kLanes] = {};
#if defined(QOVA_COVER_LANES)
        // Neighbouring targets' lanes lie within nine cells of each other
        // at every step: one read and a shuffle in place of a gather.
        bool window = true;
        for (int l = 1; l < kLanes; ++l) window = window && uint32_t(g.offset[l] - g.offset[l - 1]) <= 1;
        if (window) WalkLanes<true>(laneBands_.data(), cost_, leaps_, g, out);
        else WalkLanes<false>(laneBands_.data(), cost_, leaps_, g, out);
#endif
        for (int l = 0; l < count; ++l) codes[g.target[l]] = out[l];
        count = 0;
    }

#if defined(QOVA_COVER_LANES)
    // The lanes' words at row + place: from the window of nine that starts
    // at lane 0 (places rise lane by lane), or gathered.
    template <bool kWindow>
    __attribute__((target("avx2"))) static __m256i LaneWords(const int32_t* words, int32_t row, __m256i place) {
        if constexpr (kWindow) {
            const int32_t first = _mm256_cvtsi256_si32(place);
            const int32_t* w = words + row + first;
            const __m256i index = _mm256_sub_epi32(place, _mm256_set1_epi32(first));
            const __m256i eight = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w));
            const __m256i last = _mm256_set1_epi32(w[kLanes]);
            return _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(eight, index), last,
                                      _mm256_cmpgt_epi32(index, _mm256_set1_epi32(kLanes - 1)));
        } else {
            return _mm256_i32gather_epi32(words + row, place, 4);
        }
    }

    // Steps (the rounding of heights never below 0), lane by lane.
    // rise / n, truncated toward 0, lane by lane: rises lie within 2^31
    // and n within 2^13, where the quotient of doubles truncates to the
    // exact one.
    __attribute__((target("avx2"))) static __m256i StepsOf(__m256i rise, int32_t n) {
        const __m256d d = _mm256_set1_pd(double(n));
        const __m256d low = _mm256_cvtepi32_pd(_mm256_castsi256_si128(rise));
        const __m256d high = _mm256_cvtepi32_pd(_mm256_extracti128_si256(rise, 1));
        return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm256_cvttpd_epi32(_mm256_div_pd(low, d))),
                                       _mm256_cvttpd_epi32(_mm256_div_pd(high, d)), 1);
    }

    // Steps from a failed leap to the next try.
    static constexpr int kRetestAfter = 5;

    // The lanes' line and ray moved s steps at once: the s steps' error
    // sums with s x minor = q n + r split off, so that at most one more
    // minor step is left to find.
    struct LaneLeap {
        int32_t s;
        __m256i q, r, rise, cost;
    };

    __attribute__((target("avx2"))) static LaneLeap LeapOf(int32_t s, __m256i minor, __m256i n, __m256i step,
                                                           int32_t cost) {
        // s x minor and n stay below 2^24 (minor <= n <= 8192, s <= 13),
        // where the float quotient truncates to the exact one.
        const __m256i sMinor = _mm256_mullo_epi32(minor, _mm256_set1_epi32(s));
        const __m256i q = _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(sMinor), _mm256_cvtepi32_ps(n)));
        const __m256i r = _mm256_sub_epi32(sMinor, _mm256_mullo_epi32(q, n));
        return {s, q, r, _mm256_mullo_epi32(step, _mm256_set1_epi32(s)), _mm256_set1_epi32(s * cost)};
    }

    // True when every live lane's next l.s cells lie under its ray (the
    // highest top within the radius of the lane's cell, below the ray at
    // both ends) and its sum stays below the limit: those steps add only
    // the weather's cost.
    template <bool kWindow>
    __attribute__((target("avx2"))) static bool LanesClear(const int32_t* tops, int32_t row, __m256i place,
                                                           __m256i height, __m256i step, __m256i sum, __m256i live,
                                                           const LaneLeap& l) {
        const __m256i top = LaneWords<kWindow>(tops, row, place);
        const __m256i last = _mm256_sub_epi32(_mm256_add_epi32(height, l.rise), step);
        const __m256i clear = _mm256_and_si256(
            _mm256_and_si256(_mm256_cmpgt_epi32(_mm256_srai_epi32(height, 16), top),
                             _mm256_cmpgt_epi32(_mm256_srai_epi32(last, 16), top)),
            _mm256_cmpgt_epi32(_mm256_set1_epi32(kObscurementLimit), _mm256_add_epi32(sum, l.cost)));
        return _mm256_testc_si256(clear, live);
    }

    template <bool kWindow>
    __attribute__((target("avx2"))) static void WalkLanes(const int32_t* bands, int32_t cost, bool leaps,
                                                          const LaneGroup& g, int32_t* out) {
        const __m256i zero = _mm256_setzero_si256(), ones = _mm256_set1_epi32(-1);
        const __m256i offset = _mm256_load_si256(reinterpret_cast<const __m256i*>(g.offset));
        const __m256i step = StepsOf(_mm256_load_si256(reinterpret_cast<const __m256i*>(g.rise)), g.n);
        const __m256i minor = _mm256_abs_epi32(offset);
        const __m256i sign = _mm256_blendv_epi8(ones, _mm256_set1_epi32(1), _mm256_cmpgt_epi32(offset, zero));
        const __m256i n = _mm256_set1_epi32(g.n), lastError = _mm256_set1_epi32(g.n - 1);
        const __m256i costs = _mm256_set1_epi32(cost);
        const __m256i belowLimit = _mm256_set1_epi32(kObscurementLimit - 1), low = _mm256_set1_epi32(0xFFFF);
        const __m256i six = _mm256_set1_epi32(6), twelve = _mm256_set1_epi32(12), sixteen = _mm256_set1_epi32(16);
        __m256i height = _mm256_set1_epi32(g.h0 * 65536 + 0x8000), error = _mm256_set1_epi32(g.n / 2);
        __m256i place = zero, sum = zero, across = zero, live = ones, code = ones;
        int32_t row = g.at;
        const LaneLeap far = LeapOf(kFar + 1, minor, n, step, cost), near = LeapOf(kNear + 1, minor, n, step, cost);
        int retest = 0;
        for (int k = 0; k < g.n; ++k) {
            // Clear stretches at once, as the single walk crosses them.
            if (leaps && k >= retest) {
                const LaneLeap* l = nullptr;
                if (k + kFar < g.n && LanesClear<kWindow>(g.farTops, row, place, height, step, sum, live, far))
                    l = &far;
                else if (k + kNear < g.n && LanesClear<kWindow>(g.nearTops, row, place, height, step, sum, live, near))
                    l = &near;
                // Near a cell that stopped a leap the next ones mostly
                // stop it too: a few plain steps before looking again.
                if (!l) retest = k + kRetestAfter;
                if (l) {
                    sum = _mm256_add_epi32(sum, l->cost);
                    height = _mm256_add_epi32(height, l->rise);
                    error = _mm256_add_epi32(error, l->r);
                    const __m256i over = _mm256_cmpgt_epi32(error, lastError);
                    error = _mm256_sub_epi32(error, _mm256_and_si256(n, over));
                    const __m256i steps = _mm256_sub_epi32(l->q, over);
                    place = _mm256_add_epi32(place, _mm256_sign_epi32(steps, sign));
                    across = _mm256_add_epi32(across, steps);
                    row += l->s * g.majorStep;
                    k += l->s - 1;
                    continue;
                }
            }
            const __m256i word = LaneWords<kWindow>(g.cells, row, place);
            const __m256i ray = _mm256_srai_epi32(height, 16);
            const __m256i ground = _mm256_and_si256(word, low);
            const __m256i above = _mm256_cmpgt_epi32(ray, ground);
            if (k > 0) {
                const __m256i top = _mm256_srai_epi32(word, 16);
                const __m256i under = _mm256_andnot_si256(_mm256_cmpgt_epi32(ray, top), _mm256_and_si256(above, live));
                if (!_mm256_testz_si256(under, under)) {
                    const __m256i element = LaneWords<kWindow>(g.elements, row, place);
                    const __m256i clearance = _mm256_sub_epi32(ray, ground);
                    // Each threshold passed is -1.
                    const __m256i band = _mm256_sub_epi32(
                        zero, _mm256_add_epi32(_mm256_add_epi32(_mm256_cmpgt_epi32(clearance, six),
                                                                _mm256_cmpgt_epi32(clearance, twelve)),
                                               _mm256_cmpgt_epi32(clearance, sixteen)));
                    const __m256i index = _mm256_add_epi32(_mm256_slli_epi32(element, 2), band);
                    sum = _mm256_add_epi32(sum, _mm256_mask_i32gather_epi32(zero, bands, index, under, 4));
                }
            }
            sum = _mm256_add_epi32(sum, costs);
            const __m256i stop = _mm256_and_si256(
                live, _mm256_or_si256(_mm256_xor_si256(above, ones), _mm256_cmpgt_epi32(sum, belowLimit)));
            if (!_mm256_testz_si256(stop, stop)) {
                code = _mm256_blendv_epi8(code, _mm256_or_si256(_mm256_set1_epi32(k << 16), across), stop);
                live = _mm256_andnot_si256(stop, live);
                if (_mm256_testz_si256(live, live)) break;
            }
            height = _mm256_add_epi32(height, step);
            error = _mm256_add_epi32(error, minor);
            const __m256i over = _mm256_cmpgt_epi32(error, lastError);
            error = _mm256_sub_epi32(error, _mm256_and_si256(n, over));
            place = _mm256_add_epi32(place, _mm256_and_si256(sign, over));
            across = _mm256_sub_epi32(across, over);
            row += g.majorStep;
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), code);
    }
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

// Rows handed out to workers; the owner waits for them in order.
class RowQueue {
public:
    explicit RowQueue(int rows) : done_(size_t(rows), 0) {}
    int Next() { return next_.fetch_add(1); }
    void Done(int row) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_[size_t(row)] = 1;
        }
        changed_.notify_all();
    }
    void WaitFor(int row) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return done_[size_t(row)] != 0; });
    }

private:
    std::atomic<int> next_{0};
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<char> done_;
};

int WorkerCount(int rows) {
    int threads = CoverThreads > 0 ? CoverThreads : int(std::thread::hardware_concurrency());
    if (threads < 1) threads = 1;
    return threads < rows ? threads : rows;
}

void PutInt32(uint8_t* p, int32_t v) {
    const uint32_t u = uint32_t(v);
    p[0] = uint8_t(u), p[1] = uint8_t(u >> 8), p[2] = uint8_t(u >> 16), p[3] = uint8_t(u >> 24);
}

int32_t GetInt32(const uint8_t* p) {
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

std::string WorldPathOfSeam() { return g_seam ? g_seam->WorldPath() : std::string(); }

std::string CachePath() {
    const std::string world = WorldPathOfSeam();
    return world.empty() ? world : world + ".cov";
}

// The cache's seal lives beside it, so that the cache keeps its layout.
std::string SealPath(const std::string& cachePath) { return cachePath.substr(0, cachePath.size() - 4) + ".cvs"; }

constexpr size_t kSealBytes = 8;

bool ReadSeal(const std::string& cachePath, uint64_t& seal) {
    FILE* file = win::FOpen(SealPath(cachePath), "rb");
    if (!file) return false;
    uint8_t bytes[kSealBytes + 1];
    const size_t got = std::fread(bytes, 1, sizeof bytes, file);
    std::fclose(file);
    if (got != kSealBytes) return false;
    seal = 0;
    for (size_t k = 0; k < kSealBytes; ++k) seal |= uint64_t(bytes[k]) << (8 * k);
    return true;
}

bool WriteSeal(const std::string& cachePath, uint64_t seal) {
    uint8_t bytes[kSealBytes];
    for (size_t k = 0; k < kSealBytes; ++k) bytes[k] = uint8_t(seal >> (8 * k));
    return win::WriteFileSafely(SealPath(cachePath), bytes, sizeof bytes);
}

}  // namespace

void SetCoverMapSeam(CoverMapSeam* seam) { g_seam = seam; }

CoverMapClass::~CoverMapClass() { Free(); }

bool CoverMapClass::Allocate() {
    Free();
    const terrain_map* map = TheTerrainMap;
    n_ = map ? map->width : 0;
    if (n_ <= 0) return false;
    sector_count_ = (map->width / kSectorCells) * (map->depth / kSectorCells);
    CoverCells = new (std::nothrow) CoverCell[size_t(n_) * size_t(n_)]();
    row_starts = new (std::nothrow) int32_t[size_t(n_)]();
    CoverSectors = new (std::nothrow) CoverSector[size_t(sector_count_)]();
    CoverSectorCount = CoverSectors ? sector_count_ : 0;
    return CoverCells && row_starts;
}

void CoverMapClass::Free() {
    delete[] CoverCells;
    delete[] CoverSectors;
    delete[] row_starts;
    CoverCells = nullptr;
    CoverSectors = nullptr;
    row_starts = nullptr;
    n_ = sector_count_ = CoverSectorCount = 0;
}

bool CoverMapClass::LoadOrCompute() {
    const terrain_map* map = TheTerrainMap;
    if (!CoverCells || !row_starts || !CoverSectors || !map || !map->cells || map->width != n_) return false;
    const std::string path = CachePath();
    uint64_t inputs = 0;
    if (!path.empty()) {
        inputs = WorldInputs(*map);
        const CacheState state = ReadCache(path, inputs);
        if (state == CacheState::Read) {
            ComputeSectors();
            return true;
        }
        // A cache of another world (or of this one before it changed) would
        // change the battle, and two machines would go apart.
        char line[64];
        std::snprintf(line, sizeof line, "%d x %d cells", n_, n_);
        win::DebugOutput(state == CacheState::Missing
                             ? "Cover map: no cache for " + WorldPathOfSeam() + ", computing " + line + ".\n"
                             : "Cover map: the cache " + path + " does not belong to its world, computing " + line +
                                   " afresh.\n");
    }
    const int32_t keptCost = SightCostPerCell;
    SightCostPerCell = kCoverSightCost;
    if (g_seam) g_seam->SetConsoleVisible(true);
    Compute();
    ComputeSectors();
    if (!path.empty()) WriteCache(path, inputs);
    if (g_seam) g_seam->SetConsoleVisible(false);
    SightCostPerCell = keptCost;
    return true;
}

CoverMapClass::CacheState CoverMapClass::ReadCache(const std::string& path, uint64_t inputs) {
    // A missing cache is every world's first battle: no error box.
    FILE* file = win::FOpen(path, "rb");
    if (!file) return CacheState::Missing;
    const size_t cellBytes = sizeof(CoverCell) * size_t(n_) * size_t(n_);
    const size_t rowBytes = 4 * size_t(n_);
    std::vector<uint8_t> bytes(cellBytes + rowBytes + 1);
    const size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    if (got != cellBytes + rowBytes) return CacheState::Refused;
    for (int32_t r = 0; r < n_; ++r)
        if (GetInt32(&bytes[cellBytes + 4 * size_t(r)]) != r * n_) return CacheState::Refused;
    uint64_t seal = 0;
    if (!ReadSeal(path, seal) || seal != Seal(inputs, bytes.data(), cellBytes + rowBytes)) return CacheState::Refused;
    std::memcpy(static_cast<void*>(CoverCells), bytes.data(), cellBytes);
    for (int32_t r = 0; r < n_; ++r) row_starts[r] = r * n_;
    return CacheState::Read;
}

void CoverMapClass::Compute() {
    const CoverJob job(*TheTerrainMap);
    const int n = n_;
    auto computeRow = [&job, n](int r) {
        std::vector<int32_t> codes;
        for (int c = 0; c < n; ++c) job.ComputeCell(r, c, CoverCells[size_t(r) * size_t(n) + size_t(c)], codes);
    };
    const int wanted = WorkerCount(n);
    RowQueue rows(n);
    std::vector<std::thread> threads;
    for (int w = 0; wanted > 1 && w < wanted; ++w) {
        // A machine that refuses more threads computes with those it gave.
        try {
            threads.emplace_back([&rows, &computeRow, n] {
                for (int r = rows.Next(); r < n; r = rows.Next()) {
                    computeRow(r);
                    rows.Done(r);
                }
            });
        } catch (const std::system_error&) {
            break;
        }
    }
    const bool workers = !threads.empty();
    for (int r = 0; r < n; ++r) {
        if (workers) rows.WaitFor(r);
        else computeRow(r);
        row_starts[r] = r * n;
        char line[128];
        std::snprintf(line, sizeof line, "on line %d\n", r * n);
        win::DebugNote(line);
        std::snprintf(line, sizeof line, "Percent done = % f  \n", double(r * n) / double(n * n) * 100.0);
        if (g_seam) {
            g_seam->ConsolePrint(line);
            g_seam->RenderFrame();
        }
    }
    for (std::thread& t : threads) t.join();
}

void CoverMapClass::ComputeSectors() {
    const terrain_map& map = *TheTerrainMap;
    const int32_t sectorsWide = map.width / kSectorCells, sectorsDeep = map.depth / kSectorCells;
    for (int32_t R = 0; R < sectorsWide; ++R) {
        for (int32_t C = 0; C < sectorsDeep; ++C) {
            int32_t shares[kOctants] = {}, distances[kOctants] = {};
            int32_t element10 = 0, element14 = 0;
            for (int32_t i = kSectorCells * R; i < kSectorCells * R + kSectorCells; ++i) {
                for (int32_t j = kSectorCells * C; j < kSectorCells * C + kSectorCells; ++j) {
                    const uint8_t* b = CoverCells[size_t(i) * size_t(n_) + size_t(j)].bytes;
                    for (int d = 0; d < kOctants; ++d) {
                        const int* w = kSectorWeights[d];
                        shares[d] += (b[2 * w[0]] + b[2 * w[1]] + 3 * b[2 * w[2]]) * 20 / 100;
                        distances[d] += (b[2 * w[0] + 1] + b[2 * w[1] + 1] + 3 * b[2 * w[2] + 1]) * 20 / 100;
                    }
                    if (elements_data_base) {
                        const ElementRecord& e = elements_data_base[map.cell(i, j) & kCellElementMask];
                        element10 += e[10];
                        element14 += e[14];
                    }
                }
            }
            uint8_t* out = CoverSectors[size_t(R) * size_t(sectorsDeep) + size_t(C)].bytes;
            for (int d = 0; d < kOctants; ++d) {
                out[d] = uint8_t(shares[d] / 16);
                out[8 + d] = uint8_t(distances[d] / 16);
            }
            out[18] = uint8_t(element10 / 16);
            out[19] = uint8_t(element14 / 16);
        }
        char line[64];
        std::snprintf(line, sizeof line, "in tile  on line  %d\n", R);
        win::DebugNote(line);
    }
}

void CoverMapClass::WriteCache(const std::string& path, uint64_t inputs) const {
    const size_t cellBytes = sizeof(CoverCell) * size_t(n_) * size_t(n_);
    std::vector<uint8_t> bytes(cellBytes + 4 * size_t(n_));
    std::memcpy(bytes.data(), static_cast<const void*>(CoverCells), cellBytes);
    for (int32_t r = 0; r < n_; ++r) PutInt32(&bytes[cellBytes + 4 * size_t(r)], row_starts[r]);
    // A cache that cannot be written leaves the cover to this battle only.
    if (win::WriteFileSafely(path, bytes.data(), bytes.size())) WriteSeal(path, Seal(inputs, bytes.data(), bytes.size()));
}

bool SealCoverCache(const terrain_map& map, const std::string& worldPath) {
    if (!map.cells || worldPath.empty()) return false;
    const std::string path = worldPath + ".cov";
    FILE* file = win::FOpen(path, "rb");
    if (!file) return false;
    std::vector<uint8_t> bytes;
    uint8_t buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.insert(bytes.end(), buffer, buffer + got);
    std::fclose(file);
    return WriteSeal(path, Seal(WorldInputs(map), bytes.data(), bytes.size()));
}
