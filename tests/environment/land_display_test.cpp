// The land drawn under Xvfb: a camera above a world of 2 x 2 tiles sees
// each tile's texture colour below the horizon and the clear colour above
// it; the tile whose texture is missing is drawn untextured.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/picture_files.h"
#include "environment/environment.h"
#include "environment/land.h"
#include "environment/land_world.h"
#include "environment/sky.h"
#include "environment/screen_point.h"
#include "gfx/kit_render.h"
#include "gfx/window.h"
#include "kit/texture.h"
#include "support/game_environment.h"
#include "tests/core/window_fixture.h"
#include "platform/gfx/kit_scene.h"
#include "win/paths.h"

namespace {

using display_test::Pixel;
using display_test::Project;

// A hidden window drawing the kit's scene, and an installation holding the
// world of four tiles.
struct FourTiles {
    std::string error;
    // Members are initialised in the order they are declared, so error must stay above this line,
    // which passes its address.
    std::unique_ptr<gfx::Window> window = test_pictures::OpenHiddenWindow(&error);
    // Null until the constructor knows there is a window. Being declared after the window, it is
    // destroyed before the window and its device.
    std::unique_ptr<gfx::KitRenderer> kitDrawing;
    gfx_test::KitScene scene;
    std::unique_ptr<test_pictures::ScratchInstall> install;
    FourTiles() {
        // Without a window the pointers below stay null. Both tests assert on the window first and
        // print error, so they stop before using them.
        if (!window) return;
        kitDrawing = std::make_unique<gfx::KitRenderer>(window->GetDevice());
        install = std::make_unique<test_pictures::ScratchInstall>(&window->GetDevice());
        test_pictures::WriteFile(install->File("models/four.wld"), land_test::FourTileWorld());
    }
};

TEST(LandDisplay, TilesShowTheirTextureColoursBelowTheHorizon) {
    FourTiles fixture;
    ASSERT_TRUE(fixture.window) << fixture.error;
    gfx::Device& device = fixture.window->GetDevice();
    auto& window = fixture.window;
    auto& scene = fixture.scene;
    ASSERT_TRUE(InitGameEnvironment(false, scene.camera, scene.world));
    ASSERT_TRUE(LoadEnvironment("models\\four.wld"));
    EnvironmentObjects objects;
    GetEnvironmentObjects(&objects);
    LandSystemClass& land = *objects.land;

    const int width = device.TargetWidth(), height = device.TargetHeight();
    // The eye stands 300 before the land's near edge, in the middle of its width, and looks down
    // 120 over a distance of 480, a slope of 0.25. Half the view angle is 0.5 with a tangent of
    // about 0.546, so the horizon lies 0.25 / 0.546 = 0.46 of the half height above the centre,
    // and both land and empty sky are in the picture.
    const gfx::Matrix view = gfx::LookAtLH({180, 120, -300}, {180, 0, 180}, {0, 1, 0});
    const gfx::Matrix projection = gfx::PerspectiveFovLH(1.0f, float(width) / float(height), 1, 3000);
    // The land takes its camera from here and the device takes its own from the view matrix, so
    // both get the same eye. It has to be set before Update, which places the window of tiles
    // around it.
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
    // Four bytes a pixel with red first, rows running from the top of the picture down.
    auto at = [&](Pixel p) { return &frame[(size_t(p.y) * size_t(width) + size_t(p.x)) * 4]; };

    const gfx::Matrix viewProjection = view * projection;
    // Points on the ground at the tiles' centres: tiles are 180 wide, so the centres lie at 90 and
    // 270.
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
        // The pixel must lie inside the frame before at() turns it into an index, or the read
        // would leave the buffer.
        ASSERT_GT(p.x, 0);
        ASSERT_LT(p.x, width);
        ASSERT_GT(p.y, 0);
        ASSERT_LT(p.y, height);
        const uint8_t* c = at(p);
        // A channel may be off by 8, so 248 accepts 240 and up.
        EXPECT_NEAR(c[0], t.r, 8) << t.x << ", " << t.z;
        EXPECT_NEAR(c[1], t.g, 8) << t.x << ", " << t.z;
        EXPECT_NEAR(c[2], t.b, 8) << t.x << ", " << t.z;
    }
    // Above the horizon only the clear colour.
    const uint8_t* sky = at({width / 2, 2});
    // No tolerance here: a pixel that nothing was drawn on keeps the exact clear colour.
    EXPECT_EQ(sky[0], 20);
    EXPECT_EQ(sky[1], 30);
    EXPECT_EQ(sky[2], 40);
    // The environment goes first, while the fixture still holds the window and its device.
    ShutdownGameEnvironment();
}

// The sky is drawn after the land, only where the land drew nothing: the
// frame is the one drawn sky first, and the sky waits for the land.
TEST(LandDisplay, TheSkyBehindTheLandLeavesTheFrameAsDrawnSkyFirst) {
    FourTiles fixture;
    ASSERT_TRUE(fixture.window) << fixture.error;
    gfx::Device& device = fixture.window->GetDevice();
    auto& window = fixture.window;
    auto& scene = fixture.scene;
    auto& install = *fixture.install;
    // The pictures must be on disk before the sky is told to use them below. Their blue is 0xC0 or
    // 0xFF, far from the 40 of the clear colour, so one channel is enough to tell sky from
    // background.
    test_pictures::WriteBmp(install.File("textures/Sky/sky7.bmp"), 4, 4, test_pictures::Solid(0xFFFFFF));
    test_pictures::WriteBmp(install.File("textures/Sky/skybg_standardblue2.bmp"), 4, 4,
                            test_pictures::Solid(0x3060C0));
    test_pictures::WriteBmp(install.File("textures/Sky/horizon2.bmp"), 4, 4, test_pictures::Solid(0xC0C0C0));
    // Needed before the sky's textures are set, so that the kit can find the paths in the
    // installation and read bmp files.
    kit::SetPathResolver([](std::string_view path) { return win::ResolvePath(path); });
    kit::RegisterImageFormat("bmp", kit::ReadBmp);
    // With true the environment also makes a sky, which the check on objects.sky relies on.
    ASSERT_TRUE(InitGameEnvironment(true, scene.camera, scene.world));
    ASSERT_TRUE(LoadEnvironment("models\\four.wld"));
    EnvironmentObjects objects;
    GetEnvironmentObjects(&objects);
    ASSERT_NE(objects.sky, nullptr);
    const EnvironmentSettings defaults;
    EXPECT_TRUE(objects.sky->SetCloudTexture(defaults.cloudTexture));
    EXPECT_TRUE(objects.sky->SetBackgroundTexture(defaults.backgroundTexture));
    EXPECT_TRUE(objects.sky->SetHorizonTexture(defaults.horizonTexture));
    LandSystemClass& land = *objects.land;
    SkyClass& sky = *objects.sky;

    const int width = device.TargetWidth(), height = device.TargetHeight();
    SetEnvironmentCamera(180, 120, -300);
    // Land and sky are updated once, before any drawing, so every frame below shows the same state
    // and differs only in the way it is drawn.
    land.Update(0);
    sky.Update(0);
    device.SetTransform(gfx::Transform::View, gfx::LookAtLH({180, 120, -300}, {180, 0, 180}, {0, 1, 0}));
    device.SetTransform(gfx::Transform::Projection,
                        gfx::PerspectiveFovLH(1.0f, float(width) / float(height), 1, 3000));
    // Renders sky, then land, in one scene, and reads the frame after each step. The calls are the
    // same both ways; only the plain switch decides whether the sky's pixels are there at the
    // first reading.
    auto draw = [&](bool plain, std::vector<uint8_t>& skyOnly, std::vector<uint8_t>& frame) {
        device.SetPlainDrawing(plain);
        device.BeginScene();
        device.Clear(gfx::ClearTarget | gfx::ClearZBuffer, gfx::MakeColor(20, 30, 40), 1);
        sky.Render();
        window->ReadFrame(skyOnly);
        land.Render();
        device.EndScene();
        window->ReadFrame(frame);
    };
    std::vector<uint8_t> plainSky, plainFrame, leanSky, leanFrame;
    // The first frame brings the land's textures in.
    draw(true, plainSky, plainFrame);
    // Overwrites the first result, so the plain frame compared below was drawn with the textures
    // already loaded, like the lean one.
    draw(true, plainSky, plainFrame);
    draw(false, leanSky, leanFrame);
    device.SetPlainDrawing(false);
    auto at = [&](const std::vector<uint8_t>& f, int x, int y) {
        return &f[(size_t(y) * size_t(width) + size_t(x)) * 4];
    };
    // Drawn first, the sky shows above the horizon at once; kept, not yet.
    EXPECT_NE(at(plainSky, width / 2, 2)[2], 40);
    // Still the blue of the clear colour: sky.Render has been called but has not drawn here yet.
    EXPECT_EQ(at(leanSky, width / 2, 2)[2], 40);
    EXPECT_NE(at(plainFrame, width / 2, 2)[2], 40) << "the sky shows above the horizon";
    size_t differ = 0;
    // Counts pixels, not channels: one pixel with three wrong colours adds 1. The fourth byte is
    // left out of the comparison.
    for (size_t i = 0; i < plainFrame.size(); i += 4)
        differ += plainFrame[i] != leanFrame[i] || plainFrame[i + 1] != leanFrame[i + 1] ||
                  plainFrame[i + 2] != leanFrame[i + 2];
    EXPECT_EQ(differ, 0u);
    ShutdownGameEnvironment();
    // The resolver was set for the whole process, so it is taken out again for the tests that
    // follow.
    kit::SetPathResolver(nullptr);
}

}  // namespace
