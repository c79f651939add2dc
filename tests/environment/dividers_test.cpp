// Dividers: segment counts and index lists, walls on sloping ground, hit
// tests, and the chunk read from bytes written by hand.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "environment/collideable.h"
#include "environment/dividers.h"
#include "environment/environment.h"
#include "environment/land.h"
#include "environment/world_layout.h"
#include "gfx/kit_render.h"
#include "gfx/recording_device.h"
#include "platform/gfx/kit_scene.h"
#include "support/game_environment.h"

namespace {

// Builds the picker that DividerClass::Build reads, one point for each corner, with the fields
// other than the position left zero.
PointPicker Line(std::vector<Vec3> at) {
    std::vector<world::DividerPoint> points(at.size());
    for (size_t i = 0; i < at.size(); ++i) {
        points[i] = {};
        points[i].position[0] = at[i].x, points[i].position[1] = at[i].y, points[i].position[2] = at[i].z;
    }
    PointPicker picker;
    picker.Assign(points);
    return picker;
}

class Dividers : public ::testing::Test {
protected:
    // The divider list is global, so what a test leaves in it would still be found by First() in
    // the next test.
    void TearDown() override { DestroyAllDividers(); }
    // The reference stays valid until the divider is deleted or DestroyAllDividers runs; a test
    // may delete it earlier itself, which also takes it off the list.
    DividerClass& Make(const PointPicker& points, float height, float thickness) {
        auto* d = new DividerClass;  // the divider list owns it
        d->Build(points, height, thickness, "");
        return *d;
    }
};

TEST_F(Dividers, SegmentCountsAndCapsFollowTheLengthOverTwiceHeightPlusThickness) {
    struct Case {
        float length, height, thickness;
        int segments;
        size_t indices;
    } cases[] = {
        {10, 2, 1, 2, 48},    // 18 n + 12
        {20, 2, 1, 4, 84},
        {5, 2, 1, 1, 24},     // start cap only
        {2.4f, 2, 1, 0, 0},   // below half of 2a + b
        {10, 0, 0, 0, 0},     // no width at all
        {10, -2, 1, 0, 0},
        {100000, 2, 1, 0, 0},  // past 8191 segments the indices would wrap
    };
    // The count is the length over 2 x height + thickness, here 5, rounded: 10 gives 2, 20 gives
    // 4, and 2.4 gives 0.48 and so none. Each segment has 18 indices and each cap 6, so 4 segments
    // make 72 + 12 = 84, and a single one 18 + 6 = 24. With 8 vertices a segment, 8191 segments
    // need 65528 vertices, which 16-bit indices still reach.
    for (const Case& c : cases) {
        DividerClass& d = Make(Line({{0, 0, 0}, {c.length, 0, 0}}), c.height, c.thickness);
        EXPECT_EQ(d.SegmentCount(), c.segments) << c.length << " " << c.height;
        EXPECT_EQ(d.Indices().size(), c.indices) << c.length << " " << c.height;
        EXPECT_EQ(d.Vertices().size(), size_t(c.segments) * 8);
        delete &d;
    }
    EXPECT_EQ(DividerClass::First(), nullptr);
}

TEST_F(Dividers, TwoSegmentsHaveAStartAndAnEndCapAndSpanTheWall) {
    DividerClass& d = Make(Line({{0, 0, 0}, {10, 0, 0}}), 2, 1);
    ASSERT_EQ(d.SegmentCount(), 2);
    // A segment's vertices come in two rings of four: ground and top on the near side, then top
    // and ground on the far side. Six indices each make the near face, the top and the far face,
    // and the last six close the wall's start. There is no face underneath.
    const std::vector<uint16_t> first = {1, 4, 0, 4, 1, 5, 2, 5, 1, 5, 2, 6, 3, 6, 2, 6, 3, 7,
                                         3, 1, 0, 1, 3, 2};
    // The same pattern moved on by 8, but its cap joins vertices 12 to 15, the far ring, because
    // this segment closes the wall's end.
    const std::vector<uint16_t> second = {9, 12, 8, 12, 9, 13, 10, 13, 9, 13, 10, 14, 11, 14, 10, 14, 11, 15,
                                          14, 12, 13, 12, 14, 15};
    std::vector<uint16_t> all = first;
    all.insert(all.end(), second.begin(), second.end());
    EXPECT_EQ(d.Indices(), all);
    EXPECT_EQ(d.Segment(0).indexCount, 24);
    EXPECT_EQ(d.Segment(1).indexCount, 24);

    // Start near 0, a step of 5 along x, the end near 10; the far side 1 away
    // along z; the tops 2 up, the texture's v across the wall.
    const auto& v = d.Vertices();
    EXPECT_NEAR(v[0].x, 0.001f, 0.01f);
    EXPECT_NEAR(v[4].x, 5.0f, 0.02f);
    EXPECT_NEAR(v[12].x, 10.0f, 0.01f);
    EXPECT_NEAR(v[1].y, 2.0f, 1e-5f);
    EXPECT_NEAR(v[3].z - v[0].z, 1.0f, 1e-5f);
    const float vs[4] = {0, 0.45f, 0.55f, 1.0f};
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(v[size_t(i)].v, vs[i]);
    EXPECT_EQ(v[0].u, 0.0f);
    EXPECT_EQ(v[4].u, 1.0f);
    // Vertex 8 stands at the joint where vertex 4 does, but the segments share no vertices, so the
    // texture can start again at 0 there.
    EXPECT_EQ(v[8].u, 0.0f);
    EXPECT_NEAR(v[12].u, 1.0f, 0.01f);
    // Positions() runs parallel to Vertices(), so one index names the same corner in both.
    for (size_t i = 0; i < v.size(); ++i) {
        EXPECT_EQ(d.Positions()[i].x, v[i].x);
        EXPECT_EQ(d.Positions()[i].y, v[i].y);
    }
}

TEST_F(Dividers, ASegmentAcrossTheWallHitsItWithMaskTwoOnly) {
    DividerClass& d = Make(Line({{0, 0, 0}, {10, 0, 0}}), 2, 1);
    ASSERT_EQ(d.SegmentCount(), 2);
    // Crosses the wall at half its height, at x 2.5, which lies in the first segment's stretch
    // from 0 to 5.
    const Vec3 start = {2.5f, 1, -5}, end = {2.5f, 1, 5};
    ASSERT_TRUE(Collideable::FindHits(start, end, CollideDivider));
    ASSERT_GE(HitList.count, 1);
    // A hit names the segment as its owner, not the divider, so the part of the wall that was
    // struck can be told.
    for (int i = 0; i < HitList.count; ++i) EXPECT_EQ(HitList.records[i].owner, &d.Segment(0));
    // The faces stand at z 0 and z 1, both 0.5 from the middle, so either may be the first record.
    EXPECT_NEAR(std::abs(HitList.records[0].z - 0.5f), 0.5f, 1e-4f);  // on one face
    EXPECT_TRUE(d.Segment(0).SegmentBlocked(start, end));
    EXPECT_FALSE(d.Segment(1).SegmentBlocked(start, end));
    EXPECT_FALSE(Collideable::FindHits(start, end, CollideLand));

    // Over the top and beside the wall nothing is hit, nor blocked.
    for (const auto& [a, b] : {std::pair<Vec3, Vec3>{{2.5f, 3, -5}, {2.5f, 3, 5}}, {{-3, 1, -5}, {-3, 1, 5}}}) {
        // The first line passes at y 3 over a top at 2, the second at x -3, short of the wall's
        // start at 0.
        EXPECT_FALSE(Collideable::FindHits(a, b, CollideDivider));
        EXPECT_FALSE(d.Segment(0).SegmentBlocked(a, b));
    }
}

TEST_F(Dividers, ChunkWrittenByHandBuildsAndDestroyAllEmptiesTheList) {
    // The chunk is a head of 272 bytes and then 60 bytes a point: thickness at 4, height at 8, 256
    // bytes of name from 12, and the point count at 268. What is not set below stays zero.
    std::vector<uint8_t> b(272 + 2 * 60, 0);
    auto putF = [&](size_t at, float f) { std::memcpy(&b[at], &f, 4); };
    putF(4, 1.0f);  // thickness
    putF(8, 2.0f);  // height
    std::memset(&b[12], 'w', 256);  // no terminator in the name
    int32_t count = 2;
    std::memcpy(&b[268], &count, 4);
    // Skips the head and the first point; a point's x stands 48 bytes into its record. The wall is
    // then 10 long, which gives the two segments expected below.
    putF(272 + 60 + 48, 10.0f);  // second point's x
    world::MemorySource in(b.data(), b.size());
    ASSERT_TRUE(CreateDivider(in)) << in.Error();
    DividerClass* d = DividerClass::First();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->SegmentCount(), 2);
    // All 256 bytes of the name are filled, so the length can stay below 256 only if the read ends
    // the name itself.
    EXPECT_LT(std::strlen(d->TextureName()), 256u);

    // One byte short, the chunk breaks off inside its second point.
    world::MemorySource cut(b.data(), b.size() - 1);
    EXPECT_FALSE(CreateDivider(cut));
    EXPECT_EQ(DividerClass::First(), d);  // the failed one is gone

    DestroyAllDividers();
    EXPECT_EQ(DividerClass::First(), nullptr);
}

// A land whose ground rises 0.25 per unit along x.
std::vector<uint8_t> SlopedLand() {
    // One tile with 19 x 19 height samples. Neighbouring samples differ by 2.5, which at 0.25 a
    // unit puts them 10 units apart.
    world::Land land;
    land.tilesX = land.tilesZ = 1;
    land.heightWidth = land.heightDepth = 19;
    for (int j = 0; j < 19; ++j)
        for (int i = 0; i < 19; ++i) land.heights.push_back(2.5f * float(i));
    land.tiles.resize(1);
    world::Writer w;
    world::WriteLandChunk(w, land, {});
    // Leaves off the first 8 bytes the writer puts out, since Read is handed the land's contents
    // from after them.
    return std::vector<uint8_t>(w.bytes.begin() + 8, w.bytes.end());
}

TEST_F(Dividers, OnASlopeTheGroundVerticesLieOnTheHeightField) {
    gfx::RecordingDevice device;
    gfx::KitRenderer kitDrawing(device);
    gfx_test::KitScene scene;
    ASSERT_TRUE(InitGameEnvironment(false, scene.camera, scene.world));
    EnvironmentObjects objects;
    GetEnvironmentObjects(&objects);
    std::vector<uint8_t> bytes = SlopedLand();
    world::MemorySource in(bytes.data(), bytes.size());
    ASSERT_TRUE(objects.land->Read(in, world::kCurrentVersion)) << in.Error();

    // The land has to be read before this, as the wall takes its heights from it: both points are
    // given y 0, yet the ground at x 20 is at 5. The length of 60 over 5 gives the 12 segments.
    DividerClass& d = Make(Line({{20, 0, 50}, {80, 0, 50}}), 2, 1);
    ASSERT_EQ(d.SegmentCount(), 12);
    for (size_t i = 0; i < d.Vertices().size(); ++i) {
        const auto& v = d.Vertices()[i];
        const float ground = 0.25f * v.x;
        // In each ring of four, corners 1 and 2 are the top and stand the height of 2 above the
        // ground; 0 and 3 lie on it.
        EXPECT_NEAR(v.y, i % 4 == 1 || i % 4 == 2 ? ground + 2 : ground, 1e-3f) << i;
    }
    // Shutting down destroys the dividers too, so d must not be used after this line.
    ShutdownGameEnvironment();
    EXPECT_EQ(DividerClass::First(), nullptr);
}

}  // namespace
