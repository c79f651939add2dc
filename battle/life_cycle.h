#pragma once
// A battle's life: creation of every per-battle object and a new scenario,
// the battle start, the map preview of the scenario-selection screen, the
// begin, pause, unpause and stop switches (members of scenario), and the
// teardown.
//
// What the battle needs of the folders above it goes through two halves
// the shell installs. The display half (the step trace, the error box, the
// camera, the focus unit, the battle clock) only shows: without it nothing
// is shown and the battle is the same. The lock-step half
// (battlefield/battle_lock_step.h) changes the battle: it has no defaults,
// and no battle is built without it.
#include <cstdint>
#include <string>

#include "battlefield/battle_lock_step.h"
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
