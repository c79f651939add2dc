// The GL device under a real (virtual) display: what reaches the frame.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "gfx/charset.h"
#include "gfx/window.h"
#include "kit/texture.h"

namespace {

using namespace gfx;

struct Rgba {
    int r, g, b, a;
};

class DeviceDisplayTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        WindowOptions options;
        options.fullScreen = false;
        options.hidden = true;
        std::string error;
        window_ = Window::Open(options, &error).release();
        ASSERT_NE(window_, nullptr) << error;
    }
    static void TearDownTestSuite() {
        delete window_;
        window_ = nullptr;
    }
    void SetUp() override {
        ASSERT_NE(window_, nullptr);
        // Every test starts from the default states on a black frame.
        ResetStates();
        Dev().Clear(ClearTarget | ClearZBuffer, MakeColor(0, 0, 0, 255), 1.0f);
    }
    static void ResetStates() {
        Device& d = Dev();
        d.LiftDrawCut();
        d.SetViewport({0, 0, 1024, 768, 0, 1});
        DeviceState defaults = DeviceState::Defaults(1024, 768);
        for (size_t i = 0; i < size_t(RenderState::Count); ++i)
            d.SetRenderState(RenderState(i), defaults.render[i]);
        for (int s = 0; s < StageCount; ++s) {
            for (size_t i = 0; i < size_t(StageState::Address); ++i)
                d.SetStageState(s, StageState(i), defaults.stage[s][i]);
            d.SetTexture(s, nullptr);
        }
        for (int i = 0; i < MaxLights; ++i) d.LightEnable(i, false);
        for (size_t i = 0; i < size_t(Transform::Count); ++i) d.SetTransform(Transform(i), Matrix());
    }
    static Device& Dev() { return window_->GetDevice(); }
    void Read() { window_->ReadFrame(frame_); }
    Rgba At(int x, int y) const {
        const uint8_t* p = &frame_[(size_t(y) * 1024 + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
    static void ExpectNear(Rgba got, Rgba want, int tolerance, const char* where) {
        EXPECT_NEAR(got.r, want.r, tolerance) << where;
        EXPECT_NEAR(got.g, want.g, tolerance) << where;
        EXPECT_NEAR(got.b, want.b, tolerance) << where;
    }
    // A screen quad covering [x0, x1) x [y0, y1) pixels at depth z.
    static void Quad(float x0, float y0, float x1, float y1, Color c, float z = 0) {
        ScreenVertex v[4] = {{x0 - 0.5f, y0 - 0.5f, z, 1, c, 0, 0},
                             {x1 - 0.5f, y0 - 0.5f, z, 1, c, 1, 0},
                             {x0 - 0.5f, y1 - 0.5f, z, 1, c, 0, 1},
                             {x1 - 0.5f, y1 - 0.5f, z, 1, c, 1, 1}};
        uint16_t idx[6] = {0, 3, 2, 0, 1, 3};
        Dev().DrawIndexedPrimitive(Primitive::TriangleList, FvfScreen, v, 4, idx, 6);
    }

    // Camera at z = -10 looking along +z; a white directional light in slot
    // `index` travelling along +z; the material and scene ambient given.
    static void FrontLitScene(int index, ColorValue diffuse, ColorValue ambient, Color sceneAmbient) {
        Device& d = Dev();
        d.SetTransform(Transform::View, LookAtLH({0, 0, -10}, {0, 0, 0}, {0, 1, 0}));
        d.SetTransform(Transform::Projection, PerspectiveFovLH(1.0f, 4.0f / 3, 1, 100));
        Material m;
        m.diffuse = diffuse;
        m.ambient = ambient;
        d.SetMaterial(m);
        d.SetRenderState(RenderState::Ambient, sceneAmbient);
        Light light;
        light.type = LightType::Directional;
        light.diffuse = {1, 1, 1, 1};
        light.direction = {0, 0, 1};
        ASSERT_TRUE(d.SetLight(index, light));
        d.LightEnable(index, true);
    }

    static Window* window_;
    std::vector<uint8_t> frame_;
};

Window* DeviceDisplayTest::window_ = nullptr;

// Once a level has reached the driver its memory goes; a later lock reads
// the texels back as written, in every 16- and 32-bit format, and from then
// on the level keeps its memory. A level never filled locks as zeros.
TEST_F(DeviceDisplayTest, ATexturesMemoryGoesWithItsUploadAndALockReadsItBack) {
    struct Case {
        PixelFormat format;
        int bytes;
    };
    for (const Case& c : {Case{PixelFormat::R5G6B5, 2}, Case{PixelFormat::A1R5G5B5, 2},
                          Case{PixelFormat::A4R4G4B4, 2}, Case{PixelFormat::A8R8G8B8, 4}}) {
        SCOPED_TRACE(int(c.format));
        std::unique_ptr<Texture> t = Dev().CreateTexture(4, 2, c.format, 2);
        ASSERT_NE(t, nullptr);
        EXPECT_TRUE(t->Texels(0).empty()) << "the driver holds the empty levels";
        std::vector<uint8_t> written(size_t(4 * 2 * c.bytes));
        for (size_t i = 0; i < written.size(); ++i) written[i] = uint8_t(i * 37 + 11);
        LockedRect r = t->Lock(0);
        ASSERT_NE(r.bits, nullptr);
        EXPECT_TRUE(std::all_of(static_cast<uint8_t*>(r.bits), static_cast<uint8_t*>(r.bits) + written.size(),
                                [](uint8_t b) { return b == 0; }));
        std::memcpy(r.bits, written.data(), written.size());
        t->Unlock(0);
        EXPECT_TRUE(t->Texels(0).empty()) << "uploaded, its memory gone";
        r = t->Lock(0);
        ASSERT_NE(r.bits, nullptr);
        EXPECT_EQ(std::vector<uint8_t>(static_cast<uint8_t*>(r.bits), static_cast<uint8_t*>(r.bits) + written.size()),
                  written);
        t->Unlock(0);
        EXPECT_EQ(t->Texels(0), written) << "a level written again keeps its memory";
        r = t->Lock(1);
        ASSERT_NE(r.bits, nullptr);
        EXPECT_EQ(static_cast<uint8_t*>(r.bits)[0], 0);
        t->Unlock(1);
    }
}

// The driver holds a texture with alpha at its own format's bits a channel,
// two bytes a texel for a 16-bit one; an opaque 16-bit texture at 8 bits a
// channel, which the software rasteriser samples with fewer instructions.
TEST_F(DeviceDisplayTest, TheDriverHoldsATextureWithAlphaAtItsOwnSizeAndAnOpaqueOneAtEightBits) {
    struct Case {
        PixelFormat format;
        GLint r, g, b, a;
    };
    for (const Case& c : {Case{PixelFormat::R5G6B5, 8, 8, 8, 8}, Case{PixelFormat::A1R5G5B5, 5, 5, 5, 1},
                          Case{PixelFormat::A4R4G4B4, 4, 4, 4, 4}, Case{PixelFormat::A8R8G8B8, 8, 8, 8, 8}}) {
        SCOPED_TRACE(int(c.format));
        std::unique_ptr<Texture> t = Dev().CreateTexture(8, 8, c.format, 1);
        ASSERT_NE(t, nullptr);
        // Making the texture left it bound.
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        ASSERT_NE(bound, 0);
        GLint r = 0, g = 0, b = 0, a = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_RED_SIZE, &r);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_GREEN_SIZE, &g);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_BLUE_SIZE, &b);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_ALPHA_SIZE, &a);
        EXPECT_EQ(r, c.r);
        EXPECT_EQ(g, c.g);
        EXPECT_EQ(b, c.b);
        EXPECT_EQ(a, c.a);
    }
}

TEST_F(DeviceDisplayTest, ClearGivesTheClearColourEverywhere) {
    Dev().Clear(ClearTarget | ClearZBuffer, MakeColor(40, 120, 200), 1.0f);
    Read();
    ASSERT_EQ(frame_.size(), size_t(1024) * 768 * 4);
    int wrong = 0;
    for (int y = 0; y < 768; ++y)
        for (int x = 0; x < 1024; ++x) {
            Rgba p = At(x, y);
            if (p.r != 40 || p.g != 120 || p.b != 200) ++wrong;
        }
    EXPECT_EQ(wrong, 0);
}

TEST_F(DeviceDisplayTest, PreTransformedQuadStaysInsideASmallerViewport) {
    Dev().Clear(ClearTarget, MakeColor(10, 20, 30), 1.0f);
    Dev().SetViewport({100, 200, 300, 100, 0, 1});
    Dev().SetRenderState(RenderState::Lighting, 0);
    Dev().SetRenderState(RenderState::ZEnable, 0);
    Dev().SetStageState(0, StageState::ColorOp, OpSelectArg1);
    Dev().SetStageState(0, StageState::ColorArg1, ArgDiffuse);
    // The quad covers the whole screen; only the viewport may change.
    Quad(0, 0, 1024, 768, MakeColor(255, 0, 0));
    Read();
    ExpectNear(At(100, 200), {255, 0, 0, 255}, 0, "viewport top-left");
    ExpectNear(At(399, 299), {255, 0, 0, 255}, 0, "viewport bottom-right");
    ExpectNear(At(250, 250), {255, 0, 0, 255}, 0, "viewport centre");
    for (auto [x, y] : {std::pair{99, 250}, {400, 250}, {250, 199}, {250, 300}, {0, 0}, {1023, 767}})
        ExpectNear(At(x, y), {10, 20, 30, 255}, 0, "outside");
    // Pixel positions are screen pixels, not remapped into the viewport.
    Dev().SetViewport({0, 0, 1024, 768, 0, 1});
    Dev().Clear(ClearTarget, MakeColor(0, 0, 0), 1.0f);
    Dev().SetViewport({100, 200, 300, 100, 0, 1});
    Quad(150, 220, 160, 230, MakeColor(0, 255, 0));
    Read();
    ExpectNear(At(150, 220), {0, 255, 0, 255}, 0, "quad corner");
    ExpectNear(At(159, 229), {0, 255, 0, 255}, 0, "quad far corner");
    ExpectNear(At(160, 230), {0, 0, 0, 255}, 0, "past the quad");
    ExpectNear(At(149, 220), {0, 0, 0, 255}, 0, "before the quad");
}

// Draws are cut to the rows the caller leaves open, within the viewport;
// clears are not, nor is anything drawn the plain way or after the lift.
TEST_F(DeviceDisplayTest, ACutKeepsDrawsToItsRectangleButNotClears) {
    Device& d = Dev();
    d.SetRenderState(RenderState::Lighting, 0);
    d.SetRenderState(RenderState::ZEnable, 0);
    d.SetStageState(0, StageState::ColorOp, OpSelectArg1);
    d.SetStageState(0, StageState::ColorArg1, ArgDiffuse);
    d.CutDraws(0, 0, 1024, 619);
    EXPECT_TRUE(d.DrawsCut());
    d.Clear(ClearTarget, MakeColor(10, 20, 30), 1.0f);
    d.SetViewport({0, 100, 1024, 668, 0, 1});
    Quad(0, 0, 1024, 768, MakeColor(255, 0, 0));
    Read();
    ExpectNear(At(5, 99), {10, 20, 30, 255}, 0, "above the viewport");
    ExpectNear(At(5, 100), {255, 0, 0, 255}, 0, "first open row");
    ExpectNear(At(1023, 618), {255, 0, 0, 255}, 0, "last open row");
    ExpectNear(At(0, 619), {10, 20, 30, 255}, 0, "first cut row, cleared");
    ExpectNear(At(500, 767), {10, 20, 30, 255}, 0, "last cut row, cleared");
    d.SetPlainDrawing(true);
    EXPECT_FALSE(d.DrawsCut());
    Quad(0, 700, 10, 701, MakeColor(0, 255, 0));
    d.SetPlainDrawing(false);
    d.LiftDrawCut();
    EXPECT_FALSE(d.DrawsCut());
    Quad(0, 767, 10, 768, MakeColor(0, 0, 255));
    Read();
    ExpectNear(At(5, 700), {0, 255, 0, 255}, 0, "drawn the plain way");
    ExpectNear(At(5, 767), {0, 0, 255, 255}, 0, "drawn after the lift");
}

// Depth clears, of the whole frame or a rectangle, one over another and
// with draws that do not test depth between them, leave the depth a later
// depth-tested draw meets as if each had been done at once.
TEST_F(DeviceDisplayTest, DepthClearsMeetLaterDepthTestedDrawsInTheirOrder) {
    enum Step { FarAll, NearAll, NearSquare, FarSquare, UntestedQuad };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        bool inside, outside;  // the depth-tested quad shows there
    } cases[] = {
        {"near, then far over all", {NearAll, FarAll}, true, true},
        {"far over all, then a near square", {NearAll, FarAll, NearSquare}, false, true},
        {"a near square, then far over all", {NearSquare, FarAll}, true, true},
        {"near, a far square", {NearAll, FarSquare}, true, false},
        {"an untested draw between", {NearAll, UntestedQuad, FarAll, UntestedQuad}, true, true},
    };
    Device& d = Dev();
    d.SetRenderState(RenderState::Lighting, 0);
    d.SetStageState(0, StageState::ColorOp, OpSelectArg1);
    d.SetStageState(0, StageState::ColorArg1, ArgDiffuse);
    const Viewport all{0, 0, 1024, 768, 0, 1}, square{100, 100, 100, 100, 0, 1};
    for (const Case& c : cases) {
        d.Clear(ClearTarget, MakeColor(0, 0, 0), 1.0f);
        for (Step step : c.steps) {
            d.SetViewport(step == NearSquare || step == FarSquare ? square : all);
            if (step == UntestedQuad) {
                d.SetRenderState(RenderState::ZEnable, 0);
                Quad(0, 0, 1024, 768, MakeColor(0, 0, 0), 0.9f);
            } else {
                d.Clear(ClearZBuffer, 0, step == FarAll || step == FarSquare ? 1.0f : 0.0f);
            }
        }
        d.SetViewport(all);
        d.SetRenderState(RenderState::ZEnable, 1);
        Quad(0, 0, 1024, 768, MakeColor(255, 0, 0), 0.5f);
        Read();
        EXPECT_EQ(At(150, 150).r, c.inside ? 255 : 0) << c.what << ": inside the square";
        EXPECT_EQ(At(500, 500).r, c.outside ? 255 : 0) << c.what << ": outside it";
    }
}

// A 2 x 1 texture: left texel opaque red, right texel fully transparent.
TEST_F(DeviceDisplayTest, AlphaTestNotEqualZeroDropsTransparentTexels) {
    auto tex = Dev().CreateTexture(2, 1, PixelFormat::A1R5G5B5, 1, 0);
    ASSERT_TRUE(tex);
    LockedRect r = tex->Lock(0);
    uint16_t texels[2] = {0x8000 | 0x7C00, 0x03E0};  // red opaque, green transparent
    std::memcpy(r.bits, texels, 4);
    tex->Unlock(0);
    Dev().Clear(ClearTarget, MakeColor(0, 0, 255), 1.0f);
    Dev().SetRenderState(RenderState::Lighting, 0);
    Dev().SetRenderState(RenderState::ZEnable, 0);
    Dev().SetRenderState(RenderState::AlphaTestEnable, 1);
    Dev().SetRenderState(RenderState::AlphaFunc, CmpNotEqual);
    Dev().SetRenderState(RenderState::AlphaRef, 0);
    Dev().SetStageState(0, StageState::ColorOp, OpSelectArg1);
    Dev().SetStageState(0, StageState::AlphaOp, OpSelectArg1);
    Dev().SetTexture(0, tex.get());
    Quad(0, 0, 200, 100, MakeColor(255, 255, 255));
    Read();
    ExpectNear(At(50, 50), {255, 0, 0, 255}, 0, "opaque texel");
    ExpectNear(At(150, 50), {0, 0, 255, 255}, 0, "transparent texel dropped");
}

// A green-textured triangle lit by one white directional light straight on
// the face, half of the way into linear grey fog.
TEST_F(DeviceDisplayTest, LitFoggedTexturedTriangle) {
    auto tex = Dev().CreateTexture(4, 4, PixelFormat::R5G6B5, 1, 0);
    ASSERT_TRUE(tex);
    LockedRect r = tex->Lock(0);
    for (int i = 0; i < 16; ++i) static_cast<uint16_t*>(r.bits)[i] = 0x07E0;  // green
    tex->Unlock(0);
    Device& d = Dev();
    d.Clear(ClearTarget | ClearZBuffer, MakeColor(0, 0, 0), 1.0f);
    FrontLitScene(3, {0.8f, 0.8f, 0.8f, 1}, {1, 1, 1, 1}, MakeColor(51, 51, 51));
    d.SetTexture(0, tex.get());
    d.SetRenderState(RenderState::FogEnable, 1);
    d.SetRenderState(RenderState::FogTableMode, FogLinear);
    d.SetRenderState(RenderState::FogColor, MakeColor(200, 200, 200));
    d.SetRenderStateF(RenderState::FogStart, 5);
    d.SetRenderStateF(RenderState::FogEnd, 15);
    // Facing the camera (normal -z), at depth 10: fog factor 0.5.
    LitTexturedVertex v[3] = {{-3, -2, 0, 0, 0, -1, 0, 0}, {0, 3, 0, 0, 0, -1, 0, 1},
                              {3, -2, 0, 0, 0, -1, 1, 0}};
    d.DrawPrimitive(Primitive::TriangleList, FvfLitTextured, v, 3);
    Read();
    // Lit colour: ambient 0.2 + diffuse 0.8 = 1.0 white, times the green
    // texture: (0, 255, 0); fogged halfway to 200 grey.
    ExpectNear(At(512, 384), {100, 227, 100, 255}, 6, "triangle centre");
    ExpectNear(At(10, 10), {0, 0, 0, 255}, 0, "outside the triangle");

    // Turning the light off leaves the ambient part only.
    d.LightEnable(3, false);
    d.Clear(ClearTarget | ClearZBuffer, MakeColor(0, 0, 0), 1.0f);
    d.DrawPrimitive(Primitive::TriangleList, FvfLitTextured, v, 3);
    Read();
    ExpectNear(At(512, 384), {100, 126, 100, 255}, 6, "ambient only");

    // Wound the other way round, the default culling drops it.
    std::swap(v[1], v[2]);
    d.Clear(ClearTarget | ClearZBuffer, MakeColor(0, 0, 0), 1.0f);
    d.DrawPrimitive(Primitive::TriangleList, FvfLitTextured, v, 3);
    Read();
    ExpectNear(At(512, 384), {0, 0, 0, 255}, 0, "culled");
}

// Under a world matrix that stretches x by 4, a normal (1, 0, -1) / sqrt 2
// must turn to (1/4, 0, -1), normalised (0.2425, 0, -0.9701), as the
// inverse transpose gives, not to (4, 0, -1) as the matrix itself would. A
// light travelling along +z then lights it 0.9701 (247), not 0.2425 (62).
TEST_F(DeviceDisplayTest, NormalsStayAtRightAnglesUnderNonUniformScale) {
    Device& d = Dev();
    FrontLitScene(0, {1, 1, 1, 1}, {0, 0, 0, 1}, MakeColor(0, 0, 0));
    d.SetTransform(Transform::World, ScalingMatrix(4, 1, 1));
    d.SetRenderState(RenderState::CullMode, CullNone);
    const float k = 0.70710678f;
    LitTexturedVertex v[3] = {{-0.75f, -2, 0, k, 0, -k, 0, 0}, {0, 3, 0, k, 0, -k, 0, 1},
                              {0.75f, -2, 0, k, 0, -k, 1, 0}};
    d.DrawPrimitive(Primitive::TriangleList, FvfLitTextured, v, 3);
    Read();
    ExpectNear(At(512, 384), {247, 247, 247, 255}, 4, "stretched triangle");
    // A uniform scale leaves the normal's direction: 0.7071 (180).
    d.SetTransform(Transform::World, ScalingMatrix(4, 4, 4));
    d.Clear(ClearTarget | ClearZBuffer, MakeColor(0, 0, 0), 1.0f);
    d.DrawPrimitive(Primitive::TriangleList, FvfLitTextured, v, 3);
    Read();
    ExpectNear(At(512, 384), {180, 180, 180, 255}, 4, "uniformly scaled triangle");
    d.LightEnable(0, false);
}

// The land's two stages: a base texture from coordinate set 0 and a detail
// texture from set 1 added signed on top.
TEST_F(DeviceDisplayTest, SecondStageAddsSignedFromItsOwnCoordinateSet) {
    Device& d = Dev();
    auto base = d.CreateTexture(1, 1, PixelFormat::R5G6B5, 1, 0);
    auto detail = d.CreateTexture(2, 1, PixelFormat::R5G6B5, 1, 0);
    ASSERT_TRUE(base && detail);
    LockedRect r = base->Lock(0);
    static_cast<uint16_t*>(r.bits)[0] = 16 << 11 | 32 << 5 | 16;  // mid grey
    base->Unlock(0);
    r = detail->Lock(0);
    static_cast<uint16_t*>(r.bits)[0] = 0xFFFF;                   // white, unused
    static_cast<uint16_t*>(r.bits)[1] = 31 << 11 | 0 << 5 | 16;  // red + mid blue
    detail->Unlock(0);
    d.SetRenderState(RenderState::Lighting, 0);
    d.SetRenderState(RenderState::CullMode, CullNone);
    d.SetTexture(0, base.get());
    d.SetTexture(1, detail.get());
    d.SetStageState(1, StageState::TexCoordIndex, 1);
    d.SetStageState(1, StageState::ColorOp, OpAddSigned);
    d.SetStageState(1, StageState::ColorArg1, ArgTexture);
    d.SetStageState(1, StageState::ColorArg2, ArgCurrent);
    d.SetStageState(1, StageState::Address, AddressClamp);
    struct V {
        float x, y, z, nx, ny, nz, u0, v0, u1, v1, u2, v2;
    } v[3] = {{-1, -1, 0.5f, 0, 0, -1, 0.25f, 0.5f, 0.75f, 0.5f, 0, 0},
              {-1, 1, 0.5f, 0, 0, -1, 0.25f, 0.5f, 0.75f, 0.5f, 0, 0},
              {1, -1, 0.5f, 0, 0, -1, 0.25f, 0.5f, 0.75f, 0.5f, 0, 0}};
    d.DrawPrimitive(Primitive::TriangleList, FvfLitTextured3, v, 3);
    Read();
    // grey 0.52 + (1.0, 0, 0.52) - 0.5, clamped.
    ExpectNear(At(100, 700), {255, 4, 138, 255}, 6, "add-signed");
}

TEST_F(DeviceDisplayTest, CharSetLineAppearsWherePrinted) {
    auto cs = CharSet::Create(Dev(), MakeColor(255, 255, 0), MakeColor(0, 0, 128));
    ASSERT_TRUE(cs);
    Dev().Clear(ClearTarget, MakeColor(0, 0, 0), 1.0f);
    cs->Print("HI", 300, 400);
    Read();
    // Both cells are filled with the cell colour or the character colour.
    int yellow = 0, navy = 0;
    for (int y = 400; y < 414; ++y)
        for (int x = 300; x < 316; ++x) {
            Rgba p = At(x, y);
            if (p.r == 255 && p.g == 255 && p.b == 0) ++yellow;
            else if (p.r == 0 && p.g == 0 && p.b == 128) ++navy;
        }
    EXPECT_EQ(yellow + navy, 16 * 14);
    EXPECT_GT(yellow, 20);
    // 'H' has its two upright strokes in cell columns 1 and 5.
    ExpectNear(At(301, 405), {255, 255, 0, 255}, 0, "left stroke of H");
    ExpectNear(At(305, 405), {255, 255, 0, 255}, 0, "right stroke of H");
    ExpectNear(At(303, 404), {0, 0, 128, 255}, 0, "inside H");
    // Nothing around the line.
    for (auto [x, y] : {std::pair{299, 405}, {316, 405}, {305, 399}, {305, 414}})
        ExpectNear(At(x, y), {0, 0, 0, 255}, 0, "around the line");
    // Printing leaves the device's states as they were.
    EXPECT_EQ(Dev().GetRenderState(RenderState::ZEnable), 1u);
    EXPECT_EQ(Dev().GetTexture(0), nullptr);
}

TEST_F(DeviceDisplayTest, MipLevelsAndLinesDraw) {
    Device& d = Dev();
    auto tex = d.CreateTexture(8, 8, PixelFormat::A4R4G4B4, 0, 0);
    ASSERT_TRUE(tex);
    ASSERT_EQ(tex->Levels(), 4);
    // Each level a different colour: the 1 x 1 level is blue.
    const uint16_t colours[4] = {0xFF00, 0xF0F0, 0xF00F, 0xF00F};
    for (int l = 0; l < 4; ++l) {
        LockedRect r = tex->Lock(l);
        ASSERT_NE(r.bits, nullptr);
        for (int i = 0; i < r.width * r.height; ++i) static_cast<uint16_t*>(r.bits)[i] = colours[l];
        tex->Unlock(l);
    }
    d.SetRenderState(RenderState::Lighting, 0);
    d.SetRenderState(RenderState::ZEnable, 0);
    d.SetStageState(0, StageState::MipFilter, FilterPoint);
    d.SetTexture(0, tex.get());
    // 8 x 8 texels on 1 x 1 pixel: the smallest level.
    Quad(10, 10, 11, 11, MakeColor(255, 255, 255));
    // Full size: level 0.
    Quad(20, 20, 28, 28, MakeColor(255, 255, 255));
    d.SetTexture(0, nullptr);
    ColouredVertex line[2] = {{-1, 0.5f, 0.5f, MakeColor(0, 255, 255)}, {1, 0.5f, 0.5f, MakeColor(0, 255, 255)}};
    d.DrawPrimitive(Primitive::LineList, FvfColoured, line, 2);
    Read();
    ExpectNear(At(10, 10), {0, 0, 255, 255}, 0, "smallest level");
    ExpectNear(At(24, 24), {255, 0, 0, 255}, 0, "level 0");
    int cyan = 0;
    for (int y = 188; y < 196; ++y)
        if (At(600, y).g == 255 && At(600, y).b == 255) ++cyan;
    EXPECT_GE(cyan, 1) << "the line across the upper half";
}

TEST_F(DeviceDisplayTest, SavedFrameMatchesTheReadBack) {
    Dev().Clear(ClearTarget, MakeColor(1, 2, 3), 1.0f);
    std::string path = ::testing::TempDir() + "gfx_frame.bmp";
    ASSERT_TRUE(window_->SaveFrame(path));
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::vector<uint8_t> bytes(60);
    ASSERT_EQ(std::fread(bytes.data(), 1, 60, f), 60u);
    std::fclose(f);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[18] | bytes[19] << 8, 1024);
    EXPECT_EQ(bytes[22] | bytes[23] << 8, 768);
    EXPECT_EQ(bytes[54], 3);  // first pixel blue, green, red
    EXPECT_EQ(bytes[55], 2);
    EXPECT_EQ(bytes[56], 1);
    std::remove(path.c_str());
    std::string png = ::testing::TempDir() + "gfx_frame.png";
    ASSERT_TRUE(window_->SaveFrame(png));
    std::remove(png.c_str());
    window_->Present();
}

TEST_F(DeviceDisplayTest, ASavedFrameIsOpaqueWhateverAlphaTheFrameHolds) {
    // Drawn off-screen (a frame drawn on a screen without alpha has none).
    Dev().SetLeanSteps(Device::LeanAll & ~uint32_t(Device::LeanDirectShow));
    window_->Present();
    Dev().Clear(ClearTarget, MakeColor(10, 20, 30, 200), 1.0f);
    std::vector<uint8_t> frame;
    window_->ReadFrame(frame);
    ASSERT_FALSE(frame.empty());
    EXPECT_EQ(frame[3], 200);  // the frame keeps its alpha; only the file drops it
    std::string png = ::testing::TempDir() + "gfx_alpha_frame.png";
    ASSERT_TRUE(window_->SaveFrame(png));
    std::unique_ptr<kit::Image> saved = kit::ReadPng(png);
    std::remove(png.c_str());
    ASSERT_NE(saved, nullptr);
    ASSERT_EQ(saved->width, 1024);
    EXPECT_FALSE(saved->has_alpha);
    const uint8_t* p = saved->Pixel(512, 384);
    EXPECT_EQ(p[0], 10);
    EXPECT_EQ(p[1], 20);
    EXPECT_EQ(p[2], 30);
    EXPECT_EQ(p[3], 255);
    Dev().SetLeanSteps(Device::LeanAll);
    window_->Present();
}

// A texture of varied colours and alphas, for the draws below.
std::unique_ptr<Texture> Gradient(Device& d) {
    auto tex = d.CreateTexture(4, 4, PixelFormat::A4R4G4B4, 1, 0);
    if (!tex) return tex;
    LockedRect r = tex->Lock(0);
    auto* texels = static_cast<uint16_t*>(r.bits);
    for (int i = 0; i < 16; ++i) texels[i] = uint16_t((i * 0x1111 + 0x0357 * (i & 3)) & 0xFFFF);
    tex->Unlock(0);
    return tex;
}

TEST_F(DeviceDisplayTest, ABlendedDrawAtAlphaZeroIsLeftOutAndChangesNothing) {
    Device& d = Dev();
    auto tex = Gradient(d);
    ASSERT_TRUE(tex);
    Quad(100, 100, 300, 200, MakeColor(200, 120, 40));
    Read();
    const std::vector<uint8_t> before = frame_;
    d.SetRenderState(RenderState::ZEnable, 0);
    d.SetRenderState(RenderState::AlphaBlendEnable, 1);
    d.SetRenderState(RenderState::SrcBlend, BlendSrcAlpha);
    d.SetRenderState(RenderState::DestBlend, BlendInvSrcAlpha);
    d.SetStageState(0, StageState::AlphaOp, OpModulate);
    d.SetStageState(0, StageState::AlphaArg1, ArgDiffuse);
    d.SetStageState(0, StageState::AlphaArg2, ArgTexture);
    d.SetTexture(0, tex.get());
    for (bool plain : {true, false}) {
        d.SetPlainDrawing(plain);
        const DrawCounts start = d.Counts();
        Quad(0, 0, 1024, 768, MakeColor(0, 0, 0, 0));
        const DrawCounts end = d.Counts();
        // Drawn the plain way it runs, and still changes nothing.
        EXPECT_EQ(end.draws - start.draws, plain ? 1 : 0);
        EXPECT_EQ(end.skipped - start.skipped, plain ? 0 : 1);
        Read();
        EXPECT_TRUE(frame_ == before) << (plain ? "plain" : "lean");
    }
    // One vertex above alpha 0 is drawn.
    const DrawCounts start = d.Counts();
    ScreenVertex v[3] = {{0, 0, 0, 1, MakeColor(0, 0, 0, 0), 0, 0},
                         {600, 0, 0, 1, MakeColor(0, 0, 0, 0), 1, 0},
                         {0, 600, 0, 1, MakeColor(0, 0, 0, 255), 0, 1}};
    d.DrawPrimitive(Primitive::TriangleList, FvfScreen, v, 3);
    EXPECT_EQ(d.Counts().draws - start.draws, 1);
    Read();
    EXPECT_FALSE(frame_ == before);
}

// Every kind of stage, alpha test and fog the game sets, drawn once through
// the general program and once through those made for each draw: the same
// frame.
TEST_F(DeviceDisplayTest, ProgramsMadeForADrawDrawAsTheGeneralOne) {
    Device& d = Dev();
    auto tex = Gradient(d);
    ASSERT_TRUE(tex);
    using Setup = std::function<void(Device&)>;
    bool white = false;  // opaque white vertex colours, the lean way's own program
    auto stage = [](int i, uint32_t op, uint32_t a1, uint32_t a2, uint32_t aop, uint32_t aa1, uint32_t aa2) {
        return [=](Device& dev) {
            dev.SetStageState(i, StageState::ColorOp, op);
            dev.SetStageState(i, StageState::ColorArg1, a1);
            dev.SetStageState(i, StageState::ColorArg2, a2);
            dev.SetStageState(i, StageState::AlphaOp, aop);
            dev.SetStageState(i, StageState::AlphaArg1, aa1);
            dev.SetStageState(i, StageState::AlphaArg2, aa2);
        };
    };
    const Setup setups[] = {
        stage(0, OpModulate, ArgTexture, ArgDiffuse, OpModulate, ArgTexture, ArgDiffuse),
        stage(0, OpSelectArg1, ArgDiffuse, ArgTexture, OpSelectArg1, ArgDiffuse, ArgTexture),
        stage(0, OpSelectArg2, ArgDiffuse, ArgTexture, OpSelectArg2, ArgDiffuse, ArgTexture),
        stage(0, OpModulate2x, ArgTexture, ArgDiffuse, OpModulate4x, ArgTexture, ArgDiffuse),
        stage(0, OpAdd, ArgTexture, ArgDiffuse, OpAddSigned, ArgTexture, ArgDiffuse),
        stage(0, OpDisable, ArgTexture, ArgDiffuse, OpDisable, ArgTexture, ArgDiffuse),
        [&](Device& dev) {
            stage(0, OpModulate, ArgTexture, ArgDiffuse, OpSelectArg1, ArgTexture, ArgDiffuse)(dev);
            stage(1, OpAddSigned, ArgTexture, ArgCurrent, OpModulate, ArgCurrent, ArgTexture)(dev);
            dev.SetTexture(1, tex.get());
        },
        [&](Device& dev) {
            stage(0, OpModulate, ArgTexture, ArgDiffuse, OpSelectArg1, ArgTexture, ArgDiffuse)(dev);
            stage(1, OpModulate, ArgTexture, ArgCurrent, OpDisable, ArgCurrent, ArgTexture)(dev);
        },
        [](Device& dev) {
            dev.SetRenderState(RenderState::AlphaTestEnable, 1);
            dev.SetRenderState(RenderState::AlphaFunc, CmpGreater);
            dev.SetRenderState(RenderState::AlphaRef, 100);
        },
        [](Device& dev) {
            dev.SetRenderState(RenderState::FogEnable, 1);
            dev.SetRenderState(RenderState::FogTableMode, FogLinear);
            dev.SetRenderState(RenderState::FogColor, MakeColor(90, 160, 220));
            dev.SetRenderStateF(RenderState::FogStart, 0.5f);
            dev.SetRenderStateF(RenderState::FogEnd, 3.0f);
        },
        [](Device& dev) {
            dev.SetRenderState(RenderState::AlphaBlendEnable, 1);
            dev.SetRenderState(RenderState::SrcBlend, BlendSrcAlpha);
            dev.SetRenderState(RenderState::DestBlend, BlendInvSrcAlpha);
            dev.SetRenderState(RenderState::ShadeMode, ShadeFlat);
        },
        [&](Device& dev) {
            stage(0, OpModulate, ArgTexture, ArgDiffuse, OpModulate, ArgTexture, ArgDiffuse)(dev);
            white = true;
        },
    };
    std::vector<uint8_t> frames[2];
    for (bool plain : {true, false}) {
        d.SetPlainDrawing(plain);
        d.Clear(ClearTarget | ClearZBuffer, MakeColor(30, 60, 90), 1.0f);
        int n = 0;
        for (const Setup& setup : setups) {
            ResetStates();
            d.SetRenderState(RenderState::ZEnable, 0);
            d.SetRenderState(RenderState::Lighting, 0);
            d.SetTexture(0, tex.get());
            d.SetViewport({(n % 4) * 256, (n / 4) * 256, 256, 256, 0, 1});
            white = false;
            setup(d);
            const float x = float((n % 4) * 256), y = float((n / 4) * 256);
            const Color c0 = white ? 0xFFFFFFFFu : MakeColor(250, 20, 90, 40);
            const Color c1 = white ? 0xFFFFFFFFu : MakeColor(10, 240, 130, 250);
            ScreenVertex v[4] = {{x + 8, y + 8, 0.2f, 1.0f, c0, 0, 0},
                                 {x + 248, y + 8, 0.5f, 0.5f, c1, 1, 0},
                                 {x + 8, y + 248, 0.5f, 0.4f, c1, 0, 1},
                                 {x + 248, y + 248, 0.9f, 0.25f, c0, 1, 1}};
            uint16_t idx[6] = {0, 3, 2, 0, 1, 3};
            d.DrawIndexedPrimitive(Primitive::TriangleList, FvfScreen, v, 4, idx, 6);
            ++n;
        }
        d.SetViewport({0, 0, 1024, 768, 0, 1});
        Read();
        frames[plain] = frame_;
    }
    d.SetPlainDrawing(false);
    ASSERT_EQ(frames[0].size(), frames[1].size());
    // The shader compiler may order an add-signed sum differently once its
    // op is a constant: a last-bit rounding, never more.
    int largest = 0;
    for (size_t i = 0; i < frames[0].size(); ++i)
        largest = std::max(largest, std::abs(int(frames[0][i]) - int(frames[1][i])));
    EXPECT_LE(largest, 1);
}


// Lit, textured quads in a row under one camera, each placed by its own
// world transform (turned, scaled, moved): those alike but for the world go
// to GL as one draw, a change of texture between them starts another, and
// the frame is the one drawn a quad a draw, order kept where they overlap
// blended. A texture written between two held draws shows its old texels
// in the first.
TEST_F(DeviceDisplayTest, SmallDrawsAlikeButForTheirWorldGoAsOneWithTheSamePicture) {
    Device& d = Dev();
    auto red = d.CreateTexture(1, 1, PixelFormat::A8R8G8B8, 1, 0);
    auto green = d.CreateTexture(1, 1, PixelFormat::A8R8G8B8, 1, 0);
    ASSERT_TRUE(red && green);
    auto fill = [](Texture& t, uint32_t argb) {
        LockedRect r = t.Lock(0);
        std::memcpy(r.bits, &argb, 4);
        t.Unlock(0);
    };
    static const LitTexturedVertex quad[4] = {{-1, -1, 0, 0, 0, -1, 0, 0}, {1, -1, 0, 0, 0, -1, 1, 0},
                                              {-1, 1, 0, 0, 0, -1, 0, 1}, {1, 1, 0, 0, 0, -1, 1, 1}};
    static const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    auto draw = [&](float x, float y, float turn, float scale, Texture* t) {
        d.SetTexture(0, t);
        d.SetTransform(Transform::World, ScalingMatrix(scale, scale, scale) * RotationYawPitchRoll(0, 0, turn) *
                                             TranslationMatrix(x, y, 0));
        d.DrawIndexedPrimitive(Primitive::TriangleList, FvfLitTextured, quad, 4, indices, 6);
    };
    struct Frame {
        std::vector<uint8_t> pixels;
        int64_t draws;
    };
    auto scene = [&](uint32_t steps) {
        d.SetLeanSteps(steps);
        d.Clear(ClearTarget | ClearZBuffer, MakeColor(0, 0, 0), 1.0f);
        FrontLitScene(0, {1, 1, 1, 0.5f}, {0.2f, 0.2f, 0.2f, 1}, MakeColor(40, 40, 40));
        d.SetRenderState(RenderState::ZEnable, 0);
        d.SetRenderState(RenderState::CullMode, CullNone);
        d.SetRenderState(RenderState::AlphaBlendEnable, 1);
        d.SetRenderState(RenderState::SrcBlend, BlendSrcAlpha);
        d.SetRenderState(RenderState::DestBlend, BlendInvSrcAlpha);
        d.SetStageState(0, StageState::ColorArg2, ArgDiffuse);
        d.SetStageState(0, StageState::AlphaOp, OpSelectArg2);
        d.SetStageState(0, StageState::AlphaArg2, ArgDiffuse);
        fill(*red, 0xFFFF0000u);
        const int64_t start = d.Counts().draws;
        draw(-4, 0, 0.3f, 0.8f, red.get());
        draw(-2, 1, -0.5f, 1.2f, red.get());
        draw(-1, 1, 0, 1.0f, green.get());
        // Over the green one, blended: drawn before it, it would show less.
        draw(-0.5f, 0.5f, 0.7f, 1.0f, red.get());
        draw(2, -1, 1.1f, 0.6f, red.get());
        // Blue from here on; the quads already held stay red.
        fill(*red, 0xFF0000FFu);
        draw(3, 1, 0, 0.7f, red.get());
        d.SetLeanSteps(Device::LeanAll);
        Frame f;
        // The read sends the last quad.
        window_->ReadFrame(f.pixels);
        f.draws = d.Counts().draws - start;
        return f;
    };
    fill(*green, 0xFF00FF00u);
    const Frame each = scene(Device::LeanAll & ~uint32_t(Device::LeanBatch));
    const Frame batched = scene(Device::LeanAll);
    EXPECT_EQ(each.draws, 6);
    // Red, red | green | red, red | blue.
    EXPECT_EQ(batched.draws, 4);
    ASSERT_EQ(each.pixels.size(), batched.pixels.size());
    // The world transform on the processor rounds otherwise than on the
    // GPU: a pixel on an edge may fall to the other side.
    int differ = 0, worst = 0;
    for (size_t i = 0; i < each.pixels.size(); ++i) {
        const int diff = std::abs(int(each.pixels[i]) - int(batched.pixels[i]));
        if (diff == 0) continue;
        ++differ;
        worst = std::max(worst, diff);
    }
    EXPECT_LE(differ, 40) << "worst " << worst;
    frame_ = batched.pixels;
    // 70.3 pixels a unit. Half red over half green over black.
    ExpectNear(At(498, 370), {128, 64, 0, 255}, 2, "the fourth quad over the third");
    ExpectNear(At(231, 384), {128, 0, 0, 255}, 2, "the first quad");
    ExpectNear(At(653, 454), {128, 0, 0, 255}, 2, "the fifth quad, held when its texture changed");
    ExpectNear(At(723, 314), {0, 0, 128, 255}, 2, "the last quad");
}

// Shown as drawn, a frame goes straight to the window's back buffer with no
// copy of its own: the same picture as the one drawn off-screen and copied,
// through reads and presents, and a gamma ramp set meanwhile still reaches
// the screen.
TEST_F(DeviceDisplayTest, AFrameDrawnWhereItIsShownShowsTheSamePicture) {
    Device& d = Dev();
    auto scene = [&]() {
        d.Clear(ClearTarget | ClearZBuffer, MakeColor(20, 40, 60), 1.0f);
        Quad(100, 100, 600, 400, MakeColor(200, 120, 40), 0.5f);
        d.SetRenderState(RenderState::AlphaBlendEnable, 1);
        d.SetRenderState(RenderState::SrcBlend, BlendSrcAlpha);
        d.SetRenderState(RenderState::DestBlend, BlendInvSrcAlpha);
        d.SetStageState(0, StageState::AlphaArg1, ArgDiffuse);
        Quad(300, 200, 900, 700, MakeColor(40, 200, 90, 128), 0.25f);
        d.SetStageState(0, StageState::AlphaArg1, ArgTexture);
        d.SetRenderState(RenderState::AlphaBlendEnable, 0);
    };
    std::vector<uint8_t> offScreen, offPresented, direct, directPresented;
    int w = 0, h = 0;
    d.SetLeanSteps(Device::LeanAll & ~uint32_t(Device::LeanDirectShow));
    window_->Present();
    scene();
    window_->ReadFrame(offScreen);
    window_->ReadPresented(offPresented, w, h);
    d.SetLeanSteps(Device::LeanAll);
    // The present before chooses where the next frame is drawn.
    window_->Present();
    scene();
    window_->ReadFrame(direct);
    window_->ReadPresented(directPresented, w, h);
    ASSERT_EQ(offScreen.size(), direct.size());
    auto sameColours = [](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); i += 4)
            if (a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2]) return false;
        return true;
    };
    EXPECT_TRUE(sameColours(offScreen, direct));
    EXPECT_TRUE(sameColours(offPresented, directPresented));
    // Drawn on a screen that keeps no alpha, the frame has none either.
    const size_t blended = (size_t(300) * 1024 + 500) * 4 + 3;
    EXPECT_EQ(offScreen[blended], 191);
    EXPECT_EQ(direct[blended], 255) << "not drawn on the screen";
    frame_ = direct;
    ExpectNear(At(150, 150), {200, 120, 40, 255}, 1, "opaque quad");
    ExpectNear(At(500, 300), {120, 160, 65, 255}, 2, "blended over it");
    ExpectNear(At(50, 50), {20, 40, 60, 255}, 0, "clear");
    // A ramp set after a frame drawn on the screen applies at its present.
    window_->Present();
    scene();
    GammaRamp dark = GammaRamp::Identity();
    for (int i = 0; i < 256; ++i) dark.red[i] = dark.green[i] = dark.blue[i] = uint16_t(i * 257 / 2);
    ASSERT_TRUE(d.SetGammaRamp(dark));
    std::vector<uint8_t> ramped;
    window_->ReadPresented(ramped, w, h);
    ASSERT_EQ(ramped.size(), direct.size());
    EXPECT_NEAR(ramped[(size_t(150) * 1024 + 150) * 4], 100, 1);
    EXPECT_NEAR(ramped[(size_t(50) * 1024 + 50) * 4 + 2], 30, 1);
    d.SetGammaRamp(GammaRamp::Identity());
    window_->Present();
}

}  // namespace
