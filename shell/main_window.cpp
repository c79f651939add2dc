// The one window and its events.
#include "shell/main_window.h"

#include <memory>

#include "gfx/gfx.h"
#include "input/input.h"
#include "shell/shell_messages.h"
#include "win/debug.h"
#include "win/window_messages.h"

namespace {

std::unique_ptr<gfx::Window> g_window;

// The game reads and sets frame pixels wherever the window shows the frame.
input::FrameView ShownFrame() {
    gfx::WindowRect r = g_window->FrameRect();
    return {{r.x, r.y, r.x + r.width, r.y + r.height}, g_window->Width(), g_window->Height()};
}

void Post(ShellMessageKind kind, int param1 = 0, int param2 = 0) {
    PostShellMessage({kind, param1, param2});
}

// The Win32 messages a window event stands for, in the order Windows sends them.
void PostFor(const win::WindowMessage& m) {
    switch (m.kind) {
        case win::WindowMessageKind::Close: Post(ShellMessageKind::CloseCommand); break;
        case win::WindowMessageKind::FocusGained:
            Post(ShellMessageKind::ActivateApp, 1);
            Post(ShellMessageKind::Activate, 1, 0);
            break;
        case win::WindowMessageKind::FocusLost:
            Post(ShellMessageKind::ActivateApp, 0);
            Post(ShellMessageKind::Activate, 0, 0);
            break;
        case win::WindowMessageKind::Minimised: Post(ShellMessageKind::Activate, 0, 1); break;
        case win::WindowMessageKind::Restored: Post(ShellMessageKind::Activate, 1, 0); break;
        case win::WindowMessageKind::MiddleButtonDown: Post(ShellMessageKind::MiddleButtonDown); break;
        case win::WindowMessageKind::MiddleButtonUp: Post(ShellMessageKind::MiddleButtonUp); break;
        case win::WindowMessageKind::MouseWheel:
            Post(ShellMessageKind::MouseWheel, m.wheelDelta, m.middleHeld ? 1 : 0);
            break;
    }
}

}  // namespace

bool CreateMainWindow(const std::string& title, int width, int height) {
    gfx::WindowOptions options;
    options.title = title;
    options.width = width;
    options.height = height;
    std::string error;
    g_window = gfx::Window::Open(options, &error);
    if (!g_window) win::DebugOutput("CreateMainWindow() - " + error + "\n");
    if (g_window) input::SetFrameView(g_window->Id(), ShownFrame);
    return g_window != nullptr;
}

// The drawing layer shows the window when it opens it.
void ShowMainWindow() {}
void DestroyMainWindow() {
    input::SetFrameView(0, {});
    g_window.reset();
}
bool HasMainWindow() { return g_window != nullptr; }
gfx::Window* MainWindow() { return g_window.get(); }
gfx::Device* MainWindowDevice() { return g_window ? &g_window->GetDevice() : nullptr; }
uint32_t MainWindowId() { return g_window ? g_window->Id() : 0; }

void PumpWindowEvents() {
    win::WindowMessage m;
    while (win::PeekWindowMessage(&m)) PostFor(m);
}

void WaitWindowEvent(int timeoutMs) {
    if (g_window) win::WaitWindowEvent(timeoutMs);
}

void WarpCursor(int x, int y) {
    input::Rect window = input::GetWindowRect();
    input::SetCursorPos(window.left + x, window.top + y);
}

// The cursor is never clipped to the window, so there is no clip to release.
void ReleaseCursorClip() {}

void SetCursorToClientPoint(float x, float y) { WarpCursor(static_cast<int>(x), static_cast<int>(y)); }
