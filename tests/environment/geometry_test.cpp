// Headings, pitches, ground-plane crossings and device matrices.
#include <gtest/gtest.h>

#include <numbers>

#include "environment/geometry.h"
#include "environment/matrix.h"

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Fixes the conventions: heading 0 looks along -z and grows toward +x within one turn, so -x is
// 3π/2 and not -π/2. Pitch is positive downward. Vertical and zero vectors have no heading of
// their own and must give 0.
TEST(Geometry, HeadingsAndPitches) {
    struct {
        Vec3 v;
        float heading, pitch;
    } cases[] = {
        {{0, 0, -1}, 0, 0},
        {{1, 0, 0}, kPi / 2, 0},
        {{0, 0, 1}, kPi, 0},
        {{-1, 0, 0}, 3 * kPi / 2, 0},
        {{0, 5, 0}, 0, -kPi / 2},
        {{0, -5, 0}, 0, kPi / 2},
        {{0, 0, 0}, 0, 0},
        {{0, 1, 1}, kPi, -kPi / 4},
        {{3, -3, 0}, kPi / 2, kPi / 4},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(VectorHeading(c.v), c.heading, 1e-6) << c.v.x << "," << c.v.y << "," << c.v.z;
        EXPECT_NEAR(VectorPitch(c.v), c.pitch, 1e-6) << c.v.x << "," << c.v.y << "," << c.v.z;
    }
}

TEST(Geometry, TurningAndPitchingKeepLength) {
    Vec3 out;
    // Only the ground part turns: (0, 2, -3) goes from -z to +x as (3, 2, 0), its height kept.
    VectorRotateY(out, {0, 2, -3}, kPi / 2);
    EXPECT_NEAR(out.x, 3, 1e-5);
    EXPECT_NEAR(out.y, 2, 1e-5);
    EXPECT_NEAR(out.z, 0, 1e-5);
    VectorAddPitch(out, {0, 0, -2}, -kPi / 2);  // straight up
    EXPECT_NEAR(out.y, 2, 1e-5);
    EXPECT_NEAR(out.z, 0, 1e-5);
    VectorAddPitch(out, {1, 0, 0}, kPi / 4);  // heading kept, pitched down
    EXPECT_NEAR(out.x, 0.70710678f, 1e-5);
    EXPECT_NEAR(out.y, -0.70710678f, 1e-5);
    EXPECT_NEAR(VectorHeading(out), kPi / 2, 1e-5);
    // 135 degrees down from level passes straight down at 90 and comes out 45 degrees below level
    // on the +z side, so the pitch is not clamped.
    VectorAddPitch(out, {0, 0, -1}, kPi * 0.75f);  // past the vertical: turns to face back
    EXPECT_NEAR(out.y, -0.70710678f, 1e-5);
    EXPECT_NEAR(out.z, 0.70710678f, 1e-5);

    FrameAxes axes;
    // The input has length 3, yet the axis must come out as a unit. Right is up cross at, which
    // for a view along -z is -x.
    MatrixLookAlong(axes, {0, 0, -3});
    EXPECT_NEAR(axes.at.z, -1, 1e-6);
    EXPECT_NEAR(axes.right.x, -1, 1e-6);
    EXPECT_NEAR(axes.up.y, 1, 1e-6);
    MatrixLookAlong(axes, {2, 0, 0});
    EXPECT_NEAR(axes.right.z, -1, 1e-6);
    EXPECT_NEAR(axes.up.y, 1, 1e-6);
}

// Segments are half open: a crossing at a start counts and one at an end does not, so a path made
// of joined segments counts a shared corner once. The height comes from b: halfway from 0 to 4 is
// 2.
TEST(Geometry, SegmentsCrossInTheGroundPlane) {
    struct {
        const char* name;
        Vec3 a0, a1, b0, b1;
        bool cross;
        Vec3 point;
    } cases[] = {
        {"plain cross, height along b", {-1, 0, 0}, {1, 0, 0}, {0, 0, -1}, {0, 4, 1}, true, {0, 2, 0}},
        {"at the start of a", {0, 0, 0}, {2, 0, 0}, {0, 0, -1}, {0, 0, 1}, true, {0, 0, 0}},
        {"at the start of b", {-1, 0, 0}, {1, 0, 0}, {0, 7, 0}, {0, 7, 2}, true, {0, 7, 0}},
        {"at the end of a", {-2, 0, 0}, {0, 0, 0}, {0, 0, -1}, {0, 0, 1}, false, {}},
        {"at the end of b", {-1, 0, 0}, {1, 0, 0}, {0, 0, -2}, {0, 0, 0}, false, {}},
        {"parallel", {0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}, false, {}},
        {"a vertical", {0, 0, 0}, {0, 5, 0}, {-1, 0, 0}, {1, 0, 0}, false, {}},
        {"apart", {0, 0, 0}, {1, 0, 0}, {3, 0, -1}, {3, 0, 1}, false, {}},
    };
    for (const auto& c : cases) {
        Vec3 p{};
        EXPECT_EQ(SegmentsCrossXZ(c.a0, c.a1, c.b0, c.b1, p), c.cross) << c.name;
        // Without a crossing, the point is not part of what is checked.
        if (!c.cross) continue;
        EXPECT_NEAR(p.x, c.point.x, 1e-6) << c.name;
        EXPECT_NEAR(p.y, c.point.y, 1e-6) << c.name;
        EXPECT_NEAR(p.z, c.point.z, 1e-6) << c.name;
    }
}

// Treats the point as a row vector with w = 1, so row 3 of the matrix holds the translation.
Vec3 Transform(const Vec3& v, const Matrix4& m) {
    float in[4] = {v.x, v.y, v.z, 1}, out[3] = {};
    for (int j = 0; j < 3; ++j) {
        for (int k = 0; k < 4; ++k) out[j] += in[k] * m.m[k][j];
    }
    return {out[0], out[1], out[2]};
}

TEST(Geometry, MatricesComposeLeftToRight) {
    Matrix4 scale, turn, move, m;
    MatrixScale(scale, {2, 2, 2});
    MatrixRotationY(turn, kPi / 2);
    MatrixTranslation(move, {10, 0, 0});
    // (1, 0, 0) is scaled to (2, 0, 0), turned to (0, 0, 2) and moved to (10, 0, 2). In the
    // opposite order the move would be turned and scaled too.
    MatrixMultiply(m, scale, turn);
    MatrixMultiply(m, m, move);  // out may be an input
    Vec3 p = Transform({1, 0, 0}, m);
    EXPECT_NEAR(p.x, 10, 1e-5);
    EXPECT_NEAR(p.z, 2, 1e-5);
    Matrix4 tilt;
    MatrixRotationX(tilt, kPi / 2);
    p = Transform({0, 1, 0}, tilt);
    EXPECT_NEAR(p.z, -1, 1e-6);

    Matrix4 identity, affine;
    MatrixIdentity(identity);
    MatrixMultiply(m, identity, move);
    EXPECT_EQ(m.m[3][0], 10);
    // Spoils the last column on purpose: the affine copy must reset it to 0 and 1 while keeping
    // the translation of 10.
    m.m[0][3] = 5;
    m.m[3][3] = 7;
    // The source comes first here, unlike the other matrix calls, which take their output first.
    MatrixCopyAffine(m, affine);
    EXPECT_EQ(affine.m[0][3], 0);
    EXPECT_EQ(affine.m[3][3], 1);
    EXPECT_EQ(affine.m[3][0], 10);
}

}  // namespace
