// The kit's drawing through the recording device: which atomics draw, with
// what, through which callbacks.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "gfx/image_file.h"
#include "gfx/kit_render.h"
#include "gfx/recording_device.h"
#include "kit_scene.h"

namespace {

using namespace gfx;
using gfx_test::KitScene;

// Draws the cubes of a small scene through the renderer on a recording device, then checks the
// recorded calls and states. Most drawing tests alter the scene's atomic, by its flags, callback,
// detail slots, skin or colours, and render it through a shared helper that clears the log first,
// so a count of draws belongs to the latest pass. The callback test also goes through two globals,
// which must be set before rendering. The texture and state tests skip the scene and call the
// renderer's upload or the state functions directly.
kit::Atomic* FirstAtomic(KitScene& s) { return s.clump->atomics.front(); }

// The renderer is built from the device, so device must stay declared above kr: members are
// constructed in this order and destroyed in reverse.
struct Drawn {
    RecordingDevice device;
    KitRenderer kr{device};
    void Render(KitScene& s) {
        device.ClearLog();
        kr.BeginUpdate(*s.camera);
        kr.RenderWorld(*s.world);
        kr.EndUpdate();
    }
};

TEST(KitRenderTest, AtomicsDrawWhenFlaggedAndInView) {
    KitScene scene;
    Drawn d;
    d.Render(scene);
    ASSERT_EQ(d.device.Draws().size(), 1u);
    const RecordedDraw& draw = d.device.Draws()[0];
    EXPECT_EQ(draw.fvf, FvfLitTextured);
    // Each of the 6 faces has 4 vertices of its own because normals are per face, which gives 24;
    // 12 triangles of 3 give the 36 indices.
    EXPECT_EQ(draw.vertexCount, 24);
    EXPECT_EQ(draw.indices.size(), 36u);
    EXPECT_EQ(draw.state.render[size_t(RenderState::Lighting)], 1u);
    // The ambient light of 0.2 becomes 0.2 * 255 = 51 in each channel.
    EXPECT_EQ(draw.state.render[size_t(RenderState::Ambient)], MakeColor(51, 51, 51));
    // The directional sun takes light slot 0. The ambient light goes into the Ambient render state
    // instead of a slot, so slot 1 stays off.
    EXPECT_TRUE(draw.state.lightOn[0]);
    EXPECT_FALSE(draw.state.lightOn[1]);
    EXPECT_NEAR(draw.state.material.diffuse.g, 64 / 255.0f, 1e-6);
    ASSERT_NE(draw.state.texture[0], nullptr);
    EXPECT_EQ(draw.state.texture[0]->Format(), PixelFormat::R5G6B5);
    // The clump's frame places it.
    EXPECT_EQ(draw.state.transform[size_t(Transform::World)].m[3][2], 10);
    // The device gets its states back after the atomic.
    EXPECT_EQ(d.device.GetTexture(0), nullptr);
    EXPECT_EQ(d.device.GetTransform(Transform::World), Matrix());

    FirstAtomic(scene)->flags &= uint8_t(~kit::kAtomicRender);
    d.Render(scene);
    EXPECT_TRUE(d.device.Draws().empty());
    // The flag goes back on so that the next empty log can come only from the clump's position.
    FirstAtomic(scene)->flags |= kit::kAtomicRender;
    // Behind the camera: out of view.
    scene.clump->frame->Translate({0, 0, -30}, kit::CombineOp::Replace);
    d.Render(scene);
    EXPECT_TRUE(d.device.Draws().empty());
}

int g_calls = 0;
kit::AtomicRenderCallback g_chained = nullptr;
// Counts the call and passes the atomic on to the callback it replaced, so the cube is still
// drawn. g_chained must be set before a render reaches this.
kit::Atomic* CountingRender(kit::Atomic* a) {
    ++g_calls;
    return g_chained(a);
}
// Returns the atomic without chaining, which leaves it undrawn although the callback ran.
kit::Atomic* SkippingRender(kit::Atomic* a) {
    ++g_calls;
    return a;
}

TEST(KitRenderTest, RenderCallbacksReplaceAndChainTheStandardDrawing) {
    KitScene scene;
    Drawn d;
    g_calls = 0;
    // SetRenderCallback hands back the callback it replaces; here that is the standard drawing,
    // which CountingRender needs.
    g_chained = FirstAtomic(scene)->SetRenderCallback(CountingRender);
    d.Render(scene);
    EXPECT_EQ(g_calls, 1);
    EXPECT_EQ(d.device.Draws().size(), 1u);
    FirstAtomic(scene)->SetRenderCallback(SkippingRender);
    d.Render(scene);
    // The count goes from 1 to 2, not 3: the second callback replaced the first and does not call
    // it.
    EXPECT_EQ(g_calls, 2);
    EXPECT_TRUE(d.device.Draws().empty());
}

TEST(KitRenderTest, LevelOfDetailDrawsTheSlotForTheDepth) {
    KitScene scene({0, 0, 50}, 2);
    kit::Atomic* a = FirstAtomic(scene);
    kit::Geometry* small = gfx_test::MakeCube(1, {0, 255, 0, 255}, nullptr);
    // Range 110: depth 50 gives slot 4; slot 4 holds the green cube.
    a->SetLodGeometry(0, a->geometry);
    // The slots between 0 and 4 stay empty. The depths used here fit slots 11 units deep, a tenth
    // of the range: 50 / 11 = 4.5 gives slot 4 and 12 / 11 = 1.09 gives slot 1.
    a->SetLodGeometry(4, small);
    a->SetLodRange(110);
    // The atomic's slot keeps the cube alive once the test gives up its own reference; the render
    // below still needs it.
    small->Release();
    Drawn d;
    d.Render(scene);
    ASSERT_EQ(d.device.Draws().size(), 1u);
    // Green tells the cubes apart: the small one has 255 / 255 = 1.0, the scene's own has 64 /
    // 255, about 0.25.
    EXPECT_NEAR(d.device.Draws()[0].state.material.diffuse.g, 1.0f, 1e-6);
    // Rendering also leaves the chosen slot's geometry as the atomic's current one.
    EXPECT_EQ(a->geometry, small);
    // At depth 12 the slot is 1, which is empty: nothing is drawn.
    scene.clump->frame->Translate({0, 0, 12}, kit::CombineOp::Replace);
    d.Render(scene);
    EXPECT_TRUE(d.device.Draws().empty());
}

TEST(KitRenderTest, SkinnedVertexFollowsItsBone) {
    KitScene scene;
    kit::Atomic* a = FirstAtomic(scene);
    kit::Geometry* g = a->geometry;
    g->skin = kit::SkinData::Create(g->num_vertices, 2);
    for (int v = 0; v < g->num_vertices; ++v) {
        // Vertex 0 follows bone 1 and the rest follow bone 0, each with its whole weight on one
        // bone.
        g->skin->bone_indices[v] = {uint8_t(v == 0 ? 1 : 0), 0, 0, 0};
        g->skin->weights[v] = {1, 0, 0, 0};
    }
    // With identity inverse matrices, the matrices in the hierarchy act on the model's positions
    // unchanged.
    g->skin->inverse_bone_matrices.assign(2, kit::IdentityMatrix());
    kit::AnimHierarchy* h = kit::AnimHierarchy::Create(2, nullptr, nullptr, 0, 36);
    h->Matrices().assign(2, kit::IdentityMatrix());
    h->Matrices()[1] = kit::TranslationMatrix({0, 5, 20});
    a->hierarchy = h;
    Drawn d;
    d.Render(scene);
    // The hierarchy is freed before the assertions, since a failed ASSERT leaves the test at once.
    // The recorded draw has its own vertex bytes, and the atomic must not keep the old pointer.
    kit::AnimHierarchy::Destroy(h);
    a->hierarchy = nullptr;
    ASSERT_EQ(d.device.Draws().size(), 1u);
    const RecordedDraw& draw = d.device.Draws()[0];
    // World-space bone matrices: the atomic's frame no longer places it.
    EXPECT_EQ(draw.state.transform[size_t(Transform::World)], Matrix());
    LitTexturedVertex v[2];
    std::memcpy(v, draw.vertices.data(), sizeof v);
    kit::V3d rest0 = g->morph_targets[0].positions[0], rest1 = g->morph_targets[0].positions[1];
    EXPECT_FLOAT_EQ(v[0].y, rest0.y + 5);
    // Vertex 0 rests at (2, -2, -2), so it is drawn at y = 3 and z = 18. The clump's own offset of
    // 10 along z is not added.
    EXPECT_FLOAT_EQ(v[0].z, rest0.z + 20);
    EXPECT_FLOAT_EQ(v[1].y, rest1.y);
}

// The screen shows the kit's skinning: a vertex without weight stays where
// the model has it, and a normal split between two bones is drawn unit long.
TEST(KitRenderTest, DrawnSkinIsTheKitsSkin) {
    KitScene scene;
    kit::Atomic* a = FirstAtomic(scene);
    kit::Geometry* g = a->geometry;
    g->skin = kit::SkinData::Create(g->num_vertices, 2);
    // Vertex 0 (2, -2, -2) has no weight; vertex 1 (2, 2, -2), normal
    // (1, 0, 0), is shared half and half by bones 0 and 1.
    g->skin->weights[1] = {0.5f, 0.5f, 0, 0};
    g->skin->bone_indices[1] = {0, 1, 0, 0};
    g->skin->inverse_bone_matrices.assign(2, kit::IdentityMatrix());
    kit::AnimHierarchy* h = kit::AnimHierarchy::Create(2, nullptr, nullptr, 0, 36);
    h->Matrices().assign(2, kit::IdentityMatrix());
    // Bone 1: a quarter turn about z, then 4 along z.
    h->Matrices()[1].right = {0, 1, 0};
    h->Matrices()[1].up = {-1, 0, 0};
    h->Matrices()[1].at = {0, 0, 1};
    h->Matrices()[1].pos = {0, 0, 4};
    a->hierarchy = h;
    Drawn d;
    d.Render(scene);
    std::vector<kit::V3d> positions, normals;
    // This must run while the hierarchy is still attached, because the same bones have to give the
    // result the drawing is compared with.
    ASSERT_TRUE(kit::SkinAtomic(*a, positions, &normals));
    kit::AnimHierarchy::Destroy(h);
    a->hierarchy = nullptr;

    ASSERT_EQ(d.device.Draws().size(), 1u);
    const RecordedDraw& draw = d.device.Draws()[0];
    ASSERT_EQ(draw.fvf, FvfLitTextured);
    // Guards the copy below, which reads two whole vertices.
    ASSERT_GE(draw.vertices.size(), 2 * sizeof(LitTexturedVertex));
    LitTexturedVertex v[2];
    std::memcpy(v, draw.vertices.data(), sizeof v);
    // Bone 1 takes vertex 1 from (2, 2, -2) to (-2, 2, 2); halfway to bone 0's unchanged (2, 2,
    // -2) is (0, 2, 0). Its normal blends to (0.5, 0.5, 0), which is 0.707 long, and is scaled
    // back to unit length.
    struct Expected {
        float x, y, z, nx, ny, nz;
    } want[2] = {{2, -2, -2, 1, 0, 0}, {0, 2, 0, 0.70710678f, 0.70710678f, 0}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(v[i].x, want[i].x, 1e-5f);
        EXPECT_NEAR(v[i].y, want[i].y, 1e-5f);
        EXPECT_NEAR(v[i].z, want[i].z, 1e-5f);
        EXPECT_NEAR(v[i].nx, want[i].nx, 1e-5f);
        EXPECT_NEAR(v[i].ny, want[i].ny, 1e-5f);
        EXPECT_NEAR(v[i].nz, want[i].nz, 1e-5f);
        // And the kit's own result is the same.
        EXPECT_EQ(kit::V3d(v[i].x, v[i].y, v[i].z), positions[size_t(i)]);
        // The comparison is exact, so the drawing has to give the same floats as SkinAtomic, not
        // merely close ones.
        EXPECT_EQ(kit::V3d(v[i].nx, v[i].ny, v[i].nz), normals[size_t(i)]);
    }
}

// Alpha of 255 throughout needs no alpha bits, a mix of 0 and 255 needs one bit, and a value in
// between such as 128 needs the four-bit format.
TEST(KitRenderTest, TexturesUploadInTheFormatTheirAlphaNeeds) {
    RecordingDevice device;
    KitRenderer kr(device);
    struct Case {
        uint8_t a0, a1;
        PixelFormat want;
    } cases[] = {
        {255, 255, PixelFormat::R5G6B5},
        {0, 255, PixelFormat::A1R5G5B5},
        {128, 255, PixelFormat::A4R4G4B4},
    };
    for (const Case& c : cases) {
        auto image = kit::Image::Create(4, 2);
        for (int i = 0; i < 8; ++i) {
            uint8_t* p = &image->pixels[size_t(i) * 4];
            // One pixel out of eight carries a0, so a single differing alpha has to decide the
            // format.
            p[0] = 255, p[1] = 128, p[2] = 0, p[3] = i == 0 ? c.a0 : c.a1;
        }
        // Has to follow the pixel writes, since it works from the pixels' alpha.
        image->UpdateHasAlpha();
        kit::Texture* t = kit::Texture::Create(std::move(image));
        t->mipmapped = true;
        Texture* copy = kr.DeviceTexture(t);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->Format(), c.want);
        EXPECT_EQ(copy->Levels(), 3);  // 4x2 2x1 1x1
        EXPECT_EQ(kr.DeviceTexture(t), copy) << "uploaded once";
        Color texel = copy->ReadTexel(0, 1, 0);
        EXPECT_EQ(texel >> 16 & 255, 255u);
        // In four bits 128 lands on step 7 or 8 of 15, which reads back as 119 or 136; both are
        // within 10.
        EXPECT_NEAR(int(texel >> 8 & 255), 128, 10);  // 4 bits at worst
        // Changing the image and its revision uploads again.
        t->revision++;
        EXPECT_NE(kr.DeviceTexture(t), nullptr);
        t->Release();  // the kit's release hook drops the copy
    }
}

// Once uploaded, a texture read from a file keeps no pixels of its own; a
// later drawing layer reads the file again and uploads the same texels.
TEST(KitRenderTest, AnUploadedFileTextureLetsItsPixelsGoAndALaterUploadReadsThemAgain) {
    namespace fs = std::filesystem;
    // The process id keeps test programs running at the same time out of each other's directory.
    const fs::path dir = fs::temp_directory_path() / ("qova_kit_render_" + std::to_string(getpid()));
    fs::create_directories(dir);
    // 2 x 1: pure red, pure blue.
    ASSERT_TRUE(SaveBmp((dir / "tile.bmp").string(), 2, 1, {255, 0, 0, 255, 0, 0, 255, 255}));
    // The reader and the image path must both be in place before ReadTexture looks for the tile.
    kit::RegisterImageFormat("bmp", kit::ReadBmp);
    kit::SetImagePath(dir.string());
    kit::Texture* t = kit::ReadTexture("tile", "");
    kit::SetImagePath("");
    ASSERT_NE(t, nullptr);
    // A renderer uploads a texture once, so each round has a new one. The first finds the pixels
    // loaded; the second finds them gone and has to read the file, which must therefore exist
    // until the loop ends.
    for (int renderer = 0; renderer < 2; ++renderer) {
        SCOPED_TRACE(renderer);
        RecordingDevice device;
        KitRenderer kr(device);
        Texture* copy = kr.DeviceTexture(t);
        ASSERT_NE(copy, nullptr);
        EXPECT_TRUE(t->image->pixels.empty());
        EXPECT_EQ(copy->ReadTexel(0, 0, 0), MakeColor(255, 0, 0, 255));
        EXPECT_EQ(copy->ReadTexel(0, 1, 0), MakeColor(0, 0, 255, 255));
    }
    t->Release();
    fs::remove_all(dir);
}

}  // namespace

namespace {

TEST(KitRenderStateTest, KitStatesAreTheDeviceStates) {
    gfx::RecordingDevice d;
    using gfx::KitState;
    struct Case {
        KitState state;
        uint32_t value;
        gfx::RenderState device;
        uint32_t deviceValue;
    } cases[] = {
        {KitState::ZWriteEnable, 0, gfx::RenderState::ZWriteEnable, 0},
        {KitState::ZTestEnable, 0, gfx::RenderState::ZEnable, 0},
        {KitState::VertexAlphaEnable, 1, gfx::RenderState::AlphaBlendEnable, 1},
        {KitState::DestBlend, gfx::BlendOne, gfx::RenderState::DestBlend, gfx::BlendOne},
        {KitState::FogType, 1, gfx::RenderState::FogTableMode, gfx::FogLinear},
        {KitState::CullMode, 1, gfx::RenderState::CullMode, gfx::CullNone},
        {KitState::CullMode, 2, gfx::RenderState::CullMode, gfx::CullCCW},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(gfx::SetKitRenderState(d, c.state, c.value)) << int(c.state);
        EXPECT_EQ(d.GetRenderState(c.device), c.deviceValue) << int(c.state);
        // Reading back must turn the device's value into the kit's again, for example CullCCW into
        // 2.
        EXPECT_EQ(gfx::GetKitRenderState(d, c.state), c.value) << int(c.state);
    }
    // One kit filter sets two device states: linear within a level and nearest between levels.
    ASSERT_TRUE(gfx::SetKitRenderState(d, KitState::TextureFilter, kit::kFilterLinearMipNearest));
    EXPECT_EQ(d.GetStageState(0, gfx::StageState::MagFilter), uint32_t(gfx::FilterLinear));
    EXPECT_EQ(d.GetStageState(0, gfx::StageState::MipFilter), uint32_t(gfx::FilterPoint));
    EXPECT_EQ(gfx::GetKitRenderState(d, KitState::TextureFilter), uint32_t(kit::kFilterLinearMipNearest));
    // A value or state without a device counterpart is refused with false.
    EXPECT_FALSE(gfx::SetKitRenderState(d, KitState::FogType, 2));
    EXPECT_FALSE(gfx::SetKitRenderState(d, KitState::CullMode, 4));
    EXPECT_FALSE(gfx::SetKitRenderState(d, KitState(99), 1));
}

}  // namespace

namespace {

TEST(KitRenderTest, UnlitAtomicsTakePrelitColoursWhenTheWorldUsesThem) {
    gfx_test::KitScene scene;
    kit::Geometry* g = scene.clump->atomics.front()->geometry;
    // Without the light flag the atomic takes the unlit path, with colours in the vertices and
    // lighting off.
    g->flags &= ~kit::kGeometryLight;
    g->prelit.assign(size_t(g->num_vertices), kit::Rgba{10, 20, 30, 255});
    // The second case multiplies prelit by material colour and drops the fraction: 20 * 64 / 255 =
    // 5.02 gives 5 and 30 * 32 / 255 = 3.76 gives 3. The third has prelit colours too, but the
    // world does not ask for them.
    struct Case {
        uint32_t geometryFlags, worldFlags;
        gfx::Color want;
    } cases[] = {
        {0, kit::kWorldPrelit | kit::kWorldLight, gfx::MakeColor(10, 20, 30)},
        {kit::kGeometryModulateMaterialColor, kit::kWorldPrelit, gfx::MakeColor(10, 5, 3)},
        {0, kit::kWorldLight, gfx::MakeColor(255, 64, 32)},  // the material colour
    };
    for (const Case& c : cases) {
        // The modulate bit is cleared first, or the second case would leave it set for the third.
        g->flags = (g->flags & ~kit::kGeometryModulateMaterialColor) | c.geometryFlags;
        scene.world->flags = c.worldFlags;
        Drawn d;
        d.Render(scene);
        ASSERT_EQ(d.device.Draws().size(), 1u);
        const gfx::RecordedDraw& draw = d.device.Draws()[0];
        EXPECT_EQ(draw.fvf, gfx::FvfColouredTextured);
        EXPECT_EQ(draw.state.render[size_t(gfx::RenderState::Lighting)], 0u);
        gfx::ColouredTexturedVertex v;
        std::memcpy(&v, draw.vertices.data(), sizeof v);
        EXPECT_EQ(v.diffuse, c.want) << c.worldFlags;
    }
}

}  // namespace
