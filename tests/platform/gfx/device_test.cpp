// The device's state, state blocks, formats and visibility, through the
// recording device (no display needed).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "gfx/charset.h"
#include "gfx/immediate.h"
#include "gfx/recording_device.h"

namespace {

using namespace gfx;

// Drives a RecordingDevice through state changes, resource creation and draws, then compares its
// getters, call log and recorded draws with literal values. Each test builds its own device, so no
// state passes from one to the next. Tests that compare the log clear it after their set-up, so
// that it holds just the calls under test. The later tests fill a DeviceState by hand, describe a
// vertex format as a VertexLayout and ask questions of the two together with raw vertices: whether
// a draw changes pixels, needs its blend, has white vertices or is touched by fog.
TEST(StateBlockTest, ApplyRestoresWhatCaptureSaw) {
    RecordingDevice d;
    // From here to EndStateBlock the setters go into the block. They decide which states it
    // covers; the values given here are replaced by the later capture.
    d.BeginStateBlock();
    d.SetRenderState(RenderState::ZEnable, 0);
    d.SetRenderState(RenderState::SrcBlend, BlendSrcAlpha);
    d.SetStageState(1, StageState::ColorOp, OpModulate);
    d.SetTransform(Transform::World, TranslationMatrix(1, 2, 3));
    d.LightEnable(2, true);
    StateBlockHandle block = d.EndStateBlock();
    ASSERT_NE(block, 0u);
    // Recording does not change the device.
    EXPECT_EQ(d.GetRenderState(RenderState::ZEnable), 1u);
    // Stage 1 starts out disabled, so reading OpModulate here would mean that the recording had
    // leaked into the device.
    EXPECT_EQ(d.GetStageState(1, StageState::ColorOp), uint32_t(OpDisable));
    EXPECT_FALSE(d.IsLightEnabled(2));

    // Capture the current values of the recorded states, change, apply.
    d.SetRenderState(RenderState::SrcBlend, BlendDestColor);
    // Capturing keeps the block's list of states but takes their values from the device: ZEnable
    // was recorded as 0 and becomes 1, SrcBlend was recorded as BlendSrcAlpha and becomes
    // BlendDestColor.
    ASSERT_TRUE(d.CaptureStateBlock(block));
    // Each state in the block is now moved away from its captured value, so that a state which the
    // apply skipped would show up below.
    d.SetRenderState(RenderState::ZEnable, 0);
    d.SetRenderState(RenderState::SrcBlend, BlendZero);
    d.SetRenderState(RenderState::FogEnable, 1);  // not in the block
    d.SetStageState(1, StageState::ColorOp, OpAdd);
    d.SetTransform(Transform::World, ScalingMatrix(2, 2, 2));
    d.LightEnable(2, true);
    ASSERT_TRUE(d.ApplyStateBlock(block));
    EXPECT_EQ(d.GetRenderState(RenderState::ZEnable), 1u);
    EXPECT_EQ(d.GetRenderState(RenderState::SrcBlend), uint32_t(BlendDestColor));
    EXPECT_EQ(d.GetRenderState(RenderState::FogEnable), 1u);
    EXPECT_EQ(d.GetStageState(1, StageState::ColorOp), uint32_t(OpDisable));
    // The world matrix was set only while recording, so the capture saw the identity the device
    // began with, not the translation.
    EXPECT_EQ(d.GetTransform(Transform::World), Matrix());
    EXPECT_FALSE(d.IsLightEnabled(2));

    d.DeleteStateBlock(block);
    // A deleted handle and one that was never given out are both answered with false.
    EXPECT_FALSE(d.ApplyStateBlock(block));
    EXPECT_FALSE(d.CaptureStateBlock(12345));
}

TEST(StateBlockTest, ADestroyedTextureLeavesStagesAndBlocks) {
    RecordingDevice d;
    auto tex = d.CreateTexture(4, 4, PixelFormat::R5G6B5, 1, 0);
    d.BeginStateBlock();
    // The block records the raw pointer. The owner is still tex, and neither the block nor a stage
    // keeps the texture alive.
    d.SetTexture(0, tex.get());
    StateBlockHandle block = d.EndStateBlock();
    d.SetTexture(1, tex.get());
    // The texture ends here while stage 1 and the block still refer to it. Its end must clear
    // both, or they would keep a dangling pointer.
    tex.reset();
    EXPECT_EQ(d.GetTexture(1), nullptr);
    // Stage 0 was never set outside the recording, so this checks that applying the block does not
    // bring the dead pointer onto a stage.
    d.ApplyStateBlock(block);
    EXPECT_EQ(d.GetTexture(0), nullptr);
}

TEST(RecordingDeviceTest, ListsTheCallsOfASmallDrawingInOrder) {
    RecordingDevice d;
    auto tex = d.CreateTexture(8, 8, PixelFormat::A4R4G4B4, 1, 0);
    // The expected list starts at Clear, so anything logged while creating the texture has to go
    // first.
    d.ClearLog();
    d.Clear(ClearTarget | ClearZBuffer, MakeColor(1, 2, 3), 1.0f);
    d.BeginScene();
    d.SetRenderState(RenderState::ZEnable, 0);
    d.SetStageState(0, StageState::ColorOp, OpModulate);
    d.SetTexture(0, tex.get());
    ScreenVertex v[4] = {};
    // Two triangles, 0-3-2 and 0-1-3, share the edge between corners 0 and 3 and so cover the quad
    // with four vertices.
    uint16_t idx[6] = {0, 3, 2, 0, 1, 3};
    d.DrawIndexedPrimitive(Primitive::TriangleList, FvfScreen, v, 4, idx, 6);
    ColouredVertex line[2] = {};
    // The last argument counts vertices, not primitives: 2 here is a single line.
    d.DrawPrimitive(Primitive::LineList, FvfColoured, line, 2);
    d.EndScene();
    // The log prints states by name but their values as numbers, so OpModulate reads as 4. The
    // colour is printed as alpha, red, green, blue, and MakeColor without a fourth argument gives
    // alpha ff.
    std::vector<std::string> want = {
        "Clear 3 ff010203 1",
        "BeginScene",
        "SetRenderState ZEnable 0",
        "SetStageState 0 ColorOp 4",
        "SetTexture 0 texture1",
        "DrawIndexedPrimitive TriangleList fvf=0x144 vertices=4 indices=6",
        "DrawPrimitive LineList fvf=0x42 vertices=2",
        "EndScene",
    };
    EXPECT_EQ(d.Calls(), want);
    ASSERT_EQ(d.Draws().size(), 2u);
    // A recorded draw holds its indices and vertices itself. The vertices are kept as raw bytes,
    // so their size is 4 * 28 = 112 and not 4.
    EXPECT_EQ(d.Draws()[0].indices, std::vector<uint16_t>(idx, idx + 6));
    EXPECT_EQ(d.Draws()[0].vertices.size(), 4 * sizeof(ScreenVertex));
    // Each draw also carries the device state as it stood at the call, which lets a test look at
    // it after later calls have changed the device.
    EXPECT_EQ(d.Draws()[0].state.texture[0], tex.get());
    EXPECT_EQ(d.Draws()[1].state.render[size_t(RenderState::ZEnable)], 0u);
}

TEST(RecordingDeviceTest, RefusesDrawsOutsideAVertexBuffer) {
    RecordingDevice d;
    auto vb = d.CreateVertexBuffer(FvfColouredTextured, 10);
    ASSERT_TRUE(vb);
    EXPECT_EQ(vb->Stride(), 24);
    auto* v = static_cast<ColouredTexturedVertex*>(vb->Lock(true));
    ASSERT_NE(v, nullptr);
    // Vertex 9 is the last of the ten. Its x is the mark that shows below which part of the buffer
    // was drawn.
    v[9].x = 5;
    vb->Unlock();
    d.ClearLog();
    // Start 7 and count 3 end exactly at the buffer's 10 vertices and are accepted. The next call
    // starts at 8, would need 11 and is refused.
    d.DrawPrimitiveVB(Primitive::TriangleList, *vb, 7, 3);
    d.DrawPrimitiveVB(Primitive::TriangleList, *vb, 8, 3);
    uint16_t idx[3] = {0, 1, 2};
    // The indices reach only vertices 0 to 2; it is the stated range of 11 vertices that goes past
    // the buffer and gets the call refused.
    d.DrawIndexedPrimitiveVB(Primitive::TriangleList, *vb, 0, 11, idx, 3);
    // A refused draw still leaves a line in the log but adds nothing to Draws, hence three calls
    // and one draw.
    ASSERT_EQ(d.Calls().size(), 3u);
    EXPECT_EQ(d.Calls()[1], "DrawPrimitiveVB refused");
    EXPECT_EQ(d.Calls()[2], "DrawIndexedPrimitiveVB refused");
    ASSERT_EQ(d.Draws().size(), 1u);
    float x;
    // The draw began at vertex 7, so vertex 9 is the third one copied and starts at byte 2 * 24 =
    // 48. The copy through memcpy avoids reading a float straight out of a byte array.
    std::memcpy(&x, &d.Draws()[0].vertices[2 * 24], 4);
    EXPECT_EQ(x, 5);
    // A vertex has either a world position or a transformed one. Asking for both gives no buffer.
    EXPECT_FALSE(d.CreateVertexBuffer(FvfXyz | FvfXyzRhw, 4));
}

TEST(SavedStatesTest, PutsBackWhatItChangedLastFirstWhenItEnds) {
    RecordingDevice d;
    auto tex = d.CreateTexture(8, 8, PixelFormat::A4R4G4B4, 1, 0);
    // These are the values the guard must find and put back. Each differs from what is set inside
    // the block, so a missing restore cannot go unseen.
    d.SetRenderState(RenderState::SrcBlend, BlendOne);
    d.SetRenderState(RenderState::ZWriteEnable, 1);
    d.SetStageState(1, StageState::AlphaOp, OpAdd);
    d.SetTexture(0, tex.get());
    const Matrix world = TranslationMatrix(1, 2, 3);
    d.SetTransform(Transform::World, world);
    d.SetViewport({10, 20, 300, 200, 0, 1});
    d.ClearLog();
    {
        // The guard has a scope of its own because its destructor does the restoring; the checks
        // have to come after the closing brace.
        SavedStates saved(d);
        saved.Set(RenderState::SrcBlend, BlendZero);
        saved.Set(1, StageState::AlphaOp, OpModulate);
        saved.Set(RenderState::SrcBlend, BlendSrcColor);  // noted once, as found
        // Keep notes the current value without changing it, so that the direct write on the next
        // line, which the guard does not see, is undone as well.
        saved.Keep(RenderState::ZWriteEnable);
        d.SetRenderState(RenderState::ZWriteEnable, 0);   // changed below the block
        saved.SetTexture(0, nullptr);
        saved.Set(Transform::World, ScalingMatrix(2, 2, 2));
        saved.SetViewport({0, 0, 64, 64, 0, 1});
        d.SetRenderState(RenderState::FogEnable, 1);     // not noted: stays
        // Clearing the log as the last step in the scope leaves only the calls made by the
        // destructor.
        d.ClearLog();
    }
    // The list runs backwards through the order in which states were first noted, from the
    // viewport to SrcBlend. SrcBlend was set twice but appears once, with 2 for the BlendOne found
    // at the start and not the BlendZero set in between.
    const std::vector<std::string> want = {
        "SetViewport 10 20 300 200",
        "SetTransform World",
        "SetTexture 0 texture1",
        "SetRenderState ZWriteEnable 1",
        "SetStageState 1 AlphaOp 7",
        "SetRenderState SrcBlend 2",
    };
    EXPECT_EQ(d.Calls(), want);
    EXPECT_EQ(d.GetTransform(Transform::World), world);
    EXPECT_EQ(d.GetRenderState(RenderState::FogEnable), 1u);
}

TEST(SavedStatesTest, NestedBlocksEndInnerFirstAndKeptStatesComeBackUnchanged) {
    RecordingDevice d;
    d.SetRenderState(RenderState::CullMode, CullCW);
    // Address stands for both axes: setting it also writes AddressU and AddressV, which is why the
    // checks below read the single axes.
    d.SetStageState(0, StageState::Address, AddressWrap);
    d.SetStageState(0, StageState::MinFilter, FilterLinear);
    Material red;
    red.diffuse = {1, 0, 0, 1};
    d.SetMaterial(red);
    {
        SavedStates outer(d);
        outer.Set(RenderState::CullMode, CullNone);
        // Several states of one stage are noted in one call, again without changing them. The
        // inner guard and a direct write then change them.
        outer.Keep(0, {StageState::Address, StageState::MinFilter});
        outer.KeepMaterial();
        {
            // The inner guard notes what the outer one has set, CullNone for instance, and not the
            // values from before both. The guards must therefore end inner first, which the nested
            // scopes ensure.
            SavedStates inner(d);
            inner.Set(RenderState::CullMode, CullCCW);
            inner.Set(0, StageState::Address, AddressClamp);
            Material blue;
            blue.diffuse = {0, 0, 1, 1};
            inner.SetMaterial(blue);
            EXPECT_EQ(d.GetStageState(0, StageState::AddressV), uint32_t(AddressClamp));
        }
        // With the inner guard gone the device is back at the outer guard's state: CullNone,
        // wrapped addresses and the red material.
        EXPECT_EQ(d.GetRenderState(RenderState::CullMode), uint32_t(CullNone));
        EXPECT_EQ(d.GetStageState(0, StageState::AddressV), uint32_t(AddressWrap));
        EXPECT_EQ(d.GetMaterial().diffuse.r, 1.0f);
        // This bypasses both guards. It is undone only because the outer guard kept MinFilter
        // beforehand.
        d.SetStageState(0, StageState::MinFilter, FilterPoint);
        // The inner guard's calls are dropped here, so that the list below is the outer guard's
        // restoring alone.
        d.ClearLog();
    }
    EXPECT_EQ(d.GetRenderState(RenderState::CullMode), uint32_t(CullCW));
    EXPECT_EQ(d.GetStageState(0, StageState::AddressU), uint32_t(AddressWrap));
    EXPECT_EQ(d.GetStageState(0, StageState::MinFilter), uint32_t(FilterLinear));
    EXPECT_EQ(d.GetMaterial().diffuse.r, 1.0f);
    EXPECT_EQ(d.GetMaterial().diffuse.b, 0.0f);
    // Every noted state is set back, even one left as found.
    const std::vector<std::string> want = {
        "SetMaterial diffuse=1,0,0,1",
        "SetStageState 0 MinFilter 3",
        "SetStageState 0 Address 1",
        "SetStageState 0 AddressU 1",
        "SetStageState 0 AddressV 1",
        "SetRenderState CullMode 2",
    };
    // Address must come back before AddressU and AddressV. Setting it overwrites both axes, so in
    // the other order two axes with different values would end up the same.
    EXPECT_EQ(d.Calls(), want);
}

TEST(VertexFormatTest, LayoutsOfTheFormatsWeDraw) {
    // The numbers are byte offsets from the start of a vertex, with -1 for a part the format
    // lacks. A lit vertex has 12 bytes of position and 12 of normal, so its texture coordinates
    // start at 24; one pair makes 32 bytes and three pairs 48. A screen vertex has a fourth
    // position float, which moves its colour to 16.
    struct Case {
        uint32_t fvf;
        int stride, normal, diffuse, tex, texCount;
        bool pre;
    } cases[] = {
        {FvfColoured, 16, -1, 12, -1, 0, false},
        {FvfColouredTextured, 24, -1, 12, 16, 1, false},
        {FvfLitTextured, 32, 12, -1, 24, 1, false},
        {FvfLitTextured3, 48, 12, -1, 24, 3, false},
        {FvfScreen, 28, -1, 16, 20, 1, true},
    };
    for (const Case& c : cases) {
        VertexLayout l;
        ASSERT_TRUE(DescribeVertexFormat(c.fvf, l)) << c.fvf;
        EXPECT_EQ(l.stride, c.stride) << c.fvf;
        EXPECT_EQ(l.normal, c.normal) << c.fvf;
        EXPECT_EQ(l.diffuse, c.diffuse) << c.fvf;
        EXPECT_EQ(l.tex, c.tex) << c.fvf;
        EXPECT_EQ(l.texCount, c.texCount) << c.fvf;
        EXPECT_EQ(l.preTransformed, c.pre) << c.fvf;
    }
    // Draws pass arrays of these structs as raw memory, so padding or a new field would put them
    // out of step with the stride of their format.
    EXPECT_EQ(sizeof(ScreenVertex), 28u);
    EXPECT_EQ(sizeof(LitTexturedVertex), 32u);
    VertexLayout l;
    // A format without a position is refused, and so is a transformed position with a normal,
    // since such vertices are not lit.
    EXPECT_FALSE(DescribeVertexFormat(FvfDiffuse, l));
    EXPECT_FALSE(DescribeVertexFormat(FvfXyzRhw | FvfNormal, l));
    EXPECT_FALSE(DescribeVertexFormat(FvfXyz | 0x400, l));
}

TEST(TextureTest, FormatsMipChainsAndTexels) {
    RecordingDevice d;
    // The walk the texture managers make: one without alpha, one with a
    // single alpha bit, one with more.
    std::vector<PixelFormat> formats = d.TextureFormats();
    // The order counts as well as the number: no alpha first, then the single bit 0x8000, then the
    // four bits 0xF000.
    ASSERT_EQ(formats.size(), 3u);
    EXPECT_EQ(DescribePixelFormat(formats[0]).alphaMask, 0u);
    EXPECT_EQ(DescribePixelFormat(formats[1]).alphaMask, 0x8000u);
    EXPECT_EQ(DescribePixelFormat(formats[2]).alphaMask, 0xF000u);

    // A level count of 0 asks for the whole mip chain, down to 1x1.
    auto tex = d.CreateTexture(16, 4, PixelFormat::A1R5G5B5, 0, 0);
    ASSERT_TRUE(tex);
    ASSERT_EQ(tex->Levels(), 5);  // 16x4 8x2 4x1 2x1 1x1
    // Each level halves both sides, but a side never falls below 1: at level 2 the height has gone
    // from 4 to 1 and stays there while the width goes on shrinking.
    EXPECT_EQ(tex->Width(2), 4);
    EXPECT_EQ(tex->Height(2), 1);
    EXPECT_EQ(tex->Width(4), 1);
    LockedRect r = tex->Lock(1);
    ASSERT_NE(r.bits, nullptr);
    // The pitch is in bytes: level 1 is 8 texels wide at 2 bytes each.
    EXPECT_EQ(r.pitch, 16);
    EXPECT_EQ(tex->Lock(1).bits, nullptr) << "locked twice";
    // The texel is put together as one alpha bit, then five bits each of red, green and blue:
    // alpha on, red 31, green 16, blue 0.
    static_cast<uint16_t*>(r.bits)[0] = 0x8000 | (31 << 10) | (16 << 5);
    tex->Unlock(1);
    // Reading widens five bits to eight over the full range, so 31 becomes 255 and 16 becomes 132.
    // A plain shift by three would give 248 and 128.
    EXPECT_EQ(tex->ReadTexel(1, 0, 0), MakeColor(255, 132, 0, 255));
    // The chain has levels 0 to 4. A level beyond it gives null bits, just as a second lock does,
    // and a texture with a zero side is not created at all.
    EXPECT_EQ(tex->Lock(9).bits, nullptr);
    EXPECT_FALSE(d.CreateTexture(0, 4, PixelFormat::R5G6B5, 1, 0));

    // A plain surface is never set on a stage.
    auto plain = d.CreateTexture(4, 4, PixelFormat::R5G6B5, 1, TexturePlain);
    d.SetTexture(0, plain.get());
    EXPECT_EQ(d.GetTexture(0), nullptr);
}

TEST(SphereVisibilityTest, SpheresAgainstTheClipPlanes) {
    RecordingDevice d;
    d.SetTransform(Transform::View, LookAtLH({0, 0, 0}, {0, 0, 1}, {0, 1, 0}));
    // The field of view is a quarter turn with square aspect, so at depth z the view reaches from
    // -z to z both sideways and upwards. Near and far planes are at 1 and 100.
    d.SetTransform(Transform::Projection, PerspectiveFovLH(1.5707963f, 1, 1, 100));
    // A bit is set when a sphere lies wholly beyond that plane. The distance to the left plane is
    // (x + z) / sqrt(2): for x -80 it is about -21, more than the radius 5, so the sphere is out.
    // For x -52 it is about -1.4, within the radius 3, so the sphere still counts as visible.
    Sphere spheres[] = {
        {{0, 0, 50}, 1},     // in front
        {{0, 0, -5}, 1},     // behind the camera
        {{0, 0, 200}, 10},   // past the far plane
        {{-80, 0, 50}, 5},   // far left
        {{0, 80, 50}, 5},    // above
        {{-52, 0, 50}, 3},   // straddles the left plane
    };
    uint32_t results[6];
    d.ComputeSphereVisibility(spheres, 6, results);
    EXPECT_EQ(results[0], 0u);
    // Behind the camera a sphere is outside the side planes too, so only the front bit is tested
    // and not the whole value.
    EXPECT_TRUE(results[1] & ClipFront);
    EXPECT_EQ(results[2], uint32_t(ClipBack));
    EXPECT_EQ(results[3], uint32_t(ClipLeft));
    EXPECT_EQ(results[4], uint32_t(ClipTop));
    EXPECT_EQ(results[5], 0u);
    // The world transform moves the spheres.
    d.SetTransform(Transform::World, TranslationMatrix(0, 0, -100));
    d.ComputeSphereVisibility(spheres, 1, results);
    EXPECT_TRUE(results[0] & ClipFront);
}

TEST(MatrixTest, RowVectorConventions) {
    // Vectors are rows multiplied from the left, so the left factor of a product acts first: turn,
    // then move. The reverse order would turn the offset as well.
    Matrix m = RotationYawPitchRoll(1.5707963f, 0, 0) * TranslationMatrix(1, 2, 3);
    // (0, 0, 1) turned a quarter about y becomes (1, 0, 0), then moved.
    float v[4] = {0, 0, 1, 1}, out[3];
    for (int c = 0; c < 3; ++c) {
        out[c] = 0;
        // k runs over the rows of the matrix. The translation sits in row 3 and takes effect
        // through v[3] = 1, giving (1, 0, 0) + (1, 2, 3) = (2, 2, 3).
        for (int k = 0; k < 4; ++k) out[c] += v[k] * m.m[k][c];
    }
    EXPECT_NEAR(out[0], 2, 1e-5);
    EXPECT_NEAR(out[1], 2, 1e-5);
    EXPECT_NEAR(out[2], 3, 1e-5);
}

TEST(MatrixTest, InverseUndoesScaleThenMoveAndRefusesFlatMatrices) {
    Matrix inverse;
    // The inverse takes the offset away before dividing by the scale, so its last row is -1/2,
    // -2/4, -3/8.
    ASSERT_TRUE(InvertMatrix(ScalingMatrix(2, 4, 8) * TranslationMatrix(1, 2, 3), inverse));
    // Moved back first, then scaled down.
    const float expected[4][4] = {{0.5f, 0, 0, 0}, {0, 0.25f, 0, 0}, {0, 0, 0.125f, 0}, {-0.5f, -0.5f, -0.375f, 1}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(inverse.m[r][c], expected[r][c], 1e-6) << r << "," << c;
    // A perspective and its inverse give back the identity.
    const Matrix projection = PerspectiveFovLH(1.0f, 4.0f / 3, 1, 3000);
    ASSERT_TRUE(InvertMatrix(projection, inverse));
    const Matrix product = projection * inverse;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(product.m[r][c], r == c ? 1 : 0, 1e-5) << r << "," << c;
    // The output gets a known value first, so that a failed call which wrote to it would be
    // noticed.
    inverse = Matrix::Identity();
    // A scale of 0 along y makes the determinant 0, and no inverse exists. Callers have to look at
    // the result, since the output then still holds its old value.
    EXPECT_FALSE(InvertMatrix(ScalingMatrix(1, 0, 1), inverse));
    EXPECT_EQ(inverse, Matrix::Identity()) << "left untouched";
}

TEST(DeviceTest, LightsViewportAddressAndGamma) {
    RecordingDevice d;
    Light l;
    l.type = LightType::Spot;
    // Light slots run from 0 to 15. Index 16 and a negative index are refused with false.
    EXPECT_TRUE(d.SetLight(15, l));
    EXPECT_FALSE(d.SetLight(16, l));
    EXPECT_FALSE(d.LightEnable(-1, true));
    Light back;
    ASSERT_TRUE(d.GetLight(15, back));
    EXPECT_EQ(back.type, LightType::Spot);
    // The viewport is cut to the 1024x768 target: 1024 - 900 leaves a width of 124 and 768 - 700 a
    // height of 68.
    d.SetViewport({900, 700, 500, 500, 0, 1});
    EXPECT_EQ(d.GetViewport(), (Viewport{900, 700, 124, 68, 0, 1}));
    d.SetStageState(1, StageState::Address, AddressClamp);
    EXPECT_EQ(d.GetStageState(1, StageState::AddressU), uint32_t(AddressClamp));
    EXPECT_EQ(d.GetStageState(1, StageState::AddressV), uint32_t(AddressClamp));
    // The link goes one way: Address writes both axes, but writing one axis leaves Address at the
    // value last set through it.
    d.SetStageState(1, StageState::AddressV, AddressMirror);
    EXPECT_EQ(d.GetStageState(1, StageState::Address), uint32_t(AddressClamp));
    GammaRamp ramp = GammaRamp::Identity();
    EXPECT_EQ(ramp.red[255], 65535);
    // One changed entry makes the ramp differ from the identity, so the comparison below cannot
    // pass on a default ramp.
    ramp.green[3] = 7;
    EXPECT_TRUE(d.SetGammaRamp(ramp));
    EXPECT_EQ(d.GetGammaRamp(), ramp);
}

TEST(CharSetTest, PrintsOneQuadACharacterAndRestoresStates) {
    RecordingDevice d;
    auto cs = CharSet::Create(d, MakeColor(255, 0, 0), MakeColor(0, 0, 0, 0));
    ASSERT_TRUE(cs);
    d.SetRenderState(RenderState::ZEnable, 1);
    d.ClearLog();
    // The control character counts as a character like the letters. Three characters at four
    // vertices and six indices each give the 12 and 18 below.
    cs->Print("ab\x01", 16, 28);
    ASSERT_EQ(d.Draws().size(), 1u);
    const RecordedDraw& draw = d.Draws()[0];
    EXPECT_EQ(draw.vertexCount, 12);
    EXPECT_EQ(draw.indices.size(), 18u);
    // The depth test is off during the draw and, as the later check shows, on again once Print
    // returns.
    EXPECT_EQ(draw.state.render[size_t(RenderState::ZEnable)], 0u);
    ScreenVertex v[12];
    std::memcpy(v, draw.vertices.data(), sizeof v);
    // Vertex 4 is the first corner of the second quad, one cell of 8 pixels to the right: 23.5.
    // Vertex 11 is the last corner of the third, one cell of 14 down: 41.5. The half pixel lines
    // texels up with pixel centres.
    EXPECT_EQ(v[4].x, 16 + 8 - 0.5f);  // second cell
    EXPECT_EQ(v[11].y, 28 + 14 - 0.5f);
    EXPECT_EQ(d.GetRenderState(RenderState::ZEnable), 1u);
    EXPECT_EQ(d.GetTexture(0), nullptr);
}

}  // namespace

namespace {

TEST(ImmediateTest, Im3DDrawsUnlitThroughItsPlacementAndGivesTheStatesBack) {
    gfx::RecordingDevice d;
    // The caller's world matrix is a scale, so that it can be told from the placement, and from a
    // product of the two, in the recorded draw.
    gfx::Matrix world = gfx::ScalingMatrix(3, 3, 3);
    d.SetTransform(gfx::Transform::World, world);
    gfx::ColouredTexturedVertex line[2] = {{0, 0, 0, 0xFFFFFFFF, 0, 0}, {1, 0, 0, 0xFFFFFFFF, 0, 0}};
    {
        gfx::Im3D im(d);
        gfx::Matrix place = gfx::TranslationMatrix(5, 0, 0);
        // Transform hands over the vertices and their placement; RenderPrimitive then draws them
        // and takes only the primitive type. The order of the two calls is therefore fixed.
        ASSERT_TRUE(im.Transform(line, 2, &place));
        im.RenderPrimitive(gfx::Primitive::LineList);
        ASSERT_EQ(d.Draws().size(), 1u);
        EXPECT_EQ(d.Draws()[0].state.render[size_t(gfx::RenderState::Lighting)], 0u);
        // The placement takes the place of the caller's world matrix and is not multiplied with
        // it; a product would show the scale of 3.
        EXPECT_EQ(d.Draws()[0].state.transform[0], place);
        // Zero vertices are refused, so the result should be checked before rendering.
        EXPECT_FALSE(im.Transform(line, 0));
    }
    // Lighting and the world matrix come back when im leaves its scope, so these checks stand
    // after the closing brace.
    EXPECT_EQ(d.GetRenderState(gfx::RenderState::Lighting), 1u);
    EXPECT_EQ(d.GetTransform(gfx::Transform::World), world);
}

}  // namespace

namespace {

// A blended screen quad with the texture stage of a bitmap (colour and
// alpha the diffuse times the texture), at the given vertex alpha.
struct NoPixelCase {
    const char* what;
    int alpha;
    uint32_t srcBlend, destBlend, zEnable, zWrite;
    uint32_t alphaOp, alphaArg1, alphaArg2;
    uint32_t stage1ColorOp, stage1AlphaOp, stage1AlphaArg1;
    bool changesNothing;
};

// Sets the usual transparency blend, source * alpha + target * (1 - alpha). The texture stages
// stay at their defaults.
DeviceState SourceAlphaOver() {
    DeviceState s = DeviceState::Defaults(1024, 768);
    s.render[size_t(RenderState::AlphaBlendEnable)] = 1;
    s.render[size_t(RenderState::SrcBlend)] = BlendSrcAlpha;
    s.render[size_t(RenderState::DestBlend)] = BlendInvSrcAlpha;
    return s;
}

}  // namespace

TEST(ChangesNoPixelTest, OnlyDrawsBlendedAwayWholeAreLeftOut) {
    // At alpha 0 a source factor of alpha with a target factor of one or inverse alpha gives 0 *
    // source + 1 * target, the target unchanged. The answer is true only if that alpha is certain
    // and no depth is written. A texture's alpha is unknown, so it may be multiplied by 0 but not
    // added or selected, and a source factor of one adds the colour whatever the alpha.
    const NoPixelCase cases[] = {
        {"a fade at alpha 0", 0, BlendSrcAlpha, BlendInvSrcAlpha, 0, 0, OpModulate, ArgDiffuse, ArgTexture,
         OpDisable, OpDisable, ArgCurrent, true},
        {"added at alpha 0", 0, BlendSrcAlpha, BlendOne, 0, 0, OpModulate, ArgTexture, ArgDiffuse,
         OpDisable, OpDisable, ArgCurrent, true},
        {"alpha 0 with depth tested but not written", 0, BlendSrcAlpha, BlendInvSrcAlpha, 1, 0,
         OpModulate, ArgDiffuse, ArgTexture, OpDisable, OpDisable, ArgCurrent, true},
        {"alpha 1 of 255 shows", 1, BlendSrcAlpha, BlendInvSrcAlpha, 0, 0, OpModulate, ArgDiffuse,
         ArgTexture, OpDisable, OpDisable, ArgCurrent, false},
        {"alpha 0 writing depth", 0, BlendSrcAlpha, BlendInvSrcAlpha, 1, 1, OpModulate, ArgDiffuse,
         ArgTexture, OpDisable, OpDisable, ArgCurrent, false},
        {"alpha from the texture alone", 0, BlendSrcAlpha, BlendInvSrcAlpha, 0, 0, OpSelectArg1,
         ArgTexture, ArgDiffuse, OpDisable, OpDisable, ArgCurrent, false},
        {"alpha added to the texture's", 0, BlendSrcAlpha, BlendInvSrcAlpha, 0, 0, OpAdd, ArgDiffuse,
         ArgTexture, OpDisable, OpDisable, ArgCurrent, false},
        {"second stage selects the texture's alpha", 0, BlendSrcAlpha, BlendInvSrcAlpha, 0, 0,
         OpModulate, ArgDiffuse, ArgTexture, OpModulate, OpSelectArg1, ArgTexture, false},
        {"second stage keeps the alpha", 0, BlendSrcAlpha, BlendInvSrcAlpha, 0, 0, OpModulate,
         ArgDiffuse, ArgTexture, OpModulate, OpDisable, ArgTexture, true},
        {"a multiplying blend darkens", 0, BlendDestColor, BlendZero, 0, 0, OpModulate, ArgDiffuse,
         ArgTexture, OpDisable, OpDisable, ArgCurrent, false},
        {"one plus inverse alpha adds the colour", 0, BlendOne, BlendInvSrcAlpha, 0, 0, OpModulate,
         ArgDiffuse, ArgTexture, OpDisable, OpDisable, ArgCurrent, false},
    };
    for (const NoPixelCase& c : cases) {
        DeviceState s = DeviceState::Defaults(1024, 768);
        auto rs = [&](RenderState r, uint32_t v) { s.render[size_t(r)] = v; };
        rs(RenderState::AlphaBlendEnable, 1);
        rs(RenderState::SrcBlend, c.srcBlend);
        rs(RenderState::DestBlend, c.destBlend);
        rs(RenderState::ZEnable, c.zEnable);
        rs(RenderState::ZWriteEnable, c.zWrite);
        auto ss = [&](int stage, StageState st, uint32_t v) { s.stage[stage][size_t(st)] = v; };
        ss(0, StageState::ColorOp, OpModulate);
        ss(0, StageState::AlphaOp, c.alphaOp);
        ss(0, StageState::AlphaArg1, c.alphaArg1);
        ss(0, StageState::AlphaArg2, c.alphaArg2);
        ss(1, StageState::ColorOp, c.stage1ColorOp);
        // Even with its colour in use, a second stage with AlphaOp disabled passes on the alpha of
        // the first; selecting its texture's alpha makes the result unknown again.
        ss(1, StageState::AlphaOp, c.stage1AlphaOp);
        ss(1, StageState::AlphaArg1, c.stage1AlphaArg1);
        // Only the last corner gets the row's alpha and the other three have 0. A check that
        // stopped before the last vertex would miss the row with alpha 1.
        const Color colour = MakeColor(0, 0, 0, c.alpha);
        ScreenVertex v[4] = {{0, 0, 0, 1, MakeColor(0, 0, 0, 0), 0, 0},
                             {1024, 0, 0, 1, MakeColor(0, 0, 0, 0), 1, 0},
                             {0, 768, 0, 1, MakeColor(0, 0, 0, 0), 0, 1},
                             {1024, 768, 0, 1, colour, 1, 1}};
        VertexLayout layout;
        ASSERT_TRUE(DescribeVertexFormat(FvfScreen, layout));
        EXPECT_EQ(ChangesNoPixel(s, layout, v, 4), c.changesNothing) << c.what;
    }
    // Without vertex colours the alpha is not the vertices'.
    DeviceState s = SourceAlphaOver();
    LitTexturedVertex lit[3] = {};
    VertexLayout layout;
    ASSERT_TRUE(DescribeVertexFormat(FvfLitTextured, layout));
    // The vertex bytes are all zero, yet the answer must be false: this layout has no colour
    // offset, so those zeros say nothing about the alpha.
    EXPECT_FALSE(ChangesNoPixel(s, layout, lit, 3));
}

namespace {

// A bitmap's screen quad: blended as source alpha over the target, its
// alpha the vertices' times the texture's, as the stages give it.
struct OpaqueCase {
    const char* what;
    int alpha;  // of one vertex; the others are opaque
    PixelFormat format;
    bool textured;
    uint32_t destBlend, alphaOp, alphaArg1, alphaArg2;
    uint32_t stage1ColorOp, stage1AlphaOp, stage1AlphaArg1;
    bool blendMatters;
};

}  // namespace

TEST(BlendMattersTest, OnlySurelyOpaqueDrawsOverTheTargetNeedNoBlend) {
    // At alpha 1 the blend gives source * 1 + target * 0, the same as no blend, so it can be left
    // off. That fails when the target factor is one or the alpha is not surely 1. Adding
    // saturates, so a vertex alpha of 0 plus an opaque texture's 1 is still opaque.
    const OpaqueCase cases[] = {
        {"opaque vertices, texture without alpha", 255, PixelFormat::R5G6B5, true, BlendInvSrcAlpha,
         OpModulate, ArgDiffuse, ArgTexture, OpDisable, OpDisable, ArgCurrent, false},
        {"no texture reads as opaque", 255, PixelFormat::A4R4G4B4, false, BlendInvSrcAlpha, OpModulate,
         ArgDiffuse, ArgTexture, OpDisable, OpDisable, ArgCurrent, false},
        {"a vertex at 254", 254, PixelFormat::R5G6B5, true, BlendInvSrcAlpha, OpModulate, ArgDiffuse,
         ArgTexture, OpDisable, OpDisable, ArgCurrent, true},
        {"a texture with alpha", 255, PixelFormat::A1R5G5B5, true, BlendInvSrcAlpha, OpModulate,
         ArgDiffuse, ArgTexture, OpDisable, OpDisable, ArgCurrent, true},
        {"added to the target", 255, PixelFormat::R5G6B5, true, BlendOne, OpModulate, ArgDiffuse,
         ArgTexture, OpDisable, OpDisable, ArgCurrent, true},
        {"translucent vertices added to an opaque texture", 0, PixelFormat::R5G6B5, true,
         BlendInvSrcAlpha, OpAdd, ArgDiffuse, ArgTexture, OpDisable, OpDisable, ArgCurrent, false},
        {"translucent vertices selected", 0, PixelFormat::R5G6B5, true, BlendInvSrcAlpha, OpSelectArg2,
         ArgTexture, ArgDiffuse, OpDisable, OpDisable, ArgCurrent, true},
        {"second stage takes its texture's alpha", 255, PixelFormat::A8R8G8B8, true, BlendInvSrcAlpha,
         OpModulate, ArgDiffuse, ArgDiffuse, OpModulate, OpSelectArg1, ArgTexture, true},
        {"second stage keeps the opaque alpha", 255, PixelFormat::A8R8G8B8, false, BlendInvSrcAlpha,
         OpModulate, ArgDiffuse, ArgDiffuse, OpModulate, OpDisable, ArgTexture, false},
    };
    // The device serves only to create textures; the state handed to BlendMatters is built by
    // hand.
    RecordingDevice d;
    for (const OpaqueCase& c : cases) {
        DeviceState s = DeviceState::Defaults(1024, 768);
        auto rs = [&](RenderState r, uint32_t v) { s.render[size_t(r)] = v; };
        rs(RenderState::AlphaBlendEnable, 1);
        rs(RenderState::SrcBlend, BlendSrcAlpha);
        rs(RenderState::DestBlend, c.destBlend);
        auto ss = [&](int stage, StageState st, uint32_t v) { s.stage[stage][size_t(st)] = v; };
        ss(0, StageState::AlphaOp, c.alphaOp);
        ss(0, StageState::AlphaArg1, c.alphaArg1);
        ss(0, StageState::AlphaArg2, c.alphaArg2);
        ss(1, StageState::ColorOp, c.stage1ColorOp);
        ss(1, StageState::AlphaOp, c.stage1AlphaOp);
        ss(1, StageState::AlphaArg1, c.stage1AlphaArg1);
        auto texture = d.CreateTexture(4, 4, c.format, 1, 0);
        // An empty stage 0 tests the rule that no texture reads as opaque, even when the row names
        // a format with alpha. Stage 1 has the texture in each row, for those whose second stage
        // reads it. The state holds raw pointers, valid until the end of this pass.
        s.texture[0] = c.textured ? texture.get() : nullptr;
        s.texture[1] = texture.get();
        const Color opaque = MakeColor(9, 9, 9, 255);
        ScreenVertex v[4] = {{0, 0, 0, 1, opaque, 0, 0},
                             {1024, 0, 0, 1, opaque, 1, 0},
                             {0, 768, 0, 1, MakeColor(9, 9, 9, c.alpha), 0, 1},
                             {1024, 768, 0, 1, opaque, 1, 1}};
        VertexLayout layout;
        ASSERT_TRUE(DescribeVertexFormat(FvfScreen, layout));
        EXPECT_EQ(BlendMatters(s, layout, v, 4), c.blendMatters) << c.what;
        // The same draw with blending off must answer false, whatever the row says.
        s.render[size_t(RenderState::AlphaBlendEnable)] = 0;
        EXPECT_FALSE(BlendMatters(s, layout, v, 4)) << c.what << ", unblended";
    }
    // Lit without vertex colours the alpha is the material's.
    DeviceState s = SourceAlphaOver();
    LitTexturedVertex lit[3] = {};
    VertexLayout layout;
    ASSERT_TRUE(DescribeVertexFormat(FvfLitTextured, layout));
    s.stage[0][size_t(StageState::AlphaOp)] = OpModulate;
    s.stage[0][size_t(StageState::AlphaArg2)] = ArgDiffuse;
    // All else stays the same: a half transparent material needs the blend, and the same draw with
    // alpha 1 does not.
    s.material.diffuse.a = 0.5f;
    EXPECT_TRUE(BlendMatters(s, layout, lit, 3));
    s.material.diffuse.a = 1.0f;
    EXPECT_FALSE(BlendMatters(s, layout, lit, 3));
}

// Only unlit draws whose every vertex colour is opaque white start the
// stages from the same 1 as a draw without vertex colours.
TEST(WhiteVerticesTest, OnlyUnlitOpaqueWhiteVertexColoursCount) {
    struct Case {
        const char* what;
        uint32_t fvf;
        bool lighting;
        Color odd;  // one vertex's colour; the others are opaque white
        bool white;
    } cases[] = {
        {"all opaque white", FvfColoured, false, 0xFFFFFFFFu, true},
        {"blue a step short", FvfColoured, false, 0xFFFFFFFEu, false},
        {"red a step short", FvfColoured, false, 0xFFFEFFFFu, false},
        {"alpha 254", FvfColoured, false, 0xFEFFFFFFu, false},
        {"lit", FvfColoured, true, 0xFFFFFFFFu, false},
        {"lit state, pre-transformed", FvfScreen, true, 0xFFFFFFFFu, true},
        {"no vertex colours", FvfLitTextured, false, 0xFFFFFFFFu, false},
    };
    for (const Case& c : cases) {
        DeviceState s = DeviceState::Defaults(1024, 768);
        // Lighting replaces the vertex colour with a computed one, so white vertices do not count
        // in a lit draw. Pre-transformed vertices skip lighting, and their row stays true with the
        // state on.
        s.render[size_t(RenderState::Lighting)] = c.lighting;
        VertexLayout layout;
        ASSERT_TRUE(DescribeVertexFormat(c.fvf, layout)) << c.what;
        // Room for three vertices of the largest format, the colours put at
        // the layout's place.
        uint8_t v[3 * 32] = {};
        ASSERT_LE(layout.stride, 32) << c.what;
        // A layout without colours has the offset -1; the loop is then skipped, since writing
        // there would land before the vertex. The row's colour goes to the middle vertex, so
        // looking at the first or last alone is not enough.
        for (int i = 0; i < 3 && layout.diffuse >= 0; ++i) {
            const Color colour = i == 1 ? c.odd : 0xFFFFFFFFu;
            std::memcpy(&v[size_t(i * layout.stride + layout.diffuse)], &colour, sizeof colour);
        }
        EXPECT_EQ(WhiteVertices(s, layout, v, 3), c.white) << c.what;
    }
}

namespace {

DeviceState Fogged(float start, float end) {
    DeviceState s = DeviceState::Defaults(1024, 768);
    s.render[size_t(RenderState::FogEnable)] = 1;
    s.render[size_t(RenderState::FogTableMode)] = FogLinear;
    // Render states are 32-bit integers, so the distances are stored as the bit pattern of the
    // float. A plain conversion would store another number.
    s.render[size_t(RenderState::FogStart)] = FloatBits(start);
    s.render[size_t(RenderState::FogEnd)] = FloatBits(end);
    return s;
}

}  // namespace

TEST(FogMattersTest, PreTransformedDrawsNearerThanTheFogKeepTheirColours) {
    struct Case {
        const char* what;
        float start, end, rhw;
        bool fogMatters;
    };
    // The fog depth of a screen vertex is 1 / rhw.
    const Case cases[] = {
        {"a screen quad at depth 0.5 before fog at 420", 420, 1200, 2.0f, false},
        {"depth 1 for rhw 0", 420, 1200, 0.0f, false},
        {"beyond the start", 420, 1200, 1.0f / 500, true},
        {"at the start itself", 420, 1200, 1.0f / 420, true},
        {"start and end meeting: nearer than both", 50, 50, 1.0f / 10, false},
        {"start and end meeting: at them", 50, 50, 1.0f / 50, true},
        {"fog running backwards", 1200, 420, 2.0f, true},
    };
    for (const Case& c : cases) {
        DeviceState s = Fogged(c.start, c.end);
        // Two vertices lie at depth 1 / 2 = 0.5 and only the second takes the row's rhw: one
        // vertex in the fog is enough to make it matter.
        ScreenVertex v[3] = {{0, 0, 0, 2.0f, 0, 0, 0}, {10, 0, 0, c.rhw, 0, 0, 0}, {0, 10, 0, 2.0f, 0, 0, 0}};
        VertexLayout layout;
        ASSERT_TRUE(DescribeVertexFormat(FvfScreen, layout));
        EXPECT_EQ(FogMatters(s, layout, v, 3), c.fogMatters) << c.what;
        s.render[size_t(RenderState::FogEnable)] = 0;
        EXPECT_FALSE(FogMatters(s, layout, v, 3)) << c.what << ", fog off";
    }
    // Vertices in the world carry no fog depth of their own.
    LitTexturedVertex lit[3] = {};
    VertexLayout layout;
    ASSERT_TRUE(DescribeVertexFormat(FvfLitTextured, layout));
    // Their depth depends on the matrices, so the answer has to be the cautious one, that fog
    // matters.
    EXPECT_TRUE(FogMatters(Fogged(420, 1200), layout, lit, 3));
}
