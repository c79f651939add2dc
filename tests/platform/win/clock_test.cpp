#include <gtest/gtest.h>
#include <time.h>

#include <chrono>
#include <thread>

#include "win/clock.h"

namespace {
int64_t g_fake = 0;
int64_t FakeNow() { return g_fake; }
}  // namespace

TEST(Clock, FakeSourceDrivesGetTimeMs) {
    win::SetTimeSourceForTest(FakeNow);
    g_fake = 1234;
    EXPECT_EQ(win::GetTimeMs(), 1234);
    g_fake = 0x100000005LL;  // the 32-bit timer wraps
    EXPECT_EQ(win::GetTimeMs(), 5);
    win::SetTimeSourceForTest(nullptr);
}

// Both clocks count real milliseconds, whatever their starting point: over a
// few waits, each one's advance since the first reading lies within what the
// system's monotonic clock saw around it (a wrong unit or rate, or a step
// back, fails). Readings are whole milliseconds, so one of slack.
TEST(Clock, PerfClockAndTimerAdvanceInRealMilliseconds) {
    auto monotonicMs = [] {
        timespec ts;
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
    };
    PerfClock c;
    c.Init();
    int64_t firstBefore = monotonicMs();
    int64_t firstPerf = c.NowMs();
    int firstTimer = win::GetTimeMs();
    int64_t firstAfter = monotonicMs();
    int64_t previous = firstPerf;
    for (int i = 0; i < 4; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(6));
        int64_t before = monotonicMs();
        int64_t perf = c.NowMs();
        int timer = win::GetTimeMs();
        int64_t after = monotonicMs();
        int64_t least = before - firstAfter - 1, most = after - firstBefore + 1;
        EXPECT_GE(perf - firstPerf, least);
        EXPECT_LE(perf - firstPerf, most);
        EXPECT_GE(perf, previous);
        previous = perf;
        int64_t timerAdvance = int32_t(uint32_t(timer) - uint32_t(firstTimer));
        EXPECT_GE(timerAdvance, least);
        EXPECT_LE(timerAdvance, most);
    }
    EXPECT_GE(previous - firstPerf, 24);  // the waits were seen
}
