#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "kit/random.h"

namespace {

// The generator written out as a sequence: x[0..30] is the seeded table,
// x[31..33] repeat x[0..2] (the rear starts three words behind the front),
// and each draw makes x[n] = x[n-31] + x[n-3] and yields x[n] >> 1.
std::vector<uint32_t> Reference(uint32_t seed, int draws) {
    std::vector<uint32_t> x(34);
    x[0] = seed;
    for (int i = 1; i < 31; ++i) x[i] = x[i - 1] * 1103515245u + 12345u;
    for (int i = 31; i < 34; ++i) x[i] = x[i - 31];
    std::vector<uint32_t> out;
    for (int k = 0; k < 310 + draws; ++k) {
        size_t n = x.size();
        x.push_back(x[n - 31] + x[n - 3]);
        if (k >= 310) out.push_back(x.back() >> 1);
    }
    return out;
}

TEST(KitRandom, DrawsFollowTheFormula) {
    for (uint32_t seed : {0u, 1u, 12345u, 0xFFFFFFFFu}) {
        kit::RandomSeed(seed);
        std::vector<uint32_t> want = Reference(seed, 200);
        for (size_t i = 0; i < want.size(); ++i) {
            uint32_t got = kit::Random();
            ASSERT_EQ(got, want[i]) << "seed " << seed << " draw " << i;
            ASSERT_LT(got, 0x80000000u);
        }
    }
}

TEST(KitRandom, ReseedingRestartsTheSequence) {
    kit::RandomSeed(42);
    uint32_t a = kit::Random(), b = kit::Random();
    kit::RandomSeed(42);
    EXPECT_EQ(kit::Random(), a);
    EXPECT_EQ(kit::Random(), b);
    kit::RandomSeed(43);
    EXPECT_NE(kit::Random(), a);
}

}  // namespace
