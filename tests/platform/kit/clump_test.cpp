#include <gtest/gtest.h>

#include "kit/clump.h"
#include "kit/world.h"

namespace {

using kit::Atomic;
using kit::Clump;
using kit::Frame;
using kit::Geometry;

// Counts frame destructions through a plug-in destructor.
int g_frames_destroyed = 0;

TEST(Clump, DestroyTakesAtomicsAndFramesButGeometryByReference) {
    int32_t off = kit::Registry(kit::ObjectKind::Frame)
                      .Attach(0x7001, 4, nullptr,
                              [](void* o, int32_t, int32_t) -> void* {
                                  ++g_frames_destroyed;
                                  return o;
                              },
                              nullptr);
    ASSERT_GE(off, 0);
    Geometry* g = Geometry::Create(3, 1, 0);
    Clump* c = Clump::Create();
    Frame* root = Frame::Create();
    Frame* part = Frame::Create();
    root->AddChild(part);
    c->SetFrame(root);
    for (int i = 0; i < 2; ++i) {
        Atomic* a = Atomic::Create();
        a->SetFrame(part)->SetGeometry(g);
        c->AddAtomic(a);
    }
    EXPECT_EQ(g->ref_count, 3);
    kit::World* w = kit::World::Create();
    w->AddClump(c);
    g_frames_destroyed = 0;
    Clump::Destroy(c);
    EXPECT_TRUE(w->clumps.empty());
    EXPECT_EQ(g_frames_destroyed, 2);
    EXPECT_EQ(g->ref_count, 1);
    g->Release();
    kit::World::Destroy(w);
    kit::Registry(kit::ObjectKind::Frame).Clear();
}

TEST(Clump, AddingSeveralAtomicsListsThemAsAddingEachInTurn) {
    // d is already held, b comes twice, e moves over from another clump.
    Clump* c = Clump::Create();
    Clump* other = Clump::Create();
    Atomic* a[5];
    for (auto& x : a) x = Atomic::Create();
    c->AddAtomic(a[3]);
    other->AddAtomic(a[4]);
    c->AddAtomics({a[0], a[1], nullptr, a[3], a[1], a[2], a[4]});
    ASSERT_EQ(c->atomics, (std::vector<Atomic*>{a[4], a[2], a[1], a[0], a[3]}));
    for (Atomic* x : a) EXPECT_EQ(x->clump, c);
    EXPECT_TRUE(other->atomics.empty());
    Clump::Destroy(c);
    Clump::Destroy(other);
}

TEST(Clump, AtomicsAreListedNewestFirstAndWalkStopsOnNull) {
    Clump* c = Clump::Create();
    c->SetFrame(Frame::Create());
    Atomic* a[3];
    for (auto& x : a) {
        x = Atomic::Create();
        EXPECT_EQ(x->flags, 0x05);
        c->AddAtomic(x);
    }
    ASSERT_EQ(c->CountAtomics(), 3);
    EXPECT_EQ(c->atomics[0], a[2]);
    EXPECT_EQ(c->atomics[2], a[0]);
    EXPECT_EQ(a[1]->clump, c);

    std::vector<Atomic*> seen;
    c->ForAllAtomics(
        [](Atomic* at, void* d) -> Atomic* {
            auto* v = static_cast<std::vector<Atomic*>*>(d);
            v->push_back(at);
            return v->size() == 2 ? nullptr : at;
        },
        &seen);
    EXPECT_EQ(seen.size(), 2u);
    Clump::Destroy(c);
}

TEST(Atomic, SetGeometryMovesTheReference) {
    Geometry* g1 = Geometry::Create(1, 0, 0);
    Geometry* g2 = Geometry::Create(1, 0, 0);
    Atomic* a = Atomic::Create();
    a->SetGeometry(g1);
    a->SetGeometry(g2);
    EXPECT_EQ(g1->ref_count, 1);
    EXPECT_EQ(g2->ref_count, 2);
    Atomic::Destroy(a);
    EXPECT_EQ(g2->ref_count, 1);
    g1->Release();
    g2->Release();
}

int g_calls = 0;
kit::AtomicRenderCallback g_previous = nullptr;
Atomic* Counting(Atomic* a) {
    ++g_calls;
    return g_previous(a);
}
Atomic* Base(Atomic* a) {
    g_calls += 10;
    return a;
}

TEST(Atomic, RenderCallbackIsReplaceableAndChains) {
    kit::SetDefaultAtomicRenderer(Base);
    Atomic* a = Atomic::Create();
    g_calls = 0;
    a->Render();
    EXPECT_EQ(g_calls, 10);
    g_previous = a->SetRenderCallback(Counting);
    a->Render();
    EXPECT_EQ(g_calls, 21);
    kit::SetDefaultAtomicRenderer(nullptr);
    Atomic::Destroy(a);
}

TEST(Atomic, WorldBoundingSphereFollowsFrame) {
    Geometry* g = Geometry::Create(2, 0, 0);
    g->morph_targets[0].positions = {kit::V3d(-1, 0, 0), kit::V3d(3, 0, 0)};
    Atomic* a = Atomic::Create();
    Frame* f = Frame::Create();
    a->SetFrame(f)->SetGeometry(g);
    EXPECT_FLOAT_EQ(a->GetBoundingSphere().radius, 2);
    f->Translate(kit::V3d(0, 10, 0), kit::CombineOp::Replace);
    kit::Sphere s = a->GetWorldBoundingSphere();
    EXPECT_FLOAT_EQ(s.center.x, 1);
    EXPECT_FLOAT_EQ(s.center.y, 10);
    // An edit seen after the geometry says it changed.
    g->morph_targets[0].positions[1] = kit::V3d(5, 0, 0);
    g->Changed();
    EXPECT_FLOAT_EQ(a->GetBoundingSphere().radius, 3);
    Atomic::Destroy(a);
    Frame::Destroy(f);
    g->Release();
}

}  // namespace
