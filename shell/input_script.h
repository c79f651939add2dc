#pragma once
// The input script of the QOVA_INPUT_SCRIPT test switch: keyboard and mouse
// events by tick, fed through the input layer's fake devices as if a player
// pressed them. A text file, one event a line; "#" starts a comment line:
//
//   TICK move X Y        the cursor to frame pixel (X, Y), 0-1023 by 0-767
//   TICK key-down CODE   a key by its DirectInput code, 1-255
//   TICK key-up CODE
//   TICK button-down B   a mouse button, 0-7
//   TICK button-up B
//
// An event of tick N is fed just before the main loop's N-th tick runs (the
// count of QOVA_QUIT_AFTER_TICKS). Ticks never go back; a file with any
// other line is refused whole.
#include <cstddef>
#include <string>
#include <vector>

struct InputScriptEvent {
    enum class Kind { Move, KeyDown, KeyUp, ButtonDown, ButtonUp };
    int tick = 0;
    Kind kind = Kind::Move;
    int a = 0;  // x, key code or button
    int b = 0;  // y
};

// False with the line's fault in error when the text is refused.
bool ParseInputScript(const std::string& text, std::vector<InputScriptEvent>& events, std::string& error);
bool ReadInputScript(const std::string& path, std::vector<InputScriptEvent>& events, std::string& error);

// The events of one tick, from next on, into the fake devices; next moves
// past them.
void FeedInputScript(const std::vector<InputScriptEvent>& events, size_t& next, int tick);
