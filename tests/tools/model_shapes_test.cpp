// The model recipe's shapes beyond the plain box: faceted boxes, gabled
// roofs and ribbons face out, keep their sizes and lay their textures; the
// skirt's ground follows its profile and its bands stand round the centre,
// both laid a quarter turn over.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tools/lib/model_recipe.h"

namespace {

using modelfiles::GeometryRecord;

struct V {
    float x, y, z;
};
V Position(const GeometryRecord& g, int i) {
    const auto& p = g.morphTargets[0].positions;
    return {p[3 * size_t(i)], p[3 * size_t(i) + 1], p[3 * size_t(i) + 2]};
}
V Normal(const GeometryRecord& g, int i) {
    const auto& n = g.morphTargets[0].normals;
    return {n[3 * size_t(i)], n[3 * size_t(i) + 1], n[3 * size_t(i) + 2]};
}

// Every triangle's front (the box's winding: (b - a) x (c - a) outward)
// faces along its normal, and the normal points away from the centre.
void ExpectFacingOut(const GeometryRecord& g, V centre, const char* what) {
    ASSERT_EQ(g.triangleCount, int(g.triangles.size())) << what;
    ASSERT_EQ(g.vertexCount * 3, int(g.morphTargets[0].positions.size())) << what;
    for (const auto& t : g.triangles) {
        const V a = Position(g, t.vertex[0]), b = Position(g, t.vertex[1]), c = Position(g, t.vertex[2]);
        const V e1{b.x - a.x, b.y - a.y, b.z - a.z}, e2{c.x - a.x, c.y - a.y, c.z - a.z};
        const V cross{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
        const V n = Normal(g, t.vertex[0]);
        EXPECT_GT(cross.x * n.x + cross.y * n.y + cross.z * n.z, 0) << what;
        const V mid{(a.x + b.x + c.x) / 3 - centre.x, (a.y + b.y + c.y) / 3 - centre.y, (a.z + b.z + c.z) / 3 - centre.z};
        EXPECT_GT(mid.x * n.x + mid.y * n.y + mid.z * n.z, 0) << what;
    }
}

TEST(ModelShapes, FacetedBoxesAndRoofsFaceOutward) {
    const float size[3] = {8, 2, 6}, at[3] = {1, 4, -1};
    const modelfiles::MaterialRecord plain;
    const GeometryRecord box = modelfiles::MakeFacetedBoxGeometry(size, at, plain);
    EXPECT_EQ(box.vertexCount, 24);  // four a face, each face lit alone
    EXPECT_EQ(box.triangleCount, 12);
    ExpectFacingOut(box, {1, 4, -1}, "box");
    for (int ridge : {0, 2}) {
        const GeometryRecord roof = modelfiles::MakeRoofGeometry(size, at, ridge, plain);
        // Two slopes and a soffit of two triangles each, two gables.
        EXPECT_EQ(roof.triangleCount, 8) << ridge;
        // Measured from a point on the base below the ridge, inside it.
        ExpectFacingOut(roof, {1, 3.5f, -1}, ridge ? "roof along z" : "roof along x");
        float high = -1e9f, low = 1e9f;
        for (int i = 0; i < roof.vertexCount; ++i) high = std::max(high, Position(roof, i).y), low = std::min(low, Position(roof, i).y);
        EXPECT_FLOAT_EQ(low, 3);
        EXPECT_FLOAT_EQ(high, 5);
    }
}

// On a wall the picture stands upright: its top row (v 0) along the top.
TEST(ModelShapes, AFacetedWallShowsItsPictureUpright) {
    const float size[3] = {8, 3, 0.3f}, at[3] = {0, 1.5f, 0};
    const GeometryRecord wall = modelfiles::MakeFacetedBoxGeometry(size, at, {});
    int checked = 0;
    for (int i = 0; i < wall.vertexCount; ++i) {
        if (std::abs(Normal(wall, i).z) < 0.5f) continue;
        const float v = wall.texCoords[0][2 * size_t(i) + 1];
        EXPECT_FLOAT_EQ(v, Position(wall, i).y > 1.5f ? 0.0f : 1.0f) << i;
        ++checked;
    }
    EXPECT_EQ(checked, 8);
}

// A ribbon round a bend keeps its width from either segment's line, lies
// flat and lit from above, and repeats its texture by length.
TEST(ModelShapes, ARibbonKeepsItsWidthRoundABend) {
    modelfiles::ClumpRecord clump;
    std::string error;
    ASSERT_TRUE(modelfiles::ParseModelRecipe(
        "frame root\nribbon river frame=root width=4 y=0.5 repeat=8 points=0,0;10,0;20,10\n", clump, error))
        << error;
    ASSERT_EQ(clump.geometries.size(), 1u);
    const GeometryRecord& g = clump.geometries[0];
    ASSERT_EQ(g.vertexCount, 6);
    EXPECT_EQ(g.triangleCount, 4);
    for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(Position(g, i).y, 0.5f);
        EXPECT_FLOAT_EQ(Normal(g, i).y, 1.0f);
    }
    // The bend's two side points lie 2 from the first segment's line (z = 0)
    // and 2 from the second's (x - z = 10).
    for (int i : {2, 3}) {
        const V p = Position(g, i);
        EXPECT_NEAR(std::abs(p.z), 2.0f, 1e-4f) << i;
        EXPECT_NEAR(std::abs(p.x - p.z - 10) / std::sqrt(2.0f), 2.0f, 1e-4f) << i;
    }
    // u runs along the length (10 + 14.142) / 8, v across the width 4 / 8.
    EXPECT_NEAR(g.texCoords[0][2 * 5], (10 + std::sqrt(200.0f)) / 8, 1e-4f);
    EXPECT_NEAR(std::abs(g.texCoords[0][2 * 5 + 1] - g.texCoords[0][2 * 4 + 1]), 0.5f, 1e-6f);
    ExpectFacingOut(g, {10, 0, 0}, "ribbon");
}

TEST(ModelShapes, ALaidGroundFollowsItsProfileAndABandStandsRoundTheCentre) {
    modelfiles::ClumpRecord clump;
    std::string error;
    ASSERT_TRUE(modelfiles::ParseModelRecipe("frame root\n"
                                             "ground g frame=root size=100 inner=40 cells=4 profile=-10:-5;0:2;30:8 laid\n"
                                             "band b frame=root radius=10 low=-1 high=4 sides=4 around=2 v=0.1,0.4 laid\n",
                                             clump, error))
        << error;
    ASSERT_EQ(clump.geometries.size(), 2u);
    const GeometryRecord& ground = clump.geometries[0];
    // Lines at -50, -25, 0, 25, 50 and at the profile's bends +-10, +-20.
    ASSERT_EQ(ground.vertexCount, 81);
    // Laid: (x, y, z) stands at (x, z, -y), so a height h is z = -h.
    const struct {
        float x, y, height;
    } points[] = {{0, 0, -5}, {10, 0, -5}, {20, 0, 2}, {0, -20, 2}, {25, 0, 3}, {50, 50, 8}, {-50, 10, 8}};
    for (const auto& p : points) {
        int found = 0;
        for (int i = 0; i < ground.vertexCount; ++i) {
            const V v = Position(ground, i);
            if (v.x != p.x || v.y != p.y) continue;
            ++found;
            EXPECT_NEAR(v.z, -p.height, 1e-5f) << p.x << "," << p.y;
            const V n = Normal(ground, i);
            EXPECT_EQ(n.z, -1.0f);
        }
        EXPECT_EQ(found, 1) << p.x << "," << p.y;
    }
    const GeometryRecord& band = clump.geometries[1];
    ASSERT_EQ(band.vertexCount, 10);  // a top and a foot at each of 5 angles, the first repeated
    EXPECT_EQ(band.triangleCount, 8);
    const V top = Position(band, 0), foot = Position(band, 1), quarter = Position(band, 3);
    EXPECT_NEAR(top.x, 10, 1e-5f);
    EXPECT_NEAR(top.z, -4, 1e-5f);
    EXPECT_NEAR(foot.z, 1, 1e-5f);
    EXPECT_NEAR(quarter.y, 10, 1e-5f);  // a quarter round, along the laid y
    const std::vector<float>& uv = band.texCoords[0];
    EXPECT_FLOAT_EQ(uv[1], 0.1f);
    EXPECT_FLOAT_EQ(uv[3], 0.4f);
    EXPECT_FLOAT_EQ(uv[2 * 8], 2.0f);
}

TEST(ModelShapes, ATiledGroundShowsItsTilePerCellAndLeavesItsHoleOut) {
    modelfiles::ClumpRecord clump;
    std::string error;
    ASSERT_TRUE(modelfiles::ParseModelRecipe(
        "frame root\n"
        "ground g frame=root size=100 inner=40 cells=10 profile=-10:-5;0:2;30:8 tile=0,0.5,0.5,1 hole=30\n",
        clump, error))
        << error;
    const GeometryRecord& ground = clump.geometries[0];
    // Even lines only, every 10; the four cells within 15 of the centre
    // each way are the hole: 96 cells of four corners each.
    ASSERT_EQ(ground.vertexCount, 384);
    EXPECT_EQ(ground.triangleCount, 192);
    const std::vector<float>& uv = ground.texCoords[0];
    int atBend = 0;
    for (int i = 0; i < ground.vertexCount; ++i) {
        const V p = Position(ground, i);
        EXPECT_FALSE(p.x == 0 && p.z == 0) << "the hole's middle corner is left out";
        // Each corner shows a corner of the tile.
        EXPECT_TRUE(uv[2 * i] == 0.0f || uv[2 * i] == 0.5f) << i;
        EXPECT_TRUE(uv[2 * i + 1] == 0.5f || uv[2 * i + 1] == 1.0f) << i;
        if (p.x == 20 && p.z == 0) {
            ++atBend;
            EXPECT_NEAR(p.y, 2.0f, 1e-5f);
        }
        if (p.x == 50 && p.z == -50) {
            EXPECT_NEAR(p.y, 8.0f, 1e-5f);
        }
    }
    EXPECT_EQ(atBend, 4);  // a corner of each of its four cells
    // The first cell, from (-50, -50): u grows with x and v with z.
    const V c0 = Position(ground, 0), c1 = Position(ground, 1), c2 = Position(ground, 2);
    EXPECT_EQ(c0.x, -50.0f);
    EXPECT_EQ(c0.z, -50.0f);
    EXPECT_EQ(c1.x, -40.0f);
    EXPECT_EQ(c2.z, -40.0f);
    EXPECT_EQ(uv[0], 0.0f);
    EXPECT_EQ(uv[1], 0.5f);
    EXPECT_EQ(uv[2], 0.5f);
    EXPECT_EQ(uv[5], 1.0f);
}

TEST(ModelShapes, BadShapeValuesNameTheirLine) {
    struct Case {
        const char* recipe;
        const char* message;
    } cases[] = {
        {"frame root\nribbon r frame=root points=0,0;1,0\n", "line 2: ribbon needs width=W"},
        {"frame root\nribbon r frame=root width=2 points=0,0\n", "line 2: a ribbon takes 2 to 1000 points"},
        {"frame root\nribbon r frame=root width=2 points=0,0;1\n", "line 2: bad point 1"},
        {"frame root\nbox b frame=root cylinder=y sides=2\n", "line 2: sides takes 3 to 64"},
        {"frame root\nbox b frame=root roof=y\n", "line 2: roof takes x or z"},
        {"frame root\nground g frame=root\n", "line 2: ground needs size=S, and a good inner=, repeat= and cells="},
        {"frame root\nground g frame=root size=9 profile=0:1;0:2\n", "line 2: bad profile point 0:2"},
        {"frame root\nground g frame=root size=9 tile=0,0,1\n", "line 2: bad tile"},
        {"frame root\nground g frame=root size=9 hole=-1\n", "line 2: bad hole"},
        {"frame root\nground g frame=root size=9 cells=128 tile=0,0,1,1\n", "line 2: ground has too many vertices"},
        {"frame root\nband b frame=root radius=5 low=0 high=1 wobble=1\n",
         "line 2: band needs 3 sides or more and a wobble under 1"},
    };
    for (const Case& c : cases) {
        modelfiles::ClumpRecord clump;
        std::string error;
        EXPECT_FALSE(modelfiles::ParseModelRecipe(c.recipe, clump, error)) << c.recipe;
        EXPECT_EQ(error, c.message) << c.recipe;
    }
}

}  // namespace
