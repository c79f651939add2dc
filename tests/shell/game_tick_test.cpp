/*
 * Checks the order in which GameTick runs its parts and what a pause, a stall or a stopped battle
 * leaves out. The recorders and stubs append to one shared log, g_calls, which the tests compare
 * with an ordered list of the expected calls. The first tests use the update lists, the network
 * manager's clock and a fake time source alone; the later ones add a battle of six units and stubs
 * in TheTickCalls. All of this hangs on globals, so each fixture's tear-down undoes its set-up in
 * reverse order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "battle/battle_world.h"
#include "support/single_players.h"
#include "tests/battle/battle_tick_fixture.h"
#include "battle/life_cycle.h"
#include "battle/options.h"
#include "battle/scenario.h"
#include "battlefield/sector_map.h"
#include "core/interval_timer.h"
#include "environment/update_list.h"
#include "network/net_manager.h"
#include "shell/game_tick.h"
#include "simulation/soldier.h"
#include "win/clock.h"

namespace {

// One log for the update lists, the battle's tick and the display passes.
std::vector<std::string>& g_calls = battle_tick_fixture::Calls();

// Logs its name and the running phase on each update, as in "clump/0". Constructing one is enough
// for GameTick to reach it. With phase0 set it runs in phase 0 as well as in phase 1, not instead
// of it.
class Recorder : public Updateable {
public:
    Recorder(int priority, const char* name, bool phase0) : Updateable(priority, name) {
        SetRunsInPhase0(phase0);
    }
    void Update(float) override {
        g_calls.push_back(std::string(Name()) + "/" + std::to_string(Updateable::CurrentPhase));
    }
};

// The time the fake clock reports, in milliseconds. It moves only when a test sets it.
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

// Priority orders the updates within a phase: input at -6000 comes before the two at 0, which run
// in the order they were constructed. Only clump asked for phase 0, so it appears twice.
TEST_F(GameTickTest, PhaseZeroRunsBeforePhaseOneWithTheStepInSeconds) {
    Recorder input(-6000, "input", false), clump(0, "clump", true), cursor(0, "cursor", false);
    EXPECT_TRUE(GameTick(100));
    EXPECT_EQ(TickStepMs, 100);
    EXPECT_FLOAT_EQ(TickStepSeconds, 0.1f);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"clump/0", "input/1", "clump/1", "cursor/1"}));
}

// The frame meter divides 1000 by the milliseconds between two unpaused ticks: 1050 - 1000 = 50
// gives 20. The paused tick comes 100 ms later and would give 10 if the meter ran, so an unchanged
// 20 shows that it did not.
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
    // Takes the clock above zero, so that the reset at the end can put it below the timer's start.
    for (int i = 0; i < 10; ++i) TheNetManager->AdvanceTurn();
    IntervalTimer timer(0);
    EXPECT_TRUE(timer.Due()) << "interval 0 is due at once";
    timer.Restart(500);
    EXPECT_FALSE(timer.Due());
    // Each turn adds 67 ms: seven make 469, still short of 500. The paused turn adds nothing, and
    // the eighth counted one makes 536, which is due.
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

// The game's tick around the battle's (whose own steps tests/battle covers),
// with a world reported loaded, a scenario and a sector map present, and
// every call of other subsystems recorded.
namespace battle_tick {

using battle_tick_fixture::Join;
using battle_tick_fixture::Unit;

// Starts from the battle fixture's own recorders and replaces the calls that GameTick makes around
// the battle, so that both write to the same log.
TickCalls Recorders() {
    TickCalls c;
    c.battle = battle_tick_fixture::Recorders();
    c.update_building_visibility = [] { g_calls.push_back("buildings"); };
    c.update_follow_camera = [](soldier& u) { g_calls.push_back(Unit("follow", u)); };
    c.camera_update = [](float) { g_calls.push_back("camera"); };
    c.set_environment_camera = [](float, float, float) { g_calls.push_back("environment camera"); };
    return c;
}

class GameTickAroundBattle : public GameTickTest {
protected:
    SinglePlayers players_;
    // The base set-up has to come first: it initializes the network manager that the next lines
    // use.
    void SetUp() override {
        GameTickTest::SetUp();
        TheNetManager->ResetTurnCounter();
        TheNetManager->SetBattleClockRunning(true);
        made.Make();
        SetWorldLoadedForTest(true);
        TheTickCalls = Recorders();
    }
    void TearDown() override {
        TheTickCalls = DefaultTickCalls();
        SetWorldLoadedForTest(false);
        made.Release();
        // A test may have pointed this at an options object on its own stack, which is gone by
        // now.
        TheOptions = nullptr;
        GameTickTest::TearDown();
    }
    void Advance(int turns) {
        for (int i = 0; i < turns; ++i) TheNetManager->AdvanceTurn();
    }
    // Runs one tick of 67 ms and returns only that tick's calls. The step is why the expected
    // lines carry 67 or 0.067000.
    std::vector<std::string> Tick() {
        g_calls.clear();
        GameTick(67);
        return g_calls;
    }

    // Declared before units and battle, which are references into it and are bound in the order of
    // declaration.
    battle_tick_fixture::SixUnitBattle made;
    soldier (&units)[6] = made.units;
    scenario& battle = made.battle;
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
// The camera passes lie between the two phases. The recorder named "phase 0" therefore shows up on
// both sides of them, and in phase 1 it follows the other one, whose priority is lower.
const std::vector<std::string> kAfterSimulation = {
    "phase 0/0",
    "follow 0", "follow 1", "follow 2", "follow 3", "follow 4", "follow 5", "camera", "environment camera",
    "phase 1/1", "phase 0/1"};

TEST_F(GameTickAroundBattle, RunsTheBattlesTickThenTheBuildingsThenTheDisplayPasses) {
    EXPECT_EQ(Tick(), Join({kSimulationStart, kSpotting, {"occupancy"}, kUnitsToBattleStep, kAfterSimulation}));
}

// What the battle's tick is handed, as the game's tick and the tools hand it.
TEST_F(GameTickAroundBattle, TheBattlesInputIsTheStepTheAISwitchAndTheWorldUnlessTheBattleIsHeld) {
    // Stalled and paused both yield no input at all, while a missing world still yields one, with
    // world_loaded false. One case uses a step of 100, so that a fixed 67 could not pass.
    struct Case {
        const char* name;
        bool stalled, paused, world;
        uint8_t aiSwitch;
        int stepMs;
    } cases[] = {{"running", false, false, true, 1, 67},  {"thinking off", false, false, true, 0, 67},
                 {"no world", false, false, false, 1, 100}, {"stalled", true, false, true, 1, 67},
                 {"paused", false, true, true, 1, 67}};
    for (const Case& c : cases) {
        TheNetManager->SetStalledForTest(c.stalled);
        TheNetManager->SetPaused(c.paused);
        SetWorldLoadedForTest(c.world);
        AISwitch = c.aiSwitch;
        const std::optional<battle_tick_input> input = BattleTickInput(c.stepMs);
        EXPECT_EQ(input.has_value(), !c.stalled && !c.paused) << c.name;
        if (!input) continue;
        EXPECT_EQ(input->step_ms, c.stepMs) << c.name;
        EXPECT_EQ(input->ai_switch, c.aiSwitch) << c.name;
        EXPECT_EQ(input->world_loaded, c.world) << c.name;
    }
    TheNetManager->SetStalledForTest(false);
    TheNetManager->SetPaused(false);
    AISwitch = 1;
}

// A stall outranks a pause: with both set the camera stays still even though update_while_paused
// is 1. That option matters only in a pause without a stall, where it decides whether the follow
// and camera passes run.
TEST_F(GameTickAroundBattle, WhatRunsWhileStalledPausedOrStopped) {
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
        // Marks that a tick would overwrite: TickRate stays -1 if the frame meter is skipped, and
        // spotted stays 1 if no spotting pass runs.
        TickRate = -1;
        for (soldier& u : units) u.spotted = 1;
        EXPECT_EQ(Tick(), c.want) << c.name;
        if (c.stalled || c.paused) { EXPECT_EQ(TickRate, -1) << c.name << ": no frame meter"; }
        for (const soldier& u : units) EXPECT_EQ(u.spotted, 1) << c.name << ": no spotting";
    }
    TheNetManager->SetStalledForTest(false);
    TheNetManager->SetPaused(false);
    battle.stopped = false;
}

}  // namespace battle_tick

}  // namespace
