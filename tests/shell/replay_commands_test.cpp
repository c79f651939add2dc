// The console's replay commands: only on the in-battle screen, with their
// texts, and refused in a two-player game.
#include "shell/replay_commands.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "core/counted_ref.h"
#include "core/temp_folder.h"
#include "network/net_manager.h"
#include "network/order_events.h"
#include "ui/current_screen.h"

namespace {

// These tests drive the save, load and run commands through the fixture's net manager, whose log
// holds one order and whose turn stands at 5. Each command's text is checked together with the log
// count, queue and turn, so a command that answers rightly but still changes state fails. Text
// maps a null answer to a printable word, because a std::string cannot be built from null.
std::string Text(const char* text) { return text ? text : "(nothing)"; }

class NetworkGameSeam : public QV_Net::SinglePlaySeam {
public:
    bool IsNetworkGame() override { return networkGame; }
    bool networkGame = false;
};

class ReplayCommands : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.Ok());
        // The seam is installed only around Init, yet a test flips its flag afterwards and expects
        // the run to be refused, so the manager must still reach this object. It has to live until
        // Shutdown.
        QV_Net::SetGameSeam(&seam);
        QV_Net::Init();
        QV_Net::SetGameSeam(nullptr);
        TheNetManager->SetPhase(4);
        QV_Util::Ref<QV_Net::Order> order(
            new QV_Net::OrderMove(0, QV_AI::SelectList(), 1, 0, Vec3{1.0f, 0.0f, 1.0f}));
        TheNetManager->GetReplayLog().Add(order.Get());
        // Five turns move the counter off 0, so a run that restarts it can be told from one that
        // was refused.
        for (int i = 0; i < 5; ++i) TheNetManager->AdvanceTurn();
    }
    void TearDown() override {
        QV_Net::Shutdown();
        // The screen id is global and would otherwise carry into the next test.
        CurrentScreenId = 0;
    }
    std::string File(const char* name) const { return folder.File(name); }

    TempFolder folder;
    NetworkGameSeam seam;
};

TEST_F(ReplayCommands, OutsideTheBattleScreenTheyDoNothing) {
    // 12 and 14 sit on either side of the battle screen's 13, so a range check in place of
    // equality would fail.
    for (int screen : {0, 10, 12, 14}) {
        CurrentScreenId = screen;
        EXPECT_EQ(Text(SaveReplayCommand(File("r.rpl").c_str())), "(nothing)") << screen;
        EXPECT_FALSE(std::filesystem::exists(File("r.rpl"))) << screen;
        EXPECT_EQ(Text(LoadReplayCommand(File("r.rpl").c_str())), "(nothing)") << screen;
        EXPECT_EQ(Text(RunReplayCommand()), "(nothing)") << screen;
        EXPECT_EQ(TheNetManager->GetQueue(4).Count(), 0) << screen;
        EXPECT_EQ(TheNetManager->GetCurrentTurn(), 5) << screen;
        EXPECT_EQ(TheNetManager->GetReplayLog().GetCount(), 1) << screen;
    }
}

TEST_F(ReplayCommands, InBattleTheySaveLoadAndRunWithTheirTexts) {
    CurrentScreenId = 13;
    EXPECT_EQ(Text(SaveReplayCommand(File("r.rpl").c_str())), "Replay saved.\n");
    EXPECT_TRUE(std::filesystem::exists(File("r.rpl")));
    EXPECT_EQ(Text(SaveReplayCommand(File("no/such/folder.rpl").c_str())), "Failed to save replay.\n");
    EXPECT_EQ(Text(LoadReplayCommand(File("missing.rpl").c_str())), "Failed to load replay.\n");
    EXPECT_EQ(TheNetManager->GetReplayLog().GetCount(), 1);
    EXPECT_EQ(Text(LoadReplayCommand(File("r.rpl").c_str())), "Replay loaded.\n");
    // Still 1, not 2: loading replaces the logged order rather than appending to it.
    ASSERT_EQ(TheNetManager->GetReplayLog().GetCount(), 1);

    seam.networkGame = true;
    EXPECT_EQ(Text(RunReplayCommand()), "Failed to run replay.\n");
    EXPECT_EQ(TheNetManager->GetQueue(4).Count(), 0);
    EXPECT_EQ(TheNetManager->GetCurrentTurn(), 5);

    seam.networkGame = false;
    EXPECT_EQ(Text(RunReplayCommand()), "Replay running.\n");
    EXPECT_EQ(TheNetManager->GetQueue(3).Count(), 1);
    EXPECT_EQ(TheNetManager->GetQueue(4).Count(), 1);
    EXPECT_EQ(TheNetManager->GetCurrentTurn(), 0);
}

}  // namespace
