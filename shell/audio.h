#pragma once
// The audio layer: music, positional sound slots and interface sounds.
#include <cstdint>

// Opens the music path and the sound slots for the window; false when the
// machine has no sound (the game then runs silent).
bool open_audio(uint32_t windowId, int channels, const char* musicFolder, const char* effectsFolder,
                const char* firstMusic, bool logging);
void close_audio();
// Plays a file of the effects folder once on a free interface-sound slot,
// full volume, centred. False when nothing was played.
bool play_sound_2d(const char* fileName);
