#pragma once
// The player manager: the two player records (index 0 the host's player,
// the only human in single play; 1 the client's, else the computer) and
// the one place the program asks about players: count, local and computer
// player, sides, names, force and reserve lists, purchase points, results.
// Its life-cycle machine starts every player's planning when the in-battle
// screen opens, updates every player each tick while the battle runs and
// stops when it ends; it also ends the battle and scores it.
//
// One instance, ThePlayerManager, a static object; the interface is static
// and works on it. A player index outside 0 to count - 1 reads as no
// player (side -1, empty name and lists, 0 points) and writes nothing:
// indices come from chat senders, surrender events, medal data and save
// files.
//
// Lock-step: the machine, the result levels and the players' thinking are
// the battle's "players" state part, registered by the battle's life cycle.
// The session role (multiplayer and host flags) is each machine's own.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "battle/group_list.h"
#include "battlefield/battle_lock_step.h"

class StateFieldVisitor;
namespace QV_Util {
class Archive;
}
namespace QV_Net {
class Event;
}

// Names the fields the battle's state list leaves out (its every-byte test).
struct StateListAccess;

namespace QAI {

class CPlayer;
class CStateMachine;

class CPlayerManager {
public:
    // The machine's states and inputs.
    enum State : int32_t { StateStarting = 1, StateRunning = 2, StateIdle = 3, StateEnded = 4 };
    enum Input : int32_t { InputStart = 5, InputRun = 6, InputShutdown = 7, InputEnd = 8 };

    // Becomes ThePlayerManager: no players, no machine, single play.
    CPlayerManager();
    ~CPlayerManager();
    CPlayerManager(const CPlayerManager&) = delete;
    CPlayerManager& operator=(const CPlayerManager&) = delete;

    // Battle start (the machine, pending input 8) and teardown (the players
    // go; flags and result levels stay).
    static void Init();
    // Init for a battle: the players' state becomes its "players" part.
    static void InitForBattle();
    static void Shutdown();
    // The tick hook: the pending input into the machine, then the state's
    // action; nothing before Init.
    static void Update();
    // The input fed at every tick from now on (5 when the in-battle screen
    // opens, 8 at the begin of basic training).
    static void PostInput(int input);
    static bool IsInitialised();
    static int GetCurrentState();
    static int GetPendingInput();

    // The players and their records.
    // Two fresh players with result levels -1: player 0 named from the
    // options on side 0, player 1 "HAL2000" on side 1.
    static void CreatePlayers();
    static int GetNumPlayers();
    // Null for no player; no reference is added.
    static CPlayer* GetPlayer(int index);
    // Each player not of the side, with a reference the caller releases.
    static std::deque<CPlayer*> GetEnemyPlayers(int side);
    static int GetPlayerSide(int index);  // -1 for no player
    // Sets the side and recomputes the army.
    static void SetPlayerSide(int index, int side);
    // The army code of the battle's first group of the player's side; -1.
    static int GetPlayerGroupArmy(int index);
    static std::string GetPlayerName(int index);
    static void SetPlayerName(int index, const std::string& name);
    // The lowest index of the side; -1 none.
    static int FindPlayerBySide(int side);
    static const GroupList& GetPlayerForceList(int index);
    static void SetPlayerForceList(int index, const GroupList& list);
    static const GroupList& GetPlayerReserveList(int index);
    static void SetPlayerReserveList(int index, const GroupList& list);
    static int GetPlayerPoints(int index);
    static void SetPlayerPoints(int index, int points);
    static void ClearGroupLists();
    // The current battle's reserves of each player's side into its reserve,
    // its groups into the force unless that passes 20 groups.
    static void LoadBattleGroupLists();
    static void AddBattlePurchasePoints();
    // From the player's anchor toward the enemy. Until planning finds an
    // anchor, its side's default: side 0 toward +z and side 1 toward -z
    // unless set (the scripted battles and tests set them per side).
    static void GetPlayerFrontDirection(int player, float& dx, float& dz);
    static void SetSideFrontDirection(int side, float dx, float dz);
    static void GetSideFrontDirection(int side, float& dx, float& dz);
    // The group's owning player marks it idle.
    static void NotifyGroupIdle(int group);

    // Session roles; the setups name the players that exist.
    static void SetupSinglePlayer();
    static void SetupHost();
    static void SetupClient();
    // The client's player on the host: named, on the side opposite player 0.
    static void SetGuestPlayer(const char* name);
    // The host's player on the client: named, on the side; player 1 the other.
    static void SetHostPlayer(const char* name, int side);
    static bool IsMultiplayer();
    static bool IsHost();
    // 1 on the client of a two-player game, else 0.
    static int GetLocalPlayerIndex();
    static int GetRemotePlayerIndex();
    static int GetLocalSide();  // -1 while the local player does not exist
    // Player 1 in single play only, unless a tool or test named others.
    static bool IsComputerPlayer(int index);
    // Test seam of the tools and tests: the players (bit per index) the
    // computer plays, whatever the session; -1 restores the rule above.
    static void SetComputerPlayersForTest(int mask);
    // Test seam: the scoring gives these levels, by player index, instead
    // of scoring the battle; empty restores the scoring.
    static void SetBattleResultsForTest(const std::vector<int>& levels);
    // Replay seam: every order the players would issue (planning moves,
    // task-force orders, support fire) is dropped, since the replayed log
    // issues them.
    static void SetDropOrders(bool drop);
    // How a player issues an order: enqueued and recorded in the replay
    // log, unless dropped. In a two-player game only the machine whose
    // local player it is issues it: a player the computer plays for a test
    // thinks alike on both machines, and its orders must run once.
    static void IssueOrder(QV_Net::Event* order, int player);
    static bool IsHumanPlayer(int index);
    static int GetComputerPlayerIndex() { return 1; }
    // The two flags alone, as the setups set them.
    static void SetFlags(bool multiplayer, bool host);

    // The battle.
    // Every computer player spends its purchase points on reserve groups.
    static void BuyComputerReinforcements();
    // Every computer player starts its countdown to running.
    static void StartComputerPlayers();
    // Once: input 8, then the battle's end-of-battle steps and medals.
    static void EndBattle();
    // Scores the battle, then the player's result level (-1 not scored).
    static int GetBattleResult(int index);
    // The level of the last scoring, without scoring again.
    static int GetResultLevel(int index);
    // The player's score as the scoring weighs it: its side's victory
    // score and its strength, each after the side's handicap; 0 for no
    // player.
    static int32_t GetBattleScore(int index);
    // Both levels to -1, then by surrender or by score (victory points and
    // group strength after the side's handicap).
    static void ComputeBattleResults();

    // Saving and loading.
    // Every player into the archive; false at the first it refuses.
    static bool WritePlayers(QV_Util::Archive& archive);
    // Taken only when the archive holds exactly two players, of indices 0
    // and 1; returns the number held after (0 when refused: the players
    // held stay).
    static int ReadPlayers(QV_Util::Archive& archive);
    // ReadPlayers of a save game file, read with the save game's classes;
    // 0 for a missing or empty file.
    static int LoadPlayers(const std::string& fileName);

    // The battle's "players" state part.
    static void VisitState(StateFieldVisitor& visitor);
    // The battle's "task_forces" state part: each player's task forces.
    static void VisitTaskForces(StateFieldVisitor& visitor);

private:
    friend struct ::StateListAccess;
    void RemovePlayers();
    void BuildMachine();

    std::unique_ptr<CStateMachine> machine_;
    int32_t currentState_ = 0;
    int32_t pendingInput_ = 0;
    bool initialised_ = false;
    std::deque<CPlayer*> players_;  // each holds a reference
    bool multiplayer_ = false;
    bool host_ = false;
    std::vector<int32_t> resultLevels_;
    float sideFronts_[2][2] = {{0.0f, 1.0f}, {0.0f, -1.0f}};
    int computerMask_ = -1;
    bool dropOrders_ = false;
};

// The one player manager; null only while static objects are made or freed.
extern CPlayerManager* ThePlayerManager;

}  // namespace QAI
