// Scripted battles run windowless in this process on the game's own code:
// the same script runs to the same states, another seed does not, and the
// thinking step and the orders keep their rhythm.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ai/player_manager.h"
#include "battle/battle_script.h"
#include "battle/options.h"
#include "battle/scenario.h"
#include "battle/state_hash.h"
#include "battle/thinking_budget.h"
#include "battlefield/demo_installation.h"
#include "core/random.h"
#include "network/net_manager.h"
#include "network/order_events.h"
#include "shell/scripted_battle.h"
#include "simulation/soldier.h"

namespace {

std::string ScriptPath(const char* name) {
    return (SourceDir() / "tests" / "data" / "battles" / name).string();
}

struct HashLine {
    int64_t tick;
    uint64_t hash, crt_draws, kit_draws;
    bool operator==(const HashLine&) const = default;
};

class ScriptedBattles : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(GameDir() / "models" / "world" / "battle_field.wld"))
            GTEST_SKIP() << "the battle field world is not built";
        std::string error;
        ASSERT_TRUE(StartWindowless(GameDir().string(), error)) << error;
        started_ = true;
    }
    void TearDown() override {
        battle_.Destroy();
        if (started_) StopWindowless();
    }
    battle_script Read(const char* name) {
        battle_script s;
        std::string error;
        EXPECT_TRUE(read_battle_script(ScriptPath(name), s, error)) << error;
        return s;
    }
    std::vector<HashLine> Run(const battle_script& script, int64_t ticks, int64_t every) {
        std::string error;
        std::vector<HashLine> lines;
        EXPECT_TRUE(battle_.Build(script, error)) << error;
        while (TheNetManager->GetCurrentTurn() < ticks) {
            battle_.Tick();
            const int64_t turn = TheNetManager->GetCurrentTurn();
            if (turn % every == 0) lines.push_back({turn, battle_state_hash(), RandDrawCount, KitRandomDrawCount});
        }
        battle_.Destroy();
        return lines;
    }
    ScriptedBattle battle_;
    bool started_ = false;
};

// The thinking passes and executed orders, turn by turn.
struct Rhythm : QV_Net::NetObserver {
    static Rhythm* current;
    std::vector<char> passes;  // per tick: 'u' unit pass, 'g' group pass, '-' none
    std::vector<std::pair<int64_t, int64_t>> orders;  // (stamp, turn run)
    char tick_pass = '-';
    void OnEventExecuted(const QV_Net::Event& event) override {
        if (dynamic_cast<const QV_Net::Order*>(&event))
            orders.push_back({event.GetTurn(), TheNetManager->GetCurrentTurn()});
    }
    void OnFrameExecuted(int64_t) override {}
    static void Pass(ThinkingPass pass, int32_t) {
        if (pass == ThinkingPass::Unit) current->tick_pass = 'u';
        if (pass == ThinkingPass::Group) current->tick_pass = 'g';
    }
};
Rhythm* Rhythm::current = nullptr;

}  // namespace

TEST_F(ScriptedBattles, TheSameScriptRunsToTheSameStatesAndAnotherSeedDoesNot) {
    battle_script script = Read("march_then_contact.txt");
    const std::vector<HashLine> first = Run(script, 600, 100);
    const std::vector<HashLine> second = Run(script, 600, 100);
    ASSERT_EQ(first.size(), 6u);
    EXPECT_EQ(first, second);
    EXPECT_GT(first.back().crt_draws, 0u);
    // The states move on.
    EXPECT_NE(first[0].hash, first[5].hash);
    script.seed += 1;
    const std::vector<HashLine> reseeded = Run(script, 600, 100);
    EXPECT_NE(reseeded.back().hash, first.back().hash);
}

TEST_F(ScriptedBattles, UnitsThinkFourteenTicksThenGroupsOnceAndAnOrderOfTurnFiveRunsAtTwenty) {
    battle_script script = Read("march_then_contact.txt");
    ASSERT_EQ(script.ms_per_turn, 67);
    ASSERT_EQ(script.orders[0].turn, 5);
    Rhythm rhythm;
    Rhythm::current = &rhythm;
    std::string error;
    ASSERT_TRUE(battle_.Build(script, error)) << error;
    TheNetManager->SetObserver(&rhythm);
    ThinkingTrace = Rhythm::Pass;
    for (int tick = 0; tick < 100; ++tick) {
        rhythm.tick_pass = '-';
        battle_.Tick();
        rhythm.passes.push_back(rhythm.tick_pass);
    }
    ThinkingTrace = nullptr;
    TheNetManager->SetObserver(nullptr);
    // A new battle's period is due at once: a group pass, then 14 ticks of
    // 67 ms (938 ms) of unit passes, and the 15th (1005 ms) groups again.
    const std::string period = "g" + std::string(14, 'u');
    EXPECT_EQ(std::string(rhythm.passes.begin(), rhythm.passes.begin() + 90),
              period + period + period + period + period + period);
    ASSERT_GE(rhythm.orders.size(), 2u);
    EXPECT_EQ(rhythm.orders[0], (std::pair<int64_t, int64_t>{10, 20}));
    EXPECT_EQ(rhythm.orders[1].second, 20);
}

TEST_F(ScriptedBattles, TheLocalSideDoesNotChangeTheBattle) {
    battle_script script = Read("march_then_contact.txt");
    script.local_side = 0;
    const std::vector<HashLine> side0 = Run(script, 400, 100);
    script.local_side = 1;
    EXPECT_EQ(Run(script, 400, 100), side0);
}

TEST_F(ScriptedBattles, TheScriptsLocalSideIsTheOptionsAndThePlayerManagers) {
    battle_script script = Read("tank_duel.txt");
    for (int32_t side : {1, 0}) {
        script.local_side = side;
        std::string error;
        ASSERT_TRUE(battle_.Build(script, error)) << error;
        EXPECT_EQ(TheOptions->side, side);
        EXPECT_EQ(QAI::CPlayerManager::GetLocalSide(), side);
        battle_.Destroy();
    }
}

TEST_F(ScriptedBattles, EachSidesFrontIsTheScripts) {
    struct Case {
        Vec3 front0, front1;
    };
    const Case cases[] = {{{1, 0, 0}, {-1, 0, 0}}, {{0.6f, 0, 0.8f}, {0, 0, -1}}};
    battle_script script = Read("tank_duel.txt");
    script.local_side = 0;
    for (const Case& c : cases) {
        script.front[0] = c.front0;
        script.front[1] = c.front1;
        std::string error;
        ASSERT_TRUE(battle_.Build(script, error)) << error;
        float dx = 0, dz = 0;
        QAI::CPlayerManager::GetPlayerFrontDirection(0, dx, dz);
        EXPECT_EQ(dx, c.front0.x);
        EXPECT_EQ(dz, c.front0.z);
        QAI::CPlayerManager::GetPlayerFrontDirection(1, dx, dz);
        EXPECT_EQ(dx, c.front1.x);
        EXPECT_EQ(dz, c.front1.z);
        battle_.Destroy();
    }
    QAI::CPlayerManager::SetSideFrontDirection(0, 0, 1);
    QAI::CPlayerManager::SetSideFrontDirection(1, 0, -1);
}

TEST_F(ScriptedBattles, TheFullTableBuildsAllItsUnits) {
    std::string error;
    ASSERT_TRUE(battle_.Build(Read("full_table.txt"), error)) << error;
    EXPECT_EQ(TheScenario->unit_count, 280);
    EXPECT_EQ(TheScenario->group_count, 27);
    for (int tick = 0; tick < 20; ++tick) battle_.Tick();
    EXPECT_EQ(TheNetManager->GetCurrentTurn(), 20);
}

TEST_F(ScriptedBattles, AMissingWorldIsRefusedAndBuildsNothing) {
    battle_script script = Read("tank_duel.txt");
    script.world = "no_such_field.wld";
    std::string error;
    EXPECT_FALSE(battle_.Build(script, error));
    EXPECT_NE(error.find("no_such_field.wld"), std::string::npos);
    EXPECT_EQ(TheScenario, nullptr);
}
