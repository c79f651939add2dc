// Counted generators: exact sequences and the draw counters.
#include "core/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

// Two random generators are held to exact sequences, each with its own global draw counter, and
// make_random_order is checked to draw from the first of them. Generators and counters keep their
// state between tests, so each test seeds what it uses before it draws.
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
        // Unlike DrawCrtRand, this moves the sequence on without counting, so the counter stays at
        // the 0 that seeding gave it.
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
        // The 310 draws discarded while seeding are not counted.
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
    // Still the one draw made above: seeding the other generator twice and drawing from it left
    // this counter alone.
    EXPECT_EQ(RandDrawCount, 1u);
}

TEST(RandomOrder, PermutationFromCountedDraws) {
    SeedCrtRand(7);
    const int* one = make_random_order(1);
    EXPECT_EQ(one[0], 0);
    // An order of one element can only be 0, yet it costs a draw, which shifts everything drawn
    // after it.
    EXPECT_EQ(RandDrawCount, 1u);

    const int* order = make_random_order(RandomOrderCapacity);
    std::vector<int> sorted(order, order + RandomOrderCapacity);
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < RandomOrderCapacity; ++i) ASSERT_EQ(sorted[i], i);
    // At least one draw for each element, on top of the one above.
    EXPECT_GE(RandDrawCount, 1u + RandomOrderCapacity);

    // Same seed, same order.
    std::vector<int> first(order, order + 20);
    // Both calls are repeated, since leaving out the first would start the second one draw
    // earlier. They refill the table that order points to, which is why first is a copy.
    SeedCrtRand(7);
    make_random_order(1);
    make_random_order(RandomOrderCapacity);
    EXPECT_EQ(std::vector<int>(order, order + 20), first);

    // Refused counts draw nothing and leave the table alone.
    const uint64_t draws = RandDrawCount;
    EXPECT_EQ(make_random_order(RandomOrderCapacity + 1)[0], first[0]);
    EXPECT_EQ(make_random_order(0)[0], first[0]);
    EXPECT_EQ(RandDrawCount, draws);
}
