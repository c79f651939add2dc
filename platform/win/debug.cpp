#include "win/debug.h"

#include <cstdio>

namespace win {
namespace {
bool g_echo = false;
DebugOutputCapture* g_capture = nullptr;
}  // namespace

void DebugOutput(std::string_view text) {
    if (g_capture) g_capture->text_.append(text);
    if (g_echo) {
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fflush(stderr);
    }
}

void SetDebugOutputEcho(bool toStderr) { g_echo = toStderr; }

bool DebugOutputHeard() { return g_echo || g_capture; }

DebugOutputCapture::DebugOutputCapture() : previous_(g_capture) { g_capture = this; }

DebugOutputCapture::~DebugOutputCapture() { g_capture = previous_; }

}  // namespace win
