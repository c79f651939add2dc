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

    // The box is worked out from the camera's definition, not from the
    // renderer's matrices, so a picture drawn mirrored or shifted fails.
    kit::V3d corners[8];
    scene.Corners(corners);
    gfx_test::PixelBox box;
    for (const kit::V3d& c : corners) box.Add(c);
    ASSERT_GT(box.right - box.left, 50);
    int inside = 0, outside = 0;
    for (int y = 0; y < 768; ++y)
        for (int x = 0; x < 1024; ++x) {
            const uint8_t* p = &frame[(size_t(y) * 1024 + x) * 4];
            if (p[0] == 20 && p[1] == 40 && p[2] == 60) continue;
            (box.Holds(x, y, 1) ? inside : outside)++;
        }
    EXPECT_EQ(outside, 0);
    // The front face alone covers a good part of the box.
    EXPECT_GT(inside, int((box.right - box.left) * (box.bottom - box.top) * 0.4f));
    // The front face, lit head-on: ambient 0.2 + sun 1.0, clamped, times the
    // material colour (255, 64, 32); no fog this near.
    kit::V2d c = gfx_test::TestCameraPixel(scene.centre - kit::V3d(0, 0, scene.half));
    const uint8_t* p = &frame[(size_t(c.y) * 1024 + size_t(c.x)) * 4];
    EXPECT_NEAR(p[0], 255, 3);
    EXPECT_NEAR(p[1], 77, 4);
    EXPECT_NEAR(p[2], 38, 4);
    if (const char* shot = std::getenv("QOVA_GFX_TEST_SHOT")) window->SaveFrame(shot);
    window->Present();
}

}  // namespace
