// The kit's drawing on the GL device: a clump lands inside its projected box.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "gfx/kit_render.h"
#include "gfx/window.h"
#include "kit_scene.h"

namespace {

using namespace gfx;

// Pixel rectangle covering the projections of the points.
struct Box {
    float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
};

Box Project(const kit::Camera& camera, const kit::V3d* points, int count) {
    Matrix view, projection;
    KitRenderer::CameraMatrices(camera, view, projection);
    Matrix m = view * projection;
    Box b;
    for (int i = 0; i < count; ++i) {
        float in[4] = {points[i].x, points[i].y, points[i].z, 1}, clip[4] = {};
        for (int c = 0; c < 4; ++c)
            for (int k = 0; k < 4; ++k) clip[c] += in[k] * m.m[k][c];
        float x = (clip[0] / clip[3] + 1) * 0.5f * camera.raster_width;
        float y = (1 - clip[1] / clip[3]) * 0.5f * camera.raster_height;
        b.left = std::min(b.left, x);
        b.right = std::max(b.right, x);
        b.top = std::min(b.top, y);
        b.bottom = std::max(b.bottom, y);
    }
    return b;
}

TEST(KitRenderDisplayTest, ClumpDrawsInsideItsProjectedBox) {
    WindowOptions options;
    options.fullScreen = false;
    options.hidden = true;
    std::string error;
    auto window = Window::Open(options, &error);
    ASSERT_TRUE(window) << error;
    Device& device = window->GetDevice();
    gfx_test::KitScene scene({1.5f, -1, 12}, 2);
    KitRenderer kr(device);
    const Color clear = MakeColor(20, 40, 60);
    ASSERT_TRUE(kr.CameraClear(*scene.camera, clear, ClearTarget | ClearZBuffer));
    ASSERT_TRUE(kr.BeginUpdate(*scene.camera));
    kr.SetFog(true, clear);
    kr.RenderWorld(*scene.world);
    kr.EndUpdate();
    std::vector<uint8_t> frame;
    window->ReadFrame(frame);

    kit::V3d corners[8];
    scene.Corners(corners);
    Box box = Project(*scene.camera, corners, 8);
    ASSERT_GT(box.right - box.left, 50);
    int inside = 0, outside = 0;
    for (int y = 0; y < 768; ++y)
        for (int x = 0; x < 1024; ++x) {
            const uint8_t* p = &frame[(size_t(y) * 1024 + x) * 4];
            if (p[0] == 20 && p[1] == 40 && p[2] == 60) continue;
            bool in = x >= box.left - 1 && x <= box.right + 1 && y >= box.top - 1 && y <= box.bottom + 1;
            (in ? inside : outside)++;
        }
    EXPECT_EQ(outside, 0);
    // The front face alone covers a good part of the box.
    EXPECT_GT(inside, int((box.right - box.left) * (box.bottom - box.top) * 0.4f));
    // The front face, lit head-on: ambient 0.2 + sun 1.0, clamped, times the
    // material colour (255, 64, 32); no fog this near.
    kit::V3d front = scene.centre - kit::V3d(0, 0, scene.half);
    Box c = Project(*scene.camera, &front, 1);
    const uint8_t* p = &frame[(size_t(c.top) * 1024 + size_t(c.left)) * 4];
    EXPECT_NEAR(p[0], 255, 3);
    EXPECT_NEAR(p[1], 77, 4);
    EXPECT_NEAR(p[2], 38, 4);
    if (const char* shot = std::getenv("QOVA_GFX_TEST_SHOT")) window->SaveFrame(shot);
    window->Present();
}

}  // namespace
