#pragma once
// The input script of the QOVA_INPUT_SCRIPT test switch: keyboard and mouse
// events by tick, fed through the input layer's fake devices as if a player
// pressed them. A text file, one event a line; "#" starts a comment line:
//
//   TICK move X Y        the cursor to frame pixel (X, Y), 0-1023 by 0-767
//   TICK key-down CODE   a key by its DirectInput code, 1-255
//   TICK key-up CODE
//   TICK button-down B   a mouse button, 0-7 (2, the middle one, as the
//                        window delivers it)
//   TICK button-up B
//   TICK wait TEXT       the events after it are held until a trace line
//                        holding TEXT has been written (the N-th wait for
//                        a text until its N-th line), at any time since
//                        the start; they then come as many ticks late as
//                        the wait held
//   TICK shot FILE       the frame drawn after the tick is saved to FILE
//                        (PNG, a plain name: the working folder)
//
// An event of tick N is fed just before the main loop's N-th tick runs (the
// count of QOVA_QUIT_AFTER_TICKS). Ticks never go back; a file with any
// other line is refused whole. Waits let a script follow what another game
// does, whose speed no tick written in advance can know; they see the
// trace's lines, so a script with waits runs with QOVA_TRACE=1.
#include <cstddef>
#include <string>
#include <vector>

constexpr int kMiddleButton = 2;

struct InputScriptEvent {
    enum class Kind { Move, KeyDown, KeyUp, ButtonDown, ButtonUp, Wait, Shot };
    int tick = 0;
    Kind kind = Kind::Move;
    int a = 0;  // x, key code or button
    int b = 0;  // y
    std::string text;  // a wait's text, a shot's file
};

// False with the line's fault in error when the text is refused.
bool ParseInputScript(const std::string& text, std::vector<InputScriptEvent>& events, std::string& error);
bool ReadInputScript(const std::string& path, std::vector<InputScriptEvent>& events, std::string& error);

// A script played through a run: the events due, into the fake devices.
class InputScriptPlayer {
public:
    void Load(std::vector<InputScriptEvent> events);
    bool Empty() const { return events_.empty(); }
    // A trace line as it is written: counted for each text waited for
    // that it holds.
    void OnTrace(const std::string& line);
    // The events of the tick, held at a wait whose line has not come; the
    // shots' files due at the tick are added to shots.
    void Feed(int tick, std::vector<std::string>& shots);

private:
    struct Watched {
        std::string text;
        int lines = 0;  // the lines written that hold it
    };

    std::vector<InputScriptEvent> events_;
    std::vector<Watched> watched_;  // each text waited for, once
    std::vector<size_t> text_;      // by event: a wait's entry in watched_
    std::vector<int> ordinal_;      // by event: a wait's count among its text's
    size_t next_ = 0;
    int delay_ = 0;
};
