#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

#include "kit/anim.h"
#include "kit/error.h"
#include "kit/frame.h"
#include "platform/kit/near.h"

namespace {

using kit::AnimHierarchy;
using kit::Animation;
using kit::Keyframe;
using kit::Quat;
using kit::V3d;


Quat AboutY(float degrees) {
    float h = degrees * 0.017453292f / 2;
    return Quat{0, std::sin(h), 0, std::cos(h)};
}

// Two nodes, the second a child of the first. Node 0 turns from 0 to 90
// degrees about y over 1 s; node 1 sits at x = 1, then 3, then 5 (t = 0, 1,
// 2). The block lists the node-1 keyframe of t = 2 before node 0's t = 2.
Animation* MakeAnimation() {
    Animation* a = Animation::Create(1, 6, 0, 2.0f);
    auto& k = a->keyframes;
    k[0] = Keyframe{nullptr, 0, AboutY(0), V3d(0)};
    k[1] = Keyframe{nullptr, 0, AboutY(0), V3d(1, 0, 0)};
    k[2] = Keyframe{&k[0], 1, AboutY(90), V3d(0)};
    k[3] = Keyframe{&k[1], 1, AboutY(0), V3d(3, 0, 0)};
    k[4] = Keyframe{&k[3], 2, AboutY(0), V3d(5, 0, 0)};
    k[5] = Keyframe{&k[2], 2, AboutY(90), V3d(0)};
    return a;
}

AnimHierarchy* MakeHierarchy() {
    int32_t ids[] = {10, 11};
    int32_t flags[] = {0, kit::kNodePop};
    return AnimHierarchy::Create(2, ids, flags, 0, 36);
}

TEST(Animation, NodesFollowPreviousLinks) {
    Animation* a = MakeAnimation();
    EXPECT_EQ(a->NumNodes(), 2);
    Keyframe k;
    ASSERT_TRUE(a->Sample(1, 1.5f, k));
    ExpectNear(k.t, V3d(4, 0, 0));
    ASSERT_TRUE(a->Sample(1, 7.0f, k));  // after the last keyframe
    ExpectNear(k.t, V3d(5, 0, 0));
    EXPECT_FALSE(a->Sample(2, 0.0f, k));
    Animation::Destroy(a);
}

TEST(AnimHierarchy, PoseAtTimeInterpolatesKeyframes) {
    Animation* a = MakeAnimation();
    AnimHierarchy* h = MakeHierarchy();
    h->SetAnimation(a);
    h->SetTime(0.5f);
    h->UpdateMatrices();
    // Node 0 turned 45 degrees; node 1 at x = 2 in node 0's space.
    kit::Matrix r45 = kit::RotationMatrix(V3d(0, 1, 0), 45);
    ExpectNear(h->Matrices()[0].right, r45.right);
    ExpectNear(h->Matrices()[0].at, r45.at);
    ExpectNear(h->Matrices()[1].pos, kit::TransformPoint(r45, V3d(2, 0, 0)));
    ExpectNear(h->Matrices()[1].right, r45.right);  // inherits the turn

    h->SetTime(9.0f);  // clamped to the duration
    EXPECT_FLOAT_EQ(h->time, 2.0f);
    h->AddTime(0.5f);  // forward play wraps
    EXPECT_NEAR(h->time, 0.5f, 1e-6f);
    h->SubTime(1.0f);  // and so does backward play
    EXPECT_NEAR(h->time, 1.5f, 1e-6f);
    h->UpdateMatrices();
    ExpectNear(h->Matrices()[1].pos, kit::TransformPoint(kit::RotationMatrix(V3d(0, 1, 0), 90), V3d(4, 0, 0)));
    AnimHierarchy::Destroy(h);
    Animation::Destroy(a);
}

// Poses and samples are read as they stood when asked for, however far
// the play moved on before they were read.
TEST(AnimHierarchy, APoseReadLaterIsThePoseWhenPosedWithItsScales) {
    Animation* a = MakeAnimation();
    AnimHierarchy* h = MakeHierarchy();
    h->SetAnimation(a);
    h->SetTime(0.5f);
    h->UpdateMatrices();
    h->ScaleNodeMatrix(1, 0.0f);
    h->AddTime(1.0f);
    kit::Matrix r45 = kit::RotationMatrix(V3d(0, 1, 0), 45);
    ExpectNear(h->Matrices()[0].right, r45.right);
    ExpectNear(h->Matrices()[1].right, V3d(0));
    ExpectNear(h->Matrices()[1].pos, kit::TransformPoint(r45, V3d(2, 0, 0)));
    // The keyframes are those of the time now.
    ExpectNear(h->Current()[1].t, V3d(4, 0, 0));

    // An animation keying node 0 alone leaves node 1 as the last sample
    // left it, although that sample was never read.
    h->SetTime(0.5f);
    Animation* first_only = Animation::Create(1, 1, 0, 1.0f);
    first_only->keyframes[0] = Keyframe{nullptr, 0, AboutY(0), V3d(0, 7, 0)};
    h->SetAnimation(first_only);
    ExpectNear(h->Current()[0].t, V3d(0, 7, 0));
    ExpectNear(h->Current()[1].t, V3d(2, 0, 0));
    AnimHierarchy::Destroy(h);
    Animation::Destroy(first_only);
    Animation::Destroy(a);
}

TEST(AnimHierarchy, PushAndPopShapeTheTree) {
    // Root with two leaf children: the first has a later sibling (push and
    // pop), the second is the last (pop). Both must hang from the root.
    int32_t flags[] = {0, kit::kNodePush | kit::kNodePop, kit::kNodePop};
    AnimHierarchy* h = AnimHierarchy::Create(3, nullptr, flags, 0, 36);
    h->Current()[0].t = V3d(0, 10, 0);
    h->Current()[1].t = V3d(1, 0, 0);
    h->Current()[2].t = V3d(0, 0, 1);
    h->UpdateMatrices();
    ExpectNear(h->Matrices()[1].pos, V3d(1, 10, 0));
    ExpectNear(h->Matrices()[2].pos, V3d(0, 10, 1));
    AnimHierarchy::Destroy(h);
}

TEST(AnimHierarchy, AttachByNodeIdAndUpdateFrames) {
    kit::Frame* top = kit::Frame::Create();
    kit::Frame* bone0 = kit::Frame::Create();
    kit::Frame* bone1 = kit::Frame::Create();
    top->AddChild(bone0);
    bone0->AddChild(bone1);
    bone0->node_id = 10;
    bone1->node_id = 11;
    top->Translate(V3d(100, 0, 0), kit::CombineOp::Replace);

    Animation* a = MakeAnimation();
    AnimHierarchy* h = MakeHierarchy();
    bone0->hierarchy = h;
    h->parent_frame = bone0;
    h->flags |= kit::kHierarchyUpdateModelling;
    h->Attach(top);
    EXPECT_EQ(h->nodes[0].frame, bone0);
    EXPECT_EQ(h->nodes[1].frame, bone1);
    EXPECT_EQ(kit::FindHierarchy(top), h);

    h->SetAnimation(a);
    h->SetTime(1.0f);
    h->UpdateMatrices();
    // Node matrices hang under the carrying frame's parent, and the frames
    // agree with them.
    ExpectNear(h->Matrices()[1].pos, V3d(100, 0, -3));
    ExpectNear(bone1->GetLTM().pos, h->Matrices()[1].pos);

    AnimHierarchy* like = AnimHierarchy::CreateLike(*h);
    EXPECT_EQ(like->NumNodes(), 2);
    EXPECT_EQ(like->nodes[1].id, 11);
    EXPECT_EQ(like->nodes[1].frame, nullptr);
    AnimHierarchy::Destroy(like);
    kit::Frame::DestroyHierarchy(top);  // destroys h with bone0
    Animation::Destroy(a);
}

// The frame of each node, in node order.
void ExpectFrames(const AnimHierarchy& h, std::initializer_list<kit::Frame*> frames) {
    ASSERT_EQ(h.NumNodes(), static_cast<int>(frames.size()));
    int i = 0;
    for (kit::Frame* f : frames) EXPECT_EQ(h.nodes[i++].frame, f) << "node " << i - 1;
}

// Frames are met in walk order; a frame goes to the first node of its id
// (the later of two frames of one id wins), also after the ids change.
TEST(AnimHierarchy, AttachTakesFirstNodeOfEachId) {
    kit::Frame* f0 = kit::Frame::Create();
    kit::Frame* f1 = kit::Frame::Create();
    kit::Frame* f2 = kit::Frame::Create();
    f0->AddChild(f1);
    f1->AddChild(f2);
    f0->node_id = 7;
    f1->node_id = 8;
    f2->node_id = 7;
    int32_t ids[] = {7, 8, 7};
    AnimHierarchy* h = AnimHierarchy::Create(3, ids, nullptr, 0, 36);
    h->Attach(f0);
    ExpectFrames(*h, {f2, f1, nullptr});

    h->nodes[1].id = 7;
    f1->node_id = 7;
    h->Attach(f0);
    ExpectFrames(*h, {f2, nullptr, nullptr});
    AnimHierarchy::Destroy(h);
    kit::Frame::DestroyHierarchy(f0);
}

// Frames met out of node order are found by id; a hierarchy made like an
// attached one takes its frames on the same root, and attaches itself on
// another root or when the other's ids changed since it was attached.
TEST(AnimHierarchy, AttachOutOfOrderAndLikeAnother) {
    kit::Frame* root = kit::Frame::Create();
    kit::Frame* a = kit::Frame::Create();
    kit::Frame* b = kit::Frame::Create();
    kit::Frame* c = kit::Frame::Create();
    root->AddChild(a);
    root->AddChild(b);  // walked before a
    b->AddChild(c);
    root->node_id = 30;
    a->node_id = 5;
    b->node_id = 20;
    c->node_id = 99;  // of no node
    int32_t ids[] = {30, 5, 20};
    AnimHierarchy* model = AnimHierarchy::Create(3, ids, nullptr, 0, 36);
    model->Attach(root);
    ExpectFrames(*model, {root, a, b});

    AnimHierarchy* like = AnimHierarchy::CreateLike(*model);
    like->AttachLike(root, *model);
    ExpectFrames(*like, {root, a, b});
    like->AttachLike(b, *model);
    ExpectFrames(*like, {nullptr, nullptr, b});
    model->nodes[0].id = 99;  // not attached since
    like->ResetLike(*model);
    like->AttachLike(root, *model);
    ExpectFrames(*like, {c, a, b});
    for (AnimHierarchy* h : {model, like}) AnimHierarchy::Destroy(h);
    kit::Frame::DestroyHierarchy(root);
}

// A hierarchy remade in place keeps nothing of its past: not its nodes,
// frames, animation, time, matrices nor a scale waiting to be applied.
TEST(AnimHierarchy, ResetLikeKeepsNothingOfItsPast) {
    Animation* a = MakeAnimation();
    kit::Frame* bone = kit::Frame::Create();
    bone->node_id = 5;
    int32_t ids[] = {5, 6, 7};
    AnimHierarchy* used = AnimHierarchy::Create(3, ids, nullptr, kit::kHierarchyUpdateModelling, 40);
    used->Attach(bone);
    used->parent_frame = bone;
    used->SetAnimation(a);
    used->SetTime(1.5f);
    used->UpdateMatrices();
    used->ScaleNodeMatrix(1, 2.0f);
    AnimHierarchy* model = MakeHierarchy();
    used->ResetLike(*model);
    EXPECT_EQ(used->NumNodes(), 2);
    EXPECT_EQ(used->nodes[0].id, 10);
    EXPECT_EQ(used->nodes[1].id, 11);
    EXPECT_EQ(used->nodes[1].flags, kit::kNodePop);
    EXPECT_EQ(used->nodes[0].frame, nullptr);
    EXPECT_EQ(used->flags, 0);
    EXPECT_EQ(used->keyframe_size, 36);
    EXPECT_EQ(used->parent_frame, nullptr);
    EXPECT_EQ(used->animation, nullptr);
    EXPECT_EQ(used->time, 0.0f);
    ASSERT_EQ(used->MatrixCount(), 2);
    for (int i = 0; i < 2; ++i) {
        ExpectNear(used->Matrices()[i].right, V3d(1, 0, 0));
        ExpectNear(used->Matrices()[i].pos, V3d(0, 0, 0));
    }
    // Posed at 1 s: node 0 turned 90 degrees about y, node 1 at x = 3 in it.
    used->SetAnimation(a);
    used->SetTime(1.0f);
    used->UpdateMatrices();
    ExpectNear(used->Matrices()[1].right, V3d(0, 0, -1));
    ExpectNear(used->Matrices()[1].pos, V3d(0, 0, -3));
    for (AnimHierarchy* h : {used, model}) AnimHierarchy::Destroy(h);
    kit::Frame::DestroyHierarchy(bone);
    Animation::Destroy(a);
}

TEST(AnimHierarchy, BlendHalfwayLiesBetween) {
    Animation* a = MakeAnimation();
    AnimHierarchy* from = MakeHierarchy();
    AnimHierarchy* to = MakeHierarchy();
    AnimHierarchy* out = MakeHierarchy();
    AnimHierarchy* mid = MakeHierarchy();
    from->SetAnimation(a);
    to->SetAnimation(a);
    to->SetTime(1.0f);
    mid->SetAnimation(a);
    mid->SetTime(0.5f);
    mid->UpdateMatrices();
    ASSERT_TRUE(kit::BlendHierarchies(*out, *from, *to, 0.5f));
    for (int i = 0; i < 2; ++i) {
        ExpectNear(out->Matrices()[i].pos, mid->Matrices()[i].pos);
        ExpectNear(out->Matrices()[i].right, mid->Matrices()[i].right);
        ExpectNear(out->Matrices()[i].at, mid->Matrices()[i].at);
    }
    AnimHierarchy* three = AnimHierarchy::Create(3, nullptr, nullptr, 0, 36);
    EXPECT_FALSE(kit::BlendHierarchies(*three, *from, *to, 0.5f));
    for (AnimHierarchy* h : {from, to, out, mid, three}) AnimHierarchy::Destroy(h);
    Animation::Destroy(a);
}

// A model file can hang a hierarchy at the end of a chain of any depth.
TEST(AnimHierarchy, FramesOfADeepChainAreFoundWithoutRecursing) {
    constexpr int kDepth = 200000;
    kit::Frame* root = kit::Frame::Create();
    kit::Frame* tip = root;
    kit::Frame* marked = nullptr;
    for (int depth = 1; depth < kDepth; ++depth) {
        kit::Frame* next = kit::Frame::Create();
        tip->AddChild(next);
        tip = next;
        if (depth == kDepth / 2) {
            tip->node_id = 10;
            marked = tip;
        }
    }
    tip->node_id = 11;
    AnimHierarchy* h = MakeHierarchy();
    tip->hierarchy = h;
    h->parent_frame = tip;
    EXPECT_EQ(kit::FindHierarchy(root), h);
    h->Attach(root);
    EXPECT_EQ(h->nodes[0].frame, marked);
    EXPECT_EQ(h->nodes[1].frame, tip);
    kit::Frame::DestroyHierarchy(root);
}

TEST(InterpolationScheme, RegistrationRefusals) {
    kit::GetError();
    EXPECT_NE(kit::FindInterpolationScheme(1), nullptr);
    EXPECT_EQ(kit::FindInterpolationScheme(1)->keyframe_size, 36);
    kit::InterpolationScheme s = kit::StandardScheme();
    EXPECT_FALSE(kit::RegisterInterpolationScheme(s));
    kit::Error e = kit::GetError();
    EXPECT_EQ(e.owner, 0x11e);
    EXPECT_EQ(e.code, 0);
    int32_t id = 100;
    while (kit::FindInterpolationScheme(id)) ++id;
    for (;; ++id) {
        s.type_id = id;
        if (!kit::RegisterInterpolationScheme(s)) break;
    }
    e = kit::GetError();
    EXPECT_EQ(e.code, 1);
    EXPECT_EQ(kit::FindInterpolationScheme(id), nullptr);
    EXPECT_NE(kit::FindInterpolationScheme(id - 1), nullptr);
    EXPECT_EQ(Animation::Create(id, 1, 0, 1.0f), nullptr);
}

TEST(Animation, BrokenLinksNeverLeaveTheBlock) {
    Animation* a = Animation::Create(1, 3, 0, 1.0f);
    Keyframe outside;
    a->keyframes[1].prev = &a->keyframes[2];  // a loop of two
    a->keyframes[2].prev = &a->keyframes[1];
    a->keyframes[0].prev = &outside;  // treated as no previous keyframe
    EXPECT_EQ(a->NumNodes(), 1);
    Keyframe k;
    EXPECT_TRUE(a->Sample(0, 0.5f, k));
    Animation::Destroy(a);
}

TEST(Animation, NanTimesStayInsideTheKeys) {
    Animation* a = MakeAnimation();
    Keyframe k;
    // A NaN time asked for takes the node's first keyframe.
    ASSERT_TRUE(a->Sample(1, std::nanf(""), k));
    ExpectNear(k.t, V3d(1, 0, 0));
    // NaN keyframe times: any time still yields one of the node's keyframes.
    a->keyframes[3].time = std::nanf("");
    a->keyframes[4].time = std::nanf("");
    a->Reindex();
    for (float t : {-1.0f, 0.5f, 1.5f, 3.0f, std::nanf("")}) {
        ASSERT_TRUE(a->Sample(1, t, k));
        EXPECT_TRUE(k.t.x == 1 || k.t.x == 3 || k.t.x == 5) << t;
    }
    Animation::Destroy(a);
}

TEST(Animation, LongChainsKeepTheirNode) {
    // One node of many keyframes listed newest first, a loop hanging off it.
    const int n = 5000;
    Animation* a = Animation::Create(1, n + 2, 0, 1.0f);
    auto& k = a->keyframes;
    for (int i = 0; i < n; ++i) {
        k[i].time = static_cast<float>(n - 1 - i);
        k[i].prev = i + 1 < n ? &k[i + 1] : nullptr;
        k[i].t = V3d(static_cast<float>(n - 1 - i), 0, 0);
    }
    k[n].prev = &k[n + 1];
    k[n + 1].prev = &k[n];
    EXPECT_EQ(a->NumNodes(), 1);
    Keyframe out;
    ASSERT_TRUE(a->Sample(0, 1234.5f, out));
    ExpectNear(out.t, V3d(1234.5f, 0, 0));
    Animation::Destroy(a);
}

TEST(PendingError, FirstSinceLastQuery) {
    kit::GetError();
    kit::SetError(0x11e, 2);
    kit::SetError(0, kit::kErrorRead);
    kit::Error e = kit::GetError();
    EXPECT_EQ(e.owner, 0x11e);
    EXPECT_EQ(e.code, 2);
    EXPECT_EQ(kit::GetError().code, 0);
}

}  // namespace
