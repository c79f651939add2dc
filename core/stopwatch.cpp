// The game clock and the stopwatches on it.
#include "core/stopwatch.h"

namespace {
uint32_t g_gameClock = 0;
}  // namespace

uint32_t GetGameClock() { return g_gameClock; }
void SetGameClock(uint32_t ms) { g_gameClock = ms; }

uint32_t Stopwatch::Start() {
    start_ = g_gameClock;
    return start_;
}

uint32_t Stopwatch::GetElapsed() const { return g_gameClock - start_; }
