#pragma once
// One fixed tick of the whole game and one frame.
//
// The tick runs, in order: the battle's tick and the frame meter, then the
// building view when the battle's steps ran (none of them while the net
// manager is stalled or paused), the update list's phase 0, the camera
// (unless stalled, and while paused only when the options allow it), and
// the update list's phase 1, which starts with the input devices. Other
// code relies on that order.
#include <cstdint>
#include <optional>
#include <string>

#include "battle/battle_tick.h"
#include "services/debug_switches.h"

namespace kit { class Camera; }
class soldier;

// The step of the tick now running.
extern int32_t TickStepMs;
// Gates the battle's thinking; on at start-up.
extern uint8_t AISwitch;
extern float TickStepSeconds;
// Ticks per second measured by the console frame meter.
extern float TickRate;

bool GameTick(int stepMs);

// What the battle's tick is handed this tick: the step, the thinking switch
// and whether the world is loaded. None while the net manager holds the
// battle (stalled or paused), when the battle's tick does not run. The
// tools and the scripted battles run RunBattleTick with it and then the net
// manager's update, without the display passes.
std::optional<battle_tick_input> BattleTickInput(int stepMs);

// The tools' and the scripted battles' tick: the battle's tick with that
// input, nothing shown (no camera, building view or update lists). Then
// they run the net manager's update.
void RunToolTick(int stepMs);

// What the tick calls: the battle's tick with its calls, then the display
// passes, one entry each, named after the call. The game keeps the
// defaults; a test puts its own in place to see which the tick calls and in
// what order (a world reported loaded and a scenario present run the
// battle's steps). Restore with DefaultTickCalls().
struct TickCalls {
    BattleTickCalls battle;
    void (*update_building_visibility)();
    void (*update_follow_camera)(soldier& unit);
    void (*camera_update)(float seconds);
    void (*set_environment_camera)(float x, float y, float z);
};
TickCalls DefaultTickCalls();
extern TickCalls TheTickCalls;
kit::Camera* Render(kit::Camera* camera);
// The next frame is saved to this PNG file before it is presented.
void RequestFrameScreenshot(const std::string& file);
