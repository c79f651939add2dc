// The computer player: task forces from the collected groups, planning on
// the ownership map, the task forces' machines and timers on the game
// clock, support and the enemy tests.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "ai/map_manager.h"
#include "ai/ownership_map.h"
#include "ai/player.h"
#include "ai/player_manager.h"
#include "ai/task_force.h"
#include "battle/group_types_fixture.h"
#include "battle/scenario.h"
#include "battle/state_hash.h"
#include "core/random.h"
#include "core/stopwatch.h"
#include "network/net_manager.h"
#include "network/order_events.h"
#include "simulation/battle_tables.h"
#include "simulation/display_seam.h"
#include "simulation/full_group.h"
#include "support/recording_display.h"

namespace {

using QAI::CMapManager;
using QAI::CPlayer;
using QAI::CPlayerManager;
using QAI::CTaskForce;

// The tests drive the computer player through the same global state the game uses: group table,
// type rows, game clock, random sequence and network queues. A test puts groups into the table,
// lets a player collect them into task forces, and then plans or updates. The results are read
// back as cell assignments, as orders pending with the player, or as orders in the queue of the
// current phase. Time stands still unless a test ticks the clock, so each timer can be probed to
// the millisecond. RunningTaskForce skips the collecting and hands the player a task force built
// by hand. Because the state is shared, SetUp saves or resets it and TearDown puts it back.
class ComputerPlayer : public GroupTypes {
protected:
    void SetUp() override {
        GroupTypes::SetUp();
        // Only the pointers are saved. They must be copied before the memset, which empties the
        // table so that CollectGroups finds nothing but the groups a test makes.
        std::memcpy(savedGroups_, group_table, sizeof savedGroups_);
        std::memset(group_table, 0, sizeof group_table);
        savedScenario_ = TheScenario;
        use_scenario(nullptr);
        SetGameClock(0);
        // Task force delays and the planning shuffle draw from this sequence, so a fixed seed
        // makes each run draw the same numbers.
        SeedCrtRand(1);
        QV_Net::Init();
        // Orders are filed by phase: with phase 3 the planning tests find theirs in Queue(3). A
        // test of the running player sets phase 4 itself.
        TheNetManager->SetPhase(3);
        CPlayerManager::SetupSinglePlayer();
        CPlayerManager::CreatePlayers();
        CPlayerManager::Init();
        CMapManager::Init();
        SetDisplaySeam(&display_);
    }
    void TearDown() override {
        // The seam holds the address of display_, a member of this fixture, so it is cleared
        // before the fixture goes away.
        SetDisplaySeam(nullptr);
        CPlayerManager::Shutdown();
        clear_battle_state_parts();  // no battle here tears them down
        CPlayerManager::SetFlags(false, false);
        CMapManager::Init();
        QV_Net::Shutdown();
        // The table still points into groups_, which is destroyed with the fixture. Copying the
        // saved pointers back keeps those addresses from outliving their groups.
        std::memcpy(group_table, savedGroups_, sizeof savedGroups_);
        use_scenario(savedScenario_);
        SetGameClock(0);
        GroupTypes::TearDown();
    }
    // A group of type t (its category set) in slot i.
    full_group* Group(int i, int side, int category, int t = -1) {
        if (t < 0) t = i % kTypes;
        // The category belongs to the type row, not to the group, so groups on one row share it
        // and the last call wins. Tests that mix categories therefore pass t explicitly.
        Group_data_base->rows[t][21] = category;
        auto g = std::make_unique<full_group>();
        g->index = i;
        g->side = side;
        // The owner is looked up from the side at this moment, so a test that changes which player
        // plays a side must do so before it makes groups.
        g->owning_player = CPlayerManager::FindPlayerBySide(side);
        g->type_row = t;
        g->strength = g->initial_strength = 100;
        g->condition = 1000;
        // The table gets a plain pointer while groups_ keeps ownership. Using slot i again
        // replaces the pointer, and the earlier group lives on until the fixture ends.
        group_table[i] = g.get();
        groups_.push_back(std::move(g));
        return group_table[i];
    }
    // Side 0 holds rows 0-2 of a 6 x 6 grid, side 1 rows 3-5.
    static void SplitGrid() {
        CMapManager::CreateGrid(6, 6);
        QAI::COwnershipMap* map = CMapManager::GetCurrentMap();
        for (int x = 0; x < 6; ++x)
            for (int y = 0; y < 6; ++y) map->SetControlValue({x, y, 1, y < 3 ? 0 : 1});
        // The front depends on who holds which cell, so it is built after all 36 cells have their
        // side.
        map->BuildFrontLines();
    }
    // This moves the clock and nothing else; a timer that has run out shows no effect until the
    // test calls Update.
    static void Tick(uint32_t ms) { SetGameClock(GetGameClock() + ms); }
    static std::vector<int32_t> Groups(const CTaskForce& tf) { return {tf.GetGroups().begin(), tf.GetGroups().end()}; }
    static const QV_Net::EventQueue& Queue(int phase) { return TheNetManager->GetQueue(phase); }
    // Groups sent to the cell.
    static std::vector<int32_t> At(int x, int y) {
        return CMapManager::GetCurrentMap()->GetCellAt(x, y).assignedGroups;
    }

    RecordingDisplay display_;
    // Held by unique_ptr so that the addresses in group_table stay valid when the vector grows.
    std::vector<std::unique_ptr<full_group>> groups_;
    full_group* savedGroups_[MaxGroups];
    scenario* savedScenario_ = nullptr;
};

TEST_F(ComputerPlayer, GroupsAreFiledIntoTaskForcesByCategory) {
    CPlayer* ai = CPlayerManager::GetPlayer(1);
    Group(2, 1, 1);
    Group(3, 1, 14);
    Group(5, 1, 8);
    Group(6, 1, 2);
    Group(8, 1, 11);
    Group(9, 0, 11);  // the other side's
    ai->CollectGroups();
    const auto& tfs = ai->GetTaskForces();
    ASSERT_EQ(tfs.size(), 3u);
    // Slot order does not decide the order of the task forces: group 3 sits before 5 and 6 in the
    // table, yet it ends up alone in the last one.
    EXPECT_EQ(Groups(*tfs[0]), (std::vector<int32_t>{2, 8}));
    EXPECT_EQ(Groups(*tfs[1]), (std::vector<int32_t>{5, 6}));
    EXPECT_EQ(Groups(*tfs[2]), (std::vector<int32_t>{3}));
    for (int k = 0; k < 3; ++k) {
        EXPECT_NE(dynamic_cast<QAI::CTankTF*>(tfs[size_t(k)].get()), nullptr) << k;
        EXPECT_EQ(tfs[size_t(k)]->GetId(), k + 1);
        EXPECT_EQ(tfs[size_t(k)]->GetSide(), 1);
        EXPECT_EQ(tfs[size_t(k)]->GetPlayerIndex(), 1);
    }
    // Group 9 belongs to side 0 and was not collected, so its flag is still 0; the collected group
    // 8 has -1.
    EXPECT_EQ(ai->GetIdleFlag(9), 0);
    EXPECT_EQ(ai->GetIdleFlag(8), -1);
}

TEST_F(ComputerPlayer, IndirectFireGoesInTwosCommandAloneAndOtherCategoriesAsInfantry) {
    CPlayer* ai = CPlayerManager::GetPlayer(1);
    // Groups 1 and 3 share row 1 because both are category 7; the others need rows of their own to
    // keep their categories apart.
    Group(1, 1, 7, 1);
    Group(2, 1, 20, 2);
    Group(3, 1, 7, 1);
    Group(4, 1, 21, 4);
    Group(5, 1, 18, 5);
    ai->CollectGroups();
    const auto& tfs = ai->GetTaskForces();
    ASSERT_EQ(tfs.size(), 4u);
    EXPECT_TRUE(tfs[0]->IsCommander());
    EXPECT_EQ(Groups(*tfs[0]), (std::vector<int32_t>{5}));
    EXPECT_NE(dynamic_cast<QAI::CIndirectFireTF*>(tfs[1].get()), nullptr);
    // Categories 7 and 20 pair up in slot order, so of the three groups 1 and 2 go together and 3
    // is left in a task force of its own.
    EXPECT_EQ(Groups(*tfs[1]), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(Groups(*tfs[2]), (std::vector<int32_t>{3}));
    EXPECT_NE(dynamic_cast<QAI::CInfantryTF*>(tfs[3].get()), nullptr);
    EXPECT_EQ(Groups(*tfs[3]), (std::vector<int32_t>{4}));
}

TEST_F(ComputerPlayer, TheShuffleSwapsTwoAndDrawsNothingForOne) {
    SplitGrid();
    CPlayer* ai = CPlayerManager::GetPlayer(1);
    Group(1, 1, 1);
    Group(2, 1, 1);
    Group(3, 1, 1);  // a third infantry group: a second task force
    ai->CollectGroups();
    ASSERT_EQ(ai->GetTaskForces().size(), 2u);
    // The number of draws matters as much as the result: one draw too many would shift every later
    // number of the shared sequence.
    uint64_t before = RandDrawCount;
    ai->Plan();
    EXPECT_EQ(RandDrawCount, before + 1);
    EXPECT_EQ(ai->GetTaskForces()[0]->GetId(), 2);
    EXPECT_EQ(ai->GetTaskForces()[1]->GetId(), 1);

    CPlayer* other = CPlayerManager::GetPlayer(0);
    Group(7, 0, 1);
    other->CollectGroups();
    before = RandDrawCount;
    other->Plan();
    EXPECT_EQ(RandDrawCount, before);
}

TEST_F(ComputerPlayer, PostureHoldsOnlyAgainstAStrongerEnemy) {
    SplitGrid();
    struct Case {
        int32_t own, enemy, posture;
    } cases[] = {{100, 100, 0}, {99, 100, 1}, {101, 100, 0}};
    for (const Case& c : cases) {
        // Each case starts with new players and reuses slots 1 and 2, so nothing collected for the
        // previous case is counted.
        CPlayerManager::CreatePlayers();
        Group(1, 1, 1)->strength = c.own;
        Group(2, 0, 1)->strength = c.enemy;  // not collected yet: read from the table
        CPlayer* ai = CPlayerManager::GetPlayer(1);
        ai->CollectGroups();
        ai->Plan();
        EXPECT_EQ(ai->GetPosture(), c.posture) << c.own;
    }
    // The anchor is side 1's cell of the closest pair, facing side 0's.
    float x, y, dx, dy;
    // The sides meet between y = 2 and y = 3, so the anchor is (0, 3) and the cell it faces is (0,
    // 2): dx = 0 - 0 = 0 and dy = 2 - 3 = -1.
    CPlayerManager::GetPlayer(1)->GetAnchorCell(x, y);
    CPlayerManager::GetPlayer(1)->GetFrontDirection(dx, dy);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 3.0f);
    EXPECT_EQ(dx, 0.0f);
    EXPECT_EQ(dy, -1.0f);
    CPlayerManager::GetPlayerFrontDirection(1, dx, dy);
    EXPECT_EQ(dy, -1.0f);
}

TEST_F(ComputerPlayer, AdvancePlanTakesTheFrontCellAndItsFreeNeighbourThenKeepsTwoCellsApart) {
    SplitGrid();
    CPlayer* human = CPlayerManager::GetPlayer(0);
    for (int i : {1, 2, 3, 4}) Group(i, 0, 1);
    human->CollectGroups();
    ASSERT_EQ(human->GetTaskForces().size(), 2u);
    // Anchor (0, 2): the front runs (0, 2), (1, 2) ... by distance.
    human->GetTaskForces()[0]->PlanAdvance();
    EXPECT_EQ(At(0, 2), (std::vector<int32_t>{1}));
    EXPECT_EQ(At(0, 1), (std::vector<int32_t>{2}));  // the first own free neighbour
    QAI::COwnershipMap* map = CMapManager::GetCurrentMap();
    // The pair at x = 0 also blocks front cells up to two columns away: (2, 2) is taken, (3, 2) is
    // free, and so the second task force starts at x = 3.
    EXPECT_TRUE(map->IsCellTaken(map->GetCell(2, 2)));
    EXPECT_FALSE(map->IsCellTaken(map->GetCell(3, 2)));
    human->GetTaskForces()[1]->PlanAdvance();
    EXPECT_EQ(At(3, 2), (std::vector<int32_t>{3}));
    // The spacing applies to the front cell, not to the second member's: (2, 1) is only two
    // columns from the first pair and is still used.
    EXPECT_EQ(At(2, 1), (std::vector<int32_t>{4}));
    // Every placement is a deployment move of one group, queued and logged.
    ASSERT_EQ(Queue(3).Count(), 4);
    EXPECT_EQ(TheNetManager->GetReplayLog().GetCount(), 4);
    // A set, because the test fixes which groups move but not the order in which their moves are
    // queued.
    std::set<int32_t> moved;
    for (int32_t i = 0; i < 4; ++i) {
        auto* move = dynamic_cast<QV_Net::OrderMove*>(Queue(3).Get(i));
        ASSERT_NE(move, nullptr);
        EXPECT_EQ(move->GetMode(), 3);
        EXPECT_EQ(move->GetAppend(), 0);
        EXPECT_EQ(move->GetPhase(), 3);
        EXPECT_EQ(move->GetPlayer(), 0);
        // This stops the test on an empty selection, before GetAt(0) reads from it.
        ASSERT_EQ(move->GetSelection().GetCount(), 1);
        moved.insert(move->GetSelection().GetAt(0));
    }
    EXPECT_EQ(moved, (std::set<int32_t>{1, 2, 3, 4}));
}

TEST_F(ComputerPlayer, HoldPlanEndsAtAFurtherObjectiveWithoutTheCoverStep) {
    SplitGrid();
    CPlayer* human = CPlayerManager::GetPlayer(0);
    CMapManager::SetVictoryLocation(0, 0, {0, 0, 5});
    human->SetPosture(1);
    Group(1, 0, 1);
    human->CollectGroups();
    // One objective cell: the group goes there, then the cover step moves it.
    human->GetTaskForces()[0]->Plan();
    EXPECT_EQ(Queue(3).Count(), 2);
    // A second, far objective: the plan ends when it meets it with nobody left.
    CMapManager::GetCurrentMap()->ClearAssignedGroups();
    CMapManager::SetVictoryLocation(5, 0, {0, 0, 5});
    human->GetTaskForces()[0]->Plan();
    // The queue is not emptied between the plans: two moves from the first plus one now makes
    // three, so the second plan sent the placement and no cover move.
    EXPECT_EQ(Queue(3).Count(), 3);
    // The group is still in the objective cell, which it would have left had the cover step run.
    EXPECT_EQ(At(0, 0), (std::vector<int32_t>{1}));
}

TEST_F(ComputerPlayer, PlanningShowsTheOutlinesAndLeavesNoAssignedGroups) {
    SplitGrid();
    CPlayer* ai = CPlayerManager::GetPlayer(1);
    Group(1, 1, 1);
    ai->SetPendingInput(CPlayer::InputPlan);
    ai->Update();
    EXPECT_EQ(ai->GetPendingInput(), CPlayer::InputPlanned);
    EXPECT_EQ(display_.flow, (std::vector<std::string>{"ShowOwnershipOutlines", "JumpToNextOwnUnit"}));
    // The cell lists serve only while planning. Afterwards the placement lives on as the single
    // queued move checked below.
    for (const QAI::CMapCell& c : CMapManager::GetCells()) EXPECT_TRUE(c.assignedGroups.empty());
    EXPECT_EQ(Queue(3).Count(), 1);
}

TEST_F(ComputerPlayer, RunsAfterThreeSecondsThenSendsOnePendingOrderATick) {
    CPlayer* ai = CPlayerManager::GetPlayer(1);
    // From here on sent orders go to Queue(4), which the counts below read.
    TheNetManager->SetPhase(4);
    ai->StartCountdown();
    for (int i = 0; i < 3; ++i)
        ai->QueueOrder(new QV_Net::OrderMove(1, QV_AI::SelectList(i), 1, 0, {0, 0, 0}));
    ai->Update();
    EXPECT_EQ(ai->GetCurrentState(), CPlayer::StateStarting);
    Tick(3000);
    ai->Update();
    EXPECT_EQ(ai->GetPendingInput(), CPlayer::InputStart);  // 3000 is not more
    Tick(1);
    ai->Update();
    EXPECT_EQ(ai->GetPendingInput(), CPlayer::InputRun);
    for (int sent = 1; sent <= 3; ++sent) {
        // Two things happen on the first pass: the InputRun set above turns into StateRunning, and
        // the same update already sends an order. Each later pass sends exactly one more.
        Tick(67);
        ai->Update();
        EXPECT_EQ(ai->GetCurrentState(), CPlayer::StateRunning);
        EXPECT_EQ(Queue(4).Count(), sent);
        EXPECT_EQ(Queue(4).Get(sent - 1)->GetTurn(), TheNetManager->GetNextFrameTurn());
    }
    EXPECT_EQ(TheNetManager->GetReplayLog().GetCount(), 3);
    // The replay seam drops what the players would issue.
    CPlayerManager::SetDropOrders(true);
    ai->QueueOrder(new QV_Net::OrderMove(1, QV_AI::SelectList(4), 1, 0, {0, 0, 0}));
    Tick(67);
    ai->Update();
    // The switch belongs to the manager and not to this player, so it is turned off again as soon
    // as the update is over.
    CPlayerManager::SetDropOrders(false);
    EXPECT_EQ(Queue(4).Count(), 3);
    // A dropped order is gone for good: it did not reach the queue, which stays at 3, and it is
    // not kept for a later tick.
    EXPECT_EQ(ai->GetPendingOrderCount(), 0);
}

TEST_F(ComputerPlayer, SupportFireWaitsForARequestThen120AndThen60Seconds) {
    CPlayer* ai = CPlayerManager::GetPlayer(1);
    Group(4, 0, 1);
    Group(6, 0, 1);
    CPlayerManager::GetPlayer(0)->CollectGroups();
    ai->StartCountdown();
    ai->Update();  // state 1: the support count starts here
    Tick(3001);
    ai->Update();
    ai->Update();  // running
    // The clock now reads 120000, but the count runs from the last update in state 1, at 3001.
    // Only 116999 ms have passed, so the request is refused.
    Tick(120000 - 3001);
    ai->RequestSupport(1, 9);
    EXPECT_FALSE(ai->IsFirstSupportDone());
    // The clock reads 123002, and 123002 - 3001 = 120001 is the first value above 120000.
    Tick(3002);  // more than 120 s since the last update in state 1
    ai->RequestSupport(1, 9);
    EXPECT_TRUE(ai->IsFirstSupportDone());
    EXPECT_EQ(ai->GetSupportTarget(), 4);  // nearest the anchor, first of equals
    // Losing the target does not free the support by itself: group 4 stays the target until the 60
    // seconds are over, and exactly 60000 ms is not yet enough.
    group_table[4]->status = GroupEliminated;
    Tick(60000);
    ai->RequestSupport(1, 9);
    EXPECT_EQ(ai->GetSupportTarget(), 4);
    Tick(1);
    ai->RequestSupport(1, 9);
    EXPECT_EQ(ai->GetSupportTarget(), 6);
}

TEST_F(ComputerPlayer, SupportTargetPrefersHeavyCategories) {
    struct Case {
        int category;
        int32_t target;
    } cases[] = {{9, 5}, {16, 5}, {18, 5}, {20, 5}, {8, 3}, {17, 3}, {21, 3}};
    for (const Case& c : cases) {
        CPlayerManager::CreatePlayers();
        // Separate type rows, since on a shared row the category given to group 5 would also
        // become that of group 3. Where group 5 is not of a preferred category, group 3 wins.
        Group(3, 0, 1, 1);
        Group(5, 0, c.category, 2);
        CPlayerManager::GetPlayer(0)->CollectGroups();
        EXPECT_EQ(CPlayerManager::GetPlayer(1)->ChooseSupportTarget(), c.target) << c.category;
    }
}

// Worked through: 3 of 6 is exactly half and not broken, 3 of 7 is below 3.5 and broken. 2 of 2 is
// broken without a loss because fewer than three are alive, but a side that never had groups is
// not.
TEST_F(ComputerPlayer, TheEnemyIsBrokenBelowHalfOrBelowThreeAlive) {
    struct Case {
        int groups, alive;
        bool broken;
    } cases[] = {{6, 3, false}, {2, 2, true}, {0, 0, false}, {7, 3, true}, {4, 3, false}};
    for (const Case& c : cases) {
        // A case may have fewer groups than the one before: without this, slots 12 to 15 of the
        // first case would still count in the second.
        std::memset(group_table, 0, sizeof group_table);
        CPlayerManager::CreatePlayers();
        // The eliminated groups still count towards the total. If they did not, 3 of 7 would look
        // like 3 of 3 and the enemy would not be broken.
        for (int i = 0; i < c.groups; ++i) Group(10 + i, 0, 1)->status = i < c.alive ? GroupInPlay : GroupEliminated;
        CPlayerManager::GetPlayer(0)->CollectGroups();
        EXPECT_EQ(CPlayerManager::GetPlayer(1)->IsEnemyBroken(), c.broken) << c.groups << " " << c.alive;
    }
}

// A task force of the computer player, ready and running after two updates.
class RunningTaskForce : public ComputerPlayer {
protected:
    template <class TF>
    CTaskForce& Make(std::vector<int> members, int category = 1) {
        // All members go on type row 3, so a later call with another category changes it for the
        // earlier task forces as well.
        for (int m : members) Group(m, 1, category, 3);
        auto tf = std::make_unique<TF>();
        for (int m : members) tf->AddGroup(m);
        tf->Init(int32_t(ai()->GetTaskForces().size()) + 1, 1, 1, 1);
        // The reference is taken before the move. Moving the unique_ptr hands over ownership but
        // leaves the object at its address, so the reference holds.
        CTaskForce& made = *tf;
        ai()->AddTaskForce(std::move(tf));
        for (int m : members) ai()->AddOwnGroup(m);
        return made;
    }
    // Looked up on each call rather than stored, because several tests call CreatePlayers in the
    // middle.
    static CPlayer* ai() { return CPlayerManager::GetPlayer(1); }
    static void Start(CTaskForce& tf) {
        tf.ActivateLife();
        tf.Update();
        tf.Update();
    }
};

TEST_F(RunningTaskForce, DelaysComeInStepsOf100ThenPlus20) {
    for (int i = 0; i < 200; ++i) {
        QAI::CInfantryTF tf;
        const uint64_t before = RandDrawCount;
        tf.Init(1, 1, 1, 1);
        EXPECT_EQ(RandDrawCount, before + 1);
        // One draw picks one of 1000 steps: 0, 100, 200 and so on up to 99900.
        EXPECT_GE(tf.GetDelay(), 0);
        EXPECT_LE(tf.GetDelay(), 99900);
        EXPECT_EQ(tf.GetDelay() % 100, 0);
    }
    CTaskForce& tf = Make<QAI::CInfantryTF>({2});
    Start(tf);
    ASSERT_EQ(tf.GetLifeState(), CTaskForce::LifeRunning);
    int32_t last = tf.GetDelay();
    int renewed = 0;
    for (int i = 0; i < 100; ++i) {
        // Longer than the longest renewed delay of 99920 ms, so each update finds the delay over
        // and draws a new one.
        Tick(100000);
        tf.Update();
        EXPECT_GE(tf.GetDelay(), 20);
        EXPECT_LE(tf.GetDelay(), 99920);
        EXPECT_EQ(tf.GetDelay() % 100, 20);
        renewed += tf.GetDelay() != last ? 1 : 0;
        last = tf.GetDelay();
    }
    // Two draws in a row may fall on the same one of 1000 steps, so the test does not ask for all
    // 100 to differ.
    EXPECT_GT(renewed, 90);
}

TEST_F(RunningTaskForce, HeavyAndIndirectFireMembersAttackFromTheFirstUpdate) {
    const std::pair<int, int32_t> cases[] = {{13, 1}, {14, 2}, {16, 2}, {17, 1}, {20, 2}, {7, 1}};
    int slot = 20;
    for (const auto& [category, mission] : cases) {
        // Each round sets row 3 to its own category and updates its task force before the next
        // round changes the row again.
        CTaskForce& tf = Make<QAI::CTankTF>({slot++}, category);
        // A single update without ActivateLife is enough here: the mission is chosen before the
        // task force is running.
        tf.Update();
        EXPECT_EQ(tf.GetMissionState(), mission) << category;
    }
}

TEST_F(RunningTaskForce, InHoldPostureConditionBelow900ClosesOnTheGroup) {
    ai()->SetPosture(1);
    for (int32_t condition : {900, 899, 1, 0}) {
        CPlayerManager::CreatePlayers();
        // The posture belongs to the player, and CreatePlayers has just made a new one.
        ai()->SetPosture(1);
        CTaskForce& tf = Make<QAI::CInfantryTF>({30});
        group_table[30]->condition = condition;
        Start(tf);
        // One millisecond past the 10 seconds of the action timer, so the next update acts.
        Tick(10001);
        tf.Update();
        // The range has a lower end too: at condition 0 the group is not helped, just as at 900.
        const bool threatened = condition >= 1 && condition <= 899;
        EXPECT_EQ(tf.GetSecondTarget(), threatened ? 30 : -1) << condition;
        EXPECT_EQ(tf.GetMissionInput(), threatened ? 9 : 6) << condition;
    }
}

// Closing on a group nearer than 10: no step toward it, so the member
// defends facing it, not a fixed corner of the map.
TEST_F(RunningTaskForce, AMemberTooNearToStepTowardItsTargetDefendsFacingIt) {
    ai()->SetPosture(1);
    CTaskForce& tf = Make<QAI::CInfantryTF>({30});
    group_table[30]->condition = 500;
    // The only member is also the group in trouble, so the distance to its target is 0, well below
    // 10.
    group_table[30]->centre = {120.0f, 4.0f, 80.0f};
    Start(tf);
    Tick(10001);
    const int32_t before = ai()->GetPendingOrderCount();
    tf.Update();
    ASSERT_EQ(tf.GetSecondTarget(), 30);
    ASSERT_GT(ai()->GetPendingOrderCount(), before);
    // Pending orders leave one at a time and not at every call, so the clock moves on between
    // calls. The limit of 50 ends the loop if they never drain.
    for (int32_t i = 0; i < 50 && ai()->GetPendingOrderCount() > 0; ++i) {
        Tick(1000);
        ai()->SendPendingOrder();
    }
    const QV_Net::OrderDefend* defend = nullptr;
    for (int phase : {3, 4})
        for (int32_t i = 0; i < Queue(phase).Count(); ++i)
            if (auto* d = dynamic_cast<const QV_Net::OrderDefend*>(Queue(phase).Get(i))) defend = d;
    ASSERT_NE(defend, nullptr);
    // The order names the member's own position, taken from the x and z of its centre.
    EXPECT_EQ(defend->GetPosition().x, 120.0f);
    EXPECT_EQ(defend->GetPosition().z, 80.0f);
    EXPECT_EQ(defend->GetPlayer(), 1);
}

TEST_F(RunningTaskForce, SupportIsAskedOnlyStrictlyBetweenAQuarterAndNinetyNinePercent) {
    const std::pair<int32_t, bool> cases[] = {{100, false}, {99, false}, {98, true}, {26, true}, {25, false}, {0, false}};
    for (const auto& [strength, asked] : cases) {
        CPlayerManager::CreatePlayers();
        ai()->SetPosture(1);
        CTaskForce& asking = Make<QAI::CInfantryTF>({40});
        CTaskForce& helper = Make<QAI::CInfantryTF>({41});
        // The initial strength is 100, so these values are percentages directly: 26 and 98 are the
        // outermost that ask, 25 and 99 the nearest that do not.
        group_table[40]->strength = strength;
        Start(asking);
        Tick(10001);
        asking.Update();
        // The helper is neither started nor updated. Its second target is set from outside, during
        // the update of the task force that asks.
        EXPECT_EQ(helper.GetSecondTarget(), asked ? 40 : -1) << strength;
    }
}

TEST_F(RunningTaskForce, IndirectFireFiresOnlyAfter120SecondsAtASeenEnemy) {
    CTaskForce& tf = Make<QAI::CIndirectFireTF>({50, 51}, 7);
    Group(60, 0, 1)->visibility = 3;
    CPlayerManager::GetPlayer(0)->CollectGroups();
    Tick(10001);  // the action timer runs from construction
    Start(tf);    // activated now: the fire timer starts
    const uint32_t activated = GetGameClock();
    uint32_t firstFire = 0;
    while (firstFire == 0 && GetGameClock() < activated + 200000) {
        Tick(1000);
        // Both members are marked idle at every step, so only the timers can hold the fire back.
        ai()->MarkGroupIdle(50);
        ai()->MarkGroupIdle(51);
        tf.Update();
        if (ai()->GetPendingOrderCount() > 0) firstFire = GetGameClock();
    }
    // Actions come every 11 s of these 1-second steps: the twelfth is the
    // first past 120 s.
    EXPECT_EQ(firstFire, activated + 121000);
    // Eleven intervals of 11 s give 121 s; the action before it, at 110 s, still falls short of
    // 120.
    EXPECT_EQ(ai()->GetPendingOrderCount(), 2);  // one for each member
}

TEST_F(RunningTaskForce, AnObjectiveComesAfter600SecondsOrABrokenEnemyAndOnce) {
    SplitGrid();
    // Two of the enemy's victory locations, both within reach.
    CMapManager::SetVictoryLocation(1, 1, {0, 0, 5});
    CMapManager::SetVictoryLocation(4, 1, {0, 0, 5});
    // Three groups, all alive, are just enough for the enemy not to count as broken, so only the
    // clock can bring the objective.
    for (int i = 0; i < 3; ++i) Group(70 + i, 0, 1);
    CPlayerManager::GetPlayer(0)->CollectGroups();
    CTaskForce& tf = Make<QAI::CInfantryTF>({80});
    Start(tf);
    while (GetGameClock() <= 600000) {
        EXPECT_EQ(tf.GetObjectiveCell(), -1) << GetGameClock();
        Tick(1000);
        tf.Update();
    }
    // The exact moment depends on random delays. 110 steps of one second cover the longest delay,
    // 99.92 s, with about ten seconds to spare.
    for (int i = 0; i < 110 && tf.GetObjectiveCell() == -1; ++i) {
        Tick(1000);
        tf.Update();
    }
    const int32_t objective = tf.GetObjectiveCell();
    EXPECT_NE(objective, -1);
    EXPECT_EQ(tf.GetMissionInput(), CTaskForce::InputObjective);
    // Five more minutes with the other location still open: the task force must keep the objective
    // it has.
    for (int i = 0; i < 300; ++i) {
        Tick(1000);
        tf.Update();
    }
    EXPECT_EQ(tf.GetObjectiveCell(), objective);
    EXPECT_EQ(tf.GetMissionState(), CTaskForce::MissionGoToObjective);

    // Two of three enemy groups gone: the next task force does not wait.
    group_table[70]->status = group_table[71]->status = GroupEliminated;
    CTaskForce& early = Make<QAI::CInfantryTF>({81});
    Start(early);
    for (int i = 0; i < 110 && early.GetObjectiveCell() == -1; ++i) {
        Tick(1000);
        early.Update();
    }
    EXPECT_NE(early.GetObjectiveCell(), -1);
    // The first objective is already given out, so the second task force gets the other location;
    // this is why two were set up.
    EXPECT_NE(early.GetObjectiveCell(), objective);
}

// A location nobody holds waits for the ten minutes as the enemy's do, and
// then qualifies; one the asking side holds never does.
TEST_F(RunningTaskForce, ALocationNobodyHoldsWaitsForTheTenMinutesToo) {
    SplitGrid();
    CMapManager::SetVictoryLocation(1, 1, {1, 1, 5});  // held by the asking side
    CMapManager::SetVictoryLocation(4, 1, {2, 2, 5});  // nobody's
    for (int i = 0; i < 3; ++i) Group(70 + i, 0, 1);  // an enemy not broken
    CPlayerManager::GetPlayer(0)->CollectGroups();
    CTaskForce& tf = Make<QAI::CInfantryTF>({80});
    Start(tf);
    while (GetGameClock() <= 600000) {
        ASSERT_EQ(tf.GetObjectiveCell(), -1) << GetGameClock();
        Tick(1000);
        tf.Update();
    }
    for (int i = 0; i < 110 && tf.GetObjectiveCell() == -1; ++i) {
        Tick(1000);
        tf.Update();
    }
    // Cells are numbered x * 6 + y on this grid: (4, 1) is 25, while the location the side already
    // holds, (1, 1), would be 7.
    EXPECT_EQ(tf.GetObjectiveCell(), 4 * 6 + 1);
    EXPECT_EQ(tf.GetMissionInput(), CTaskForce::InputObjective);
}

// In hold posture the hold point is the first of the side's own locations,
// held or not; its members go back to it only once the side has lost it.
TEST_F(RunningTaskForce, InHoldPostureTheFirstOwnLocationIsTheHoldPoint) {
    struct Case {
        const char* name;
        int32_t firstHolder, secondHolder;
        int orders;
    };
    const Case cases[] = {
        {"first held, second lost", 1, 0, 0},
        {"first lost, second held", 0, 1, 2},
        {"first nobody's, second held", 2, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPlayerManager::CreatePlayers();
        SplitGrid();
        // Only the holder varies. The second value is 1 for both locations, which makes them side
        // 1's own whoever holds them.
        CMapManager::SetVictoryLocation(1, 4, {c.firstHolder, 1, 5});
        CMapManager::SetVictoryLocation(3, 4, {c.secondHolder, 1, 5});
        ai()->SetPosture(1);
        CTaskForce& tf = Make<QAI::CInfantryTF>({80, 81});
        Start(tf);
        // Eleven seconds let the action timer run out once, so a member gives at most one order:
        // two for the pair, or none.
        for (int i = 0; i < 11; ++i) {
            Tick(1000);
            tf.Update();
        }
        // Starting at -1, which is no cell, shows up a hold point that was never filled in.
        float x = -1, y = -1;
        tf.GetHoldPoint(x, y);
        EXPECT_EQ(x, 1.0f);
        EXPECT_EQ(y, 4.0f);
        EXPECT_EQ(ai()->GetPendingOrderCount(), c.orders);
    }
}

TEST_F(RunningTaskForce, InHoldPostureALocationOfOursIsHeldAndRetakenOnceLost) {
    SplitGrid();
    CMapManager::SetVictoryLocation(2, 4, {1, 2, 5});
    Group(70, 0, 1);
    CPlayerManager::GetPlayer(0)->CollectGroups();
    ai()->SetPosture(1);
    CTaskForce& tf = Make<QAI::CInfantryTF>({80, 81});
    Start(tf);
    auto run = [&](int seconds) {
        for (int i = 0; i < seconds; ++i) {
            Tick(1000);
            // The members are kept idle all the time, so a count of 0 means that no order was
            // wanted, not that the groups were busy.
            ai()->MarkGroupIdle(80);
            ai()->MarkGroupIdle(81);
            tf.Update();
        }
    };
    run(60);
    EXPECT_EQ(ai()->GetPendingOrderCount(), 0) << "held: the groups stay";
    // Only the controller changes, as if side 0 had just taken the cell.
    CMapManager::GetCurrentMap()->GetCellAt(2, 4).victoryController = 0;
    // With actions 11 s apart, the one at 66 s falls into these 15 seconds and the next, at 77 s,
    // does not: one order for each of the two members.
    run(15);
    EXPECT_EQ(ai()->GetPendingOrderCount(), 2) << "lost: each member goes back for it";
}

}  // namespace

// The computer's player 1 plays side 0 here: its orders still name player 1,
// the only player a client's frame may speak for.
TEST_F(RunningTaskForce, OrdersNameTheOwningPlayerNotTheSideItPlays) {
    // The sides are swapped before Group is called, so that the group made for side 0 gets player
    // 1 as its owner.
    CPlayerManager::SetPlayerSide(0, 1);
    CPlayerManager::SetPlayerSide(1, 0);
    ai()->SetPosture(1);
    Group(30, 0, 1, 3)->condition = 500;
    // Built by hand because Make puts its groups and its task force on side 1.
    auto made = std::make_unique<QAI::CInfantryTF>();
    made->AddGroup(30);
    made->Init(1, 1, 1, 0);
    CTaskForce& tf = *made;
    ai()->AddTaskForce(std::move(made));
    ai()->AddOwnGroup(30);
    Start(tf);
    Tick(10001);
    tf.Update();
    ASSERT_GE(ai()->GetPendingOrderCount(), 1);
    for (int i = 0; i < 10 && ai()->GetPendingOrderCount() > 0; ++i) {
        Tick(1000);
        ai()->SendPendingOrder();
    }
    // Without this flag the test would pass on empty queues, since the check inside the loops
    // would never run.
    bool sent = false;
    for (int phase : {3, 4})
        for (int32_t i = 0; i < Queue(phase).Count(); ++i)
            if (const auto* order = dynamic_cast<const QV_Net::Order*>(Queue(phase).Get(i))) {
                sent = true;
                EXPECT_EQ(order->GetPlayer(), 1);
            }
    EXPECT_TRUE(sent);
}
