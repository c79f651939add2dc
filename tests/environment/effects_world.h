#pragma once
// The environment library started on the recording device in a scratch
// installation (its working folder too), with a world written by qova-world
// from a recipe: the effect controllers' tests throw and fire over its
// height field. Header only: the plain and the display tests both use it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/picture.h"
#include "core/picture_files.h"
#include "core/temp_folder.h"
#include "environment/clump.h"
#include "environment/environment.h"
#include "environment/texture_cache.h"
#include "gfx/kit_render.h"
#include "gfx/recording_device.h"
#include "kit/kit.h"
#include "modelfiles/modelfiles.h"
#include "platform/gfx/kit_scene.h"
#include "support/game_environment.h"
#include "support/run_tool.h"
#include "tools/lib/model_recipe.h"
#include "win/paths.h"

namespace effects_test {

// A scratch installation as working folder and install path, its texture
// folders on the kit's search path.
class Install {
public:
    Install() {
        if (!getcwd(oldCwd_, sizeof oldCwd_)) oldCwd_[0] = 0;
        if (chdir(folder_.Path().c_str()) != 0) ADD_FAILURE() << "cannot enter " << folder_.Path();
        setenv("QOVA_INSTALL_PATH", folder_.Path().c_str(), 1);
        win::ClearPathCache();
        QV_Util::ForgetPictures();
        kit::SetPathResolver([](std::string_view path) { return win::ResolvePath(path); });
        kit::RegisterImageFormat("bmp", kit::ReadBmp);
        TextureManager::SetQuality(1);
    }
    ~Install() {
        kit::SetPathResolver(nullptr);
        unsetenv("QOVA_INSTALL_PATH");
        win::ClearPathCache();
        QV_Util::ForgetPictures();
        if (oldCwd_[0] && chdir(oldCwd_) != 0) ADD_FAILURE() << "cannot go back to " << oldCwd_;
    }
    std::string File(const std::string& relative) const { return folder_.File(relative); }
    void Picture(const std::string& relative, uint32_t colour) const {
        test_pictures::WriteBmp(File(relative), 4, 4, test_pictures::Solid(colour));
        win::ClearPathCache();
    }
    // A one-box model of the given size and texture.
    bool Model(const std::string& relative, const std::string& size, const std::string& texture) const {
        modelfiles::ClumpRecord clump;
        std::string error;
        const std::string recipe = "frame root\nbox body frame=root size=" + size + " texture=" + texture + "\n";
        if (!modelfiles::ParseModelRecipe(recipe, clump, error)) return false;
        std::filesystem::create_directories(std::filesystem::path(File(relative)).parent_path());
        return modelfiles::WriteClumpFile(File(relative), clump);
    }
    // Writes the recipe's world to models/<name>.wld; false (with the
    // reason) when the tool fails.
    bool World(const std::string& name, const std::string& recipe, std::string& output) const {
        const std::filesystem::path tool = BuiltTool("qova-world");
        std::filesystem::create_directories(File("models"));
        std::ofstream(File(name + ".recipe")) << recipe;
        return RunBuiltTool(tool, "write " + File(name + ".recipe") + " " + File("models/" + name + ".wld"), output) == 0;
    }

private:
    TempFolder folder_;
    char oldCwd_[1024] = {};
};

// The ground of the test world rises 1 in 5 toward +x: 10 at x 0, 46 at x 180.
inline float RampHeight(float x) { return 10.0f + x / 5.0f; }
inline const char* kRampRecipe = "size 1 1\nseed 1\nheight 10 + x / 5\nelement grass\n";

// The library started on the recording device with the ramp loaded; Dress
// puts the files the controllers read into the installation first.
class RampTest : public ::testing::Test {
protected:
    virtual void Dress() {}
    void SetUp() override {
        if (!std::filesystem::exists(BuiltTool("qova-world"))) GTEST_SKIP() << "qova-world is not built";
        Dress();
        if (HasFatalFailure()) return;
        std::string out;
        ASSERT_TRUE(install_.World("ramp", kRampRecipe, out)) << out;
        ASSERT_TRUE(InitGameEnvironment(false, scene_.camera, scene_.world));
        ASSERT_TRUE(LoadEnvironment("models\\ramp.wld"));
        GetEnvironmentObjects(&objects_);
    }
    void TearDown() override {
        SetClumpHoldCheck(nullptr);
        ShutdownGameEnvironment();
    }

    Install install_;
    gfx::RecordingDevice device_;
    gfx::KitRenderer kitDrawing_{device_};
    gfx_test::KitScene scene_;
    EnvironmentObjects objects_;
};

}  // namespace effects_test
