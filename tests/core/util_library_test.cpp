// Utility library start-up: the random service seeds both generators.
#include "core/util_library.h"

#include <gtest/gtest.h>

#include "core/random.h"
#include "win/clock.h"

namespace {

int64_t g_clock = 0;
// Every reading moves the clock on by one millisecond.
int64_t TickingClock() { return g_clock++; }

}  // namespace

TEST(UtilLibrary, InitializeSeedsKitWithFirstReadingAndCrtWithSecond) {
    // What the generators give for the two readings.
    SeedKitRand(5000);
    uint32_t kitFirst = DrawKitRand();
    SeedCrtRand(5001);
    int crtFirst = DrawCrtRand();

    DrawCrtRand();
    DrawKitRand();
    g_clock = 5000;
    win::SetTimeSourceForTest(TickingClock);
    EXPECT_TRUE(QV_Util::Initialize());
    win::SetTimeSourceForTest(nullptr);

    ASSERT_NE(TheRandom, nullptr);
    EXPECT_TRUE(TheRandom->IsKindOf(&QV_Util::Random::StaticClassInfo()));
    EXPECT_EQ(RandDrawCount, 0u);
    EXPECT_EQ(KitRandomDrawCount, 0u);
    EXPECT_EQ(DrawKitRand(), kitFirst);
    EXPECT_EQ(DrawCrtRand(), crtFirst);

    EXPECT_TRUE(QV_Util::Shutdown());
    EXPECT_EQ(TheRandom, nullptr);
    // The generators and counters outlive the library.
    EXPECT_EQ(RandDrawCount, 1u);
}

TEST(UtilLibrary, RandomIsNotReadByName) {
    EXPECT_EQ(QV_Util::ClassFactory::Find("Random"), nullptr);
}
