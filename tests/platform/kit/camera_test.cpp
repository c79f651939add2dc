#include <gtest/gtest.h>

#include "kit/camera.h"
#include "kit/frame.h"
#include "kit/light.h"
#include "kit/world.h"
#include "platform/kit/near.h"

namespace {

using kit::V3d;


// The battlefield camera's placement: looking along -z with +y up, its
// frame's right vector is -x; the eye at (10, 5, 0).
struct GameCamera {
    kit::Frame* frame = kit::Frame::Create();
    kit::Camera* cam = kit::Camera::Create();
    GameCamera() {
        frame->modelling.right = V3d(-1, 0, 0);
        frame->modelling.up = V3d(0, 1, 0);
        frame->modelling.at = V3d(0, 0, -1);
        frame->modelling.pos = V3d(10, 5, 0);
        frame->UpdateObjects();
        cam->SetFrame(frame);
        cam->raster_width = 1024;
        cam->raster_height = 768;
        cam->view_window = kit::V2d(0.7f, 0.525f);
        cam->near_clip = 0.5f;
        cam->far_clip = 1200;
    }
    ~GameCamera() {
        kit::Camera::Destroy(cam);
        kit::Frame::Destroy(frame);
    }
};

TEST(Camera, PickRayThroughCentreFollowsTheView) {
    GameCamera g;
    kit::Line ray = g.cam->PixelRay(512, 384);
    V3d dir = glm::normalize(ray.end - ray.start);
    ExpectNear(dir, V3d(0, 0, -1));
    ExpectNear(ray.start, V3d(10, 5, -0.5f));
    ExpectNear(ray.end, V3d(10, 5, -1200));

    // The right screen edge leans toward +x by the view window; the top
    // toward +y.
    kit::Line right = g.cam->PixelRay(1024, 384);
    V3d d = right.end - right.start;
    EXPECT_NEAR(d.x / -d.z, 0.7f, 1e-4f);
    kit::Line top = g.cam->PixelRay(512, 0);
    d = top.end - top.start;
    EXPECT_NEAR(d.y / -d.z, 0.525f, 1e-4f);
}

TEST(Camera, MatricesAgreeWithThePickRay) {
    GameCamera g;
    glm::mat4 vp = g.cam->ProjectionMatrix() * g.cam->ViewMatrix();
    auto project = [&](V3d p) {
        glm::vec4 c = vp * glm::vec4(p, 1);
        return V3d(c) / c.w;
    };
    kit::Line ray = g.cam->PixelRay(768, 192);  // three quarters right, a quarter down
    V3d n = project(ray.start);
    EXPECT_NEAR(n.x, 0.5f, 1e-3f);
    EXPECT_NEAR(n.y, 0.5f, 1e-3f);
    EXPECT_NEAR(n.z, -1.0f, 1e-3f);
    V3d f = project(ray.end);
    EXPECT_NEAR(f.x, 0.5f, 1e-3f);
    EXPECT_NEAR(f.z, 1.0f, 1e-3f);
    EXPECT_NEAR(g.cam->Depth(V3d(0, 0, -50)), 50, 1e-4f);
}

TEST(Camera, FrustumSphereTest) {
    GameCamera g;
    using kit::FrustumTest;
    struct Case {
        V3d centre;
        float radius;
        FrustumTest want;
    } cases[] = {
        {V3d(10, 5, -100), 1, FrustumTest::Inside},
        {V3d(10, 5, 100), 1, FrustumTest::Outside},       // behind
        {V3d(10, 5, 0), 1, FrustumTest::Boundary},        // across the near plane
        {V3d(10, 5, -1300), 50, FrustumTest::Outside},    // past the far plane
        {V3d(10 + 80, 5, -100), 1, FrustumTest::Outside}, // right of the view (0.7 x 100 = 70)
        {V3d(10 + 70, 5, -100), 2, FrustumTest::Boundary},
        {V3d(10, 5 + 60, -100), 1, FrustumTest::Outside}, // above (0.525 x 100)
    };
    for (const Case& c : cases)
        EXPECT_EQ(g.cam->TestSphere(kit::Sphere{c.centre, c.radius}), c.want)
            << c.centre.x << "," << c.centre.y << "," << c.centre.z;
}

TEST(World, HoldsClumpsLightsAndCamerasOnce) {
    kit::World* w = kit::World::Create();
    EXPECT_FLOAT_EQ(w->box.sup.x - w->box.inf.x, 3000);
    kit::World* other = kit::World::Create();
    kit::Light* l = kit::Light::Create(kit::LightType::Directional);
    kit::Frame* f = kit::Frame::Create();
    f->Rotate(V3d(1, 0, 0), 90, kit::CombineOp::Replace);
    l->SetFrame(f);
    ExpectNear(l->Direction(), V3d(0, -1, 0));
    w->AddLight(l);
    other->AddLight(l);  // moves
    EXPECT_TRUE(w->lights.empty());
    EXPECT_EQ(other->lights.size(), 1u);
    kit::Light::Destroy(l);
    EXPECT_TRUE(other->lights.empty());
    kit::Frame::Destroy(f);
    kit::World::Destroy(w);
    kit::World::Destroy(other);
}

}  // namespace
