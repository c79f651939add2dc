/*
 * Hands each text to the newest capture, if one lives, and independently to standard error as the
 * echo flags allow.
 */
#include "win/debug.h"

#include <cstdio>

namespace win {
namespace {
bool g_echo = false;
bool g_noteEcho = false;
DebugOutputCapture* g_capture = nullptr;

void Echo(std::string_view text, bool echo) {
    if (!echo) return;
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}
}  // namespace

void DebugOutput(std::string_view text) {
    if (g_capture) g_capture->text_.append(text);
    Echo(text, g_echo);
}

void DebugNote(std::string_view text) {
    if (g_capture) g_capture->text_.append(text);
    Echo(text, g_echo && g_noteEcho);
}

void SetDebugOutputEcho(bool toStderr) { g_echo = toStderr; }

void SetDebugNoteEcho(bool toStderr) { g_noteEcho = toStderr; }

// Must match the conditions in DebugNote, or callers would skip notes that someone hears.
bool DebugNoteHeard() { return (g_echo && g_noteEcho) || g_capture; }

// The saved pointers form a stack, so captures must end in reverse order of their creation.
DebugOutputCapture::DebugOutputCapture() : previous_(g_capture) { g_capture = this; }

DebugOutputCapture::~DebugOutputCapture() { g_capture = previous_; }

}  // namespace win
