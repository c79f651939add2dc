#pragma once
// The kit's own random generator: additive feedback over 31 words (the BSD
// random algorithm). The game counts its draws elsewhere; nothing is counted
// here.
#include <cstdint>

namespace kit {

// Word 0 = seed, words 1..30 from the linear step, front at word 3, rear at
// word 0, then 310 draws are thrown away.
void RandomSeed(uint32_t seed);

// 0 .. 2^31 - 1.
uint32_t Random();

// The 31 words and the front and rear positions, for state hashes.
constexpr int kRandomWords = 31;
void RandomState(uint32_t words[kRandomWords], int* front, int* rear);

}  // namespace kit
