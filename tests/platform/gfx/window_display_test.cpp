// The window: full screen on a display without 1024 x 768, the frame
// scaled to fit with its aspect kept, through the gamma ramp.
#include <gtest/gtest.h>

#include <algorithm>

#include "gfx/window.h"

namespace {

using namespace gfx;

TEST(WindowDisplayTest, FullScreenScalesTheFrameToFitThroughTheGammaRamp) {
    WindowOptions options;  // full screen, "QOVA", 1024 x 768
    std::string error;
    auto window = Window::Open(options, &error);
    ASSERT_TRUE(window) << error;
    EXPECT_TRUE(window->FullScreen());
    EXPECT_EQ(window->Width(), 1024);
    EXPECT_EQ(window->Height(), 768);
    Device& d = window->GetDevice();
    d.Clear(ClearTarget, MakeColor(200, 100, 40), 1.0f);
    // Half brightness in red only.
    GammaRamp ramp = GammaRamp::Identity();
    for (int i = 0; i < 256; ++i) ramp.red[i] = uint16_t(i * 257 / 2);
    ASSERT_TRUE(d.SetGammaRamp(ramp));

    std::vector<uint8_t> screen;
    int w = 0, h = 0;
    window->ReadPresented(screen, w, h);
    ASSERT_GT(w, 0);
    ASSERT_EQ(screen.size(), size_t(w) * h * 4);
    // The frame fills the width or the height, centred, with 4:3 kept.
    double scale = std::min(w / 1024.0, h / 768.0);
    int fw = int(1024 * scale), fh = int(768 * scale);
    int x0 = (w - fw) / 2, y0 = (h - fh) / 2;
    auto at = [&](int x, int y) { return &screen[(size_t(y) * w + x) * 4]; };
    const uint8_t* mid = at(w / 2, h / 2);
    EXPECT_NEAR(mid[0], 100, 1);
    EXPECT_NEAR(mid[1], 100, 1);
    EXPECT_NEAR(mid[2], 40, 1);
    EXPECT_NEAR(at(x0 + 1, y0 + 1)[1], 100, 1);
    EXPECT_NEAR(at(x0 + fw - 2, y0 + fh - 2)[1], 100, 1);
    if (y0 > 0) {
        EXPECT_EQ(at(w / 2, y0 - 1)[1], 0) << "bar above the frame";
    }
    if (x0 > 0) {
        EXPECT_EQ(at(x0 - 1, h / 2)[1], 0) << "bar left of the frame";
    }
    // The frame itself is untouched by the ramp.
    std::vector<uint8_t> frame;
    window->ReadFrame(frame);
    EXPECT_EQ(frame[0], 200);
    window->Present();
}

}  // namespace

namespace {

TEST(WindowDisplayTest, TexturesMayOutliveTheWindow) {
    gfx::WindowOptions options;
    options.fullScreen = false;
    options.hidden = true;
    auto window = gfx::Window::Open(options);
    ASSERT_TRUE(window);
    auto texture = window->GetDevice().CreateTexture(4, 4, gfx::PixelFormat::R5G6B5, 1, 0);
    ASSERT_TRUE(texture);
    window.reset();
    EXPECT_FALSE(texture->Attached());
    gfx::LockedRect r = texture->Lock(0);
    ASSERT_NE(r.bits, nullptr);
    texture->Unlock(0);
    texture.reset();
}

}  // namespace

namespace {

// At the frame's own size and the plain ramp the present copies the frame:
// every pixel as drawn, and none see-through.
TEST(WindowDisplayTest, ThePlainPresentShowsTheFrameAsDrawn) {
    gfx::WindowOptions options;
    options.fullScreen = false;
    auto window = gfx::Window::Open(options);
    ASSERT_TRUE(window);
    gfx::Device& d = window->GetDevice();
    // Drawn off-screen and copied (drawn on the screen, it would need no copy).
    d.SetLeanSteps(gfx::Device::LeanAll & ~uint32_t(gfx::Device::LeanDirectShow));
    window->Present();
    d.Clear(gfx::ClearTarget, gfx::MakeColor(200, 100, 40, 77), 1.0f);
    d.SetRenderState(gfx::RenderState::ZEnable, 0);
    d.SetRenderState(gfx::RenderState::Lighting, 0);
    d.SetStageState(0, gfx::StageState::ColorOp, gfx::OpSelectArg2);
    gfx::ScreenVertex v[3] = {{10, 10, 0, 1, gfx::MakeColor(255, 0, 0, 255), 0, 0},
                              {500, 30, 0, 1, gfx::MakeColor(0, 255, 0, 128), 0, 0},
                              {60, 700, 0, 1, gfx::MakeColor(0, 0, 255, 3), 0, 0}};
    d.DrawPrimitive(gfx::Primitive::TriangleList, gfx::FvfScreen, v, 3);

    std::vector<uint8_t> screen, frame;
    int w = 0, h = 0;
    window->ReadPresented(screen, w, h);
    ASSERT_EQ(w, 1024);
    ASSERT_EQ(h, 768);
    window->ReadFrame(frame);
    ASSERT_EQ(screen.size(), frame.size());
    size_t differ = 0, seeThrough = 0;
    for (size_t i = 0; i < screen.size(); i += 4) {
        differ += screen[i] != frame[i] || screen[i + 1] != frame[i + 1] || screen[i + 2] != frame[i + 2];
        seeThrough += screen[i + 3] != 255;
    }
    EXPECT_EQ(differ, 0u);
    EXPECT_EQ(seeThrough, 0u);
    EXPECT_EQ(frame[3], 77) << "the frame keeps its alpha";
    const size_t inside = (size_t(100) * 1024 + 100) * 4;
    EXPECT_NE(frame[inside], 200) << "the triangle was drawn";
}

}  // namespace
