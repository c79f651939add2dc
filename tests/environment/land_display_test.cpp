// The land drawn under Xvfb: a camera above a world of 2 x 2 tiles sees
// each tile's texture colour below the horizon and the clear colour above
// it; the tile whose texture is missing is drawn untextured.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/picture_files.h"
#include "environment/environment.h"
#include "environment/land.h"
#include "environment/land_world.h"
#include "environment/screen_point.h"
#include "gfx/kit_render.h"
#include "gfx/window.h"
#include "tests/core/window_fixture.h"
#include "platform/gfx/kit_scene.h"

namespace {

using display_test::Pixel;
using display_test::Project;

TEST(LandDisplay, TilesShowTheirTextureColoursBelowTheHorizon) {
    std::string error;
    auto window = test_pictures::OpenHiddenWindow(&error);
    ASSERT_TRUE(window) << error;
    gfx::Device& device = window->GetDevice();
    gfx::KitRenderer kitDrawing(device);
    gfx_test::KitScene scene;
    test_pictures::ScratchInstall install(&device);
    test_pictures::WriteFile(install.File("models/four.wld"), land_test::FourTileWorld());
    ASSERT_TRUE(InitEnvironmentSystem(false, scene.camera, scene.world));
    ASSERT_TRUE(LoadEnvironment("models\\four.wld"));
    EnvironmentObjects objects;
    GetEnvironmentObjects(&objects);
    LandSystemClass& land = *objects.land;

    const int width = device.TargetWidth(), height = device.TargetHeight();
    const gfx::Matrix view = gfx::LookAtLH({180, 120, -300}, {180, 0, 180}, {0, 1, 0});
    const gfx::Matrix projection = gfx::PerspectiveFovLH(1.0f, float(width) / float(height), 1, 3000);
    SetEnvironmentCamera(180, 120, -300);
    land.Update(0);
    device.SetTransform(gfx::Transform::View, view);
    device.SetTransform(gfx::Transform::Projection, projection);
    device.SetRenderState(gfx::RenderState::Lighting, 0);
    device.BeginScene();
    device.Clear(gfx::ClearTarget | gfx::ClearZBuffer, gfx::MakeColor(20, 30, 40), 1);
    land.Render();
    device.EndScene();
    std::vector<uint8_t> frame;
    window->ReadFrame(frame);
    ASSERT_EQ(frame.size(), size_t(width) * size_t(height) * 4);
    auto at = [&](Pixel p) { return &frame[(size_t(p.y) * size_t(width) + size_t(p.x)) * 4]; };

    const gfx::Matrix viewProjection = view * projection;
    struct Expect {
        float x, z;
        int r, g, b;
    } tiles[] = {
        {90, 90, 248, 0, 0},      // red
        {270, 90, 0, 252, 0},     // green
        {90, 270, 0, 0, 248},     // blue
        {270, 270, 255, 255, 255} // texture 7 of 3: untextured white
    };
    for (const Expect& t : tiles) {
        Pixel p = Project(viewProjection, t.x, 0, t.z, width, height);
        ASSERT_GT(p.x, 0);
        ASSERT_LT(p.x, width);
        ASSERT_GT(p.y, 0);
        ASSERT_LT(p.y, height);
        const uint8_t* c = at(p);
        EXPECT_NEAR(c[0], t.r, 8) << t.x << ", " << t.z;
        EXPECT_NEAR(c[1], t.g, 8) << t.x << ", " << t.z;
        EXPECT_NEAR(c[2], t.b, 8) << t.x << ", " << t.z;
    }
    // Above the horizon only the clear colour.
    const uint8_t* sky = at({width / 2, 2});
    EXPECT_EQ(sky[0], 20);
    EXPECT_EQ(sky[1], 30);
    EXPECT_EQ(sky[2], 40);
    ShutdownEnvironmentSystem();
}

}  // namespace
