// Placeholder until the audio layer lands: plays nothing.
#include "shell/audio.h"

bool play_sound_2d(const char*) { return false; }
