// The lock-step scheduler's turns, frame turns, clocks and elapsed time.
#include "network/net_manager.h"

#include "win/clock.h"

#include <gtest/gtest.h>

namespace {

// Shared state that the fixture does not reset, so a test must set it before its first timed call.
int64_t g_fakeNow = 0;
int64_t FakeNow() { return g_fakeNow; }

class NetManagerTest : public ::testing::Test {
protected:
    void SetUp() override { QV_Net::Init(); }
    void TearDown() override {
        QV_Net::Shutdown();
        // Puts the default time source back so that the fake clock does not leak into later tests.
        win::SetTimeSourceForTest(nullptr);
    }
    QV_Net::NetManager& nm() { return *TheNetManager; }
};

}  // namespace

TEST_F(NetManagerTest, InitAndShutdownOwnTheOneManager) {
    // An ASSERT inside the lambda returns from the lambda alone; the test body carries on after
    // it.
    auto expectFresh = [] {
        ASSERT_NE(TheNetManager, nullptr);
        const QV_Net::NetManager& m = *TheNetManager;
        EXPECT_EQ(m.GetPhase(), 2);
        EXPECT_EQ(m.GetMsPerTurn(), 67);
        EXPECT_EQ(m.GetCurrentTurn(), 0);
        EXPECT_EQ(m.GetFrameInterval(), 10);
        EXPECT_EQ(m.GetNextFrameTurn(), 10);
        EXPECT_EQ(m.GetGameClock(), 0u);
        EXPECT_EQ(m.GetElapsedTime(), 0);
        EXPECT_EQ(m.GetBattleTimeLimit(), 0);
        EXPECT_FALSE(m.IsStalled());
        EXPECT_FALSE(m.IsFrameReady());
        EXPECT_FALSE(m.IsPaused());
        EXPECT_FALSE(m.IsTurnClockRunning());
        EXPECT_FALSE(m.IsBattleClockRunning());
        EXPECT_TRUE(m.IsPingEnabled());
    };
    expectFresh();

    // A second start-up replaces the manager with a fresh one.
    nm().SetPhase(4);
    nm().SetMsPerTurn(100);
    nm().StartTurnClock();
    nm().SetBattleClockRunning(true);
    nm().SetPaused(true);
    nm().SetPingEnabled(false);
    // Twelve updates go past the first frame turn at 10, so the fresh manager must show turn 0 and
    // next frame turn 10 again.
    for (int i = 0; i < 12; ++i) QV_Net::Update();
    ASSERT_EQ(nm().GetCurrentTurn(), 12);
    QV_Net::Init();
    expectFresh();

    // Update drives the one manager, and nothing once it is gone.
    nm().StartTurnClock();
    QV_Net::Update();
    EXPECT_EQ(nm().GetCurrentTurn(), 1);
    QV_Net::Shutdown();
    EXPECT_EQ(TheNetManager, nullptr);
    // With the manager gone, nm() would dereference null, so the pointer is checked directly.
    // TearDown then calls Shutdown a second time.
    QV_Net::Update();
    EXPECT_EQ(TheNetManager, nullptr);
}

TEST_F(NetManagerTest, GameClockGrowsOnlyWhileBattleRunsUnpaused) {
    nm().SetMsPerTurn(100);
    nm().AdvanceTurn();  // battle clock not running yet
    nm().SetBattleClockRunning(true);
    nm().AdvanceTurn();
    nm().SetPaused(true);
    nm().AdvanceTurn();
    EXPECT_EQ(nm().GetCurrentTurn(), 3);
    // All three turns of 100 ms count as elapsed time, but only the second, with the battle
    // running and unpaused, reaches the game clock.
    EXPECT_EQ(nm().GetElapsedTime(), 300);
    EXPECT_EQ(nm().GetGameClock(), 100u);
}

TEST_F(NetManagerTest, ResetTurnCounterKeepsElapsedTime) {
    nm().SetBattleClockRunning(true);
    for (int i = 0; i < 12; ++i)
        nm().AdvanceTurn();
    nm().AdvanceFrameTurn();  // turn 12 is not a frame turn
    EXPECT_EQ(nm().GetNextFrameTurn(), 10);
    nm().ResetTurnCounter();
    EXPECT_EQ(nm().GetCurrentTurn(), 0);
    EXPECT_EQ(nm().GetNextFrameTurn(), 10);
    EXPECT_EQ(nm().GetGameClock(), 0u);
    // The reset clears the turn and game clock, while the 12 turns of 67 ms stay counted, 804 ms
    // in all.
    EXPECT_EQ(nm().GetElapsedTime(), 12 * 67);
}

TEST_F(NetManagerTest, UpdateAdvancesOnlyWithTurnClockAndNeverStallsInSinglePlay) {
    QV_Net::Update();
    EXPECT_EQ(nm().GetCurrentTurn(), 0);
    nm().StartTurnClock();
    for (int i = 0; i < 25; ++i) {
        QV_Net::Update();
        ASSERT_FALSE(nm().IsStalled());
    }
    EXPECT_EQ(nm().GetCurrentTurn(), 25);
    // The 25 updates pass the frame turns 10 and 20, which leaves 30 as the next.
    EXPECT_EQ(nm().GetNextFrameTurn(), 30);
}

TEST_F(NetManagerTest, TakeElapsedTimeStartsAtZeroThenMeasuresPasses) {
    win::SetTimeSourceForTest(FakeNow);
    g_fakeNow = 5000;
    // The first call has no earlier reading to subtract, so it gives 0 and not 5000.
    EXPECT_EQ(QV_Net::TakeElapsedTime(), 0);
    g_fakeNow = 5067;
    EXPECT_EQ(QV_Net::TakeElapsedTime(), 67);
    EXPECT_EQ(QV_Net::TakeElapsedTime(), 0);
    // Init also forgets the last reading, so the next call starts from 0 again.
    QV_Net::Init();
    g_fakeNow = 0xfffffff0LL;
    EXPECT_EQ(QV_Net::TakeElapsedTime(), 0);
    g_fakeNow = 0x100000010LL;  // the 32-bit timer wrapped
    // The readings lie 16 below and 16 above 2^32. In 32 bits, 0x10 minus 0xfffffff0 wraps to 32.
    EXPECT_EQ(QV_Net::TakeElapsedTime(), 32);
}
