// Placeholder until the audio layer lands: opens nothing and plays nothing.
#include "shell/audio.h"

bool open_audio(uint32_t, int, const char*, const char*, const char*, bool) { return false; }
void close_audio() {}
bool play_sound_2d(const char*) { return false; }
