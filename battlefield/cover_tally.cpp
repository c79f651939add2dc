// The tally of a cell's cover: every walk from its eye counted by the
// octant it heads into, with where it stopped.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "battlefield/cover_local.h"

namespace cover_local {

CoverJob::CoverJob(const terrain_map& map) : map_(map), n_(map.width) {
    EyeCoordinates(map, xs_, zs_);
    ends_ = EyeEnds(map, xs_, zs_);
    BuildOctantTable();
    BuildDistances();
    PackCells();
    PackLanes();
}

void CoverJob::ComputeCell(int r, int c, CoverCell& out, std::vector<int32_t>& codes) const {
    codes.resize(size_t(n_) * size_t(n_));
    const WalkEnd& eye = ends_[size_t(r) * size_t(n_) + size_t(c)];
    if (lanes_) WalkByLanes(eye, codes.data());
    else WalkEach(eye, codes);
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

void CoverJob::BuildDistances() {
    distances_.resize(kDistances * kDistances);
    for (uint32_t a = 0; a < kDistances; ++a)
        for (uint32_t b = 0; b < kDistances; ++b) distances_[a * kDistances + b] = Distance(a, b);
}

bool CoverJob::OffsetsOnly(const std::vector<float>& v) {
    for (size_t a = 0; a < v.size(); ++a)
        for (size_t b = 0; b < v.size(); ++b)
            if (v[b] - v[a] != v[b > a ? b - a : 0] - v[b > a ? 0 : a - b]) return false;
    return true;
}

void CoverJob::BuildOctantTable() {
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

}  // namespace cover_local
