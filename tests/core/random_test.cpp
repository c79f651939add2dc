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

TEST(KitRandom, FirstDrawsFollowTheAdditiveFeedbackFormula) {
    // Word 0 = seed, w(i) = w(i-1) * 1103515245 + 12345, front 3, rear 0,
    // 310 draws discarded; each draw returns the new front word >> 1.
    struct Case {
        uint32_t seed;
        uint32_t draws[5];
    };
    const Case cases[] = {
        {1, {2078917053u, 143302914u, 1027100827u, 1953210302u, 755253631u}},
        {12345, {1720401481u, 2096901210u, 1997223871u, 1743202534u, 376205223u}},
    };
    for (const Case& c : cases) {
        SeedKitRand(c.seed);
        for (uint32_t value : c.draws)
            EXPECT_EQ(DrawKitRand(), value) << "seed " << c.seed;
        EXPECT_EQ(KitRandomDrawCount, 5u);
    }
}

TEST(KitRandom, SeedingZeroesOnlyItsOwnCounter) {
    SeedCrtRand(3);
    DrawCrtRand();
    SeedKitRand(3);
    DrawKitRand();
    DrawKitRand();
    SeedKitRand(4);
    EXPECT_EQ(KitRandomDrawCount, 0u);
    EXPECT_EQ(RandDrawCount, 1u);
}
