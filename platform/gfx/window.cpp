// The SDL window, its GL 3.3 core context, mode choice and present.
#include "gfx/window.h"

#include <algorithm>

#include "gfx/gl.h"
#include "gfx/gl_device.h"
#include "gfx/image_file.h"

namespace gfx {

struct Window::Impl {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    std::unique_ptr<GlDevice> device;

    ~Impl() {
        device.reset();
        if (context) SDL_GL_DeleteContext(context);
        if (window) SDL_DestroyWindow(window);
    }
};

namespace {

// True when the display offers exactly the asked mode.
bool FindMode(int width, int height, SDL_DisplayMode& mode) {
    int n = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < n; ++i)
        if (SDL_GetDisplayMode(0, i, &mode) == 0 && mode.w == width && mode.h == height) return true;
    return false;
}

std::unique_ptr<Window> Fail(std::string* error, const std::string& text) {
    if (error) *error = text;
    return nullptr;
}

std::unique_ptr<Window> FailSdl(std::string* error, const std::string& text) {
    return Fail(error, text + ": " + SDL_GetError());
}

}  // namespace

WindowRect FitFrame(int frameWidth, int frameHeight, int windowWidth, int windowHeight) {
    double scale = std::min(double(windowWidth) / frameWidth, double(windowHeight) / frameHeight);
    int w = std::max(1, int(frameWidth * scale)), h = std::max(1, int(frameHeight * scale));
    return {(windowWidth - w) / 2, (windowHeight - h) / 2, w, h};
}

std::unique_ptr<Window> Window::Open(const WindowOptions& options, std::string* error) {
    std::unique_ptr<Window> w(new Window());
    w->impl_ = std::make_unique<Impl>();
    Impl& impl = *w->impl_;
    // The video subsystem stays up to the end of the process once started:
    // the input layer shares it.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return FailSdl(error, "SDL video");
    // Without a display SDL falls back to drivers that show nothing; a
    // window nobody can see would run on until it is killed.
    std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if (!options.hidden && (driver == "offscreen" || driver == "dummy"))
        return Fail(error, "no display: SDL's video driver \"" + driver + "\" shows nothing");
    // Hold the GL library for the life of the process: unloading the driver
    // at each window's end costs time and hides its allocations from the
    // leak checker's suppressions.
    static bool glLoaded = SDL_GL_LoadLibrary(nullptr) == 0;
    if (!glLoaded) return FailSdl(error, "GL library");

    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // The frame may be drawn straight into the back buffer, with the
    // depth buffer of the off-screen frame's size.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);

    uint32_t flags = SDL_WINDOW_OPENGL | (options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
    SDL_DisplayMode mode{};
    bool exactMode = false;
    if (options.fullScreen && !options.hidden) {
        exactMode = FindMode(options.width, options.height, mode);
        // Without the mode, the desktop's size with the frame scaled into it.
        flags |= exactMode ? SDL_WINDOW_FULLSCREEN : SDL_WINDOW_FULLSCREEN_DESKTOP;
        w->fullScreen_ = true;
    }
    // Without the mode the window takes the desktop's size itself, so that
    // it covers the screen with or without a window manager to stretch it.
    int width = options.width, height = options.height;
    SDL_DisplayMode desktop{};
    if ((flags & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP &&
        SDL_GetDesktopDisplayMode(0, &desktop) == 0) {
        width = desktop.w;
        height = desktop.h;
    }
    impl.window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                   SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (!impl.window) return FailSdl(error, "SDL window");
    if (exactMode) SDL_SetWindowDisplayMode(impl.window, &mode);
    impl.context = SDL_GL_CreateContext(impl.window);
    if (!impl.context) return FailSdl(error, "GL 3.3 core context");
    SDL_GL_MakeCurrent(impl.window, impl.context);
    SDL_GL_SetSwapInterval(0);
    if (epoxy_gl_version() < 33) return Fail(error, "GL 3.3 core context: version too old");
    impl.device = std::make_unique<GlDevice>(options.width, options.height);
    if (!impl.device->Ok()) return Fail(error, "GL device: shaders or frame buffer failed");
    int drawableWidth = 0, drawableHeight = 0;
    SDL_GL_GetDrawableSize(impl.window, &drawableWidth, &drawableHeight);
    impl.device->StartFrameFor(drawableWidth, drawableHeight);
    w->width_ = options.width;
    w->height_ = options.height;
    return w;
}

Window::~Window() = default;

Device& Window::GetDevice() { return *impl_->device; }

uint32_t Window::Id() const { return SDL_GetWindowID(impl_->window); }

WindowRect Window::FrameRect() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(impl_->window, &w, &h);
    return FitFrame(width_, height_, w, h);
}

void Window::Present() {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(impl_->window, &w, &h);
    impl_->device->BlitToScreen(w, h);
    SDL_GL_SwapWindow(impl_->window);
}

void Window::ReadPresented(std::vector<uint8_t>& rgba, int& width, int& height) {
    SDL_GL_GetDrawableSize(impl_->window, &width, &height);
    impl_->device->BlitToScreen(width, height);
    impl_->device->ReadScreen(width, height, rgba);
}

void Window::ReadFrame(std::vector<uint8_t>& rgba) { impl_->device->ReadFrame(rgba); }

bool Window::SaveFrame(const std::string& path) {
    std::vector<uint8_t> rgba;
    ReadFrame(rgba);
    // The frame's alpha is left from blending (the sky's runs 200 to 254);
    // the screen shows none, and a viewer would show such pixels see-through.
    for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    return SaveImage(path, width_, height_, rgba);
}

}  // namespace gfx
