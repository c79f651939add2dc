// Counted generators: exact sequences and the draw counters.
#include "core/random.h"

#include <gtest/gtest.h>

TEST(CrtRandom, SeedOneGivesKnownSequenceAndCountsDraws) {
    SeedCrtRand(1);
    const int expected[] = {41, 18467, 6334, 26500, 19169};
    for (int value : expected)
        EXPECT_EQ(DrawCrtRand(), value);
    EXPECT_EQ(RandDrawCount, 5u);
}

TEST(CrtRandom, RawDrawsAreNotCountedAndStayBelow32768) {
    SeedCrtRand(0xdeadbeef);
    for (int i = 0; i < 10000; ++i) {
        int v = CrtRand();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 32767);
    }
    EXPECT_EQ(RandDrawCount, 0u);
}

TEST(CrtRandom, SeedingZeroesCounterAndRestartsSequence) {
    SeedCrtRand(77);
    int first = DrawCrtRand();
    DrawCrtRand();
    EXPECT_EQ(RandDrawCount, 2u);
    SeedCrtRand(77);
    EXPECT_EQ(RandDrawCount, 0u);
    EXPECT_EQ(DrawCrtRand(), first);
}
