#include "kit/spline.h"

#include <algorithm>

namespace kit {

Spline* Spline::Create(const std::vector<V3d>& points) {
    if (points.size() < 2) return nullptr;
    Spline* s = new Spline();
    s->points = points;
    return s;
}

void Spline::Destroy(Spline* spline) { delete spline; }

void Spline::Locate(float t, int& segment, float& u) const {
    int segments = static_cast<int>(points.size()) - 1;
    float x = std::clamp(t, 0.0f, 1.0f) * static_cast<float>(segments);
    segment = std::min(static_cast<int>(x), segments - 1);
    u = x - static_cast<float>(segment);
}

namespace {
// The four points around segment k, mirrored past the ends.
void Around(const std::vector<V3d>& p, int k, V3d& a, V3d& b, V3d& c, V3d& d) {
    int n = static_cast<int>(p.size());
    b = p[k];
    c = p[k + 1];
    a = k > 0 ? p[k - 1] : 2.0f * b - c;
    d = k + 2 < n ? p[k + 2] : 2.0f * c - b;
}
}  // namespace

namespace {
// Catmull-Rom coefficients of segment k at local parameter u, in the form
// value = c0 + c1 u + c2 u^2 + c3 u^3.
struct Cubic {
    V3d c0, c1, c2, c3;
};
Cubic SegmentCubic(const std::vector<V3d>& p, int k) {
    V3d a, b, c, d;
    Around(p, k, a, b, c, d);
    return Cubic{b, 0.5f * (-a + c), 0.5f * (2.0f * a - 5.0f * b + 4.0f * c - d), 0.5f * (-a + 3.0f * b - 3.0f * c + d)};
}
}  // namespace

V3d Spline::Point(float t) const {
    int k;
    float u;
    Locate(t, k, u);
    Cubic q = SegmentCubic(points, k);
    return q.c0 + u * (q.c1 + u * (q.c2 + u * q.c3));
}

V3d Spline::Tangent(float t) const {
    int k;
    float u;
    Locate(t, k, u);
    Cubic q = SegmentCubic(points, k);
    return (q.c1 + u * (2.0f * q.c2 + u * 3.0f * q.c3)) * static_cast<float>(points.size() - 1);
}

Matrix Spline::MatrixAt(float t, V3d up) const {
    Matrix m;
    V3d at = Tangent(t);
    float len = glm::length(at);
    at = len > 0 ? at / len : V3d(0, 0, 1);
    V3d right = glm::cross(up, at);
    float rl = glm::length(right);
    if (rl <= 1e-6f) {
        // Moving straight along up: any right at a right angle serves.
        right = glm::cross(V3d(0, 0, 1), at);
        rl = glm::length(right);
        if (rl <= 1e-6f) right = V3d(1, 0, 0), rl = 1;
    }
    right /= rl;
    m.right = right;
    m.up = glm::cross(at, right);
    m.at = at;
    m.pos = Point(t);
    m.flags = kMatrixOrthonormal;
    return m;
}

}  // namespace kit
