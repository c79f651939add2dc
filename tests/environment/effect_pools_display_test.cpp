// An explosion drawn under Xvfb: its fire texture's colour shows around
// the point where the explosion stands, the clear colour away from it.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "core/picture_files.h"
#include "environment/effect_pools.h"
#include "environment/environment.h"
#include "environment/render_list.h"
#include "environment/screen_point.h"
#include "gfx/kit_render.h"
#include "gfx/window.h"
#include "support/game_environment.h"
#include "tests/core/window_fixture.h"
#include "kit/texture.h"
#include "platform/gfx/kit_scene.h"
#include "simulation/explosions.h"
#include "win/paths.h"

namespace {

using display_test::Pixel;
using display_test::Project;

// Solid pictures stand in for the effect's frames, so the colour of a pixel tells which layer
// reached it. The explosion is drawn once, without being advanced, and the finished frame is read
// back and compared at projected points.
TEST(EffectPoolsDisplay, AnExplosionShowsItsFireColoursAroundItsPoint) {
    std::string error;
    auto window = test_pictures::OpenHiddenWindow(&error);
    ASSERT_TRUE(window) << error;
    gfx::Device& device = window->GetDevice();
    gfx::KitRenderer kitDrawing(device);
    gfx_test::KitScene scene;
    test_pictures::ScratchInstall install(&device);
    kit::SetPathResolver([](std::string_view path) { return win::ResolvePath(path); });
    kit::RegisterImageFormat("bmp", kit::ReadBmp);
    // Both fire sequences of the high-explosive kind orange; its smoke
    // black, which adds nothing.
    char name[128];
    // Which of the two fire sequences an explosion plays is drawn at random, so both get the same
    // colour and the result does not depend on the draw.
    for (int s = 1; s <= 2; ++s)
        for (int f = 0; f < 45; ++f) {
            std::snprintf(name, sizeof name, "textures/effects/HE_exp/exp_he%d_00%02d.bmp", s, f);
            // 0xF87800 is red 248, green 120 and blue 0, the values looked for in the frame.
            test_pictures::WriteBmp(install.File(name), 8, 8, test_pictures::Solid(0xF87800));
        }
    for (int f = 0; f < 16; ++f) {
        std::snprintf(name, sizeof name, "textures/effects/HE_exp/smk_he1_00%02d.bmp", f);
        test_pictures::WriteBmp(install.File(name), 8, 8, test_pictures::Solid(0));
    }
    // Comes after the pictures are written, so that no lookup remembered from before they existed
    // is used for them.
    win::ClearPathCache();
    ASSERT_TRUE(InitGameEnvironment(false, scene.camera, scene.world));
    EnvironmentObjects objects;
    GetEnvironmentObjects(&objects);
    // The battle's slots, which the pool is shown.
    static Explosions explosions;
    explosions.Add(1, {0, 10, 0}, 10.0f, 1, 0.0f, 0, 0.0666667f);
    // The function captures nothing, which is why the explosions are static: it could not reach an
    // ordinary local.
    GrenadeExplosionController::ShowFrom([] { return explosions.Slots(); });

    const int width = device.TargetWidth(), height = device.TargetHeight();
    // The camera looks straight along z at the explosion's height, so offsets in x and y on the
    // screen points below lie in the plane of the quad.
    const gfx::Matrix view = gfx::LookAtLH({0, 10, -50}, {0, 10, 0}, {0, 1, 0});
    const gfx::Matrix projection = gfx::PerspectiveFovLH(1.0f, float(width) / float(height), 1, 3000);
    // The billboards turn towards this position, which is set apart from the view matrix and has
    // to agree with its eye point.
    SetEnvironmentCamera(0, 10, -50);
    device.SetTransform(gfx::Transform::View, view);
    device.SetTransform(gfx::Transform::Projection, projection);
    device.BeginScene();
    device.Clear(gfx::ClearTarget | gfx::ClearZBuffer, gfx::MakeColor(20, 30, 120), 1);
    Renderable::RenderPostWorld();
    device.EndScene();
    std::vector<uint8_t> frame;
    window->ReadFrame(frame);
    ASSERT_EQ(frame.size(), size_t(width) * size_t(height) * 4);
    // Four bytes a pixel, rows from the top, with red, green and blue in the first three bytes.
    auto at = [&](Pixel p) { return &frame[(size_t(p.y) * size_t(width) + size_t(p.x)) * 4]; };

    const gfx::Matrix viewProjection = view * projection;
    // Within the quad, 10 units across, around its centre: the fire.
    const float inside[][2] = {{0, 0}, {3, 0}, {-3, 0}, {0, 3}, {0, -3}, {3, 3}, {-3, -3}};
    for (const auto& o : inside) {
        // Offsets count from the explosion's centre at y 10. The fire reaches 5 units to each
        // side, so 3 is well within it.
        Pixel p = Project(viewProjection, o[0], 10 + o[1], 0, width, height);
        const uint8_t* c = at(p);
        EXPECT_NEAR(c[0], 248, 10) << o[0] << ", " << o[1];
        EXPECT_NEAR(c[1], 120, 10) << o[0] << ", " << o[1];
        EXPECT_NEAR(c[2], 0, 10) << o[0] << ", " << o[1];
    }
    // Beyond the smoke layer, twice as large: the clear colour.
    for (const auto& o : {std::array<float, 2>{14, 0}, std::array<float, 2>{0, -14}}) {
        // The smoke reaches 10 units to each side, so 14 is past its edge and the clear colour
        // must come back exactly.
        const uint8_t* c = at(Project(viewProjection, o[0], 10 + o[1], 0, width, height));
        EXPECT_EQ(c[0], 20);
        EXPECT_EQ(c[1], 30);
        EXPECT_EQ(c[2], 120);
    }
    // The source is shared by the whole program; left in place, it would show this explosion to
    // later tests as well.
    GrenadeExplosionController::ShowFrom(nullptr);
    ShutdownGameEnvironment();
    kit::SetPathResolver(nullptr);
}

}  // namespace
