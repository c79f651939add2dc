#pragma once
// Planar distances of the simulation: the larger of the x and z differences,
// height ignored. Which difference is truncated differs between the forms and
// decides ties at the limits the orders and reactions test, so each form is
// kept exactly as it is and callers pick the one their rule names.
#include <algorithm>
#include <cmath>

#include "environment/geometry.h"

// max(|dx|, |dz|) with only the z difference cut to a whole number; the x
// difference keeps its fraction.
inline float chebyshev_distance(const Vec3& a, const Vec3& b) {
    const float dx = std::fabs(a.x - b.x);
    // trunc rather than a cast: the same whole number, and no overflow on
    // far-off points.
    const float dz = std::fabs(std::trunc(a.z - b.z));
    return std::max(dx, dz);
}

// max(|dx|, |dz|) with both differences cut toward zero (the differences,
// not the coordinates: 0.9 and -0.9 are 1.8 apart, distance 1).
inline int chebyshev_distance_int(const Vec3& a, const Vec3& b) {
    const int dx = static_cast<int>(a.x - b.x);
    const int dz = static_cast<int>(a.z - b.z);
    return std::max(dx < 0 ? -dx : dx, dz < 0 ? -dz : dz);
}

// max(|dx|, |dz|) of two grid cells.
inline int chebyshev_cell_distance(int x1, int z1, int x2, int z2) {
    const int dx = x1 - x2;
    const int dz = z1 - z2;
    return std::max(dx < 0 ? -dx : dx, dz < 0 ? -dz : dz);
}
