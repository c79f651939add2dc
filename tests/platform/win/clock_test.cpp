#include <gtest/gtest.h>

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

TEST(Clock, PerfClockIsMonotonic) {
    PerfClock c;
    c.Init();
    int64_t a = c.NowMs();
    int64_t b = c.NowMs();
    EXPECT_LE(a, b);
}
