#pragma once
// Open splines through control points (unit paths, birds).
//
// Parametrisation (fixed; saved paths and timing depend on it): a uniform
// Catmull-Rom curve through every control point. With n points the n - 1
// segments share the parameter range 0..1 equally, segment k covering
// k / (n - 1) .. (k + 1) / (n - 1); inside a segment the local parameter runs
// 0..1 linearly. The ends are extended by mirrored points (P[-1] = 2 P[0] -
// P[1], P[n] = 2 P[n-1] - P[n-2]), so the curve starts at the first point and
// ends at the last. Parameters outside 0..1 are clamped.
#include <vector>

#include "kit/math.h"

namespace kit {

class Spline {
public:
    // Null for fewer than two points.
    static Spline* Create(const std::vector<V3d>& points);
    static void Destroy(Spline* spline);

    std::vector<V3d> points;

    V3d Point(float t) const;
    // Derivative of Point by t (not normalised).
    V3d Tangent(float t) const;
    // Placement at t: at along the tangent, up as close to `up` as the
    // tangent allows, right = up x at, position the point.
    Matrix MatrixAt(float t, V3d up = V3d(0, 1, 0)) const;

private:
    Spline() = default;
    void Locate(float t, int& segment, float& u) const;
};

}  // namespace kit
