#include <gtest/gtest.h>

#include "kit/frame.h"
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
