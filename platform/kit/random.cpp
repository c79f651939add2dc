/*
 * Runs an additive feedback generator over one global state, g_state, which seeding replaces whole
 * and each draw advances. There is no lock, so threads must not draw at the same time.
 */
#include "kit/random.h"

namespace kit {
namespace {

constexpr int kWords = kRandomWords;
constexpr int kGap = 3;
constexpr int kDiscard = 310;

struct State {
    uint32_t words[kWords];
    int front;
    int rear;
};

State MakeState(uint32_t seed) {
    State s{};
    s.words[0] = seed;
    for (int i = 1; i < kWords; ++i) s.words[i] = s.words[i - 1] * 1103515245u + 12345u;
    s.front = kGap;
    s.rear = 0;
    return s;
}

uint32_t Draw(State& s) {
    // The sum wraps modulo 2^32 and stays in the table in full; only the result loses its lowest
    // bit, leaving 31 bits.
    s.words[s.front] += s.words[s.rear];
    uint32_t result = s.words[s.front] >> 1;
    if (++s.front >= kWords) s.front = 0;
    if (++s.rear >= kWords) s.rear = 0;
    return result;
}

State Seeded(uint32_t seed) {
    State s = MakeState(seed);
    for (int i = 0; i < kDiscard; ++i) Draw(s);
    return s;
}

// Unseeded use behaves as seed 1, like the C library's random().
State g_state = Seeded(1);

}  // namespace

void RandomSeed(uint32_t seed) { g_state = Seeded(seed); }

uint32_t Random() { return Draw(g_state); }

void RandomState(uint32_t words[kRandomWords], int* front, int* rear) {
    for (int i = 0; i < kWords; ++i) words[i] = g_state.words[i];
    *front = g_state.front;
    *rear = g_state.rear;
}

}  // namespace kit
