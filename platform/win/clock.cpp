/*
 * Two millisecond clocks over the standard steady clock: one cut to 32 bits and replaceable by a
 * test's source, the other divided by a cached count.
 */
#include "win/clock.h"

#include <chrono>

namespace win {
namespace {

TimeSource g_source = nullptr;

int64_t SteadyNs() {
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

int GetTimeMs() {
    int64_t ms = g_source ? g_source() : SteadyNs() / 1000000;
    // Only the low 32 bits survive: 2147483648 ms comes back as -2147483648.
    return static_cast<int>(static_cast<uint32_t>(ms));
}

void SetTimeSourceForTest(TimeSource source) { g_source = source; }

}  // namespace win

PerfClock ThePerfClock;

void PerfClock::Init() {
    // The counter runs in nanoseconds here.
    counts_per_ms_ = 1000000;
}

int64_t PerfClock::NowMs() const {
    // Until Init runs the count is zero, which would divide by zero.
    int64_t per_ms = counts_per_ms_ ? counts_per_ms_ : 1000000;
    using namespace std::chrono;
    int64_t ns = duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
    return ns / per_ms;
}
