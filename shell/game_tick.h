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

namespace kit { class Camera; }

// The step of the tick now running.
extern int32_t TickStepMs;
extern float TickStepSeconds;
// Ticks per second measured by the console frame meter.
extern float TickRate;
// The console's "fps" and "lostest" switches.
extern int FrameRateDisplay;
extern int LineOfSightTest;

bool GameTick(int stepMs);
kit::Camera* Render(kit::Camera* camera);
// The next frame is saved to this PNG file before it is presented.
void RequestFrameScreenshot(const std::string& file);
