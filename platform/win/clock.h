#pragma once
// Millisecond clocks standing in for the multimedia timer and the
// performance counter. Both are monotonic.
#include <cstdint>

namespace win {

// Multimedia-timer milliseconds (wraps like the 32-bit timer would).
int GetTimeMs();

// Tests may replace the clock; nullptr restores the real one.
using TimeSource = int64_t (*)();
void SetTimeSourceForTest(TimeSource source);

}  // namespace win

// Performance-counter milliseconds; Init caches the counts per millisecond.
class PerfClock {
public:
    void Init();
    int64_t NowMs() const;

private:
    int64_t counts_per_ms_ = 0;
};

extern PerfClock ThePerfClock;
