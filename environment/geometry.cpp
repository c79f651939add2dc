// Segment, line and ground-plane tests; headings and pitches.
#include "environment/geometry.h"

#include <cmath>
#include <cstring>

#include "core/angles.h"

namespace {
// Tests segments and lines against triangles, points and each other, and turns directions into
// angles and back. The angle functions share one convention: heading 0 looks along -z and grows
// toward +x, and pitch is negative upward. MatrixLookAlong and the turning functions build on
// VectorHeading, so a change to the convention reaches them all.
constexpr float kParallel = 0.000001f;
}  // namespace

float Length(const Vec3& v) { return std::sqrt(Dot(v, v)); }

Vec3 Normalize(const Vec3& v) {
    float length = Length(v);
    return length > 0 ? v * (1.0f / length) : v;
}

// Solves for the crossing as weights a toward p1 and b toward p2, and t along the segment; either
// face counts. For p0 (0,0,0), p1 (1,0,0), p2 (0,0,1) and a segment from (0.25,1,0.25) to
// (0.25,-1,0.25), a and b are 0.25 and t is 0.5.
bool SegmentMeetsTriangle(const Vec3& start, const Vec3& end, const Vec3& p0, const Vec3& p1,
                          const Vec3& p2, float& t) {
    Vec3 d = end - start;
    Vec3 e1 = p2 - p0, e2 = p1 - p0;
    Vec3 h = Cross(d, e1);
    float det = Dot(h, e2);
    // Near zero the segment runs along the triangle's plane, or one of them has no extent, and the
    // divisions below would fail.
    if (det > -kParallel && det < kParallel) return false;
    Vec3 s = start - p0;
    float a = Dot(h, s) / det;
    if (a < 0 || a > 1) return false;
    Vec3 q = Cross(s, e2);
    float b = Dot(d, q) / det;
    if (b < 0 || a + b > 1) return false;
    t = Dot(e1, q) / det;
    return t >= 0 && t <= 1;
}

void TriangleSource::Get(int triangle, Vec3& p0, Vec3& p1, Vec3& p2) const {
    auto at = [this](int vertex) {
        Vec3 p;
        // The stride is in bytes, and the position must come first in each vertex.
        std::memcpy(&p, static_cast<const char*>(vertices) + static_cast<size_t>(vertex) * stride, sizeof p);
        return p;
    };
    int base = triangle * 3;
    if (indices) {
        p0 = at(indices[base]), p1 = at(indices[base + 1]), p2 = at(indices[base + 2]);
    } else {
        p0 = at(base), p1 = at(base + 1), p2 = at(base + 2);
    }
}

bool SegmentHitsTriangles(const Vec3& start, const Vec3& end, const void* vertices, int stride,
                          const uint16_t* indices, int triangleCount) {
    TriangleSource source{vertices, stride, indices, triangleCount};
    for (int i = 0; i < triangleCount; ++i) {
        Vec3 p0, p1, p2;
        float t;
        source.Get(i, p0, p1, p2);
        // Stops at the first hit in list order, which need not be the nearest.
        if (SegmentMeetsTriangle(start, end, p0, p1, p2, t)) return true;
    }
    return false;
}

float LineDistanceSq(const Vec3& start, const Vec3& end, const Vec3& point) {
    Vec3 d = end - start;
    float dd = Dot(d, d);
    Vec3 p = start;
    // The line is endless, so the foot may lie beyond either end; a zero-length line measures from
    // its start.
    if (dd != 0) p = start + d * (Dot(point - start, d) / dd);
    Vec3 off = p - point;
    return Dot(off, off);
}

bool LineNearPoint(const Vec3& start, const Vec3& end, const Vec3& centre, float radius) {
    return LineDistanceSq(start, end, centre) < radius * radius;
}

bool SegmentsCrossXZ(const Vec3& a0, const Vec3& a1, const Vec3& b0, const Vec3& b1, Vec3& point) {
    float ax = a1.x - a0.x, az = a1.z - a0.z;
    float bx = b1.x - b0.x, bz = b1.z - b0.z;
    if ((ax == 0 && az == 0) || (bx == 0 && bz == 0)) return false;
    float denom = ax * bz - az * bx;
    if (denom == 0) return false;
    float ox = b0.x - a0.x, oz = b0.z - a0.z;
    float t = (ox * bz - oz * bx) / denom;  // along a
    float u = (ox * az - oz * ax) / denom;  // along b
    // Start points count and end points do not, so a crossing at a joint of two chained segments
    // is found once.
    if (t < 0 || t >= 1 || u < 0 || u >= 1) return false;
    point = b0 + (b1 - b0) * u;
    return true;
}

float VectorHeading(const Vec3& v) {
    if (v.x == 0 && v.z == 0) return 0;
    float heading = std::atan2(v.x, -v.z);
    // Brings the result into one turn from 0: -x gives -Pi/2, returned as 3 Pi/2.
    return heading < 0 ? heading + 2 * Pi : heading;
}

void VectorRotateY(Vec3& out, const Vec3& v, float angle) {
    float heading = VectorHeading(v) + angle;
    float length = std::sqrt(v.x * v.x + v.z * v.z);
    out = {length * std::sin(heading), v.y, -length * std::cos(heading)};
}

float VectorPitch(const Vec3& v) {
    float h = std::sqrt(v.x * v.x + v.z * v.z);
    // A vertical vector would divide by zero below.
    if (h == 0) return v.y > 0 ? -Pi / 2 : v.y < 0 ? Pi / 2 : 0.0f;
    return -std::atan(v.y / h);
}

void VectorAddPitch(Vec3& out, const Vec3& v, float angle) {
    float length = Length(v);
    float pitch = VectorPitch(v) + angle;
    while (pitch > Pi) pitch -= 2 * Pi;
    while (pitch < -Pi) pitch += 2 * Pi;
    // (0, y, z) turned about y to the heading; z may be positive past the
    // vertical, which the turn handles as it is linear.
    float y = -length * std::sin(pitch), z = -length * std::cos(pitch);
    float heading = VectorHeading(v);
    out = {-z * std::sin(heading), y, z * std::cos(heading)};
}

void MatrixLookAlong(FrameAxes& axes, const Vec3& direction) {
    axes.at = Normalize(direction);
    Vec3 right;
    // Turning -x by the heading keeps this axis level, and a vertical direction still works
    // because its heading is 0.
    VectorRotateY(right, {-1, 0, 0}, VectorHeading(direction));
    axes.right = Normalize(right);
    axes.up = Normalize(Cross(axes.at, axes.right));
}
