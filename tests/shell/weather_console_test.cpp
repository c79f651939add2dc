// The console's lines for the water and the weather globe acting on what is
// drawn: "dv" and "fc" on the water's frames, "gsize" and "gactive" on the
// globe, over the ramp world on the recording device.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/texture.h"
#include "environment/effects_world.h"
#include "gfx/recording_device.h"
#include "presentation/water.h"
#include "presentation/weather_globe.h"
#include "shell/console_commands.h"

namespace {

class WeatherConsole : public effects_test::RampTest {
protected:
    // Three water pictures are installed, one more than the "fc 2" below asks for, so a count of 2
    // must come from the console line and not from the files.
    void Dress() override {
        ASSERT_TRUE(install_.Model("models/pellams_objects/water_3.DFF", "4,0.1,4", "plain"));
        for (int f = 0; f < 3; ++f)
            install_.Picture("textures/Water/water_3_0" + std::to_string(f) + ".bmp", 0x204060 + f);
        ASSERT_TRUE(install_.Model("models/World/weather_globe_rain_0.dff", "20,20,20", "plain"));
        for (int n = 0; n < 4; ++n)
            install_.Picture("textures/weatherGlobe/globe_rain_" + std::to_string(n) + ".bmp", 0x808080 + n);
    }
    // The console lines change globals that outlive the fixture, so each is set back here for the
    // next test.
    void TearDown() override {
        WaterFrameNumber = 100;
        WaterFrameDivider = 2;
        WeatherGlobeSettings = {};
        RampTest::TearDown();
    }
    // The water frame of kind 3 each recorded draw showed.
    std::vector<int> WaterFrames() const {
        // A draw is recognised by the surface of its first texture. One that matches no frame of
        // the kind adds nothing, so the list holds water draws alone, in drawing order.
        std::vector<int> frames;
        const WaterKind& kind = GetWaterKind(3);
        for (const gfx::RecordedDraw& draw : device_.Draws())
            for (int f = 0; f < kind.textureCount; ++f)
                if (draw.state.texture[0] == kind.textures[f]->GetSurface()) frames.push_back(f);
        return frames;
    }
};

TEST_F(WeatherConsole, DvAndFcSetTheDrawsPerFrameAndTheFramesRead) {
    // Given before the water model is added, whose frame count is checked right after.
    ConsoleExecute("fc 2", ConsoleOrigin::Keyboard);
    ConsoleExecute("dv 1", ConsoleOrigin::Keyboard);
    WaterAnimClass water;
    ASSERT_TRUE(AddWaterModel("water_3.DFF", 10, 20, 30, 0));
    EXPECT_EQ(GetWaterKind(3).textureCount, 2);
    for (int frame = 0; frame < 4; ++frame) water.Render();
    EXPECT_EQ(WaterFrames(), (std::vector<int>{0, 1, 0, 1}));
    // Drops the four draws above, so the next list starts with the first draw under the new
    // divider.
    device_.ClearLog();
    ConsoleExecute("dv 3", ConsoleOrigin::Keyboard);
    for (int frame = 0; frame < 7; ++frame) water.Render();
    // Each frame now stays for three draws: seven draws show frame 0 three times, frame 1 three
    // times, then wrap to 0.
    EXPECT_EQ(WaterFrames(), (std::vector<int>{0, 0, 0, 1, 1, 1, 0}));
}

TEST_F(WeatherConsole, GsizeTwoDoublesTheGlobeAndGactiveOffStopsIt) {
    WeatherGlobeClass globe(1);
    globe.Render();
    ConsoleExecute("gsize 2", ConsoleOrigin::Keyboard);
    globe.Render();
    ASSERT_EQ(device_.Draws().size(), 2u);
    const gfx::Matrix& plain = device_.Draws()[0].state.transform[size_t(gfx::Transform::World)];
    const gfx::Matrix& doubled = device_.Draws()[1].state.transform[size_t(gfx::Transform::World)];
    // Only the upper 3x3 part, which carries the scale, has to double; the fourth row and column
    // are not compared.
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(doubled.m[r][k], 2 * plain.m[r][k], 1e-5f) << r << k;
    EXPECT_EQ(device_.Draws()[1].state.stage[0][size_t(gfx::StageState::MagFilter)], uint32_t(gfx::FilterPoint));
    ConsoleExecute("gactive off", ConsoleOrigin::Keyboard);
    globe.Render();
    // The log is not cleared in this test, so counts add up: still 2 after a render while off, 3
    // once the globe is on again.
    EXPECT_EQ(device_.Draws().size(), 2u);
    ConsoleExecute("gactive on", ConsoleOrigin::Keyboard);
    globe.Render();
    EXPECT_EQ(device_.Draws().size(), 3u);
}

}  // namespace
