#pragma once
// A player's hands on a game's window through the real X server: xdotool
// finds the window, moves the pointer, clicks and types, as a player does
// while the game runs on.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "support/polling.h"

// What a command printed, run with a bound.
inline std::string Output(const std::string& command) {
    std::string out;
    FILE* pipe = popen(polling::Bounded(command).c_str(), "r");
    if (!pipe) return out;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    pclose(pipe);
    return out;
}

// The game's window on a display ("" for the test's own) and where the
// 1024 x 768 frame lies in it (scaled to fit, centred).
struct Window {
    std::string display;
    std::string id;
    int width = 0, height = 0;
    bool found = false;
    // The point of the frame as a point of the window.
    std::string At(int x, int y) const {
        const double scale = std::min(width / 1024.0, height / 768.0);
        const int left = int((width - 1024 * scale) / 2), top = int((height - 768 * scale) / 2);
        return std::to_string(left + int(x * scale)) + " " + std::to_string(top + int(y * scale));
    }
    // xdotool with the arguments, on the window's display.
    std::string Xdotool(const std::string& arguments) const {
        return Output((display.empty() ? "" : "DISPLAY=" + display + " ") + "xdotool " + arguments);
    }
    void Click(int x, int y) const { Xdotool("mousemove --window " + id + " " + At(x, y) + " click 1"); }
    // Letters and spaces as typed, then Enter.
    void TypeLine(const std::string& text) const {
        Xdotool("type --delay 40 '" + text + "'");
        Xdotool("key Return");
    }
};

inline Window FindWindow(const std::string& display = "") {
    Window w;
    w.display = display;
    std::istringstream ids(w.Xdotool("search --name '^QOVA$' 2>/dev/null"));
    if (!(ids >> w.id)) return w;
    std::istringstream in(w.Xdotool("getwindowgeometry --shell " + w.id));
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("WIDTH=", 0) == 0) w.width = std::atoi(line.c_str() + 6);
        if (line.rfind("HEIGHT=", 0) == 0) w.height = std::atoi(line.c_str() + 7);
    }
    w.found = w.width > 0 && w.height > 0;
    return w;
}
