#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/single_players.h"
#include "battle/life_cycle.h"
#include "battle/options.h"
#include "battle/scenario.h"
#include "battlefield/sector_map.h"
#include "core/interval_timer.h"
#include "environment/update_list.h"
#include "network/net_manager.h"
#include "shell/game_tick.h"
#include "view/world_load.h"
#include "simulation/soldier.h"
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

// The battle part of the tick, with a world reported loaded, a scenario and
// a sector map present, and every call of other subsystems recorded.
namespace battle_tick {

std::vector<std::string>& Calls() { return g_calls; }
std::string Unit(const char* what, const soldier& u) { return std::string(what) + " " + std::to_string(u.index); }

TickCalls Recorders() {
    TickCalls c;
    c.battle.map_manager_update = [] { Calls().push_back("map manager"); };
    c.battle.player_manager_update = [] { Calls().push_back("player manager"); };
    c.battle.local_side = [] {
        Calls().push_back("local side");
        return int32_t(1);
    };
    c.battle.update_rounds_in_flight = [] { Calls().push_back("rounds in flight"); };
    c.battle.sector_map_decay = [](sector_map&) { Calls().push_back("danger decay"); };
    c.battle.spot_enemies = [](soldier& u) { Calls().push_back(Unit("spot", u)); };
    c.battle.update_group_status = [](scenario&) { Calls().push_back("group status"); };
    c.battle.rebuild_occupancy = [] { Calls().push_back("occupancy"); };
    c.battle.soldier_update = [](soldier& u) { Calls().push_back(Unit("update", u)); };
    c.battle.victory_flags_update = [](int32_t side, float seconds) {
        Calls().push_back("flags " + std::to_string(side) + " " + std::to_string(seconds));
    };
    c.battle.debris_update = [](float seconds) { Calls().push_back("debris " + std::to_string(seconds)); };
    c.battle.countdown_timers_update = [](int32_t ms) { Calls().push_back("countdown timers " + std::to_string(ms)); };
    c.battle.update_ai = [](scenario&, uint8_t aiSwitch, int32_t stepMs) {
        Calls().push_back("battle thinking " + std::to_string(aiSwitch) + " " + std::to_string(stepMs));
    };
    c.battle.explosions_update = [](float seconds) { Calls().push_back("explosions " + std::to_string(seconds)); };
    c.battle.smoke_update = [](float seconds) { Calls().push_back("smoke " + std::to_string(seconds)); };
    c.battle.dirt_update = [](float seconds) { Calls().push_back("dirt " + std::to_string(seconds)); };
    c.battle.tracers_update = [](float seconds) { Calls().push_back("tracers " + std::to_string(seconds)); };
    c.update_building_visibility = [] { Calls().push_back("buildings"); };
    c.update_follow_camera = [](soldier& u) { Calls().push_back(Unit("follow", u)); };
    c.camera_update = [](float) { Calls().push_back("camera"); };
    c.set_environment_camera = [](float, float, float) { Calls().push_back("environment camera"); };
    return c;
}

// Units 0 and 5 may spot; 1 surrendered, 2 an empty slot, 3 rides in a
// vehicle, 4 has status 3.
class BattleTick : public GameTickTest {
protected:
    SinglePlayers players_;
    void SetUp() override {
        GameTickTest::SetUp();
        TheNetManager->ResetTurnCounter();
        TheNetManager->SetBattleClockRunning(true);
        for (int i = 0; i < 6; ++i) {
            units[i].index = i;
            units[i].facts.unit_class = 1;
            units[i].spotted = 1;
            if (i) units[i - 1].next_in_battle = &units[i];
        }
        units[1].surrendered = 1;
        units[2].facts.unit_class = -1;
        units[3].aboard_vehicle = 1;
        units[4].status = 3;
        battle.first_unit = &units[0];
        battle.started = true;
        use_scenario(&battle);
        TheSectorMap = &sectors;
        BattleScene = 1;
        SetWorldLoadedForTest(true);
        TheTickCalls = Recorders();
    }
    void TearDown() override {
        TheTickCalls = DefaultTickCalls();
        SetWorldLoadedForTest(false);
        BattleScene = 0;
        TheSectorMap = nullptr;
        use_scenario(nullptr);
        TheOptions = nullptr;
        GameTickTest::TearDown();
    }
    void Advance(int turns) {
        for (int i = 0; i < turns; ++i) TheNetManager->AdvanceTurn();
    }
    std::vector<std::string> Tick() {
        g_calls.clear();
        GameTick(67);
        return g_calls;
    }

    soldier units[6];
    scenario battle;
    sector_map sectors;
    Recorder phase0{0, "phase 0", true};
    Recorder input{-6000, "phase 1", false};
};

const std::vector<std::string> kSimulationStart = {"map manager", "player manager", "rounds in flight",
                                                   "danger decay"};
// The flags are told the side the players' steps left local.
const std::vector<std::string> kUnitsToBattleStep = {
    "update 0", "update 1", "update 2", "update 3", "update 4", "update 5", "local side",
    "flags 1 0.067000", "debris 0.067000", "countdown timers 67", "battle thinking 1 67", "explosions 0.067000", "smoke 0.067000",
    "dirt 0.067000", "tracers 0.067000", "buildings"};
const std::vector<std::string> kSpotting = {"spot 0", "spot 5", "group status"};
const std::vector<std::string> kAfterSimulation = {
    "phase 0/0",
    "follow 0", "follow 1", "follow 2", "follow 3", "follow 4", "follow 5", "camera", "environment camera",
    "phase 1/1", "phase 0/1"};

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

TEST_F(BattleTick, RunsItsStepsInTheirFixedOrder) {
    EXPECT_EQ(Tick(), Join({kSimulationStart, kSpotting, {"occupancy"}, kUnitsToBattleStep, kAfterSimulation}));
    for (const soldier& u : units) EXPECT_EQ(u.spotted, 0) << "spotting clears every unit's flag, " << u.index;

    // Spotting every 500 ms and occupancy every 9300 ms of game time.
    const std::vector<std::string> plain = Join({kSimulationStart, kUnitsToBattleStep, kAfterSimulation});
    EXPECT_EQ(Tick(), plain);
    Advance(7);  // 469 ms
    EXPECT_EQ(Tick(), plain);
    Advance(1);  // 536 ms
    EXPECT_EQ(Tick(), Join({kSimulationStart, kSpotting, kUnitsToBattleStep, kAfterSimulation}));
    Advance(131);  // 9313 ms
    EXPECT_EQ(Tick(), Join({kSimulationStart, kSpotting, {"occupancy"}, kUnitsToBattleStep, kAfterSimulation}));
}

TEST_F(BattleTick, TheThinkingStepIsHandedTheAISwitchAndTheStep) {
    struct Case {
        uint8_t aiSwitch;
        int stepMs;
        const char* want;
    } cases[] = {{1, 67, "battle thinking 1 67"}, {0, 67, "battle thinking 0 67"}, {1, 100, "battle thinking 1 100"}};
    for (const Case& c : cases) {
        AISwitch = c.aiSwitch;
        g_calls.clear();
        GameTick(c.stepMs);
        EXPECT_NE(std::find(g_calls.begin(), g_calls.end(), c.want), g_calls.end()) << c.want;
    }
    AISwitch = 1;
}

TEST_F(BattleTick, WhatRunsWhileStalledPausedOrStopped) {
    QV_AI::AIOptionsC options;
    TheOptions = &options;
    const std::vector<std::string> camera = {"follow 0", "follow 1", "follow 2", "follow 3",
                                             "follow 4", "follow 5", "camera", "environment camera"};
    struct Case {
        const char* name;
        bool stalled, paused, stopped;
        uint8_t updateWhilePaused;
        std::vector<std::string> want;
    } cases[] = {
        {"stalled: the update lists only", true, false, false, 1, {"phase 0/0", "phase 1/1", "phase 0/1"}},
        {"stalled and paused", true, true, false, 1, {"phase 0/0", "phase 1/1", "phase 0/1"}},
        {"paused, camera on", false, true, false, 1, Join({{"phase 0/0"}, camera, {"phase 1/1", "phase 0/1"}})},
        {"paused, camera off", false, true, false, 0, {"phase 0/0", "phase 1/1", "phase 0/1"}},
        {"stopped: the computer player and the battle's effects only",
         false, false, true, 1,
         Join({{"map manager", "player manager", "explosions 0.067000", "smoke 0.067000", "dirt 0.067000",
                "tracers 0.067000", "phase 0/0"},
               camera, {"phase 1/1", "phase 0/1"}})},
    };
    for (const Case& c : cases) {
        TheNetManager->SetStalledForTest(c.stalled);
        TheNetManager->SetPaused(c.paused);
        battle.stopped = c.stopped;
        options.update_while_paused = c.updateWhilePaused;
        TickRate = -1;
        for (soldier& u : units) u.spotted = 1;
        EXPECT_EQ(Tick(), c.want) << c.name;
        if (c.stalled || c.paused) EXPECT_EQ(TickRate, -1) << c.name << ": no frame meter";
        for (const soldier& u : units) EXPECT_EQ(u.spotted, 1) << c.name << ": no spotting";
    }
    TheNetManager->SetStalledForTest(false);
    TheNetManager->SetPaused(false);
    battle.stopped = false;
}

}  // namespace battle_tick

}  // namespace
