#pragma once
// A battle's life: creation of every per-battle object and a new scenario,
// the battle start, the map preview of the scenario-selection screen, the
// begin, pause, unpause and stop switches (members of scenario), and the
// teardown.
//
// What the battle needs of the folders above it goes through two halves
// the shell installs. The display half (the step trace, the error box, the
// camera, the focus unit, the battle clock) only shows: without it nothing
// is shown and the battle is the same. The lock-step half (the world, the
// map, the ground, the face and turn counts, the computer player and the
// ownership map) changes the battle:
// it has no defaults, and no battle is built without it.
#include <cstdint>
#include <string>

#include "environment/geometry.h"
#include "simulation/battle_players.h"

class soldier;
namespace QAI {
class GroupList;
}

// True from the end of create_battle to the end of destroy_battle; the game
// tick and the battlefield renderables test it.
extern uint8_t BattleScene;

class BattleLifeCycleSeam {
public:
    virtual ~BattleLifeCycleSeam() = default;
    // One line of the step trace.
    virtual void Trace(const std::string&) {}
    // The box titled as every application error.
    virtual void ShowErrorMessage(const char* text);
    virtual void SetCameraPosition(float, float, float) {}
    virtual void SetCameraAngles(float, float, float) {}
    virtual void ResetCameraFollow() {}
    virtual void SetCameraFollowMode(int32_t) {}
    virtual void SetFocusUnit(soldier*) {}
    // The shell's battle clock to 0.
    virtual void ResetBattleClock() {}
};
// Null restores the windowless default.
void SetBattleLifeCycleSeam(BattleLifeCycleSeam* seam);
BattleLifeCycleSeam& BattleSeam();

// Every step whose result both machines share: a battle built without one
// of them would be another battle, so none has a default.
class BattleLockStep : public BattlePlayers {
public:
    virtual ~BattleLockStep() = default;
    virtual bool WorldLoaded() = 0;
    // A world file by its game path; the map preview and the task-force
    // selection load their battle's.
    virtual void LoadWorld(const std::string& path) = 0;
    virtual void UnloadWorld() = 0;
    // Fills the map-bounds record from the loaded world.
    virtual void InitMapBounds() = 0;
    // The map's extent in x and z from the map-bounds record.
    virtual void MapExtent(float* x, float* z) = 0;
    // y becomes the ground height (a raised floor 0.36 higher).
    virtual void SnapToGround(Vec3* point) = 0;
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
};
// Null leaves none: battles are refused until one is installed.
void SetBattleLockStep(BattleLockStep* steps);
bool HasBattleLockStep();
// The installed steps; with none installed (no battle can be built) the
// answers of a battle with no world, no map and no players.
BattleLockStep& LockStep();

// The line create_battle and create_map_preview report when no lock-step
// steps are installed.
extern const char* const kNoLockStepError;

// Replaces every per-battle object and the scenario, starts the battle and
// sets BattleScene. Without the lock-step steps: the error box, nothing
// built or freed, false.
bool create_battle();
// The scenario-selection screen's map: the grids without cover, debris,
// flags or shell holes, the camera free; BattleScene left as it was.
// Refused as create_battle is.
bool create_map_preview();
void start_map_preview();
// Frees every per-battle object that exists; harmless twice or before any
// battle.
void destroy_battle();

// Fills the action-rate table.
void reset_action_rates();

// The real time (ms) noted when the battle clock was last reset.
extern int32_t BattleClockStartMs;
