// One cover walk at a time, over the cells packed for it: the same cells,
// heights and sums as the sight checks' walk, with clear stretches crossed
// at once.
#include <algorithm>
#include <climits>
#include <cstdlib>

#include "battlefield/cover_local.h"
#include "battlefield/data_base.h"

namespace cover_local {

// Packs the terrain into two copies of the same cells, one laid out by rows and one by columns,
// and walks lines of sight over them. A walk picks the copy in which its longer axis is
// contiguous, then steps along it with a fixed-point height, adding up obscurement until ground,
// an opaque element or the limit stops it. Cells also carry the highest point of two squares
// around them, which lets a high walk leap. Packing comes before walking, and again after cells or
// element heights change.
void CoverJob::PackCells() {
    if (!map_.cells) return;
    const size_t wide = size_t(map_.width), deep = size_t(map_.depth);
    byRows_.resize(wide * deep);
    byColumns_.resize(wide * deep);
    const ElementRecord* elements = elements_data_base;
    for (size_t i = 0; i < wide; ++i) {
        for (size_t j = 0; j < deep; ++j) {
            const uint32_t w = map_.cells[i * deep + j];
            const int64_t ground = w >> kCellHeightShift;
            // Without an element table the top stays at the lowest value, so it cannot raise the
            // maxima taken below.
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

// Two passes, along j and then along i over the first results, read 2(2r + 1) values a cell in
// place of (2r + 1) squared: 10 against 25 for radius 2. The square is clipped at the map's edges,
// and testing j > r first keeps the unsigned subtraction from wrapping.
std::vector<int32_t> CoverJob::SquareMaxima(const std::vector<int32_t>& v, size_t wide, size_t deep, int radius) {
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

void CoverJob::WalkEach(const WalkEnd& eye, std::vector<int32_t>& codes) const {
    for (size_t t = 0; t < codes.size(); ++t) codes[t] = Walk(eye, ends_[t]);
}

int32_t CoverJob::Walk(const WalkEnd& from, const WalkEnd& to) const {
    const int di = std::abs(to.i - from.i), dj = std::abs(to.j - from.j);
    // One step is taken per cell of the longer axis, ties going to j: 8 cells along j and 3 along
    // i give n = 8 and minor = 3.
    const bool alongZ = dj >= di;
    const int n = alongZ ? dj : di;
    const int minor = alongZ ? di : dj;
    if (n == 0 || byRows_.empty()) return kVisible;
    const ptrdiff_t wide = map_.width, deep = map_.depth;
    const Packed* cells;
    ptrdiff_t at, majorStep, minorStep;
    if (alongZ) {
        cells = byRows_.data(), at = ptrdiff_t(from.i) * deep + from.j;
        // With no offset on the shorter axis minorStep still gets a sign, but it is not used: the
        // error stays at n / 2, below n.
        majorStep = to.j > from.j ? 1 : -1, minorStep = to.i > from.i ? deep : -deep;
    } else {
        cells = byColumns_.data(), at = ptrdiff_t(from.j) * wide + from.i;
        majorStep = to.i > from.i ? 1 : -1, minorStep = to.j > from.j ? wide : -wide;
    }

    // Heights carry 16 fraction bits; widening before the multiplication keeps it from overflowing
    // 32 bits.
    const int64_t h0 = int64_t(from.eighths) * 65536, h1 = int64_t(to.eighths) * 65536;
    const int64_t rise = h1 - h0;
    const int64_t step = StepOf(rise, n);
    int m = 0;
    const int k = h0 >= 0 && h1 >= 0 ? Steps<true>(cells, at, majorStep, minorStep, n, minor, h0, step, &m)
                                     : Steps<false>(cells, at, majorStep, minorStep, n, minor, h0, step, &m);
    // Steps tests cells 0 to n - 1, so the target's own ground and element never block the view of
    // it.
    return k == n ? kVisible : Code(k, m);
}

template <bool kNonNegative>
int CoverJob::Steps(const Packed* cells, ptrdiff_t at, ptrdiff_t majorStep, ptrdiff_t minorStep, int n,
                    int minor, int64_t height, int64_t step, int* across) {
    int error = n / 2;
    int64_t sum = 0;
    const int64_t cost = SightCostPerCell;
    // Heights never below 0: rounding is one add and a shift.
    if constexpr (kNonNegative) height += 0x8000;
    int k = 0, m = 0;
    for (; k < n; ++k) {
        const Packed c = cells[at];
        int64_t ray;
        // Both forms round 2.5 to 3, but they part below 0, where the second turns -0.25 into 1
        // and -1.25 into 0.
        if constexpr (kNonNegative) ray = height >> 16;
        else ray = height / 65536 + ((height & 0x8000) ? 1 : 0);
        if (ray <= c.ground) break;
        // The eye's own cell, k = 0, can block by its ground but not by its element.
        if (ray <= c.top && k > 0) {
            const ElementRecord& e = elements_data_base[c.element];
            if (e[ElementFlagsColumn] & kOpaque) break;
            const int64_t clearance = ray - c.ground;
            // The ray is above ground here, so clearance is at least 1: 1 to 6 reads band 0, 7 to
            // 12 band 1, 13 to 16 band 2, and more band 3.
            const int band = clearance > 16 ? 3 : clearance > 12 ? 2 : clearance > 6 ? 1 : 0;
            sum += e[kElementBands + band];
        } else if (kNonNegative && k > 0 && cost >= 0 && ray > c.nearTop) {
            // Heights below 0 round otherwise, and not in order.
            if (const int s = Leap(c, k, n, ray, height, step, sum, cost)) {
                sum += s * cost;
                height += s * step;
                // Does s error steps in one division. With n = 8, minor = 3, error = 4 and s = 5
                // the total is 19: two steps across and error 3, just as five single steps leave
                // it.
                const int total = error + s * minor;
                const int over = int(Quotient(uint64_t(total), n));
                error = total - over * n;
                at += s * majorStep + over * minorStep;
                m += over;
                // The loop's own increment adds the last of the s cells.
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
        // As minor is at most n, one subtraction is enough. The mask is all ones when a step
        // across is due and 0 otherwise, so it selects both n and minorStep.
        const int over = -int(error >= n);
        error -= n & over;
        at += majorStep + (minorStep & ptrdiff_t(over));
        m -= over;
    }
    *across = m;
    return k;
}

}  // namespace cover_local
