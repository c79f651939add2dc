#pragma once
// What the menu display tests share: clicks of an input script and the
// pixels of a whole-screen shot counted over a box.
#include <cstdint>
#include <string>
#include <vector>

#include "tests/shell/game_run.h"

// Presses and releases the left button over a point over three ticks from
// tick: the move, the press, the release.
inline std::string ClickAt(int tick, int x, int y) {
    return std::to_string(tick) + " move " + std::to_string(x) + " " + std::to_string(y) + "\n" +
           std::to_string(tick + 1) + " button-down 0\n" + std::to_string(tick + 2) + " button-up 0\n";
}

struct Box {
    int left, top, right, bottom;  // inclusive
};

inline int Count(const std::vector<uint8_t>& rgba, const Box& box, bool (*test)(const uint8_t*)) {
    int n = 0;
    for (int y = box.top; y <= box.bottom; ++y)
        for (int x = box.left; x <= box.right; ++x) n += test(&rgba[(size_t(y) * 1024 + size_t(x)) * 4]) ? 1 : 0;
    return n;
}

// A screen-shot's pixels; empty unless it is a whole screen.
inline std::vector<uint8_t> Screen(const std::string& file) {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba = ReadPng(file, &width, &height);
    if (width != 1024 || height != 768) rgba.clear();
    return rgba;
}
