/*
 * Checks the sky's geometry, its cloud drift, its draw calls and the way its texture names are
 * found. The fixture turns an empty scratch folder into the installation, so a texture exists only
 * if the test has written it, and it must do so before constructing SkyClass, which loads its
 * default textures at once. Update moves the clouds by elapsed time and by the travel of the
 * environment's camera, and Render goes to a recording device whose draws and calls the tests read
 * back.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/picture_files.h"
#include "core/temp_folder.h"
#include "environment/clump.h"
#include "environment/env_device.h"
#include "environment/environment.h"
#include "environment/sky.h"
#include "environment/texture_cache.h"
#include "gfx/kit_render.h"
#include "gfx/recording_device.h"
#include "kit/texture.h"
#include "win/paths.h"

namespace {

using test_pictures::Solid;
using test_pictures::WriteBmp;

bool HeldAlways() { return true; }

// The colour is packed with alpha in its top byte.
uint8_t Alpha(const SkyClass::Vertex& v) { return uint8_t(v.diffuse >> 24); }

bool Finite(const SkyClass::Vertex& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.u) &&
           std::isfinite(v.v);
}

// A scratch installation as the working folder, its texture folders on the
// kit's search path, and the recording device under the kit's drawing.
class SkyTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.Ok());
        // The old folder has to be read before the change, since TearDown goes back to it.
        ASSERT_NE(getcwd(oldCwd_, sizeof oldCwd_), nullptr);
        ASSERT_EQ(chdir(folder_.Path().c_str()), 0);
        setenv("QOVA_INSTALL_PATH", folder_.Path().c_str(), 1);
        // Paths resolved under an earlier folder may still be cached, so the cache is dropped once
        // the new installation path is set.
        win::ClearPathCache();
        kit::SetPathResolver([](std::string_view path) { return win::ResolvePath(path); });
        kit::RegisterImageFormat("bmp", kit::ReadBmp);
        TextureManager::SetQuality(1);
        SetEnvironmentDevice(&device_);
        SetEnvironmentCamera(0, 0, 0);
    }
    // The hold check, camera, device, resolver and working folder are global to the process and
    // would reach into later tests. The device is let go before the fixture destroys it, and the
    // folder is left before it is removed.
    void TearDown() override {
        SetClumpHoldCheck(nullptr);
        SetEnvironmentCamera(0, 0, 0);
        SetEnvironmentDevice(nullptr);
        kit::SetPathResolver(nullptr);
        unsetenv("QOVA_INSTALL_PATH");
        win::ClearPathCache();
        ASSERT_EQ(chdir(oldCwd_), 0);
    }
    void Texture(const std::string& relative, uint32_t colour) {
        WriteBmp(folder_.File(relative), 4, 4, Solid(colour));
        // A lookup made before the file existed must not hide it from the next one.
        win::ClearPathCache();
    }

    TempFolder folder_;
    char oldCwd_[1024] = {};
    gfx::RecordingDevice device_;
    // Declared after device_, because members are built in that order and this one takes the
    // device when constructed.
    gfx::KitRenderer kitDrawing_{device_};
};

TEST_F(SkyTest, DomesAndRingHaveTheirSizesNoNaNAndFadeToTheCorners) {
    SkyClass sky;
    for (const auto* dome : {&sky.ReferenceDome(), &sky.CloudDome(), &sky.BackgroundDome()}) {
        // A grid of 17 x 17 vertices, indexed as row x 17 + column: the centre is 8 x 17 + 8 = 144
        // and the corners are 0, 16, 272 and 288. Its 16 x 16 cells of 6 indices make 1536.
        ASSERT_EQ(dome->size(), 289u);
        for (const SkyClass::Vertex& v : *dome) EXPECT_TRUE(Finite(v));
        EXPECT_EQ(Alpha((*dome)[8 * 17 + 8]), 255);
        for (int corner : {0, 16, 272, 288}) EXPECT_EQ(Alpha((*dome)[size_t(corner)]), 0) << corner;
    }
    EXPECT_EQ(sky.DomeIndices().size(), 1536u);
    // 21 columns of 3 vertices, joined by 20 segments of 12 indices each.
    EXPECT_EQ(sky.Ring().size(), 63u);
    EXPECT_EQ(sky.RingIndices().size(), 240u);
    for (const SkyClass::Vertex& v : sky.Ring()) EXPECT_TRUE(Finite(v));

    const auto& ref = sky.ReferenceDome();
    // Centre: the root of 350^2 less 290; corners: the floor.
    EXPECT_FLOAT_EQ(ref[8 * 17 + 8].y, 60.0f);
    EXPECT_FLOAT_EQ(ref[0].y, -50.0f);
    // The last column is 8 cells from the centre, so x is 2.2 x 175 = 385.
    EXPECT_FLOAT_EQ(ref[288].x, 2.2f * 21.875f * 8);
    // The texture repeats 3 times here: column 3 gives 3 x 3 / 17 for u and row 2 gives 2 x 3 / 17
    // for v.
    EXPECT_FLOAT_EQ(ref[2 * 17 + 3].u, 9.0f / 17.0f);
    EXPECT_FLOAT_EQ(ref[2 * 17 + 3].v, 6.0f / 17.0f);
    // The background: 1.76 times as high, its texture once across.
    EXPECT_FLOAT_EQ(sky.BackgroundDome()[8 * 17 + 8].y, 60.0f * 1.76f);
    EXPECT_FLOAT_EQ(sky.BackgroundDome()[2 * 17 + 3].u, 3.0f / 17.0f);
    // Changing the tiling rewrites the dome's coordinates at once, without an Update: row 2 now
    // has 2 x 4 / 17.
    sky.SetBackgroundTiling(4);
    EXPECT_FLOAT_EQ(sky.BackgroundDome()[2 * 17 + 3].v, 8.0f / 17.0f);
    // The cell at row 1, column 2: t = 19.
    const uint16_t cell[6] = {19, 37, 36, 37, 19, 20};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(sky.DomeIndices()[size_t((16 + 2) * 6 + i)], cell[i]);
    EXPECT_EQ(sky.DomeIndices().back(), 271);
    // Ring column 5 stands at 90 degrees: x 308, z 0; opaque in its middle.
    EXPECT_NEAR(sky.Ring()[16].x, 308.0f, 1e-3f);
    EXPECT_NEAR(sky.Ring()[16].z, 0.0f, 1e-3f);
    EXPECT_EQ(Alpha(sky.Ring()[16]), 255);
    EXPECT_EQ(Alpha(sky.Ring()[15]), 0);
    EXPECT_FLOAT_EQ(sky.Ring()[16].u, 0.99f);
    // Segment 1 joins column 1, vertices 3 to 5, to column 2, vertices 6 to 8, as two quads of two
    // triangles.
    const uint16_t segment1[12] = {3, 4, 7, 7, 6, 3, 4, 5, 8, 8, 7, 4};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(sky.RingIndices()[size_t(12 + i)], segment1[i]);
}

TEST_F(SkyTest, CloudsDriftWithTimeAndWithTravel) {
    SkyClass sky;
    sky.Update(30);  // standing still: 1/300 of the texture a second, in u only
    EXPECT_NEAR(sky.ScrollU(), 0.1f, 1e-6f);
    EXPECT_FLOAT_EQ(sky.ScrollV(), 0.0f);
    EXPECT_NEAR(sky.CloudDome()[5].u, sky.ReferenceDome()[5].u + 0.1f, 1e-6f);
    EXPECT_FLOAT_EQ(sky.CloudDome()[5].v, sky.ReferenceDome()[5].v);

    // No time passes, so only travel counts: 1300 / 2600 adds 0.5 to the 0.1 already there, and
    // 650 / 2600 gives 0.25 in v. The camera's height plays no part.
    SetEnvironmentCamera(1300, 50, 650);
    sky.Update(0);
    EXPECT_NEAR(sky.ScrollU(), 0.6f, 1e-6f);
    EXPECT_NEAR(sky.ScrollV(), 0.25f, 1e-6f);
    SetEnvironmentCamera(1300 + 2600, 50, 650);  // one whole texture
    sky.Update(0);
    // The offset wraps instead of growing to 1.6, which looks the same on a repeating texture and
    // keeps the number small.
    EXPECT_NEAR(sky.ScrollU(), 0.6f, 1e-5f);

    SetClumpHoldCheck(HeldAlways);
    SetEnvironmentCamera(0, 0, 0);
    sky.Update(100);
    // While held, neither the 100 seconds nor the camera's jump back to the origin may move the
    // clouds.
    EXPECT_NEAR(sky.ScrollU(), 0.6f, 1e-5f);
}

TEST_F(SkyTest, DrawsAroundTheCameraWithDepthOffAndTheHorizonAdditive) {
    Texture("textures/Sky/sky7.bmp", 0xFFFFFF);
    Texture("textures/Sky/skybg_standardblue2.bmp", 0x3060C0);
    Texture("textures/Sky/horizon2.bmp", 0xC0C0C0);
    SkyClass sky;
    ASSERT_NE(sky.BackgroundTexture(), nullptr);
    SetEnvironmentCamera(100, 200, 300);
    sky.Update(0);
    device_.SetRenderState(gfx::RenderState::DestBlend, gfx::BlendInvSrcAlpha);  // as the pass sets it
    device_.ClearLog();
    sky.Render();
    const auto& draws = device_.Draws();
    ASSERT_EQ(draws.size(), 4u);  // the immediate line, background, clouds, ring
    // Starts at 1 because the first recorded draw is the immediate line, which has no dome
    // geometry.
    for (size_t i = 1; i < 3; ++i) {
        EXPECT_EQ(draws[i].vertexCount, 289);
        EXPECT_EQ(draws[i].indices.size(), 1536u);
    }
    EXPECT_EQ(draws[3].vertexCount, 63);
    EXPECT_EQ(draws[3].indices.size(), 240u);
    for (size_t i = 1; i < 4; ++i) {
        const gfx::DeviceState& s = draws[i].state;
        EXPECT_EQ(s.render[size_t(gfx::RenderState::ZEnable)], 0u);
        EXPECT_EQ(s.render[size_t(gfx::RenderState::ZWriteEnable)], 0u);
        EXPECT_EQ(s.render[size_t(gfx::RenderState::Lighting)], 0u);
        EXPECT_EQ(s.render[size_t(gfx::RenderState::AlphaBlendEnable)], 1u);
        EXPECT_EQ(s.render[size_t(gfx::RenderState::CullMode)], gfx::CullNone);
        EXPECT_EQ(s.stage[0][size_t(gfx::StageState::AlphaOp)], gfx::OpModulate);
        const gfx::Matrix& w = s.transform[size_t(gfx::Transform::World)];
        EXPECT_FLOAT_EQ(w.m[3][0], 100);
        // The sky follows the camera in x and z but sits 20 below it: 200 - 20 = 180.
        EXPECT_FLOAT_EQ(w.m[3][1], 180);
        EXPECT_FLOAT_EQ(w.m[3][2], 300);
        EXPECT_NE(s.texture[0], nullptr);
    }
    EXPECT_EQ(draws[2].state.render[size_t(gfx::RenderState::DestBlend)], gfx::BlendInvSrcAlpha);
    // Only the ring adds its light to what is behind it; the clouds before it blend normally, and
    // the blend set before Render must be back afterwards.
    EXPECT_EQ(draws[3].state.render[size_t(gfx::RenderState::DestBlend)], gfx::BlendOne);
    EXPECT_EQ(device_.GetRenderState(gfx::RenderState::DestBlend), gfx::BlendInvSrcAlpha);
    EXPECT_EQ(device_.GetRenderState(gfx::RenderState::ZEnable), 1u);
    EXPECT_EQ(device_.GetRenderState(gfx::RenderState::ZWriteEnable), 1u);
    EXPECT_EQ(device_.GetRenderState(gfx::RenderState::AlphaBlendEnable), 0u);
    EXPECT_EQ(device_.GetRenderState(gfx::RenderState::CullMode), gfx::CullCW);
    EXPECT_EQ(device_.GetRenderState(gfx::RenderState::Lighting), 1u);
}

TEST_F(SkyTest, WithoutAHorizonTextureNoRingIsDrawnAndDestBlendIsUntouched) {
    Texture("textures/Sky/sky7.bmp", 0xFFFFFF);
    SkyClass sky;
    EXPECT_EQ(sky.HorizonTexture(), nullptr);
    EXPECT_EQ(sky.BackgroundTexture(), nullptr);
    // A value the sky's layers do not use, so an unwanted change would show in the final state.
    device_.SetRenderState(gfx::RenderState::DestBlend, gfx::BlendZero);
    device_.ClearLog();
    sky.Render();
    ASSERT_EQ(device_.Draws().size(), 2u);  // the immediate line and the clouds
    EXPECT_EQ(device_.Draws()[1].vertexCount, 289);
    // The calls are searched too, because setting the blend and then restoring it would leave the
    // same final value.
    for (const std::string& call : device_.Calls()) EXPECT_EQ(call.find("DestBlend"), std::string::npos) << call;
    EXPECT_EQ(device_.GetRenderState(gfx::RenderState::DestBlend), gfx::BlendZero);
}

TEST_F(SkyTest, AMaskIsUsedOnlyFromATextureFolder) {
    Texture("textures/Sky/sky7.bmp", 0xFFFFFF);
    Texture("textures/Sky/sky7Mask.bmp", 0x808080);
    Texture("textures/Sky/horizon2.bmp", 0xFFFFFF);
    // The working folder is the installation itself, so a plain relative lookup would find this
    // file; the horizon must still end up without a mask or alpha.
    Texture("horizon2Mask.bmp", 0x808080);  // the current folder only
    SkyClass sky;
    ASSERT_NE(sky.CloudTexture(), nullptr);
    ASSERT_NE(sky.HorizonTexture(), nullptr);
    EXPECT_EQ(sky.CloudTexture()->mask, "sky7Mask");
    EXPECT_TRUE(sky.CloudTexture()->image->has_alpha);
    EXPECT_EQ(sky.HorizonTexture()->mask, "");
    EXPECT_FALSE(sky.HorizonTexture()->image->has_alpha);
    // A new name replaces the layer's texture; a missing one leaves none.
    EXPECT_FALSE(sky.SetCloudTexture("nothing.bmp"));
    EXPECT_EQ(sky.CloudTexture(), nullptr);
    // The file on disk is horizon2.bmp, so the lookup must ignore case.
    EXPECT_TRUE(sky.SetCloudTexture("Horizon2.BMP"));
}

TEST_F(SkyTest, TheDefaultSettingsNamesWithTheirFolderAreFoundInTheSkyFolder) {
    Texture("textures/Sky/sky7.bmp", 0xFFFFFF);
    Texture("textures/Sky/sky7Mask.bmp", 0x808080);
    Texture("textures/Sky/skybg_standardblue2.bmp", 0x2040C0);
    Texture("textures/Sky/horizon2.bmp", 0xFFFFFF);
    // A world without a settings chunk applies these names.
    EnvironmentSettings defaults;
    EXPECT_STREQ(defaults.cloudTexture, "textures\\Sky7.bmp");
    SkyClass sky;
    EXPECT_TRUE(sky.SetCloudTexture(defaults.cloudTexture));
    EXPECT_TRUE(sky.SetBackgroundTexture(defaults.backgroundTexture));
    EXPECT_TRUE(sky.SetHorizonTexture(defaults.horizonTexture));
    ASSERT_NE(sky.CloudTexture(), nullptr);
    // The texture keeps the spelling of the setting, not that of the file sky7.bmp, and the mask's
    // name is built from it.
    EXPECT_EQ(sky.CloudTexture()->name, "Sky7");
    EXPECT_EQ(sky.CloudTexture()->mask, "Sky7Mask");
    struct Case {
        const char* name;
        const char* read;
    } cases[] = {
        {"textures\\Sky7.bmp", "Sky7"},         // no such file under a texture folder: the file name
        {"Sky7.bmp", "Sky7"},
        {"sky7", "sky7"},
        {"Sky\\sky7.bmp", "Sky\\sky7"},       // found under "textures\\": kept
        {"nothing\\sky9.bmp", "sky9"},
    };
    // The extension is dropped in each case, while a folder survives only if the file is really
    // there: Sky\sky7 keeps its folder, nothing\sky9 is cut to sky9.
    for (const Case& c : cases) EXPECT_EQ(SkyTextureReadName(c.name), c.read) << c.name;
}

}  // namespace
