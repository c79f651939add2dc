#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "environment/height_field.h"
#include "environment/world_layout.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Width, depth and h = i + 10 j, laid out by hand: a plane, on which the
// two triangles of every cell and their extensions agree.
Bytes PlaneBytes(int32_t width, int32_t depth) {
    world::Writer w;  // little-endian numbers only
    w.I32(width), w.I32(depth);
    for (int j = 0; j < depth; ++j)
        for (int i = 0; i < width; ++i) w.F32(float(i + 10 * j));
    return w.bytes;
}

HeightFieldClass Plane(int32_t width, int32_t depth) {
    Bytes b = PlaneBytes(width, depth);
    world::MemorySource in(b.data(), b.size());
    HeightFieldClass field;
    EXPECT_TRUE(field.Read(in)) << in.Error();
    return field;
}

TEST(HeightField, HeightsOnAPlaneInsideAndOutsideTheGrid) {
    HeightFieldClass field = Plane(8, 10);  // x up to 70, z up to 90
    struct Case {
        float x, z, height;
        bool inside;
    } cases[] = {
        {0, 0, 0, true},           // the first point itself
        {25, 43, 45.5f, true},     // cell (2, 4), lower triangle
        {13, 47, 48.3f, true},     // cell (1, 4), upper triangle
        {35, 60, 63.5f, true},     // a cell's lower edge: the mean of two corners
        {70, 30, 37, false},       // the far edge: last cell, fx = 1
        {-5, 25, 24.5f, false},    // negative x: column 0, fx < 0
        {-5, 20, 19.5f, false},    // fx < 0 with fz = 0: the upper plane, undivided
        {-5, -10, -10.5f, false},  // both negative, no case of the division applies
        {100, 120, 130, false},    // beyond both far edges
    };
    for (const Case& c : cases) {
        float h = -999;
        EXPECT_EQ(field.GetHeight(c.x, c.z, &h), c.inside) << c.x << ", " << c.z;
        EXPECT_NEAR(h, c.height, 1e-3f) << c.x << ", " << c.z;
    }
}

TEST(HeightField, PointsClampIntoTheGridAndAnEmptyGridAnswersNothing) {
    HeightFieldClass field = Plane(3, 4);
    EXPECT_EQ(field.Count(), 12);
    EXPECT_EQ(*field.GetPoint(2, 3), 32.0f);
    EXPECT_EQ(*field.GetPoint(-7, 99), 30.0f);
    EXPECT_EQ(*field.GetPoint(99, -1), 2.0f);

    field.Clear();
    EXPECT_EQ(field.Count(), 0);
    EXPECT_EQ(field.Width(), 0);
    EXPECT_EQ(field.GetPoint(0, 0), nullptr);
    float h = 7;
    EXPECT_FALSE(field.GetHeight(5, 5, &h));
    EXPECT_EQ(h, 0.0f);
    HeightFieldClass never;
    h = 7;
    EXPECT_FALSE(never.GetHeight(0, 0, &h));
    EXPECT_EQ(h, 0.0f);
}

TEST(HeightField, FarAndNotANumberCoordinatesStayOutside) {
    HeightFieldClass field = Plane(4, 4);
    float h;
    for (float v : {1e30f, -1e30f, std::nanf("")}) {
        EXPECT_FALSE(field.GetHeight(v, 15, &h));
        EXPECT_FALSE(field.GetHeight(15, v, &h));
    }
}

TEST(HeightField, ReadRefusesFieldsTooSmallForACellOrLongerThanTheFile) {
    for (auto [w, d] : {std::pair{1, 5}, {5, 1}, {0, 0}, {-3, 4}}) {
        Bytes b = PlaneBytes(std::max(w, 0), std::max(d, 0));
        b[0] = uint8_t(w), b[1] = uint8_t(w >> 8), b[2] = uint8_t(w >> 16), b[3] = uint8_t(w >> 24);
        world::MemorySource in(b.data(), b.size());
        HeightFieldClass field = Plane(2, 2);
        EXPECT_FALSE(field.Read(in)) << w << " x " << d;
        EXPECT_FALSE(in.Error().empty());
        EXPECT_EQ(field.Count(), 0);
    }
    Bytes b = PlaneBytes(4, 4);
    b.resize(b.size() - 1);
    world::MemorySource in(b.data(), b.size());
    HeightFieldClass field;
    EXPECT_FALSE(field.Read(in));
    EXPECT_EQ(field.Count(), 0);
}

}  // namespace
