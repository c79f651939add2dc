#pragma once
// A battle's life: creation of every per-battle object and a new scenario,
// the battle start, the map preview of the scenario-selection screen, the
// begin, pause, unpause and stop switches (members of scenario), and the
// teardown.
//
// What the battle needs of the folders above it (the world, the camera,
// the input controller, the battle clock, the presentation's per-battle
// objects and the computer player) goes through one seam the shell
// installs. Without it there is no window: no world is loaded, the camera
// and the presentation's objects are absent, and those calls do nothing.
#include <cstdint>
#include <string>

#include "environment/geometry.h"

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
    virtual bool WorldLoaded() { return false; }
    // A world file by its game path; the map preview and the task-force
    // selection load their battle's.
    virtual void LoadWorld(const std::string&) {}
    virtual void UnloadWorld() {}
    // The box titled as every application error.
    virtual void ShowErrorMessage(const char* text);
    // Fills the map-bounds record from the loaded world.
    virtual void InitMapBounds() {}
    // The map's extent in x and z from the map-bounds record.
    virtual void MapExtent(float* x, float* z) { *x = *z = 0; }
    // y becomes the ground height (a raised floor 0.36 higher).
    virtual void SnapToGround(Vec3*) {}
    virtual void SetCameraPosition(float, float, float) {}
    virtual void SetCameraAngles(float, float, float) {}
    virtual void ResetCameraFollow() {}
    virtual void SetCameraFollowMode(int32_t) {}
    virtual void SetFocusUnit(soldier*) {}
    // The shell's battle clock to 0.
    virtual void ResetBattleClock() {}
    virtual int CountFaceTextures() { return 0; }
    virtual void LoadTurnAnimDurations() {}
    // The presentation's per-battle objects, each replacing its old one;
    // deleting an absent one does nothing.
    virtual void CreateShellHoles() {}
    virtual void DeleteShellHoles() {}
    // The smoke emitters' state joins the battle's state list.
    virtual void RegisterSmokeState() {}
    // The computer player.
    virtual void InitPlayers() {}
    // An input to the player manager's state machine.
    virtual void PostPlayerInput(int32_t) {}
    virtual void ShutdownPlayers() {}
    // The players the battle's forces and support belong to: their count,
    // a player's side (-1 for no player) and force list (null for none).
    virtual int32_t PlayerCount() { return 0; }
    virtual int32_t PlayerSide(int32_t) { return -1; }
    virtual const QAI::GroupList* PlayerForceList(int32_t) { return nullptr; }
    virtual void BuyComputerReinforcements() {}
    virtual void InitMapManager() {}
    // The ownership grid of the battle map (cells of 10 units), then the
    // current battle's control and victory locations on it.
    virtual void CreateGrid(int32_t, int32_t) {}
    virtual void ImportControlLocations() {}
    virtual void ImportVictoryLocations() {}
    virtual void ComputeCellCorners() {}
    virtual void BuildFrontLines() {}
    virtual void ShutdownMapManager() {}
};
// Null restores the windowless default.
void SetBattleLifeCycleSeam(BattleLifeCycleSeam* seam);
BattleLifeCycleSeam& BattleSeam();

// Replaces every per-battle object and the scenario, starts the battle and
// sets BattleScene.
void create_battle();
// The scenario-selection screen's map: the grids without cover, debris,
// flags or shell holes, the camera free; BattleScene left as it was.
void create_map_preview();
void start_map_preview();
// Frees every per-battle object that exists; harmless twice or before any
// battle.
void destroy_battle();

// Fills the action-rate table.
void reset_action_rates();

// The real time (ms) noted when the battle clock was last reset.
extern int32_t BattleClockStartMs;
