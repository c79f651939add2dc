#pragma once
// A hidden 1024 x 768 window shared by a suite's drawing tests, and for each
// test a scratch installation that draws through the window's device.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gfx/window.h"
#include "tests/core/picture_files.h"

namespace test_pictures {

// A hidden 1024 x 768 window, not full screen; null (and why) when none opens.
inline std::unique_ptr<gfx::Window> OpenHiddenWindow(std::string* error) {
    gfx::WindowOptions options;
    options.fullScreen = false;
    options.hidden = true;
    return gfx::Window::Open(options, error);
}

struct Rgb {
    int r, g, b;
};

class WindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string error;
        window_ = OpenHiddenWindow(&error).release();
        ASSERT_NE(window_, nullptr) << error;
    }
    static void TearDownTestSuite() {
        delete window_;
        window_ = nullptr;
    }
    // A derived SetUp calls this first and returns on HasFatalFailure().
    void SetUp() override {
        ASSERT_NE(window_, nullptr);
        install_ = std::make_unique<ScratchInstall>(&window_->GetDevice());
    }
    void TearDown() override { install_.reset(); }

    static void Clear(int r, int g, int b) {
        window_->GetDevice().Clear(gfx::ClearTarget | gfx::ClearZBuffer, gfx::MakeColor(r, g, b), 1.0f);
    }
    void Read() { window_->ReadFrame(frame_); }
    Rgb At(int x, int y) const {
        const uint8_t* p = &frame_[(size_t(y) * 1024 + size_t(x)) * 4];
        return {p[0], p[1], p[2]};
    }

    inline static gfx::Window* window_ = nullptr;
    std::unique_ptr<ScratchInstall> install_;
    std::vector<uint8_t> frame_;
};

}  // namespace test_pictures
