// The demo installation's grenades and tracer streaks: both grenade models
// become grenade-sized meshes with their textures, and every tracer kind's
// texture and mask are found at both texture qualities.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "core/demo_installation.h"
#include "core/texture.h"
#include "environment/environment.h"
#include "environment/projectiles.h"
#include "environment/static_models.h"
#include "environment/texture_cache.h"
#include "environment/tracers.h"
#include "gfx/kit_render.h"
#include "gfx/recording_device.h"
#include "kit/kit.h"
#include "platform/gfx/kit_scene.h"
#include "support/game_environment.h"
#include "win/paths.h"

namespace fs = std::filesystem;

namespace {

class DemoContent : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = DemoGameDir();
        // Skipping returns before oldCwd_ is filled; TearDown still runs and takes the empty
        // string as the sign that nothing was set up.
        if (!fs::exists(dir_ / "models/qv_us_grenade_xr.dff")) GTEST_SKIP() << "no built installation";
        ASSERT_NE(getcwd(oldCwd_, sizeof oldCwd_), nullptr);
        ASSERT_EQ(chdir(dir_.c_str()), 0);
        setenv("QOVA_INSTALL_PATH", dir_.c_str(), 1);
        // Paths resolved before the install path changed must not be answered from the cache.
        win::ClearPathCache();
        // The resolver and the BMP reader are in place before the environment starts, so that it
        // can find and read its textures.
        kit::SetPathResolver([](std::string_view path) { return win::ResolvePath(path); });
        kit::RegisterImageFormat("bmp", kit::ReadBmp);
        ASSERT_TRUE(InitGameEnvironment(false, scene_.camera, scene_.world));
    }
    void TearDown() override {
        if (!oldCwd_[0]) return;
        // Shut down while the installation is still the current directory and the path resolver is
        // still set.
        ShutdownGameEnvironment();
        // The quality is global and the tracer test leaves it at 0.
        TextureManager::SetQuality(1);
        kit::SetPathResolver(nullptr);
        unsetenv("QOVA_INSTALL_PATH");
        win::ClearPathCache();
        EXPECT_EQ(chdir(oldCwd_), 0);
    }

    fs::path dir_;
    char oldCwd_[1024] = {};
    // Declared before the renderer, which is built on a reference to it; members are destroyed in
    // reverse, so the device also outlives it.
    gfx::RecordingDevice device_;
    gfx::KitRenderer kitDrawing_{device_};
    gfx_test::KitScene scene_;
};

TEST_F(DemoContent, BothGrenadesBecomeMeshesOfGrenadeSizeWithTheirTextures) {
    EnvironmentObjects objects;
    GetEnvironmentObjects(&objects);
    ASSERT_NE(objects.projectiles, nullptr);
    for (int side = 0; side < 2; ++side) {
        SCOPED_TRACE(side);
        const StaticMesh* mesh = objects.projectiles->Mesh(side);
        ASSERT_NE(mesh, nullptr);
        ASSERT_GE(mesh->materialCount, 1);
        EXPECT_GT(mesh->materials[0].indexCount, 0);
        // The distance of the farthest vertex from the model's origin must lie between 0.14 and
        // 0.16, which catches a model loaded at another scale.
        float farthest = 0;
        for (const StaticMesh::Vertex& v : mesh->vertices)
            farthest = std::max(farthest, std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z));
        EXPECT_NEAR(farthest, 0.15f, 0.01f);
        const QV_Util::Texture* texture = objects.projectiles->Texture(side);
        ASSERT_NE(texture, nullptr);
        EXPECT_GT(texture->GetWidth(), 1);
    }
}

TEST_F(DemoContent, EveryTracerKindFindsItsTextureAndMaskAtBothQualities) {
    // Quality 0 comes last and stays in force for the checks after the loop.
    for (int quality : {1, 0}) {
        TextureManager::SetQuality(quality);
        for (int kind = 0; kind < TracerControllerClass::kKinds; ++kind) {
            SCOPED_TRACE(std::to_string(quality) + " " + std::to_string(kind));
            std::string path;
            EXPECT_TRUE(FindInSearchPaths((std::string(TracerControllerClass::TextureName(kind)) + ".bmp").c_str(), path));
            EXPECT_TRUE(FindInSearchPaths((std::string(TracerControllerClass::MaskName(kind)) + ".bmp").c_str(), path));
            // The path is the mask's, as the second search overwrote the first. Low quality must
            // find it under textureslr and high quality must not, so a fallback to the other
            // folder fails.
            EXPECT_EQ(path.find("textureslr") != std::string::npos, quality == 0) << path;
        }
    }
    // The searches above prove that the files can be found; here the running controller must hold
    // a texture for each kind.
    ASSERT_NE(TheTracerController, nullptr);
    for (int kind = 0; kind < TracerControllerClass::kKinds; ++kind)
        EXPECT_NE(TheTracerController->KindTexture(kind), nullptr) << kind;
}

}  // namespace
