/*
 * Logs a message box to standard error first, then lets one of three things happen: the newest
 * capture records it, SDL shows it, or it goes no further than the log. The flag, parent window
 * and capture pointer are shared state that MessageBox reads at each call, so a setter affects
 * only later boxes.
 */
#include "win/message_box.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>

#include "win/cp1252.h"

namespace win {
namespace {

bool g_onScreen = true;
void* g_parent = nullptr;
MessageBoxCapture* g_capture = nullptr;

// A variable that is set but empty counts as no display, the same as an unset one.
bool DisplayPresent() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

Uint32 SdlFlags(MessageBoxIcon icon) {
    switch (icon) {
    case MessageBoxIcon::Error: return SDL_MESSAGEBOX_ERROR;
    case MessageBoxIcon::Warning: return SDL_MESSAGEBOX_WARNING;
    default: return SDL_MESSAGEBOX_INFORMATION;
    }
}

}  // namespace

void MessageBox(std::string_view text, std::string_view title, MessageBoxIcon icon) {
    std::string utf8Title = Cp1252ToUtf8(title);
    std::string utf8Text = Cp1252ToUtf8(text);
    std::fprintf(stderr, "%s: %s\n", utf8Title.c_str(), utf8Text.c_str());
    std::fflush(stderr);
    if (g_capture) {
        g_capture->boxes_.push_back({std::string(text), std::string(title), icon});
        return;
    }
    if (!g_onScreen || !DisplayPresent()) return;
    SDL_ShowSimpleMessageBox(SdlFlags(icon), utf8Title.c_str(), utf8Text.c_str(),
                             static_cast<SDL_Window*>(g_parent));
}

void ShowErrorBox(std::string_view text) { MessageBox(text, kErrorTitle, MessageBoxIcon::Error); }

void ShowWarningBox(std::string_view text) { MessageBox(text, kWarningTitle, MessageBoxIcon::Warning); }

void SetMessageBoxesOnScreen(bool shown) { g_onScreen = shown; }

void SetMessageBoxParent(void* sdlWindow) { g_parent = sdlWindow; }

MessageBoxCapture::MessageBoxCapture() : previous_(g_capture) { g_capture = this; }

// Captures form a stack through previous_, so they must end in reverse order of creation;
// otherwise g_capture could be left pointing at one already gone.
MessageBoxCapture::~MessageBoxCapture() { g_capture = previous_; }

}  // namespace win
