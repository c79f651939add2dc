#pragma once
// Geometry of the 3D world: points and vectors, segment tests against
// triangles and lines, crossings in the ground plane, headings and pitches.
// World coordinates: x, y up, z; headings are radians in [0, 2 pi), 0 along
// -z and growing toward +x.
#include <cstdint>

struct Vec3 {
    float x, y, z;
};

inline Vec3 operator+(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(const Vec3& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline float Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 Cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Length(const Vec3& v);
Vec3 Normalize(const Vec3& v);  // the zero vector stays zero

// Where the segment from start to end meets the triangle (both faces), as a
// parameter t in [0, 1] along the segment; false for a miss, for a segment
// parallel to the triangle's plane and for a degenerate triangle.
bool SegmentMeetsTriangle(const Vec3& start, const Vec3& end, const Vec3& p0, const Vec3& p1,
                          const Vec3& p2, float& t);

// Triangles of a vertex array: positions are three floats at the start of
// each vertex, vertices `stride` bytes apart. With index triples (three
// 16-bit indices a triangle) the triangles come from them, without them
// every three consecutive vertices form one. The indices must lie inside
// the vertex array; the model reader checks them.
struct TriangleSource {
    const void* vertices;
    int stride;
    const uint16_t* indices;
    int triangleCount;
    void Get(int triangle, Vec3& p0, Vec3& p1, Vec3& p2) const;
};

// True at the first triangle the segment hits.
bool SegmentHitsTriangles(const Vec3& start, const Vec3& end, const void* vertices, int stride,
                          const uint16_t* indices, int triangleCount);

// Squared distance of the point from the infinite line through start and
// end (from start when the two are equal).
float LineDistanceSq(const Vec3& start, const Vec3& end, const Vec3& point);

// The infinite line through start and end passes the centre closer than
// the radius (strictly). A zero-length segment tests the start point.
bool LineNearPoint(const Vec3& start, const Vec3& end, const Vec3& centre, float radius);

// The crossing of segments a and b in the ground plane, on b with its height
// interpolated along b. False when either has no extent in x and z, when
// they are parallel, or when the crossing is outside [0, 1) on either.
bool SegmentsCrossXZ(const Vec3& a0, const Vec3& a1, const Vec3& b0, const Vec3& b1, Vec3& point);

float VectorHeading(const Vec3& v);  // 0 when x and z are both 0
void VectorRotateY(Vec3& out, const Vec3& v, float angle);
float VectorPitch(const Vec3& v);  // pointing up is negative
void VectorAddPitch(Vec3& out, const Vec3& v, float angle);

// The orientation part of a frame matrix.
struct FrameAxes {
    Vec3 right, up, at;
};
// At along the direction, right the vector (-1, 0, 0) turned to the
// direction's heading, up their cross product.
void MatrixLookAlong(FrameAxes& axes, const Vec3& direction);
