// A tracer across the view, drawn under Xvfb: its streak adds the colour of
// its texture to the picture behind its front, and nothing beyond it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effects_world.h"
#include "environment/environment.h"
#include "environment/render_list.h"
#include "environment/tracers.h"
#include "simulation/tracers.h"
#include "gfx/kit_render.h"
#include "gfx/window.h"
#include "support/game_environment.h"
#include "tests/core/window_fixture.h"
#include "platform/gfx/kit_scene.h"

namespace {

TEST(TracerDisplay, TheStreakAddsItsTexturesColourBehindItsFront) {
    std::string error;
    auto window = test_pictures::OpenHiddenWindow(&error);
    ASSERT_TRUE(window) << error;
    gfx::Device& device = window->GetDevice();
    gfx::KitRenderer kitDrawing(device);
    gfx_test::KitScene scene;
    effects_test::Install install;
    install.Picture("textures/effects/Tracer0_mg.bmp", 0x20E040);
    install.Picture("textures/effects/Tracer0Mask_mg.bmp", 0xFFFFFF);

    ASSERT_TRUE(InitGameEnvironment(false, scene.camera, scene.world));
    ASSERT_NE(TheTracerController, nullptr);
    // The battle's tracers, which the controller is shown. Across the view
    // at 40 ahead, right to left on the screen; two advances of 30 put the
    // front at x 20 with 0.375 of the path behind it: the streak runs back
    // to x 9.2.
    static Tracers tracers;
    DirtKickups dirt;
    tracers.Add({-40, -2, 40}, {40, -2, 40}, 0, 7, 0, false);
    tracers.Advance(0.4f, dirt);
    tracers.Advance(0.4f, dirt);
    TracerControllerClass::ShowFrom([] { return tracers.Slots(); });

    const gfx::Color clear = gfx::MakeColor(20, 30, 40);
    ASSERT_TRUE(kitDrawing.CameraClear(*scene.camera, clear, gfx::ClearTarget | gfx::ClearZBuffer));
    ASSERT_TRUE(kitDrawing.BeginUpdate(*scene.camera));
    Renderable::RenderPreWorld();
    kitDrawing.EndUpdate();
    std::vector<uint8_t> frame;
    window->ReadFrame(frame);
    const int width = device.TargetWidth(), height = device.TargetHeight();
    ASSERT_EQ(frame.size(), size_t(width) * size_t(height) * 4);
    auto at = [&](kit::V3d p) {
        kit::V2d s = gfx_test::TestCameraPixel(p);
        const int x = int(s.x * float(width) / 1024), y = int(s.y * float(height) / 768);
        return &frame[(size_t(y) * size_t(width) + size_t(x)) * 4];
    };
    for (float x : {11.0f, 14.5f, 18.0f}) {
        const uint8_t* p = at({x, -2, 40});
        SCOPED_TRACE(x);
        EXPECT_GT(p[1], 150) << int(p[0]) << " " << int(p[1]) << " " << int(p[2]);
        EXPECT_GT(p[1], p[0] + 100);
        EXPECT_GT(p[1], p[2] + 60);
        // Added to the backdrop, not put in its place: the texture's blue
        // (64) and the backdrop's (40) together.
        EXPECT_GT(p[2], 85);
    }
    for (kit::V3d outside : {kit::V3d(24, -2, 40), kit::V3d(4, -2, 40), kit::V3d(14.5f, 2, 40)}) {
        const uint8_t* p = at(outside);
        SCOPED_TRACE(outside.x);
        EXPECT_EQ(p[0], 20);
        EXPECT_EQ(p[1], 30);
        EXPECT_EQ(p[2], 40);
    }
    TracerControllerClass::ShowFrom(nullptr);
    ShutdownGameEnvironment();
}

}  // namespace
