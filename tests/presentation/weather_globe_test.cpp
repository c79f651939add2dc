// The weather globe on the recording device: which weather makes one, the
// texture series, the scaled globe, what stops its drawing and the states
// it hands back.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "battle/options.h"
#include "battlefield/mini_data.h"
#include "core/texture.h"
#include "environment/effects_world.h"
#include "gfx/recording_device.h"
#include "presentation/weather_globe.h"

namespace {

using gfx::RenderState;
using gfx::StageState;

// Builds weather globes for given weather numbers, renders them on the recording device and checks
// the draws and the states left behind. What a globe does depends on globals as well as on its
// weather: WeatherGlobeSettings, TheOptions, TreeCommonSway and the environment camera.
// Constructing a globe writes its active and loaded flags into WeatherGlobeSettings, so a test
// changes the settings after that. The fixture gives these globals known values and puts back the
// options, the sway and the settings.
class WeatherGlobeTest : public effects_test::RampTest {
protected:
    void Dress() override {
        if (withModel_) { ASSERT_TRUE(install_.Model("models/World/weather_globe_rain_0.dff", "20,20,20", "plain")); }
        // The number of pictures decides the texture counts the tests expect, 12 for rain and 3
        // for snow. Each picture has a colour of its own.
        for (int n = 0; n < 12; ++n)
            install_.Picture("textures/weatherGlobe/globe_rain_" + std::to_string(n) + ".bmp", 0x808080 + n);
        for (int n = 0; n < 3; ++n)
            install_.Picture("textures/weatherGlobe/globe_snow_" + std::to_string(n) + ".bmp", 0xF0F0F0 - n);
    }
    void SetUp() override {
        RampTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        savedOptions_ = TheOptions;
        // The global points into this fixture, which is destroyed after the test, so TearDown has
        // to put the old pointer back.
        TheOptions = &options_;
        savedSway_ = TreeCommonSway;
        TreeCommonSway.x_delta = 0;
        // The tests find this eye position again as row 3 of the globe's world matrix.
        SetEnvironmentCamera(40, 25, 60);
    }
    void TearDown() override {
        TheOptions = savedOptions_;
        TreeCommonSway = savedSway_;
        WeatherGlobeSettings = {};
        RampTest::TearDown();
    }
    // The index of the globe's texture each draw showed (-1: another).
    static std::vector<int> TexturesDrawn(const WeatherGlobeClass& globe, const gfx::RecordingDevice& device) {
        std::vector<int> shown;
        for (const gfx::RecordedDraw& draw : device.Draws()) {
            // A draw with a foreign texture stays in the list as -1, so it breaks the comparison
            // instead of dropping out.
            int n = -1;
            for (int i = 0; i < globe.TextureCount(); ++i)
                if (draw.state.texture[0] == globe.Texture(i)->GetSurface()) n = i;
            shown.push_back(n);
        }
        return shown;
    }
    // Returns a copy, so the matrix stays valid after the device's log is cleared.
    static gfx::Matrix World(const gfx::RecordedDraw& draw) {
        return draw.state.transform[size_t(gfx::Transform::World)];
    }

    bool withModel_ = true;
    QV_AI::AIOptionsC options_;
    QV_AI::AIOptionsC* savedOptions_ = nullptr;
    TreeSway savedSway_{};
};

TEST_F(WeatherGlobeTest, OnlyRainAndSnowMakeAGlobeThatDraws) {
    struct Case {
        int32_t weather;
        int32_t kind;
        int32_t textures;
    };
    // Weather 1 gives kind 1 and weather 5 gives kind 2. All other values, the negative one
    // included, give kind 0 with no textures.
    const Case cases[] = {{0, 0, 0}, {1, 1, 12}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {5, 2, 3}, {6, 0, 0}, {-1, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.weather);
        device_.ClearLog();
        // The globe lives for one pass of the loop. Weather 2 follows 1, so the active and loaded
        // flags must also fall back to 0 and not merely rise.
        WeatherGlobeClass globe(c.weather);
        EXPECT_EQ(globe.Kind(), c.kind);
        EXPECT_EQ(globe.TextureCount(), c.textures);
        EXPECT_EQ(WeatherGlobeSettings.active, c.kind != 0 ? 1 : 0);
        EXPECT_EQ(WeatherGlobeSettings.loaded, c.kind != 0 ? 1 : 0);
        EXPECT_EQ(WeatherGlobeSettings.scale, 1.0f);
        EXPECT_EQ(WeatherGlobeSettings.visible, 1);
        EXPECT_EQ(globe.Mesh(0) != nullptr, c.kind != 0);
        EXPECT_EQ(globe.Priority(), 300);
        EXPECT_STREQ(globe.Name(), "WGlobe");
        globe.Render();
        EXPECT_EQ(device_.Draws().size(), c.kind != 0 ? 1u : 0u);
    }
}

TEST_F(WeatherGlobeTest, TwelveRainTexturesComeRoundAgainOnTheThirteenthFrame) {
    WeatherGlobeClass globe(1);
    ASSERT_EQ(globe.TextureCount(), 12);
    // Each Render makes one draw and moves on one texture, so of 14 draws the thirteenth and
    // fourteenth show 0 and 1 again.
    for (int frame = 0; frame < 14; ++frame) globe.Render();
    EXPECT_EQ(TexturesDrawn(globe, device_), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0, 1}));
}

TEST_F(WeatherGlobeTest, TheGlobeSitsOnTheEyeLeaningByTheTreeSway) {
    struct Case {
        float delta;  // TREE_X_DELTA; only whole degrees count
        float yaw;
    };
    // The sway is cut to whole degrees: 30.7 counts as 30, which is 0.5235988 radians.
    const Case cases[] = {{0, 0}, {30.7f, 0.5235988f}, {-90, -1.5707964f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delta);
        TreeCommonSway.x_delta = c.delta;
        device_.ClearLog();
        WeatherGlobeClass globe(1);
        globe.Render();
        ASSERT_EQ(device_.Draws().size(), 1u);
        // The lean of 45 degrees is shared between pitch and roll by the yaw. At -90 degrees it is
        // all pitch, -45 with no roll; at 30 degrees the pitch is 22.5 and the roll about -39.
        const gfx::Matrix want =
            gfx::RotationYawPitchRoll(c.yaw, std::sin(c.yaw) * 0.7853982f, -std::cos(c.yaw) * 0.7853982f);
        const gfx::Matrix m = World(device_.Draws()[0]);
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(m.m[r][k], want.m[r][k], 1e-5f) << r << k;
        EXPECT_EQ(m.m[3][0], 40.0f);
        EXPECT_EQ(m.m[3][1], 25.0f);
        EXPECT_EQ(m.m[3][2], 60.0f);
    }
    // No sway: no yaw, no pitch, a roll of -45 degrees.
    const gfx::Matrix roll = gfx::RotationYawPitchRoll(0, 0, -0.7853982f);
    // The wanted matrices above come from RotationYawPitchRoll itself, so its direction of turn is
    // checked here against plain numbers.
    EXPECT_NEAR(roll.m[0][0], std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(roll.m[0][1], -std::sqrt(0.5f), 1e-6f);
}

TEST_F(WeatherGlobeTest, ADoubledGlobeIsPointFilteredAndTheFiltersComeBack) {
    WeatherGlobeClass globe(1);
    // The two filters get different values, so a restore that swapped them or wrote one value to
    // both would be noticed.
    device_.SetStageState(0, StageState::MinFilter, gfx::FilterLinear);
    device_.SetStageState(0, StageState::MagFilter, gfx::FilterNone);
    globe.Render();
    // The same globe draws again, so the scale has to be read at each Render and not only at
    // construction.
    WeatherGlobeSettings.scale = 2.0f;
    globe.Render();
    ASSERT_EQ(device_.Draws().size(), 2u);
    const gfx::RecordedDraw& plain = device_.Draws()[0];
    const gfx::RecordedDraw& doubled = device_.Draws()[1];
    // Only the three rows of the turn double. The position in row 3 stays on the eye, as the
    // height of 25 below shows.
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(World(doubled).m[r][k], 2 * World(plain).m[r][k], 1e-5f) << r << k;
    EXPECT_EQ(World(doubled).m[3][1], 25.0f);
    EXPECT_EQ(plain.state.stage[0][size_t(StageState::MinFilter)], uint32_t(gfx::FilterLinear));
    EXPECT_EQ(doubled.state.stage[0][size_t(StageState::MinFilter)], uint32_t(gfx::FilterPoint));
    EXPECT_EQ(doubled.state.stage[0][size_t(StageState::MagFilter)], uint32_t(gfx::FilterPoint));
    // The scaled draw takes its alpha from the current colour, where an unscaled one takes it from
    // the diffuse colour.
    EXPECT_EQ(doubled.state.stage[0][size_t(StageState::AlphaArg1)], uint32_t(gfx::ArgCurrent));
    EXPECT_EQ(device_.GetStageState(0, StageState::MinFilter), uint32_t(gfx::FilterLinear));
    EXPECT_EQ(device_.GetStageState(0, StageState::MagFilter), uint32_t(gfx::FilterNone));
}

TEST_F(WeatherGlobeTest, AnEyeUnderARoofTheActiveFlagOffOrTheWeatherSwitchOffStopTheDrawing) {
    WeatherGlobeClass globe(5);
    struct Case {
        const char* name;
        uint8_t visible, active, weatherSwitch;
        bool draws;
    };
    // Each row that stops the drawing has exactly one switch at 0, so every one of the three is
    // shown to be enough by itself.
    const Case cases[] = {{"outdoors", 1, 1, 1, true},
                          {"under a roof", 0, 1, 1, false},
                          {"gactive off", 1, 0, 1, false},
                          {"weather effects off", 1, 1, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device_.ClearLog();
        WeatherGlobeSettings.visible = c.visible;
        WeatherGlobeSettings.active = c.active;
        options_.weather_effects = c.weatherSwitch;
        globe.Render();
        EXPECT_EQ(device_.Draws().size(), c.draws ? 1u : 0u);
        // An empty call log means that Render left before touching the device, so there was no
        // state to put back.
        if (!c.draws) { EXPECT_TRUE(device_.Calls().empty()); }
    }
}

TEST_F(WeatherGlobeTest, TheDrawBlendsWithoutWritingDepthAndHandsTheStatesBack) {
    WeatherGlobeClass globe(1);
    // As in the frame's pass after the world: lights and fog already on.
    BeginRenderListState();
    gfx::Matrix world;
    world.m[3][2] = 9;
    device_.SetTransform(gfx::Transform::World, world);
    // These values differ from those the globe draws with, so a state it fails to restore cannot
    // match by chance.
    device_.SetRenderState(RenderState::SrcBlend, gfx::BlendOne);
    device_.SetRenderState(RenderState::DestBlend, gfx::BlendZero);
    device_.SetRenderState(RenderState::CullMode, gfx::CullCW);
    device_.SetStageState(0, StageState::AlphaArg1, gfx::ArgTexture);
    device_.SetStageState(0, StageState::AlphaOp, gfx::OpSelectArg1);
    const gfx::DeviceState before = device_.State();
    device_.ClearLog();
    globe.Render();
    ASSERT_EQ(device_.Draws().size(), 1u);
    const gfx::DeviceState& during = device_.Draws()[0].state;
    EXPECT_EQ(during.render[size_t(RenderState::ZWriteEnable)], 0u);
    EXPECT_EQ(during.render[size_t(RenderState::AlphaBlendEnable)], 1u);
    EXPECT_EQ(during.render[size_t(RenderState::SrcBlend)], uint32_t(gfx::BlendSrcAlpha));
    EXPECT_EQ(during.render[size_t(RenderState::DestBlend)], uint32_t(gfx::BlendInvSrcAlpha));
    EXPECT_EQ(during.stage[0][size_t(StageState::AlphaArg1)], uint32_t(gfx::ArgDiffuse));
    EXPECT_EQ(during.stage[0][size_t(StageState::AlphaArg2)], uint32_t(gfx::ArgTexture));
    EXPECT_EQ(during.stage[0][size_t(StageState::AlphaOp)], uint32_t(gfx::OpModulate));
    const gfx::DeviceState& after = device_.State();
    EXPECT_EQ(after.render, before.render);
    EXPECT_EQ(after.stage, before.stage);
    EXPECT_TRUE(after.transform[size_t(gfx::Transform::World)] == world);
    EXPECT_EQ(after.lightOn, before.lightOn);
    EndRenderListState();
}

class WeatherGlobeWithoutModel : public WeatherGlobeTest {
protected:
    // gtest constructs the fixture before it calls SetUp, so the flag is already false when Dress
    // reads it.
    WeatherGlobeWithoutModel() { withModel_ = false; }
};

TEST_F(WeatherGlobeWithoutModel, AGlobeWithoutItsModelDrawsNothingButKeepsItsTextures) {
    WeatherGlobeClass globe(1);
    EXPECT_EQ(globe.Mesh(0), nullptr);
    EXPECT_EQ(globe.TextureCount(), 12);
    // The flag is 1 even without a mesh, so it does not promise a drawable globe; Render has to
    // cope with the missing mesh.
    EXPECT_EQ(WeatherGlobeSettings.active, 1);
    const gfx::DeviceState before = device_.State();
    globe.Render();
    EXPECT_TRUE(device_.Draws().empty());
    EXPECT_EQ(device_.State().stage, before.stage);
}

}  // namespace
