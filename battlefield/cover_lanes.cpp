// Eight cover walks at once, from one eye to a row or column of targets,
// each lane stepping as the single walk does.
#include <algorithm>
#include <cstdlib>

#include "battlefield/cover_local.h"
#include "battlefield/data_base.h"

namespace cover_local {

// Finds how far sight reaches from one eye to the cells of the map by running eight line walks
// side by side in AVX2 registers. PackLanes lays the map out for this and sets lanes_ last, so a
// return on the way leaves the lanes off. WalkByLanes then sorts the targets by major axis and
// length into groups, Flush fills up a group and runs it, and WalkLanes steps its lanes, leaping
// over clear stretches where it can. Answers go to codes by target cell.
void CoverJob::PackLanes() {
    lanes_ = false;
#if defined(QOVA_COVER_LANES)
    if (!CoverWalkLanes || !__builtin_cpu_supports("avx2")) return;
#else
    return;
#endif
    if (!map_.cells || map_.width != n_ || map_.depth != n_ || n_ > kLaneMaxSide) return;
    // With heights from 0 to 32766, a height times 65536 plus the half for rounding is at most
    // 2147385344, which still fits in 32 signed bits.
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
                if (elements[e][ElementFlagsColumn] & kOpaque) {
                    laneBands_[e * 4 + uint32_t(band)] = kLaneOpaque;
                } else {
                    // Over 8192 steps, weather and element at -4096 each take a sum down to -2^26
                    // at the lowest, so the 2^28 of an opaque element still outweighs them.
                    if (v < -kLaneMaxCost || v > kLaneMaxCost) return;
                    laneBands_[e * 4 + uint32_t(band)] = v;
                }
            }
        }
    }
    // Twice, by rows and by columns, so that a group's lanes read
    // neighbouring cells; beyond the last, room for a window's read.
    const size_t cellCount = size_t(n_) * size_t(n_);
    // A window that starts at the last cell reads eight words beyond it, up to index cellCount +
    // 7, so the padding must grow with kLanes.
    laneCells_.assign(cellCount + kLanes + 1, 0);
    laneElements_.assign(cellCount + kLanes + 1, 0);
    laneCellsByColumns_.assign(cellCount + kLanes + 1, 0);
    laneElementsByColumns_.assign(cellCount + kLanes + 1, 0);
    for (size_t i = 0; i < size_t(n_); ++i) {
        for (size_t j = 0; j < size_t(n_); ++j) {
            const Packed& p = byRows_[i * size_t(n_) + j];
            const int32_t ground = std::min<int32_t>(p.ground, 32767);
            // A top of -1 lies under every ray the lanes can have, so such a cell's element is not
            // looked up. The arithmetic shift in WalkLanes brings the -1 back.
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

// Each target goes to just one of the two passes: the first takes those with |dj| below |di|, the
// second the rest. From an eye at (5, 5), a target at (8, 6) is walked along i with n 3 and offset
// 1, while one at (8, 8) is a tie and goes along j.
void CoverJob::WalkByLanes(const WalkEnd& eye, int32_t* codes) const {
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
        // A part-filled group must go out before n and majorStep change for the next line, since
        // its lanes all share them.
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

// Unused lanes copy the last target, which keeps the offsets fit for a window and adds no steps to
// the walk. Their answers are not written to codes.
void CoverJob::Flush(LaneGroup& g, int& count, int32_t* codes) const {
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
    // The unsigned cast turns a falling offset into a huge number, so one test accepts just steps
    // of 0 or 1: offsets -2, -1, 0 pass, 3, 5 do not.
    for (int l = 1; l < kLanes; ++l) window = window && uint32_t(g.offset[l] - g.offset[l - 1]) <= 1;
    if (window) WalkLanes<true>(laneBands_.data(), cost_, leaps_, g, out);
    else WalkLanes<false>(laneBands_.data(), cost_, leaps_, g, out);
#endif
    for (int l = 0; l < count; ++l) codes[g.target[l]] = out[l];
    count = 0;
}

#if defined(QOVA_COVER_LANES)
// In window form lane 0 has the lowest place and the others lie 0 to 8 words after it. The permute
// looks only at the low three bits of an index, so an 8 would fetch word 0; the blend puts the
// ninth word, w[8], in such a lane instead.
template <bool kWindow>
__attribute__((target("avx2"))) __m256i CoverJob::LaneWords(const int32_t* words, int32_t row, __m256i place) {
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

__attribute__((target("avx2"))) __m256i CoverJob::StepsOf(__m256i rise, int32_t n) {
    const __m256d d = _mm256_set1_pd(double(n));
    const __m256d low = _mm256_cvtepi32_pd(_mm256_castsi256_si128(rise));
    const __m256d high = _mm256_cvtepi32_pd(_mm256_extracti128_si256(rise, 1));
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm256_cvttpd_epi32(_mm256_div_pd(low, d))),
                                   _mm256_cvttpd_epi32(_mm256_div_pd(high, d)), 1);
}

// Since r and the running error are both below n, their sum is below 2n, so one correction is
// enough. Four steps with minor 7 and n 20 make 28 = 1 x 20 + 8: an error of 10 becomes 18 after
// one minor step, just as the plain steps 17, 24 - 20 = 4, 11 and 18 do.
__attribute__((target("avx2"))) CoverJob::LaneLeap CoverJob::LeapOf(int32_t s, __m256i minor, __m256i n,
                                                                    __m256i step, int32_t cost) {
    // s x minor and n stay below 2^24 (minor <= n <= 8192, s <= 13),
    // where the float quotient truncates to the exact one.
    const __m256i sMinor = _mm256_mullo_epi32(minor, _mm256_set1_epi32(s));
    const __m256i q = _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(sMinor), _mm256_cvtepi32_ps(n)));
    const __m256i r = _mm256_sub_epi32(sMinor, _mm256_mullo_epi32(q, n));
    return {s, q, r, _mm256_mullo_epi32(step, _mm256_set1_epi32(s)), _mm256_set1_epi32(s * cost)};
}

template <bool kWindow>
__attribute__((target("avx2"))) bool CoverJob::LanesClear(const int32_t* tops, int32_t row, __m256i place,
                                                          __m256i height, __m256i step, __m256i sum, __m256i live,
                                                          const LaneLeap& l) {
    const __m256i top = LaneWords<kWindow>(tops, row, place);
    // The leap's rise covers s steps, but the last cell crossed is s - 1 steps on, so one step
    // comes off again: for s 4, height + 3 x step.
    const __m256i last = _mm256_sub_epi32(_mm256_add_epi32(height, l.rise), step);
    const __m256i clear = _mm256_and_si256(
        _mm256_and_si256(_mm256_cmpgt_epi32(_mm256_srai_epi32(height, 16), top),
                         _mm256_cmpgt_epi32(_mm256_srai_epi32(last, 16), top)),
        _mm256_cmpgt_epi32(_mm256_set1_epi32(kObscurementLimit), _mm256_add_epi32(sum, l.cost)));
    // True when no bit of live is missing from clear, so lanes that have stopped cannot hold back
    // the rest.
    return _mm256_testc_si256(clear, live);
}

// The lanes move along the major axis together, so k and row are plain integers. place counts each
// lane's signed minor steps from row, and across counts them unsigned for the answer. A stopped
// lane keeps moving, but its cleared live mask keeps code unchanged.
template <bool kWindow>
__attribute__((target("avx2"))) void CoverJob::WalkLanes(const int32_t* bands, int32_t cost, bool leaps,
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
    // The added 0x8000 is half an eighth, so shifting right by 16 rounds the ray to the nearest
    // eighth. The error starts at n / 2 to round the minor steps likewise.
    __m256i height = _mm256_set1_epi32(g.h0 * 65536 + 0x8000), error = _mm256_set1_epi32(g.n / 2);
    __m256i place = zero, sum = zero, across = zero, live = ones, code = ones;
    int32_t row = g.at;
    const LaneLeap far = LeapOf(kFar + 1, minor, n, step, cost), near = LeapOf(kNear + 1, minor, n, step, cost);
    int retest = 0;
    for (int k = 0; k < g.n; ++k) {
        // Clear stretches at once, as the single walk crosses them.
        if (leaps && k >= retest) {
            const LaneLeap* l = nullptr;
            // k + 12 < n keeps the 13 cells crossed, k to k + 12, short of the target's own cell,
            // which the walk does not look at. The shorter leap is tried when the longer one
            // fails.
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
        // The eye's own cell skips the element look-up, yet its ground and the weather's cost
        // still count.
        if (k > 0) {
            const __m256i top = _mm256_srai_epi32(word, 16);
            const __m256i under = _mm256_andnot_si256(_mm256_cmpgt_epi32(ray, top), _mm256_and_si256(above, live));
            if (!_mm256_testz_si256(under, under)) {
                const __m256i element = LaneWords<kWindow>(g.elements, row, place);
                // Clearances of 1 to 6 eighths give band 0, 7 to 12 band 1, 13 to 16 band 2 and
                // more band 3. A clearance of 13 passes two thresholds, so band 2.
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
        // The cost goes in before the stop test, so the cell that brings the sum to the limit is
        // itself the stop cell.
        sum = _mm256_add_epi32(sum, costs);
        const __m256i stop = _mm256_and_si256(
            live, _mm256_or_si256(_mm256_xor_si256(above, ones), _mm256_cmpgt_epi32(sum, belowLimit)));
        if (!_mm256_testz_si256(stop, stop)) {
            // The same layout as Code: a stop at k 5 with 2 steps across is 5 x 65536 + 2 =
            // 327682.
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

}  // namespace cover_local
