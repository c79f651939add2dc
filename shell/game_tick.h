#pragma once
// One fixed tick of the whole game and one frame.
//
// The tick runs, in order: the simulation of a running battle (unless the
// net manager is stalled or paused), the update list's phase 0, the camera
// (unless stalled, and while paused only when the options allow it), and
// the update list's phase 1, which starts with the input devices. Other
// code relies on that order.
#include <cstdint>
#include <string>

#include "services/debug_switches.h"

namespace kit { class Camera; }
class scenario;
class sector_map;
class soldier;

// The step of the tick now running.
extern int32_t TickStepMs;
// Gates the battle's thinking; on at start-up.
extern uint8_t AISwitch;
extern float TickStepSeconds;
// Ticks per second measured by the console frame meter.
extern float TickRate;

bool GameTick(int stepMs);

// What the tick calls of other subsystems, one entry each, named after the
// call. The game keeps the defaults; a test puts its own in place to see
// which the tick calls and in what order (a world reported loaded and a
// scenario present run the battle part). Restore with DefaultTickCalls().
struct TickCalls {
    void (*map_manager_update)();
    void (*player_manager_update)();
    void (*update_rounds_in_flight)();
    void (*sector_map_decay)(sector_map& map);
    void (*spot_enemies)(soldier& unit);
    void (*update_group_status)(scenario& battle);
    void (*rebuild_occupancy)();
    void (*soldier_update)(soldier& unit);
    void (*update_building_visibility)();
    void (*victory_flags_update)(int localSide);
    void (*debris_update)();
    void (*countdown_timers_update)();
    void (*update_ai)(scenario& battle, uint8_t aiSwitch, int32_t stepMs);
    void (*update_follow_camera)(soldier& unit);
    void (*camera_update)(float seconds);
    void (*set_environment_camera)(float x, float y, float z);
};
TickCalls DefaultTickCalls();
extern TickCalls TheTickCalls;
kit::Camera* Render(kit::Camera* camera);
// The next frame is saved to this PNG file before it is presented.
void RequestFrameScreenshot(const std::string& file);
