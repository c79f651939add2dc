#pragma once
// The game's one window: a 1024 x 768 frame titled "QOVA", full screen
// (the display's 1024 x 768 mode, or the frame scaled to fit with its
// aspect kept where the display has no such mode) or in a window. The
// window owns the GL context and the device that draws into the frame.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gfx/device.h"

namespace gfx {

// A rectangle of window pixels: top-left corner and size.
struct WindowRect {
    int x, y, width, height;
};

// Where a frame shows in a window of the given size: scaled to fit with
// its aspect kept and centred; the rest is black bars.
WindowRect FitFrame(int frameWidth, int frameHeight, int windowWidth, int windowHeight);

struct WindowOptions {
    int width = 1024, height = 768;
    std::string title = "QOVA";
    bool fullScreen = true;
    bool hidden = false;  // for tests: draw and read back without showing
};

class Window {
public:
    // Null with a one-line reason in *error when the display or a GL 3.3
    // core context cannot be had.
    static std::unique_ptr<Window> Open(const WindowOptions& options, std::string* error = nullptr);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    Device& GetDevice();
    int Width() const { return width_; }
    int Height() const { return height_; }
    bool FullScreen() const { return fullScreen_; }
    // SDL's id of the window, for the input layer's events.
    uint32_t Id() const;
    // Where Present shows the frame, in the window's own pixels (those of
    // its mouse events).
    WindowRect FrameRect() const;

    // Shows the frame drawn since the last present.
    void Present();
    // The frame as drawn (before the gamma ramp), top row first, R G B A.
    void ReadFrame(std::vector<uint8_t>& rgba);
    // What Present would show, read back from the window's own buffer
    // (scaled to the window, through the gamma ramp), top row first; for
    // tests of the scaling and the ramp. Does not present.
    void ReadPresented(std::vector<uint8_t>& rgba, int& width, int& height);
    // Writes the frame, opaque, to a PNG file (".png") or a 24-bit BMP
    // (anything else).
    bool SaveFrame(const std::string& path);

private:
    Window() = default;
    struct Impl;
    std::unique_ptr<Impl> impl_;
    int width_ = 0, height_ = 0;
    bool fullScreen_ = false;
};

}  // namespace gfx
