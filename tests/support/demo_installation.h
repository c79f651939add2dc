#pragma once
// Tests of the built demo installation (QOVA_GAME_DIR): run from its
// folder, its paths resolved as the game resolves them, the environment
// started; skipped where no installation holds `marker`.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "gfx/kit_render.h"
#include "gfx/recording_device.h"
#include "kit/kit.h"
#include "platform/gfx/kit_scene.h"
#include "support/game_environment.h"
#include "win/paths.h"

class DemoInstallation : public ::testing::Test {
protected:
    explicit DemoInstallation(const char* marker) : marker_(marker) {}
    void SetUp() override {
        const char* dir = std::getenv("QOVA_GAME_DIR");
        if (!dir || !std::filesystem::exists(std::filesystem::path(dir) / marker_))
            GTEST_SKIP() << "no built installation";
        game_ = dir;
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(game_);
        setenv("QOVA_INSTALL_PATH", dir, 1);
        win::ClearPathCache();
        kit::SetPathResolver([](std::string_view path) { return win::ResolvePath(path); });
        kit::RegisterImageFormat("bmp", kit::ReadBmp);
    }
    // Leaves the folder and the paths as they were; the environment is the
    // caller's to stop first.
    void TearDown() override {
        if (game_.empty()) return;
        kit::SetPathResolver(nullptr);
        unsetenv("QOVA_INSTALL_PATH");
        win::ClearPathCache();
        std::filesystem::current_path(previous_);
    }

    std::filesystem::path game_, previous_;
    gfx::RecordingDevice device_;
    gfx::KitRenderer kitDrawing_{device_};
    gfx_test::KitScene scene_;

private:
    std::string marker_;
};
