// The countdown timers: the owner-pass template, refusals and one-shot slots.
#include "simulation/countdown_timer_pool.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/stopwatch.h"

namespace {

// Steps a countdown pool along a hand-driven game clock and checks when callbacks run, which
// starts are refused and how a slot is freed. Tests put Record into a template before starting it,
// and it notes the clock in g_calls, which SetUp empties. Tick moves the clock before the pool, so
// a noted time is the end of the step in which the call came.
std::vector<uint32_t> g_calls;  // the game clock at each call
void Record(int32_t argument) {
    EXPECT_EQ(argument, 0);
    g_calls.push_back(GetGameClock());
}

class Timers : public ::testing::Test {
protected:
    void SetUp() override {
        g_calls.clear();
        SetGameClock(0);
        pool.init_templates();
    }
    // The game clock is global and outlives the fixture.
    void TearDown() override { SetGameClock(0); }

    // One tick of the game: the clock advances, then the pool steps.
    void Tick(int32_t step) {
        SetGameClock(GetGameClock() + static_cast<uint32_t>(step));
        pool.update(step);
    }

    countdown_timer_pool pool;
};

TEST_F(Timers, TemplateZeroRunsOncePerTwoSecondsAtMostOneStepLate) {
    EXPECT_TRUE(pool.templates[0].defined);
    EXPECT_EQ(pool.templates[0].period, 2000);
    EXPECT_TRUE(pool.templates[0].repeat);
    ASSERT_NE(pool.templates[0].callback, nullptr);
    pool.templates[0].callback(0);  // the owner pass with no sector map does nothing

    // 2000 is no multiple of 67 but is one of 100. Steps of 67 first pass it at 2010; steps of 100
    // reach exactly 0 left at 2000 and run at 2100.
    for (int32_t step : {67, 100}) {
        g_calls.clear();
        SetGameClock(0);
        countdown_timer_pool fresh;
        fresh.init_templates();
        fresh.templates[0].callback = Record;
        // Replacing the whole pool drops the slot of the previous round, so start gives 0 again.
        pool = fresh;
        ASSERT_EQ(pool.start(0), 0);
        EXPECT_EQ(pool.active_count, 1);
        while (GetGameClock() < 30000) Tick(step);
        // Even at the widest allowed gap of 2100, 14 calls fit into 30000.
        ASSERT_GE(g_calls.size(), 13u) << step;
        uint32_t previous = 0;
        for (uint32_t t : g_calls) {
            EXPECT_GE(t - previous, 2000u) << step;
            EXPECT_LE(t - previous, 2000u + static_cast<uint32_t>(step)) << step;
            previous = t;
        }
        EXPECT_GT(GetGameClock() - previous, 0u);
        EXPECT_LE(GetGameClock() - previous, 2000u + static_cast<uint32_t>(step)) << step << ": no call missed";
        EXPECT_EQ(pool.active_count, 1) << "a repeating slot stays";
    }
}

TEST_F(Timers, StartRefusesUndefinedTemplatesAndATwentyFirstSlot) {
    for (int32_t t : {-1, 1, 3, 4, 100}) EXPECT_EQ(pool.start(t), -1) << t;
    EXPECT_EQ(pool.active_count, 0);
    // One template can fill many slots, and each start takes the lowest free one.
    for (int32_t i = 0; i < 20; ++i) ASSERT_EQ(pool.start(0), i);
    EXPECT_EQ(pool.start(0), -1);
    EXPECT_EQ(pool.active_count, 20);
    for (const countdown_slot& s : pool.slots) EXPECT_EQ(s.template_index, 0);
}

TEST_F(Timers, AOneShotSlotRunsOnceFreesItselfAndLowersTheCount) {
    pool.templates[0].callback = Record;
    pool.templates[1] = {true, 300, Record, false};
    ASSERT_EQ(pool.start(0), 0);
    ASSERT_EQ(pool.start(1), 1);
    EXPECT_EQ(pool.active_count, 2);
    for (int i = 0; i < 3; ++i) Tick(100);
    EXPECT_TRUE(g_calls.empty()) << "300 ms left after three steps is 0, not below";
    Tick(100);
    EXPECT_EQ(g_calls, std::vector<uint32_t>{400});
    EXPECT_EQ(pool.slots[1].id, -1);
    EXPECT_EQ(pool.slots[1].ms_left, -1);
    EXPECT_EQ(pool.slots[1].callback, nullptr);
    EXPECT_EQ(pool.active_count, 1);
    // The clock reaches 1400, short of the 2000 of template 0, and the freed slot must not run
    // again.
    for (int i = 0; i < 10; ++i) Tick(100);
    EXPECT_EQ(g_calls, std::vector<uint32_t>{400}) << "template 0 not yet due";
    // The freed slot is taken again first.
    EXPECT_EQ(pool.start(1), 1);
}

}  // namespace
