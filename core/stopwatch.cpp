// Stopwatch over the net manager's game clock.
#include "core/stopwatch.h"

#include "network/net_manager.h"

namespace {
uint32_t GameClockNow() { return TheNetManager ? TheNetManager->GetGameClock() : 0; }
}  // namespace

uint32_t Stopwatch::Start() {
    start_ = GameClockNow();
    return start_;
}

uint32_t Stopwatch::GetElapsed() const { return GameClockNow() - start_; }
