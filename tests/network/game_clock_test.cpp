// Stopwatches read the game clock the net manager advances.
#include "battle/state_hash.h"
#include "core/stopwatch.h"
#include "network/net_manager.h"
#include "shell/battle_seam.h"
#include "simulation/net_turns.h"
#include "simulation/order_dispatch.h"

#include <gtest/gtest.h>

namespace {

// Every test gets a fresh global manager and moves its clock by hand through Turns, so readings
// are exact multiples of 67 ms.
class StopwatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        QV_Net::Init();
        // AdvanceTurn adds time only while the battle clock runs; with it stopped, the readings
        // below would stay put.
        TheNetManager->SetBattleClockRunning(true);
    }
    // The NoManager tests assert a null TheNetManager in this same process, so a manager left
    // behind would fail them.
    void TearDown() override { QV_Net::Shutdown(); }

    static void Turns(int n) {
        for (int i = 0; i < n; ++i)
            TheNetManager->AdvanceTurn();
    }
};

}  // namespace

TEST(StopwatchNoManager, ReadsZero) {
    ASSERT_EQ(TheNetManager, nullptr);
    Stopwatch watch;
    EXPECT_EQ(watch.Start(), 0u);
    EXPECT_EQ(watch.GetElapsed(), 0u);
}

TEST(StopwatchNoManager, ReadsZeroOnceTheManagerIsGone) {
    QV_Net::Init();
    TheNetManager->SetBattleClockRunning(true);
    TheNetManager->AdvanceTurn();
    Stopwatch watch;
    EXPECT_EQ(watch.Start(), 67u);
    QV_Net::Shutdown();
    // Restarting the same watch after Shutdown reads 0, not the 67 it held before.
    EXPECT_EQ(watch.Start(), 0u);
    EXPECT_EQ(GetGameClock(), 0u);
}

TEST_F(StopwatchTest, TenTurnsOf67MsRead670) {
    Turns(3);
    Stopwatch watch;
    EXPECT_EQ(watch.Start(), 201u);
    EXPECT_EQ(watch.GetElapsed(), 0u);
    Turns(10);
    EXPECT_EQ(watch.GetElapsed(), 670u);
}

TEST_F(StopwatchTest, StaysConstantWhilePausedOrBattleClockStopped) {
    Stopwatch watch;
    watch.Start();
    Turns(2);
    TheNetManager->SetPaused(true);
    Turns(10);
    // Two running turns give 2 * 67 = 134; the ten paused ones add nothing.
    EXPECT_EQ(watch.GetElapsed(), 134u);
    TheNetManager->SetPaused(false);
    TheNetManager->SetBattleClockRunning(false);
    Turns(10);
    EXPECT_EQ(watch.GetElapsed(), 134u);
}

TEST_F(StopwatchTest, ResetCounterPutsOldStartInTheFuture) {
    Turns(5);
    Stopwatch watch;
    watch.Start();
    // The watch keeps its start of 5 * 67 = 335 while the clock drops back, and the subtraction
    // wraps rather than stopping at 0.
    TheNetManager->ResetTurnCounter();
    Turns(1);
    // 67 - 335 as unsigned 32-bit.
    EXPECT_EQ(watch.GetElapsed(), 0xffffffffu - 268u + 1u);
}

// The simulation reads the manager's turn counters through the game's
// lock-step steps: the orders it makes for itself and the state hash take
// the same turn.
TEST_F(StopwatchTest, TheSimulationReadsTheManagersTurns) {
    SetBattleLockStep(&TheGameBattleLockStep);
    Turns(10);
    TheNetManager->AdvanceFrameTurn();  // frames every 10 turns
    EXPECT_EQ(net_current_turn(), 10);
    EXPECT_EQ(net_next_frame_turn(), 20);
    EXPECT_EQ(order_current_turn(), 10);
    // rfind from position 0 can match only at the start, so the dump must open with this turn.
    EXPECT_EQ(battle_state_dump().rfind("net.turn 10\n", 0), 0u);
    // The lock-step pointer is global and outlives the fixture, so it is cleared for later tests.
    SetBattleLockStep(nullptr);
}

TEST(TurnReadersNoManager, ReadZero) {
    ASSERT_EQ(TheNetManager, nullptr);
    EXPECT_EQ(net_current_turn(), 0);
    EXPECT_EQ(net_next_frame_turn(), 0);
}
