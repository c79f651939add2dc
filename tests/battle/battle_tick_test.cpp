// The battle's fixed tick alone: its steps in their order, what runs once
// the battle has stopped or before its world is loaded, and what it hands
// the units. Every call of other subsystems is recorded; nothing is drawn.
#include "battle/battle_tick.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "network/net_manager.h"
#include "services/debug_switches.h"
#include "support/single_players.h"
#include "tests/battle/battle_tick_fixture.h"

namespace {

using battle_tick_fixture::Calls;
using battle_tick_fixture::Join;

// The world is loaded.
class BattleTick : public ::testing::Test {
protected:
    void SetUp() override {
        QV_Net::Init();
        TheNetManager->ResetTurnCounter();
        TheNetManager->SetBattleClockRunning(true);
        made.Make();
        input.step_ms = 67;
        input.ai_switch = 1;
        input.world_loaded = true;
    }
    void TearDown() override {
        made.Release();
        QV_Net::Shutdown();
    }
    void Advance(int turns) {
        for (int i = 0; i < turns; ++i) TheNetManager->AdvanceTurn();
    }
    std::vector<std::string> Tick(bool stepsRun = true) {
        Calls().clear();
        EXPECT_EQ(RunBattleTick(calls, input), stepsRun);
        return Calls();
    }

    SinglePlayers players_;
    battle_tick_fixture::SixUnitBattle made;
    soldier (&units)[6] = made.units;
    scenario& battle = made.battle;
    BattleTickCalls calls = battle_tick_fixture::Recorders();
    battle_tick_input input;
};

const std::vector<std::string> kStart = {"map manager", "player manager", "rounds in flight", "danger decay"};
// The flags are told the side the players' steps left local.
const std::vector<std::string> kUnitsToEffects = {
    "update 0",          "update 1",         "update 2",
    "update 3",          "update 4",         "update 5",
    "local side",        "flags 1 0.067000", "debris 0.067000",
    "countdown timers 67", "battle thinking 1 67", "explosions 0.067000",
    "smoke 0.067000",    "dirt 0.067000",    "tracers 0.067000"};
const std::vector<std::string> kSpotting = {"spot 0", "spot 5", "group status"};

TEST_F(BattleTick, RunsItsStepsInTheirFixedOrder) {
    EXPECT_EQ(Tick(), Join({kStart, kSpotting, {"occupancy"}, kUnitsToEffects}));
    for (const soldier& u : units) EXPECT_EQ(u.spotted, 0) << "spotting clears every unit's flag, " << u.index;

    // Spotting every 500 ms and occupancy every 9300 ms of game time.
    const std::vector<std::string> plain = Join({kStart, kUnitsToEffects});
    EXPECT_EQ(Tick(), plain);
    Advance(7);  // 469 ms
    EXPECT_EQ(Tick(), plain);
    Advance(1);  // 536 ms
    EXPECT_EQ(Tick(), Join({kStart, kSpotting, kUnitsToEffects}));
    Advance(131);  // 9313 ms
    EXPECT_EQ(Tick(), Join({kStart, kSpotting, {"occupancy"}, kUnitsToEffects}));
}

TEST_F(BattleTick, TheThinkingStepIsHandedTheAISwitchAndTheStep) {
    struct Case {
        uint8_t aiSwitch;
        int stepMs;
        const char* want;
    } cases[] = {{1, 67, "battle thinking 1 67"}, {0, 67, "battle thinking 0 67"}, {1, 100, "battle thinking 1 100"}};
    for (const Case& c : cases) {
        input.ai_switch = c.aiSwitch;
        input.step_ms = c.stepMs;
        const std::vector<std::string> calls = Tick();
        EXPECT_NE(std::find(calls.begin(), calls.end(), c.want), calls.end()) << c.want;
    }
}

// The players' steps and the battle's effects run whatever else holds the
// battle's own steps back.
TEST_F(BattleTick, StoppedOrWithoutItsWorldOrSceneItsOwnStepsDoNotRun) {
    const std::vector<std::string> effects = {"explosions 0.067000", "smoke 0.067000", "dirt 0.067000",
                                                "tracers 0.067000"};
    struct Case {
        const char* name;
        bool stopped, worldLoaded;
        uint8_t scene;
        std::vector<std::string> want;
    } cases[] = {
        {"stopped", true, true, 1, Join({{"map manager", "player manager"}, effects})},
        {"no world", false, false, 1, Join({kStart, effects})},
        {"no scene", false, true, 0, Join({kStart, effects})},
    };
    for (const Case& c : cases) {
        battle.stopped = c.stopped;
        input.world_loaded = c.worldLoaded;
        BattleScene = c.scene;
        for (soldier& u : units) u.spotted = 1;
        EXPECT_EQ(Tick(false), c.want) << c.name;
        for (const soldier& u : units) EXPECT_EQ(u.spotted, 1) << c.name << ": no spotting";
    }
}

// The units' own steps read the step and the line-of-sight switch the
// tick was handed, whoever runs it.
TEST_F(BattleTick, TheUnitsStepByTheInputAndSeeByTheSightSwitch) {
    const int savedSight = LineOfSightTest;
    struct Case {
        int stepMs, sight;
    } cases[] = {{67, 0}, {100, 1}, {67, 0}};
    for (const Case& c : cases) {
        input.step_ms = c.stepMs;
        LineOfSightTest = c.sight;
        Tick();
        EXPECT_EQ(UnitStepMs, c.stepMs);
        EXPECT_EQ(UnitSightTest, c.sight);
    }
    LineOfSightTest = savedSight;
}

}  // namespace
