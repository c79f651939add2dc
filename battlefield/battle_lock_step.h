#pragma once
// Everything a battle needs of the folders above it whose answer both
// machines share: the face and turn counts, the computer player and its
// ownership map, the players' armies and fronts, the net manager's turns
// and whether the game is played over the network. A battle built without
// one of them would be another battle, so none has a default: the game
// installs its own at start-up, tests and tools theirs, and no battle is
// built while none is installed.
#include <cstdint>

#include "environment/geometry.h"

namespace QAI {
class GroupList;
}

class BattleLockStep {
public:
    virtual ~BattleLockStep() = default;
    // The faces the units draw theirs below.
    virtual int CountFaceTextures() = 0;
    virtual void LoadTurnAnimDurations() = 0;
    // The computer player.
    virtual void InitPlayers() = 0;
    // An input to the player manager's state machine.
    virtual void PostPlayerInput(int32_t input) = 0;
    virtual void ShutdownPlayers() = 0;
    // The players the battle's forces and support belong to: their count,
    // a player's side (-1 for no player) and force list (null for none).
    virtual int32_t PlayerCount() = 0;
    virtual int32_t PlayerSide(int32_t player) = 0;
    virtual const QAI::GroupList* PlayerForceList(int32_t player) = 0;
    virtual void BuyComputerReinforcements() = 0;
    virtual void InitMapManager() = 0;
    // The ownership grid of the battle map (cells of 10 units), then the
    // current battle's control and victory locations on it.
    virtual void CreateGrid(int32_t width, int32_t height) = 0;
    virtual void ImportControlLocations() = 0;
    virtual void ImportVictoryLocations() = 0;
    virtual void ComputeCellCorners() = 0;
    virtual void BuildFrontLines() = 0;
    virtual void ShutdownMapManager() = 0;
    // The local player's army; -1 with no local player.
    virtual int32_t LocalArmy() = 0;
    // The way the player holding SIDE faces; zero when no player holds it.
    virtual Vec3 FrontDirection(int32_t side) = 0;
    // The computer player hears that the group in slot GROUP waits for orders.
    virtual void GroupIdle(int32_t group) = 0;
    // The side owning a square of the computer player's ownership map, 2
    // none.
    virtual int32_t CellOwner(int32_t x, int32_t z) = 0;
    // The net manager's current turn and the turn its next frame runs.
    virtual int64_t CurrentTurn() = 0;
    virtual int64_t NextFrameTurn() = 0;
    // Whether the battle is played over the network.
    virtual bool NetworkGame() = 0;
};
// Null leaves none: battles are refused until one is installed.
void SetBattleLockStep(BattleLockStep* steps);
bool HasBattleLockStep();
// The installed steps; with none installed (no battle can be built) the
// answers of a battle with no map, no players and no turns.
BattleLockStep& LockStep();

// The line the battle's builders report when no steps are installed.
extern const char* const kNoLockStepError;

// The side a player of SIDE fights: 0 and 1 swap; any other side is its own.
int32_t OpposingSide(int32_t side);
