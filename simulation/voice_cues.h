#pragma once
// Voice cues: three recorded variants of each cue kind, one picked by a
// counted kit draw. The draw is lock-step, so it is made here and only the
// chosen sound goes out to the display.
#include <cstdint>

#include "environment/geometry.h"

constexpr int VoiceCueKinds = 47;
extern const int VoiceCueTable[VoiceCueKinds][3];

// The sound id of one of the kind's variants, by one counted kit draw; -1
// for a kind outside 0 to 46, which draws nothing. Kind 0 draws and gives 0.
int32_t draw_voice_cue(int32_t kind);

// A cue in a nation's voice at a point, not looped, taking the oldest slot
// when all are busy: nothing (0) unless the battle runs, -1 for an unknown
// kind, else what the display's sound gives.
int32_t play_voice_cue(int32_t kind, int32_t nation, const Vec3& at);
// The same with the kind's first variant, drawing nothing: for a cue only
// one machine plays.
int32_t play_first_voice_cue(int32_t kind, int32_t nation, const Vec3& at);
