// The audio layer as the game opens and uses it.
#include "shell/audio.h"

#include <memory>

#include "audio/audio.h"

namespace {
std::unique_ptr<audio::Output> g_output;
}

bool open_audio(uint32_t windowId, int channels, const char*, const char*, const char*, bool) {
    g_output = audio::OpenOutput(windowId, channels);
    return !g_output->Silent();
}

void close_audio() { g_output.reset(); }

bool play_sound_2d(const char* fileName) { return g_output && g_output->PlayOnce2D(fileName); }
