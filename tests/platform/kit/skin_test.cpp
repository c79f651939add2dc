#include <gtest/gtest.h>

#include "kit/anim.h"
#include "kit/clump.h"
#include "kit/collision.h"
#include "kit/skin.h"
#include "kit/spline.h"
#include "platform/kit/near.h"

namespace {

using kit::V3d;


// Bone 0 at the origin, bone 1 its child at x = 2. Vertex 0 sits 1 above
// bone 1 and is weighted fully on it; vertex 1 is split half and half.
struct SkinnedArm {
    kit::AnimHierarchy* h;
    kit::Geometry* g;
    kit::Atomic* atomic;

    SkinnedArm() {
        int32_t flags[] = {0, kit::kNodePop};
        h = kit::AnimHierarchy::Create(2, nullptr, flags, 0, 36);
        h->Current()[1].t = V3d(2, 0, 0);
        h->UpdateMatrices();
        g = kit::Geometry::Create(2, 0, 0);
        g->morph_targets[0].positions = {V3d(2, 1, 0), V3d(1, 0, 0)};
        g->skin = kit::SkinData::Create(2, 2);
        for (int b = 0; b < 2; ++b) g->skin->inverse_bone_matrices[b] = kit::Invert(h->Matrices()[b]);
        g->skin->bone_indices[0] = {1, 0, 0, 0};
        g->skin->weights[0] = {1, 0, 0, 0};
        g->skin->bone_indices[1] = {0, 1, 0, 0};
        g->skin->weights[1] = {0.5f, 0.5f, 0, 0};
        atomic = kit::Atomic::Create();
        atomic->SetGeometry(g);
        atomic->hierarchy = h;
    }
    ~SkinnedArm() {
        kit::Atomic::Destroy(atomic);
        g->Release();
        kit::AnimHierarchy::Destroy(h);
    }
};

TEST(Skin, RestPoseKeepsVertices) {
    SkinnedArm arm;
    std::vector<V3d> pos;
    ASSERT_TRUE(kit::SkinAtomic(*arm.atomic, pos, nullptr));
    ExpectNear(pos[0], V3d(2, 1, 0));
    ExpectNear(pos[1], V3d(1, 0, 0));
}

TEST(Skin, FullyWeightedVertexFollowsItsBone) {
    SkinnedArm arm;
    // Bone 1 turns 90 degrees about z and moves to x = 3.
    float h = std::sqrt(0.5f);
    arm.h->Current()[1].q = kit::Quat{0, 0, h, h};
    arm.h->Current()[1].t = V3d(3, 0, 0);
    arm.h->UpdateMatrices();
    std::vector<V3d> pos;
    ASSERT_TRUE(kit::SkinAtomic(*arm.atomic, pos, nullptr));
    // One unit above the bone in its rest space, turned: one unit along -x.
    ExpectNear(pos[0], V3d(2, 0, 0));
    // Half on bone 0 (unmoved: stays at (1,0,0)) and half on bone 1 (the
    // point at -1 along the bone's x, turned: (3, -1, 0)).
    ExpectNear(pos[1], 0.5f * V3d(1, 0, 0) + 0.5f * V3d(3, -1, 0));
}

TEST(Skin, NoSkinOrNoHierarchyDoesNothing) {
    SkinnedArm arm;
    std::vector<V3d> pos;
    arm.atomic->hierarchy = nullptr;
    EXPECT_FALSE(kit::SkinAtomic(*arm.atomic, pos, nullptr));
    arm.atomic->hierarchy = arm.h;
    arm.g->skin.reset();
    EXPECT_FALSE(kit::SkinAtomic(*arm.atomic, pos, nullptr));
}

TEST(LevelOfDetail, SlotFromDepthAndRange) {
    struct Case {
        float depth, range;
        int slot;
    } cases[] = {{50, 110, 4}, {0, 110, 0}, {-5, 110, 0}, {10.9f, 110, 0}, {11.1f, 110, 1}, {500, 110, 9}};
    for (const Case& c : cases) EXPECT_EQ(kit::LodSlotForDepth(c.depth, 10.0f / c.range), c.slot) << c.depth;
}

int g_draws = 0;
float g_depth = 0;

TEST(LevelOfDetail, AtomicSwitchesGeometryBySlot) {
    kit::SetDefaultAtomicRenderer([](kit::Atomic* a) -> kit::Atomic* {
        ++g_draws;
        return a;
    });
    kit::SetLodDepthSource([](V3d) { return g_depth; });
    kit::Geometry* near_g = kit::Geometry::Create(1, 0, 0);
    kit::Geometry* mid_g = kit::Geometry::Create(1, 0, 0);
    kit::Atomic* a = kit::Atomic::Create();
    kit::Frame* f = kit::Frame::Create();
    a->SetFrame(f)->SetGeometry(near_g);
    for (int s = 0; s < 4; ++s) a->SetLodGeometry(s, near_g);
    for (int s = 4; s < 6; ++s) a->SetLodGeometry(s, mid_g);
    a->SetLodRange(110);
    EXPECT_EQ(near_g->ref_count, 6);

    g_draws = 0;
    g_depth = 50;
    a->Render();
    EXPECT_EQ(a->geometry, mid_g);
    EXPECT_EQ(g_draws, 1);
    g_depth = 80;  // slot 7 is empty: nothing drawn, geometry kept
    a->Render();
    EXPECT_EQ(g_draws, 1);
    EXPECT_EQ(a->geometry, mid_g);
    g_depth = 1;
    a->Render();
    EXPECT_EQ(a->geometry, near_g);
    EXPECT_EQ(g_draws, 2);

    // A record read from a file replaces the first and keeps the drawing.
    auto record = std::make_unique<kit::LevelOfDetail>();
    record->scale = 10.0f / 110;
    near_g->AddRef();
    record->slots[0] = near_g;
    a->SetLod(std::move(record));
    g_depth = 5;
    a->Render();
    EXPECT_EQ(g_draws, 3);
    EXPECT_EQ(a->geometry, near_g);
    EXPECT_EQ(mid_g->ref_count, 1);  // the old record's references went with it
    a->SetLod(nullptr);
    a->Render();
    EXPECT_EQ(g_draws, 4);

    kit::Atomic::Destroy(a);
    kit::Frame::Destroy(f);
    EXPECT_EQ(near_g->ref_count, 1);
    EXPECT_EQ(mid_g->ref_count, 1);
    near_g->Release();
    mid_g->Release();
    kit::SetDefaultAtomicRenderer(nullptr);
    kit::SetLodDepthSource(nullptr);
}

std::vector<int> Query(const kit::Geometry& g, kit::BBox box) {
    std::vector<int> out;
    kit::ForAllTrianglesInBox(
        g, box,
        [](int t, void* d) {
            static_cast<std::vector<int>*>(d)->push_back(t);
            return true;
        },
        &out);
    return out;
}

TEST(Collision, BoxQueryDescendsBySplits) {
    kit::Geometry* g = kit::Geometry::Create(3, 4, 0);
    g->collision = std::make_unique<kit::CollisionTree>();
    kit::CollisionTree& t = *g->collision;
    // One leaf alone holds every triangle.
    t.leaves = {{4, 0}};
    t.map = {3, 2, 1, 0};
    EXPECT_EQ(Query(*g, kit::BBox{V3d(100), V3d(101)}), (std::vector<int>{3, 2, 1, 0}));

    // Split on x: left part up to 1.0 (triangles 0, 1), right part from 0.5
    // (triangles 2, 3).
    t.leaves = {{2, 0}, {2, 2}};
    t.map = {0, 1, 2, 3};
    t.splits = {kit::CollisionTree::Split{0, 1, 1, 0, 1, 1.0f, 0.5f}};
    EXPECT_EQ(Query(*g, kit::BBox{V3d(-5), V3d(0.2f)}), (std::vector<int>{0, 1}));
    EXPECT_EQ(Query(*g, kit::BBox{V3d(2), V3d(3)}), (std::vector<int>{2, 3}));
    EXPECT_EQ(Query(*g, kit::BBox{V3d(0.7f), V3d(0.8f)}), (std::vector<int>{0, 1, 2, 3}));
    // Exactly at the right part's smallest coordinate still goes right;
    // exactly at the left part's largest does not go left.
    EXPECT_EQ(Query(*g, kit::BBox{V3d(1.0f), V3d(2)}), (std::vector<int>{2, 3}));
    EXPECT_EQ(Query(*g, kit::BBox{V3d(0), V3d(0.5f)}), (std::vector<int>{0, 1, 2, 3}));
    // A damaged tree reports nothing.
    t.map[3] = 9;
    EXPECT_TRUE(Query(*g, kit::BBox{V3d(2), V3d(3)}).empty());
    g->Release();
}

TEST(Spline, PassesThroughItsPointsWithFixedParameters) {
    std::vector<V3d> pts = {V3d(0, 0, 0), V3d(10, 0, 0), V3d(10, 0, 10), V3d(20, 0, 10)};
    kit::Spline* s = kit::Spline::Create(pts);
    ASSERT_NE(s, nullptr);
    for (int i = 0; i < 4; ++i) ExpectNear(s->Point(i / 3.0f), pts[i]);
    ExpectNear(s->Point(-1), pts[0]);
    ExpectNear(s->Point(2), pts[3]);
    // Between the second and third points the path heads along +z.
    V3d tan = s->Tangent(0.5f);
    EXPECT_GT(tan.z, 0);
    kit::Matrix m = s->MatrixAt(0.5f);
    ExpectNear(m.pos, s->Point(0.5f));
    kit::Matrix check = m;
    kit::UpdateMatrixType(check);
    EXPECT_EQ(check.flags & 3u, 3u);
    EXPECT_GT(m.up.y, 0.99f);
    // A straight two-point spline moves evenly.
    kit::Spline* line = kit::Spline::Create({V3d(0), V3d(4, 0, 0)});
    ExpectNear(line->Point(0.25f), V3d(1, 0, 0));
    EXPECT_EQ(kit::Spline::Create({V3d(0)}), nullptr);
    kit::Spline::Destroy(line);
    kit::Spline::Destroy(s);
}

}  // namespace
