#pragma once
// The start-of-battle locations of a battle file: the cells each side
// controls and the victory locations with their values. Both are cells of
// the ownership grid (column from world x, row from world z, truncated), as
// the computer player's map, the victory flags and the editor use them.
#include <cstdint>

namespace QV_GameSystem {

// A control location: a grid cell, its influence (1 for every location of
// a battle file) and its side.
struct ControlLocation {
    int32_t x = 0;
    int32_t y = 0;
    int32_t value = 1;
    int32_t side = 0;

    bool operator==(const ControlLocation&) const = default;
};

// A victory location's grid cell.
struct LocationPosition {
    int32_t x = 0;
    int32_t y = 0;

    bool operator==(const LocationPosition&) const = default;
};

// A victory location's value entry: {control, control, points} as the
// battle file gives it.
struct LocationValue {
    int32_t controller = -1;
    int32_t control = -1;
    int32_t points = 0;

    bool operator==(const LocationValue&) const = default;
};

}  // namespace QV_GameSystem
