#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/interval_timer.h"
#include "environment/update_list.h"
#include "network/net_manager.h"
#include "shell/game_tick.h"
#include "win/clock.h"

namespace {

std::vector<std::string> g_calls;

class Recorder : public Updateable {
public:
    Recorder(int priority, const char* name, bool phase0) : Updateable(priority, name) {
        SetRunsInPhase0(phase0);
    }
    void Update(float) override {
        g_calls.push_back(std::string(Name()) + "/" + std::to_string(Updateable::CurrentPhase));
    }
};

int64_t g_now = 0;
int64_t FakeNow() { return g_now; }

class GameTickTest : public ::testing::Test {
protected:
    void SetUp() override {
        QV_Net::Init();
        win::SetTimeSourceForTest(FakeNow);
        g_calls.clear();
    }
    void TearDown() override {
        win::SetTimeSourceForTest(nullptr);
        QV_Net::Shutdown();
    }
};

TEST_F(GameTickTest, PhaseZeroRunsBeforePhaseOneWithTheStepInSeconds) {
    Recorder input(-6000, "input", false), clump(0, "clump", true), cursor(0, "cursor", false);
    EXPECT_TRUE(GameTick(100));
    EXPECT_EQ(TickStepMs, 100);
    EXPECT_FLOAT_EQ(TickStepSeconds, 0.1f);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"clump/0", "input/1", "clump/1", "cursor/1"}));
}

TEST_F(GameTickTest, PausedTickSkipsTheSimulationButRunsTheUpdateLists) {
    Recorder input(-6000, "input", false);
    g_now = 1000;
    GameTick(67);
    g_now = 1050;
    GameTick(67);
    EXPECT_FLOAT_EQ(TickRate, 1000.0f / 50.0f) << "the frame meter runs in an unpaused tick";

    TheNetManager->SetPaused(true);
    g_calls.clear();
    g_now = 1150;
    GameTick(67);
    EXPECT_FLOAT_EQ(TickRate, 20.0f) << "no simulation step while paused";
    EXPECT_EQ(g_calls, (std::vector<std::string>{"input/1"}));
}

TEST_F(GameTickTest, IntervalTimerRunsOnTheGameClock) {
    TheNetManager->SetBattleClockRunning(true);
    for (int i = 0; i < 10; ++i) TheNetManager->AdvanceTurn();
    IntervalTimer timer(0);
    EXPECT_TRUE(timer.Due()) << "interval 0 is due at once";
    timer.Restart(500);
    EXPECT_FALSE(timer.Due());
    for (int i = 0; i < 7; ++i) TheNetManager->AdvanceTurn();
    EXPECT_EQ(timer.Elapsed(), 469u);
    EXPECT_FALSE(timer.Due());
    TheNetManager->SetPaused(true);
    TheNetManager->AdvanceTurn();
    EXPECT_FALSE(timer.Due()) << "the game clock stands still while paused";
    TheNetManager->SetPaused(false);
    TheNetManager->AdvanceTurn();
    EXPECT_TRUE(timer.Due());
    // A new battle resets the clock below the start: due at once.
    timer.Restart(9300);
    TheNetManager->ResetTurnCounter();
    EXPECT_TRUE(timer.Due());
}

}  // namespace
