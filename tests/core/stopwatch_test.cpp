// Stopwatches on the game clock, set here by hand.
#include "core/stopwatch.h"

#include <gtest/gtest.h>

namespace {

class StopwatchTest : public ::testing::Test {
protected:
    // The game clock is shared by the whole process, so a value left behind by one test would
    // become the start that the next one reads.
    void SetUp() override { SetGameClock(0); }
    void TearDown() override { SetGameClock(0); }
};

}  // namespace

TEST_F(StopwatchTest, StartTakesTheClockAndElapsedFollowsIt) {
    SetGameClock(201);
    Stopwatch watch;
    EXPECT_EQ(watch.Start(), 201u);
    EXPECT_EQ(watch.GetElapsed(), 0u);
    SetGameClock(871);
    EXPECT_EQ(watch.GetElapsed(), 670u);
    EXPECT_EQ(watch.Start(), 871u);
    EXPECT_EQ(watch.GetElapsed(), 0u);
}

TEST_F(StopwatchTest, ElapsedIsAnUnsignedDifference) {
    struct Case {
        uint32_t start, now, elapsed;
    };
    // The subtraction runs modulo 2^32: 67 - 335 is -268, held as 4294967028, and 0x10 -
    // 0xfffffff0 is 0x20, the 32 steps that really passed across the wrap.
    const Case cases[] = {
        {335, 67, 0xffffffffu - 268u + 1u},  // clock reset below the start
        {0xfffffff0u, 0x10u, 0x20u},         // clock wrapped
    };
    for (const Case& c : cases) {
        SetGameClock(c.start);
        Stopwatch watch;
        watch.Start();
        SetGameClock(c.now);
        EXPECT_EQ(watch.GetElapsed(), c.elapsed) << c.start << " -> " << c.now;
    }
}
