#include <gtest/gtest.h>

#include <vector>

#include "kit/frame.h"
#include "kit/plugin.h"
#include "platform/kit/near.h"

namespace {

using kit::CombineOp;
using kit::Frame;
using kit::V3d;


TEST(Frame, NewFrameIsIdentityWithFlags) {
    Frame* f = Frame::Create();
    EXPECT_EQ(f->modelling.flags, 0x20003u);
    EXPECT_TRUE(kit::IsIdentity(f->GetLTM()));
    f->Translate(V3d(1, 2, 3), CombineOp::Postcombine);
    EXPECT_EQ(f->modelling.flags, 0x3u);  // still orthonormal, no longer identity
    f->MarkGeneral();
    EXPECT_EQ(f->modelling.flags & 0x20003u, 0u);
    Frame::Destroy(f);
}

TEST(Frame, WorldMatrixFollowsParentChange) {
    Frame* root = Frame::Create();
    Frame* child = Frame::Create();
    root->AddChild(child);
    child->Translate(V3d(1, 0, 0), CombineOp::Replace);
    ExpectNear(child->GetLTM().pos, V3d(1, 0, 0));

    root->Translate(V3d(0, 0, 5), CombineOp::Replace);
    ExpectNear(child->GetLTM().pos, V3d(1, 0, 5));

    // Turning the parent a quarter about y carries the child's offset from +x to -z.
    root->Rotate(V3d(0, 1, 0), 90, CombineOp::Precombine);
    ExpectNear(child->GetLTM().pos, V3d(0, 0, 4));

    // A direct write is seen only once the change is marked.
    root->modelling.pos = V3d(10, 0, 0);
    ExpectNear(child->GetLTM().pos, V3d(0, 0, 4));
    root->UpdateObjects();
    ExpectNear(child->GetLTM().pos, V3d(10, 0, -1));
    Frame::DestroyHierarchy(root);
}

// A change reaches every frame below, whichever of them were worked out
// since the last change: here a grandchild is current and its sibling and
// cousin are not.
TEST(Frame, AChangeReachesEveryFrameBelowWhateverWasWorkedOut) {
    Frame* root = Frame::Create();
    Frame* a = Frame::Create();
    Frame* b = Frame::Create();
    Frame* a1 = Frame::Create();
    Frame* a2 = Frame::Create();
    Frame* b1 = Frame::Create();
    root->AddChild(b)->AddChild(a);
    a->AddChild(a2)->AddChild(a1);
    b->AddChild(b1);
    for (Frame* f : {a, b, a1, a2, b1}) f->Translate(V3d(1, 0, 0), CombineOp::Replace);
    ExpectNear(a1->GetLTM().pos, V3d(2, 0, 0));
    for (int step = 1; step <= 3; ++step) {
        root->Translate(V3d(0, 0, 1), CombineOp::Postcombine);
        ExpectNear(a1->GetLTM().pos, V3d(2, 0, float(step)));
        if (step == 2) ExpectNear(b1->GetLTM().pos, V3d(2, 0, 2));
    }
    ExpectNear(a2->GetLTM().pos, V3d(2, 0, 3));
    ExpectNear(b1->GetLTM().pos, V3d(2, 0, 3));
    ExpectNear(b->GetLTM().pos, V3d(1, 0, 3));
    // A change below leaves the frames above and beside it as they were.
    a->Translate(V3d(5, 0, 0), CombineOp::Replace);
    ExpectNear(a2->GetLTM().pos, V3d(6, 0, 3));
    ExpectNear(b1->GetLTM().pos, V3d(2, 0, 3));
    Frame::DestroyHierarchy(root);
}

TEST(Frame, RotationCombineOrders) {
    // Replace, then append a translation: rotate first, move after.
    Frame* f = Frame::Create();
    f->Rotate(V3d(0, 1, 0), 90, CombineOp::Replace);
    ExpectNear(kit::TransformPoint(f->GetLTM(), V3d(0, 0, 1)), V3d(1, 0, 0));
    f->Translate(V3d(0, 0, 2), CombineOp::Postcombine);
    ExpectNear(kit::TransformPoint(f->GetLTM(), V3d(0, 0, 1)), V3d(1, 0, 2));
    // Precombined, the translation happens first and is then turned.
    f->Rotate(V3d(0, 1, 0), 90, CombineOp::Replace);
    f->Translate(V3d(0, 0, 2), CombineOp::Precombine);
    ExpectNear(kit::TransformPoint(f->GetLTM(), V3d(0, 0, 1)), V3d(3, 0, 0));
    Frame::Destroy(f);
}

TEST(Frame, ChildrenAreAddedFirstAndWalkStops) {
    Frame* root = Frame::Create();
    Frame* b = Frame::Create();
    Frame* c = Frame::Create();
    root->AddChild(b);
    root->AddChild(c);
    EXPECT_EQ(root->child, c);
    EXPECT_EQ(c->next, b);
    EXPECT_EQ(root->Count(), 3);
    EXPECT_EQ(b->Root(), root);

    int visited = 0;
    root->ForAllChildren(
        [](Frame*, void* data) -> Frame* {
            ++*static_cast<int*>(data);
            return nullptr;
        },
        &visited);
    EXPECT_EQ(visited, 1);

    // Moving c under b takes it from root.
    b->AddChild(c);
    EXPECT_EQ(root->child, b);
    EXPECT_EQ(b->child, c);
    EXPECT_EQ(root->Count(), 3);
    // A frame cannot become a child of its own descendant.
    c->AddChild(root);
    EXPECT_EQ(root->parent, nullptr);
    Frame::DestroyHierarchy(root);
}

// Frames a-b-c-d-e in a chain under r, and s with its child t beside them.
struct Forest {
    Frame* r = Frame::Create();
    Frame* chain[5];
    Frame* s = Frame::Create();
    Frame* t = Frame::Create();
    Forest() {
        Frame* up = r;
        for (Frame*& f : chain) {
            f = Frame::Create();
            up->AddChild(f);
            up = f;
        }
        s->AddChild(t);
    }
    bool broken = false;  // a loop was made: it can be neither walked nor freed
    ~Forest() {
        if (broken) return;
        Frame* a = r->Root();
        Frame* b = s->Root();
        Frame::DestroyHierarchy(a);
        if (b != a) Frame::DestroyHierarchy(b);
    }
};

TEST(Frame, NoFrameBecomesAChildOfItsOwnDescendant) {
    struct Case {
        const char* what;
        Frame* (*parent)(Forest&);
        Frame* (*child)(Forest&);
        bool taken;
    };
    const Case cases[] = {
        {"root under the deepest", [](Forest& w) { return w.chain[4]; }, [](Forest& w) { return w.r; }, false},
        {"middle under the deepest", [](Forest& w) { return w.chain[4]; }, [](Forest& w) { return w.chain[1]; }, false},
        {"parent under its child", [](Forest& w) { return w.chain[2]; }, [](Forest& w) { return w.chain[1]; }, false},
        {"frame under itself", [](Forest& w) { return w.chain[2]; }, [](Forest& w) { return w.chain[2]; }, false},
        {"deepest under the root", [](Forest& w) { return w.r; }, [](Forest& w) { return w.chain[4]; }, true},
        {"leaf of a deep chain", [](Forest& w) { return w.chain[4]; }, [](Forest& w) { return w.t; }, true},
        {"tree with children", [](Forest& w) { return w.chain[3]; }, [](Forest& w) { return w.s; }, true},
        {"deep chain under a leaf", [](Forest& w) { return w.t; }, [](Forest& w) { return w.chain[0]; }, true},
        {"root under a leaf beside it", [](Forest& w) { return w.t; }, [](Forest& w) { return w.r; }, true},
        {"holder under its leaf", [](Forest& w) { return w.t; }, [](Forest& w) { return w.s; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Forest w;
        Frame* parent = c.parent(w);
        Frame* child = c.child(w);
        Frame* before = child->parent;
        parent->AddChild(child);
        w.broken = child->parent != (c.taken ? parent : before);
        EXPECT_FALSE(w.broken) << (c.taken ? "refused" : "taken");
        if (w.broken) continue;
        if (c.taken) { EXPECT_EQ(parent->child, child); }
        EXPECT_EQ(w.r->Root()->Count() + (w.s->Root() == w.r->Root() ? 0 : w.s->Root()->Count()), 8);
    }
}

// A chain as deep as a hostile model file can make: the world matrix,
// marking, counting and destruction all walk it without recursing.
TEST(Frame, DeepChainStaysOffTheStack) {
    constexpr int kDepth = 300000;
    Frame* root = Frame::Create();
    Frame* tip = root;
    for (int i = 1; i < kDepth; ++i) {
        Frame* f = Frame::Create();
        f->Translate(V3d(0, 0, 1), CombineOp::Replace);
        tip->AddChild(f);
        tip = f;
    }
    ExpectNear(tip->GetLTM().pos, V3d(0, 0, kDepth - 1));
    root->Translate(V3d(2, 0, 0), CombineOp::Replace);  // marks every frame below
    ExpectNear(tip->GetLTM().pos, V3d(2, 0, kDepth - 1));
    EXPECT_EQ(root->Count(), kDepth);
    EXPECT_EQ(tip->Root(), root);
    Frame::DestroyHierarchy(root);
}

// The order in which the frame plug-ins' destructors see the frames.
std::vector<int32_t> g_destroyed;

TEST(Frame, HierarchyGoesChildrenFirstInListOrder) {
    kit::PluginRegistry& reg = kit::Registry(kit::ObjectKind::Frame);
    reg.Clear();
    reg.Attach(0x7001, 4, nullptr,
               [](void* o, int32_t, int32_t) -> void* {
                   auto* f = static_cast<Frame*>(o);
                   // Each frame has left its parent and lost its children.
                   EXPECT_EQ(f->parent, nullptr);
                   EXPECT_EQ(f->child, nullptr);
                   g_destroyed.push_back(f->node_id);
                   return o;
               },
               nullptr);
    // 0 { 1 { 3, 4 { 6 } }, 2 { 5 } }, children listed in that order.
    Frame* f[7];
    for (int i = 0; i < 7; ++i) {
        f[i] = Frame::Create();
        f[i]->node_id = i;
    }
    const int links[][2] = {{0, 2}, {0, 1}, {1, 4}, {1, 3}, {2, 5}, {4, 6}};
    for (const auto& link : links) f[link[0]]->AddChild(f[link[1]]);
    Frame* outside = Frame::Create();
    outside->node_id = 9;
    outside->AddChild(f[0]);
    g_destroyed.clear();
    Frame::DestroyHierarchy(f[0]);
    EXPECT_EQ(g_destroyed, (std::vector<int32_t>{3, 6, 4, 1, 5, 2, 0}));
    EXPECT_EQ(outside->child, nullptr);
    Frame::Destroy(outside);
    reg.Clear();
}

TEST(Matrix, OrthonormalTypeFromRows) {
    kit::Matrix m;
    kit::UpdateMatrixType(m);
    EXPECT_EQ(m.flags & 0x20003u, 0x3u);
    m.right = V3d(1.1f, 0, 0);  // normality error 0.0441
    kit::UpdateMatrixType(m);
    EXPECT_EQ(m.flags & 0x20003u, 0u);
    m.right = V3d(-1, 0, 0);  // mirrored
    kit::UpdateMatrixType(m);
    EXPECT_EQ(m.flags & 0x20003u, 0u);
}

TEST(Matrix, InverseUndoes) {
    kit::Matrix m = kit::RotationMatrix(V3d(1, 2, 3), 37);
    kit::Translate(m, V3d(4, -5, 6), CombineOp::Postcombine);
    kit::Matrix s = m;
    kit::Scale(s, V3d(2, 3, 4), CombineOp::Precombine);
    for (const kit::Matrix& x : {m, s}) {
        kit::Matrix id = kit::Multiply(x, kit::Invert(x));
        ExpectNear(kit::TransformPoint(id, V3d(7, 8, 9)), V3d(7, 8, 9), 1e-4f);
    }
}

TEST(Matrix, QuaternionMatchesAxisRotation) {
    // 90 degrees about z: q = (0, 0, sin 45, cos 45).
    float h = std::sqrt(0.5f);
    kit::Matrix q = kit::QuatToMatrix(kit::Quat{0, 0, h, h}, V3d(1, 2, 3));
    kit::Matrix r = kit::RotationMatrix(V3d(0, 0, 1), 90);
    ExpectNear(q.right, r.right);
    ExpectNear(q.up, r.up);
    ExpectNear(q.at, r.at);
    ExpectNear(q.pos, V3d(1, 2, 3));
    kit::Matrix id = kit::QuatToMatrix(kit::Quat{}, V3d(1, 2, 3));
    ExpectNear(id.right, V3d(1, 0, 0));
    ExpectNear(id.pos, V3d(1, 2, 3));
}

}  // namespace
