#pragma once
// The battle message panel: the window at the lower right of the battle
// screen, (710, 502) to (1024, 620), listing the six newest lines of the
// battle's message log on six rows: a line that wraps takes two rows, so
// the oldest lines give way until the newest fit. Each update drains the scenario's log into the
// panel's own lines; while the panel is off the window stack the log keeps
// its lines, and the next drain takes them all and keeps the newest six.
// The I key and the toolbar's message button show and hide it.
#include <cstdint>
#include <deque>

#include "core/string.h"
#include "ui/game_window.h"

class GameMessagePanel : public GameWindowClass {
public:
    static constexpr size_t MaxLines = 6;

    static GameMessagePanel& Get();
    // The background; every line removed. Nothing while open.
    void Open() override;
    // Every line removed. Nothing while closed.
    void Close() override;
    // The drain after the base update.
    void Update(float seconds) override;
    void Render() override;
    // Flips the options' message-panel flag: on pushes the panel unless it
    // is on the window stack, off asks it to close when it is there.
    static void Toggle();

    const std::deque<QV_Util::String>& GetLines() const { return lines_; }

private:
    GameMessagePanel();
    void Drain();

    std::deque<QV_Util::String> lines_;  // oldest first
};
