#pragma once
// The audio layer: music, positional sound slots and interface sounds.
#include <cstdint>

// Plays a file of the effects folder once on a free interface-sound slot,
// full volume, centred. False when nothing was played.
bool play_sound_2d(const char* fileName);
