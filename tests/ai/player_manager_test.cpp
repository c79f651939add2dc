// The player manager: the scoring table, the session roles, the battle's
// group lists, the life-cycle machine, the end of battle, saving and
// loading the players, and player indices that name no player.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ai/map_manager.h"
#include "ai/player.h"
#include "ai/player_manager.h"
#include "battle/campaign.h"
#include "support/current_campaign.h"
#include "battle/group_types_fixture.h"
#include "battle/options.h"
#include "battle/scenario.h"
#include "core/archive.h"
#include "core/temp_folder.h"
#include "simulation/battle_tables.h"
#include "simulation/full_group.h"
#include "simulation/empty_battle.h"

namespace {

using QAI::CMapManager;
using QAI::CPlayer;
using QAI::CPlayerManager;
using QAI::GroupList;

// Fixture for the manager's static state. The players, flags, map grid, options pointer and
// scenario pointer are all shared by the whole program, so SetUp gives each test a known start and
// TearDown puts back what the next test could trip over. A test starts as a single player with two
// new players, an empty 10 by 10 grid and no battle.
class PlayerManager : public GroupTypes {
protected:
    void SetUp() override {
        GroupTypes::SetUp();
        // TheOptions is a plain global pointer. The old value is kept because options_ dies with
        // the fixture, and the global must not go on pointing at it.
        savedOptions_ = TheOptions;
        options_.SetDefaults();
        // The name has to be in the options before the session role is set up, since the tests
        // expect player 0 to be called "Smith" from the start.
        options_.player_name = QV_Util::String("Smith");
        TheOptions = &options_;
        savedScenario_ = TheScenario;
        // No battle is current by default. A test that needs one calls StartEmptyBattle and
        // releases it itself before it ends.
        use_scenario(nullptr);
        CPlayerManager::SetupSinglePlayer();
        CPlayerManager::CreatePlayers();
        CMapManager::Init();
        // Give places its victory locations on this grid, so the grid has to exist before Give is
        // called with points.
        CMapManager::CreateGrid(10, 10);
    }
    void TearDown() override {
        // The two slots hold raw pointers into groups_, which is destroyed with the fixture. They
        // are cleared first so that no later test finds a dead group in the table.
        group_table[100] = group_table[101] = nullptr;
        // The players go as at a battle's teardown; single play again.
        CPlayerManager::Init();
        CPlayerManager::Shutdown();
        // Shutdown keeps the session flags, as the life-cycle test checks, so they are cleared by
        // hand. Otherwise a test that ended as host or client would pass its role on to the next
        // one.
        CPlayerManager::SetFlags(false, false);
        CMapManager::Init();
        // The group list test makes a campaign current, and this drops it again.
        QV_GameSystem::SetCurrentCampaign(nullptr);
        use_scenario(savedScenario_);
        TheOptions = savedOptions_;
        GroupTypes::TearDown();
    }
    // The player's groups have this strength; its side holds victory
    // locations of this many points.
    void Give(int player, int32_t strength, int32_t points = 0) {
        // Each player gets one group, in slot 100 for player 0 and 101 for player 1. A second call
        // for the same player puts a new group in the same slot, so a test that loops creates new
        // players first.
        auto group = std::make_unique<full_group>();
        group->strength = strength;
        // The players keep group indices and look the groups up.
        group_table[100 + player] = group.get();
        CPlayerManager::GetPlayer(player)->AddOwnGroup(100 + player);
        // Moving the unique_ptr does not move the group itself, so the pointer already stored in
        // group_table stays good, even when the vector grows.
        groups_.push_back(std::move(group));
        if (points > 0) {
            const int32_t side = CPlayerManager::GetPlayerSide(player);
            // The side is read at this moment, so a test that changes sides must do so before
            // calling Give. The player index is part of the place, which keeps the two players'
            // locations apart.
            CMapManager::SetVictoryLocation(player, 5, {side, side, points});
        }
    }
    // Each call scores the battle anew from the groups' present strengths, so a test can change a
    // strength or the beaten side and simply ask again. The order is player 0, then player 1.
    static std::vector<int> Levels() { return {CPlayerManager::GetBattleResult(0), CPlayerManager::GetBattleResult(1)}; }

    QV_AI::AIOptionsC options_;
    QV_AI::AIOptionsC* savedOptions_ = nullptr;
    scenario* savedScenario_ = nullptr;
    // Owns the groups that group_table points to. They lie in the order of the Give calls, so
    // groups_[0] belongs to whichever player was given a group first.
    std::vector<std::unique_ptr<full_group>> groups_;
};

// The rows sit on both sides of the limits. 90 of 100 is 0.9 and draws 2 to 2, while 89 of 100
// gives 3 to 1; 5 of 10 is 0.5 and still gives 3 to 1, while 4 of 10 gives 4 to 0. Two scores of
// zero have no ratio and read -1, but a single zero is a full defeat.
TEST_F(PlayerManager, ScoresByTheRatioOfTheLowerScoreToTheWinners) {
    struct Case {
        int32_t score0, score1;
        std::vector<int> levels;
    } cases[] = {
        {10, 5, {3, 1}},  {10, 4, {4, 0}},  {100, 90, {2, 2}}, {100, 89, {3, 1}},
        {5, 10, {1, 3}},  {7, 7, {2, 2}},   {0, 0, {-1, -1}},  {0, 3, {0, 4}},
    };
    for (const Case& c : cases) {
        // New players own no groups yet, so only this case's strengths are counted.
        CPlayerManager::CreatePlayers();
        Give(0, c.score0);
        Give(1, c.score1);
        EXPECT_EQ(Levels(), c.levels) << c.score0 << " " << c.score1;
    }
}

TEST_F(PlayerManager, AnUnscoredBattleReadsNotScoredNeverAnEarlierResult) {
    Give(0, 10);
    Give(1, 5);
    ASSERT_EQ(Levels(), (std::vector<int>{3, 1}));
    // The groups are changed in place, and the manager sees it because the table points at these
    // same objects. With both scores at zero the battle counts as unscored.
    groups_[0]->strength = groups_[1]->strength = 0;
    EXPECT_EQ(Levels(), (std::vector<int>{-1, -1}));
    // The stored level has to go back to -1 as well. If it were left alone, the 3 from the first
    // scoring would still be read here.
    EXPECT_EQ(CPlayerManager::GetResultLevel(0), -1);
}

TEST_F(PlayerManager, ASurrenderScoresTheSurrenderingSideZeroWhateverTheScores) {
    scenario* battle = StartEmptyBattle();
    // Side 0 gives up although it has far more strength and holds victory points too, so by the
    // scores alone it would win 4 to 0.
    battle->beaten_side = 0;
    Give(0, 500, 4);
    Give(1, 1);
    EXPECT_EQ(Levels(), (std::vector<int>{0, 4}));
    // The same players and groups are scored again with the other side beaten, which shows that
    // the levels follow the surrender and not the first result.
    battle->beaten_side = 1;
    EXPECT_EQ(Levels(), (std::vector<int>{4, 0}));
    // The end of the battle scores it through the same levels.
    CPlayerManager::Init();
    CPlayerManager::EndBattle();
    EXPECT_EQ(CPlayerManager::GetResultLevel(0), 4);
    // Released inside the test, before TearDown makes the saved scenario current again.
    release_battle_scenario();
}

// Operations and campaigns keep copies of the groups; a weak one (here a
// group without men) strikes one group of its type from its side's
// player's force list. A single battle keeps none.
TEST_F(PlayerManager, EndBattleCopiesGroupsOnlyInOperationsAndCampaigns) {
    // Mode 0 is the single battle. Modes 1 and 2 must both make copies and must behave alike.
    for (int32_t mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        options_.game_mode = mode;
        scenario* battle = StartEmptyBattle();
        // new_group returns the slot's index, and the group itself is reached through group_table.
        full_group* g = group_table[battle->new_group()];
        g->side = 1;
        // 5002 is the id of type 2. The strike therefore falls on the two groups of type 2 in the
        // list and takes one, leaving 1, while the single group of type 3 is untouched.
        g->type_code = 5002;
        // The strike finds its player by the group's side. With side 1 given to player 1, the
        // group above counts against the list that is filled below.
        CPlayerManager::SetPlayerSide(0, 0);
        CPlayerManager::SetPlayerSide(1, 1);
        GroupList forces;
        forces.Add(2);
        forces.Add(2);
        forces.Add(3);
        CPlayerManager::SetPlayerForceList(1, forces);
        CPlayerManager::Init();
        CPlayerManager::EndBattle();
        const bool copies = mode != 0;
        ASSERT_EQ(battle->first_saved_group != nullptr, copies);
        // In mode 0 both groups of type 2 remain, because nothing was copied and so nothing was
        // struck.
        EXPECT_EQ(CPlayerManager::GetPlayerForceList(1).GetCount(2), copies ? 1 : 2);
        EXPECT_EQ(CPlayerManager::GetPlayerForceList(1).GetCount(3), 1);
        // The copy of the weak group is kept, but its status of -1 marks it.
        if (copies) { EXPECT_EQ(battle->first_saved_group->status, -1); }
        CPlayerManager::Shutdown();
        // Shutdown leaves no players, and setting a side or a list on a missing player does
        // nothing. Without new players the next mode would run on empty lists.
        CPlayerManager::CreatePlayers();
        release_battle_scenario();
    }
}

// Handicap 0 makes side 0's victory score 150 of 3 points 187 and its
// strength 7 8: 195. Two opponents pin it there: against 176 it draws
// (196 would win 3 to 1) and against 216 it draws too (194 would lose).
TEST_F(PlayerManager, HandicapZeroScalesVictoryScoreAndStrengthEachTruncated) {
    // The scaling is by one and a quarter: 150 gives 187.5, cut to 187, and 7 gives 8.75, cut to
    // 8. Scaling the sum of 157 at once would give 196.25 and so 196, which is why the two
    // opponents are chosen to tell 195 from 196.
    options_.handicap[0] = 0;
    for (int32_t other : {176, 216}) {
        CPlayerManager::CreatePlayers();
        // The map is started afresh in each round so that the victory location of the round before
        // does not linger.
        CMapManager::Init();
        CMapManager::CreateGrid(10, 10);
        Give(0, 7, 3);
        Give(1, other);
        ASSERT_EQ(CMapManager::GetVictoryScore(0), 150);
        // 176 of 195 is about 0.903 and 195 of 216 is about 0.903 as well, so both just reach the
        // 0.9 a draw needs. One point off on side 0 would drop either ratio to about 0.898.
        EXPECT_EQ(Levels(), (std::vector<int>{2, 2})) << other;
        EXPECT_EQ(CPlayerManager::GetBattleScore(0), 195);
        EXPECT_EQ(CPlayerManager::GetBattleScore(1), other);
    }
    // Handicap 2 on side 1: 216 becomes 162 against side 0's 195.
    options_.handicap[1] = 2;
    // The players of the last round are scored again under the new handicap. 216 is cut by a
    // quarter to 162, and 162 of 195 is about 0.83, which lies between 0.5 and 0.9 and so gives 3
    // to 1.
    EXPECT_EQ(Levels(), (std::vector<int>{3, 1}));
    EXPECT_EQ(CPlayerManager::GetBattleScore(1), 162);
    // An index that names no player has a score of 0, both just past the last player and below the
    // first.
    EXPECT_EQ(CPlayerManager::GetBattleScore(2), 0);
    EXPECT_EQ(CPlayerManager::GetBattleScore(-1), 0);
}

TEST_F(PlayerManager, SessionRolesSetTheLocalAndComputerPlayers) {
    struct Case {
        // The three setups are static functions, so a plain function pointer is enough to hold
        // them.
        void (*setup)();
        int local;
        bool computer1;
        const char* name0;
        const char* name1;
    } cases[] = {
        {CPlayerManager::SetupSinglePlayer, 0, true, "Smith", "COMPUTER"},
        {CPlayerManager::SetupHost, 0, false, "Smith", "UNINITIALIZED"},
        {CPlayerManager::SetupClient, 1, false, "UNINITIALIZED", "Smith"},
    };
    for (const Case& c : cases) {
        // The roles are set one after another on the same two players, so each setup must also
        // overwrite the names the one before it left behind.
        c.setup();
        EXPECT_EQ(CPlayerManager::GetLocalPlayerIndex(), c.local) << c.name1;
        EXPECT_EQ(CPlayerManager::GetRemotePlayerIndex(), 1 - c.local);
        EXPECT_EQ(CPlayerManager::IsComputerPlayer(1), c.computer1);
        EXPECT_FALSE(CPlayerManager::IsComputerPlayer(0));
        EXPECT_EQ(CPlayerManager::IsHumanPlayer(1), !c.computer1);
        // The computer's index stays 1 in every role, even when a human plays there. Whether the
        // computer really plays is a separate question, answered by IsComputerPlayer.
        EXPECT_EQ(CPlayerManager::GetComputerPlayerIndex(), 1);
        EXPECT_EQ(CPlayerManager::GetPlayerName(0), c.name0);
        EXPECT_EQ(CPlayerManager::GetPlayerName(1), c.name1);
        // The local side is the local player's.
        EXPECT_EQ(CPlayerManager::GetLocalSide(), c.local);
    }
    // The guest takes the side player 0 does not have.
    CPlayerManager::SetupHost();
    // Side 1 comes first because player 1 already has side 1, so the guest has to be moved to 0 in
    // the first round and back to 1 in the second. A side that was never written would fail one of
    // them.
    for (int side0 : {1, 0}) {
        CPlayerManager::SetPlayerSide(0, side0);
        CPlayerManager::SetGuestPlayer("Jones");
        EXPECT_EQ(CPlayerManager::GetPlayerSide(1), side0 == 1 ? 0 : 1);
        EXPECT_EQ(CPlayerManager::GetPlayerName(1), "Jones");
    }
    CPlayerManager::SetupClient();
    // The client learns the host's name and side and takes the other side itself. Its local player
    // is number 1, so the local side becomes 0.
    CPlayerManager::SetHostPlayer("Host", 1);
    EXPECT_EQ(CPlayerManager::GetPlayerName(0), "Host");
    EXPECT_EQ(CPlayerManager::GetPlayerSide(0), 1);
    EXPECT_EQ(CPlayerManager::GetPlayerSide(1), 0);
    EXPECT_EQ(CPlayerManager::GetLocalSide(), 0);
}

TEST_F(PlayerManager, CreatingThePlayersTwiceLeavesTwoUnscored) {
    Give(0, 10);
    Give(1, 5);
    ASSERT_EQ(Levels(), (std::vector<int>{3, 1}));
    // The old players are replaced, not added to, so the count stays at 2 and the levels of 3 and
    // 1 are gone with them.
    CPlayerManager::CreatePlayers();
    ASSERT_EQ(CPlayerManager::GetNumPlayers(), 2);
    EXPECT_EQ(CPlayerManager::GetResultLevel(0), -1);
    EXPECT_EQ(CPlayerManager::GetResultLevel(1), -1);
    EXPECT_EQ(CPlayerManager::GetPlayerName(0), "Smith");
    // The new computer player has a different name from the "COMPUTER" that SetupSinglePlayer
    // writes on a player already there.
    EXPECT_EQ(CPlayerManager::GetPlayerName(1), "HAL2000");
    EXPECT_EQ(CPlayerManager::GetPlayerSide(0), 0);
    EXPECT_EQ(CPlayerManager::GetPlayerSide(1), 1);
    EXPECT_EQ(CPlayerManager::FindPlayerBySide(1), 1);
    EXPECT_EQ(CPlayerManager::FindPlayerBySide(2), -1);
    // Side 1's army with empty lists.
    EXPECT_EQ(CPlayerManager::GetPlayer(1)->GetArmy(), 4);
}

TEST_F(PlayerManager, TheBattlesGroupsJoinTheForceOnlyUpToTwenty) {
    GroupList force;
    // Fifteen groups leave room for five more. With 5 extra the force reaches 20 exactly; with 6
    // it would be 21, and then none of them joins, rather than the first five.
    for (int i = 0; i < 15; ++i) force.Add(1);
    for (int extra : {5, 6}) {
        // The lists are set anew in each round, since loading the battle's lists adds to what the
        // players already have.
        CPlayerManager::SetPlayerForceList(0, force);
        CPlayerManager::SetPlayerReserveList(0, GroupList());
        // The battle's groups are of type 2 (id 5002), its reserve of type 3.
        std::string groups = "[GROUPS_0]\nNUM_GROUPS = " + std::to_string(extra) + "\nNUM_RESERVE = 1\nRESERVE_ID_0 = 5003\n";
        for (int i = 0; i < extra; ++i) groups += "GROUP_ID_" + std::to_string(i) + " = 5002\n";
        ASSERT_TRUE(test_campaign::MakeCurrent("[Environment]\nWORLDFILE = \"models\\world\\one.wld\"\n" + groups +
                                               "[GROUPS_1]\nNUM_GROUPS = 0\n"
                                               "[MISCELLANEOUS]\nPURCHASE_POINTS_0 = 30\nPURCHASE_POINTS_1 = 45\n"));
        // The battle's points are added to what a player has: 10 and 30 make 40 for player 0, and
        // 0 and 45 make 45 for player 1.
        CPlayerManager::SetPlayerPoints(0, 10);
        CPlayerManager::SetPlayerPoints(1, 0);
        CPlayerManager::LoadBattleGroupLists();
        CPlayerManager::AddBattlePurchasePoints();
        const GroupList& merged = CPlayerManager::GetPlayerForceList(0);
        EXPECT_EQ(merged.GetTotalCount(), extra == 5 ? 20 : 15) << extra;
        EXPECT_EQ(merged.GetCount(2), extra == 5 ? 5 : 0) << extra;
        // The reserve merges either way.
        EXPECT_EQ(CPlayerManager::GetPlayerReserveList(0).GetCount(3), 1);
        EXPECT_EQ(CPlayerManager::GetPlayerPoints(0), 40);
        EXPECT_EQ(CPlayerManager::GetPlayerPoints(1), 45);
    }
    CPlayerManager::ClearGroupLists();
    EXPECT_TRUE(CPlayerManager::GetPlayerForceList(0).IsEmpty());
    EXPECT_TRUE(CPlayerManager::GetPlayerReserveList(0).IsEmpty());
}

TEST_F(PlayerManager, TheMachineStartsRunsAndEndsTheBattleOnce) {
    // Before Init the tick does nothing.
    CPlayerManager::PostInput(5);
    CPlayerManager::Update();
    EXPECT_EQ(CPlayerManager::GetCurrentState(), 0);
    // The input posted above was not acted on, so the player still has the input it was created
    // with and has not been told to plan.
    EXPECT_EQ(CPlayerManager::GetPlayer(0)->GetPendingInput(), CPlayer::InputPlanned);

    CPlayerManager::Init();
    EXPECT_EQ(CPlayerManager::GetCurrentState(), 0);
    // Init does not change the state itself. It leaves input 8 pending, and the first tick takes
    // the machine from 0 to 3, where it waits for input 5.
    EXPECT_EQ(CPlayerManager::GetPendingInput(), 8);
    for (int tick = 0; tick < 3; ++tick) {
        CPlayerManager::Update();
        EXPECT_EQ(CPlayerManager::GetCurrentState(), 3);
    }
    // The in-battle screen's start: every player is told to plan.
    CPlayerManager::PostInput(5);
    CPlayerManager::Update();
    EXPECT_EQ(CPlayerManager::GetCurrentState(), 1);
    // The tick that handles 5 only hands out the planning input and leaves 6 for the next tick.
    // The players are not updated yet, which is why they are still idle here.
    EXPECT_EQ(CPlayerManager::GetPendingInput(), 6);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(CPlayerManager::GetPlayer(i)->GetPendingInput(), CPlayer::InputPlan);
        EXPECT_EQ(CPlayerManager::GetPlayer(i)->GetCurrentState(), CPlayer::StateIdle);
    }
    // Then every player is updated every tick: they reach planning.
    CPlayerManager::Update();
    EXPECT_EQ(CPlayerManager::GetCurrentState(), 2);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(CPlayerManager::GetPlayer(i)->GetCurrentState(), CPlayer::StatePlanning);
    CPlayerManager::Update();
    EXPECT_EQ(CPlayerManager::GetCurrentState(), 2);

    // The battle ends: state 4, and a second end does nothing.
    CPlayerManager::EndBattle();
    // The same input 8 that led from state 0 to 3 now leads from state 2 to 4, since its effect
    // depends on the state it meets. The state changes only at the next tick.
    EXPECT_EQ(CPlayerManager::GetPendingInput(), 8);
    CPlayerManager::Update();
    EXPECT_EQ(CPlayerManager::GetCurrentState(), 4);
    // The 6 is a marker. If the second EndBattle did anything it would replace it with 8.
    CPlayerManager::PostInput(6);
    CPlayerManager::EndBattle();
    EXPECT_EQ(CPlayerManager::GetPendingInput(), 6);

    // Shutdown lets the players go and keeps the flags.
    CPlayerManager::Shutdown();
    EXPECT_FALSE(CPlayerManager::IsInitialised());
    EXPECT_EQ(CPlayerManager::GetNumPlayers(), 0);
    EXPECT_EQ(CPlayerManager::GetPendingInput(), 7);
    // The fixture's single-player setup made this machine the host, and that flag outlives the
    // players.
    EXPECT_TRUE(CPlayerManager::IsHost());
}

TEST_F(PlayerManager, TheStartCountsDownOnlyTheComputersPlayer) {
    CPlayerManager::StartComputerPlayers();
    EXPECT_EQ(CPlayerManager::GetPlayer(0)->GetPendingInput(), CPlayer::InputPlanned);
    EXPECT_EQ(CPlayerManager::GetPlayer(1)->GetPendingInput(), CPlayer::InputStart);
    // New players are needed because player 1 already has the start input pending, and the check
    // below would find it there whatever the second call did.
    CPlayerManager::CreatePlayers();
    CPlayerManager::SetupHost();
    CPlayerManager::StartComputerPlayers();
    EXPECT_EQ(CPlayerManager::GetPlayer(1)->GetPendingInput(), CPlayer::InputPlanned);
}

TEST_F(PlayerManager, IndicesOfNoPlayerReadEmptyAndWriteNothing) {
    GroupList list;
    list.Add(1);
    // One index just below the range, one just past its end and one far outside.
    for (int index : {-1, 2, 1000}) {
        EXPECT_EQ(CPlayerManager::GetPlayer(index), nullptr);
        EXPECT_EQ(CPlayerManager::GetPlayerSide(index), -1);
        EXPECT_EQ(CPlayerManager::GetPlayerName(index), "");
        EXPECT_EQ(CPlayerManager::GetPlayerPoints(index), 0);
        EXPECT_TRUE(CPlayerManager::GetPlayerForceList(index).IsEmpty());
        EXPECT_EQ(CPlayerManager::GetBattleResult(index), -1);
        EXPECT_EQ(CPlayerManager::GetPlayerGroupArmy(index), -1);
        CPlayerManager::SetPlayerSide(index, 1);
        CPlayerManager::SetPlayerName(index, "X");
        CPlayerManager::SetPlayerPoints(index, 9);
        CPlayerManager::SetPlayerForceList(index, list);
        CPlayerManager::SetPlayerReserveList(index, list);
        // The values start at 5 so that the zeros checked below must have been written by the
        // call.
        float dx = 5, dz = 5;
        CPlayerManager::GetPlayerFrontDirection(index, dx, dz);
        EXPECT_EQ(dx, 0.0f);
        EXPECT_EQ(dz, 0.0f);
    }
    EXPECT_EQ(CPlayerManager::GetNumPlayers(), 2);
    // Player 1 is the nearest neighbour of index 2, so a write that was bent into the range
    // instead of refused would most likely show up here.
    EXPECT_EQ(CPlayerManager::GetPlayerName(1), "HAL2000");
    EXPECT_TRUE(CPlayerManager::GetPlayerForceList(1).IsEmpty());
    // A group no player owns, or no group at all, marks nothing.
    CPlayerManager::NotifyGroupIdle(-1);
    CPlayerManager::NotifyGroupIdle(279);
    CPlayerManager::NotifyGroupIdle(280);
}

TEST_F(PlayerManager, AFrontIsItsSidesDefaultUntilPlanningFindsOne) {
    float dx = 0, dz = 0;
    CPlayerManager::GetPlayerFrontDirection(1, dx, dz);
    EXPECT_EQ(dx, 0.0f);
    EXPECT_EQ(dz, -1.0f);
    // The default belongs to the side and not to the player. Once player 0 moves to side 1 it
    // reads the changed direction, although nothing was set on the player itself.
    CPlayerManager::SetSideFrontDirection(1, 1, 0);
    CPlayerManager::SetPlayerSide(0, 1);
    CPlayerManager::GetPlayerFrontDirection(0, dx, dz);
    EXPECT_EQ(dx, 1.0f);
    EXPECT_EQ(dz, 0.0f);
    // The side's direction is kept outside the players, and the fixture does not reset it, so the
    // test puts back the value it found.
    CPlayerManager::SetSideFrontDirection(1, 0, -1);
}

// Players written and read back through a real archive file.
TEST_F(PlayerManager, SavedPlayersLoadWithNamesSidesListsAndPoints) {
    TempFolder folder;
    ASSERT_TRUE(folder.Ok());
    const std::string path = (folder.Path() / "players.sav").string();
    CPlayerManager::SetPlayerName(0, "Anna");
    // The sides are swapped against the defaults of 0 and 1, so that a load that lost them could
    // not pass unseen.
    CPlayerManager::SetPlayerSide(0, 1);
    CPlayerManager::SetPlayerSide(1, 0);
    GroupList force, reserve;
    force.Add(2);
    force.Add(2);
    reserve.Add(5);
    CPlayerManager::SetPlayerForceList(1, force);
    CPlayerManager::SetPlayerReserveList(0, reserve);
    CPlayerManager::SetPlayerPoints(0, 120);
    CPlayerManager::SetPlayerPoints(1, 35);
    {
        QV_Util::Archive archive;
        ASSERT_TRUE(CPlayerManager::WritePlayers(archive));
        // A player already held is refused.
        EXPECT_FALSE(CPlayerManager::WritePlayers(archive));
        ASSERT_TRUE(archive.WriteFile(QV_Util::String(path.c_str())));
    }
    // Puts the default players back, so that the values checked after the load can only come from
    // the file.
    CPlayerManager::CreatePlayers();
    ASSERT_EQ(CPlayerManager::GetPlayerName(0), "Smith");
    // The result is the number of players taken over. It is either 2 or, when nothing was
    // accepted, 0.
    EXPECT_EQ(CPlayerManager::LoadPlayers(path), 2);
    EXPECT_EQ(CPlayerManager::GetPlayerName(0), "Anna");
    EXPECT_EQ(CPlayerManager::GetPlayerName(1), "HAL2000");
    EXPECT_EQ(CPlayerManager::GetPlayerSide(0), 1);
    EXPECT_EQ(CPlayerManager::GetPlayerSide(1), 0);
    EXPECT_EQ(CPlayerManager::GetPlayerForceList(1).GetCount(2), 2);
    EXPECT_EQ(CPlayerManager::GetPlayerReserveList(0).GetCount(5), 1);
    EXPECT_EQ(CPlayerManager::GetPlayerPoints(0), 120);
    EXPECT_EQ(CPlayerManager::GetPlayerPoints(1), 35);
    EXPECT_EQ(CPlayerManager::GetResultLevel(0), -1);
    EXPECT_EQ(CPlayerManager::GetResultLevel(1), -1);
    // A missing file changes nothing.
    EXPECT_EQ(CPlayerManager::LoadPlayers((folder.Path() / "none.sav").string()), 0);
    EXPECT_EQ(CPlayerManager::GetPlayerName(0), "Anna");
}

TEST_F(PlayerManager, AFileWithoutExactlyPlayersZeroAndOneIsRefusedAndThePlayersStay) {
    TempFolder folder;
    ASSERT_TRUE(folder.Ok());
    // The loaded players carry a name of their own, so a check for "Smith" tells at once whether
    // one of them got in.
    auto player = [](int index) {
        auto* p = new CPlayer;
        p->Init(index);
        p->SetName(QV_Util::String("Loaded"));
        return p;
    };
    struct Case {
        const char* name;
        std::vector<int> indices;
    } cases[] = {{"one", {0}}, {"three", {0, 1, 1}}, {"two of index 0", {0, 0}}, {"none", {}}};
    for (const Case& c : cases) {
        const std::string path = (folder.Path() / (std::string(c.name) + ".sav")).string();
        {
            QV_Util::Archive archive;
            for (int index : c.indices) ASSERT_TRUE(archive.Add(player(index)));
            ASSERT_TRUE(archive.WriteFile(QV_Util::String(path.c_str())));
        }
        EXPECT_EQ(CPlayerManager::LoadPlayers(path), 0) << c.name;
        // The count alone would not show a replaced player, so the name is checked too.
        ASSERT_EQ(CPlayerManager::GetNumPlayers(), 2) << c.name;
        EXPECT_EQ(CPlayerManager::GetPlayerName(0), "Smith") << c.name;
        QV_Util::Archive archive;
        // The same set goes in again without a file, to show that ReadPlayers refuses it as well.
        // The players are built anew because the first ones went into the archive that has just
        // been closed.
        for (int index : c.indices) archive.Add(player(index));
        EXPECT_EQ(CPlayerManager::ReadPlayers(archive), 0) << c.name;
    }
    // In either order each takes its index's place.
    QV_Util::Archive archive;
    // Player 1 is added first on purpose. Taking the players in archive order would put it at
    // index 0.
    archive.Add(player(1));
    archive.Add(player(0));
    EXPECT_EQ(CPlayerManager::ReadPlayers(archive), 2);
    EXPECT_EQ(CPlayerManager::GetPlayer(0)->GetIndex(), 0);
    EXPECT_EQ(CPlayerManager::GetPlayer(1)->GetIndex(), 1);
}

TEST_F(PlayerManager, EnemiesAreThePlayersOfTheOtherSidesWithAReferenceEach) {
    std::deque<CPlayer*> enemies = CPlayerManager::GetEnemyPlayers(0);
    ASSERT_EQ(enemies.size(), 1u);
    EXPECT_EQ(enemies[0], CPlayerManager::GetPlayer(1));
    // Each pointer in the list carries a reference that the caller has to give back. This must
    // happen before the list is assigned again, or the pointers are lost with their references
    // still held.
    for (CPlayer* p : enemies) p->Release();
    // No player has side 2, so both of them count as enemies.
    enemies = CPlayerManager::GetEnemyPlayers(2);
    EXPECT_EQ(enemies.size(), 2u);
    for (CPlayer* p : enemies) p->Release();
}

// Any side other than 0 or 1 has no opposite and comes back unchanged, so -1 for no side stays -1.
TEST(OpposingSide, SwapsZeroAndOneOnly) {
    EXPECT_EQ(OpposingSide(0), 1);
    EXPECT_EQ(OpposingSide(1), 0);
    EXPECT_EQ(OpposingSide(2), 2);
    EXPECT_EQ(OpposingSide(-1), -1);
}

}  // namespace
