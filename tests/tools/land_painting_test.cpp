// The world writer's land textures: drawn from the recipe's shapes, not
// from the grid's cells, and alike on both sides of a tile edge.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tools/lib/world_recipe.h"

namespace {

const std::vector<std::string> kElements = {"grass", "road"};
constexpr uint16_t kGreen = 0x07E0, kRed = 0xF800;

world::Recipe Write(const std::string& text) {
    world::Recipe recipe;
    std::string error;
    EXPECT_TRUE(world::ParseWorldRecipe(text, ".", kElements, recipe, error)) << error;
    return recipe;
}

// A road of 6 climbing one in three across a tile: its cells step every
// 7.5 units, its texture keeps to the line. Texels whose ground lies more
// than 1 unit inside the road are road, more than 1 outside grass; a
// texture painted by cells is off by up to a cell (2.5) along the steps.
TEST(LandPainting, ARoadFollowsItsLineAndNotTheCellSteps) {
    const world::Recipe r = Write(
        "size 1 1\nheight 5\nelement grass\ncolour grass 0 1 0 0\ncolour road 1 0 0 0\nstrip road 6 0,40 180,100\n");
    ASSERT_EQ(r.images.size(), 3u);
    const world::LandImage& top = r.images[0];
    ASSERT_EQ(top.width, 128);
    int road = 0, grass = 0;
    for (int v = 0; v < 128; ++v)
        for (int u = 0; u < 128; ++u) {
            // Texel u, v stands on x = u * 180 / 127, z = v * 180 / 127.
            const double x = u * 180.0 / 127, z = v * 180.0 / 127;
            const double d = std::abs(z - 40 - (x / 3)) / std::sqrt(1.0 + 1.0 / 9);
            const uint16_t p = top.pixels[size_t(u + 128 * v)];
            if (d < 2) {
                EXPECT_EQ(p, kRed) << u << "," << v;
                ++road;
            }
            if (d > 4) {
                EXPECT_EQ(p, kGreen) << u << "," << v;
                ++grass;
            }
        }
    EXPECT_GT(road, 300);
    EXPECT_GT(grass, 10000);
}

// Two tiles side by side: the last texel column of the first and the first
// of the second lie on the same ground, grain and all.
TEST(LandPainting, NeighbouringTilesAgreeAlongTheirEdge) {
    const world::Recipe r = Write(
        "size 2 2\nseed 5\nheight 5\nelement grass\ncolour grass 0.3 0.5 0.2 0.2\ncolour road 0.55 0.5 0.42 0.1\n"
        "strip road 7 0,100 360,260\n");
    ASSERT_EQ(r.images.size(), 12u);
    const world::LandImage &a = r.images[0], &b = r.images[3], &below = r.images[6];
    int differing = 0;
    for (int i = 0; i < 128; ++i) {
        EXPECT_EQ(a.pixels[size_t(127 + 128 * i)], b.pixels[size_t(128 * i)]) << i;
        EXPECT_EQ(a.pixels[size_t(i + 128 * 127)], below.pixels[size_t(i)]) << i;
        differing += a.pixels[size_t(127 + 128 * i)] != a.pixels[size_t(126 + 128 * i)];
    }
    // The grain is there: neighbouring texels inside a tile do differ.
    EXPECT_GT(differing, 30);
}

}  // namespace
