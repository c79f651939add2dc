// The octant of a heading, against the bounds as single-precision reals.
#include "battlefield/octant.h"

namespace {

// Odd multiples of pi/8 from 3 pi/8 to 13 pi/8: the upper bounds of
// octants 1 to 6.
constexpr float kUpperBounds[] = {1.1780972f, 1.9634954f, 2.7488937f, 3.5342917f, 4.31969f, 5.105088f};
constexpr float kOctantZeroUpper = 0.39269903f;  // pi/8
constexpr float kOctantZeroLower = 5.8904862f;   // 15 pi/8

}  // namespace

int angle_to_octant(float angle) {
    if (angle <= kOctantZeroUpper || angle >= kOctantZeroLower) return 0;
    for (int k = 0; k < 6; ++k)
        if (angle <= kUpperBounds[k]) return k + 1;
    return 7;
}
