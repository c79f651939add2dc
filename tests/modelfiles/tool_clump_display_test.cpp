// A clump written by the model tool (tests/data/models/crates.dff, from
// crates.recipe) loads through the game's reader and draws inside the box
// its vertices project to.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "gfx/kit_render.h"
#include "gfx/window.h"
#include "kit/kit.h"
#include "modelfiles/chunk.h"
#include "modelfiles/chunk_stream.h"
#include "modelfiles/modelfiles.h"
#include "tests/platform/gfx/kit_scene.h"

namespace {

// The test data the environment names: __FILE__ may be relative to the build folder.
std::string Fixture(const char* name) {
    const char* data = std::getenv("QOVA_TEST_DATA");
    const std::filesystem::path root = data ? std::filesystem::path(data) : std::filesystem::path(__FILE__).parent_path() / "../data";
    return (root / "models" / name).string();
}

kit::Clump* LoadClump(const std::string& path) {
    modelfiles::ChunkStream* s = modelfiles::OpenChunkStream(modelfiles::kStreamFileName, modelfiles::kStreamRead, path.c_str());
    if (!s) return nullptr;
    kit::Clump* clump = nullptr;
    uint32_t size = 0, version = 0;
    if (modelfiles::SeekChunkOfType(s, modelfiles::kChunkClump, &size, &version))
        clump = modelfiles::LoadClumpFromStream(s);
    modelfiles::CloseChunkStream(s, nullptr);
    return clump;
}

// Every vertex of the clump in world space.
std::vector<kit::V3d> WorldVertices(kit::Clump* clump) {
    std::vector<kit::V3d> out;
    clump->ForAllAtomics(
        [](kit::Atomic* a, void* data) -> kit::Atomic* {
            auto* points = static_cast<std::vector<kit::V3d>*>(data);
            const kit::Matrix& m = a->frame->GetLTM();
            for (const kit::V3d& p : a->geometry->morph_targets[0].positions) points->push_back(kit::TransformPoint(m, p));
            return a;
        },
        &out);
    return out;
}

TEST(ToolClumpDisplayTest, ToolWrittenClumpDrawsInsideItsProjectedBox) {
    gfx::WindowOptions options;
    options.fullScreen = false;
    options.hidden = true;
    std::string error;
    auto window = gfx::Window::Open(options, &error);
    ASSERT_TRUE(window) << error;

    kit::Clump* clump = LoadClump(Fixture("crates.dff"));
    ASSERT_NE(clump, nullptr);
    clump->frame->Translate({-0.5f, -0.5f, 8}, kit::CombineOp::Replace);

    kit::World* world = kit::World::Create();
    kit::Camera* camera = gfx_test::MakeCamera(world);
    kit::Light* ambient = kit::Light::Create(kit::LightType::Ambient);
    ambient->color = {1, 1, 1, 1};
    world->AddLight(ambient);
    world->AddClump(clump);

    gfx::KitRenderer kr(window->GetDevice());
    const gfx::Color clear = gfx::MakeColor(0, 0, 0);
    ASSERT_TRUE(kr.CameraClear(*camera, clear, gfx::ClearTarget | gfx::ClearZBuffer));
    ASSERT_TRUE(kr.BeginUpdate(*camera));
    kr.RenderWorld(*world);
    kr.EndUpdate();
    std::vector<uint8_t> frame;
    window->ReadFrame(frame);

    // The box is worked out from the camera's definition, not from the
    // renderer's matrices, so a picture drawn mirrored or shifted fails.
    gfx_test::PixelBox box;
    for (const kit::V3d& p : WorldVertices(clump)) box.Add(p);
    ASSERT_GT(box.right - box.left, 50);

    int inside = 0, outside = 0;
    for (int y = 0; y < 768; ++y)
        for (int x = 0; x < 1024; ++x) {
            const uint8_t* px = &frame[(size_t(y) * 1024 + x) * 4];
            if (px[0] == 0 && px[1] == 0 && px[2] == 0) continue;
            (box.Holds(x, y, 1) ? inside : outside)++;
        }
    EXPECT_EQ(outside, 0);
    // The two crates' front faces cover a good part of the box.
    EXPECT_GT(inside, int((box.right - box.left) * (box.bottom - box.top) * 0.3f));

    world->RemoveClump(clump);
    kit::Clump::Destroy(clump);
    kit::Light::Destroy(ambient);
    gfx_test::DestroyCamera(camera);
    kit::World::Destroy(world);
}

}  // namespace
