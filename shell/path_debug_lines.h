#pragma once
// The path finder's debug lines in the game: the environment's smaller line
// batch, for the units the console's path display mode picks.
// InstallGameSeams points the path finder at it.
#include "simulation/path_finder.h"

class GamePathDebugLines final : public PathDebugLines {
public:
    // Mode 0 the selected group, 1 the camera's followed unit, 2 every unit.
    bool Shows(const soldier& unit) override;
    int AddLine(const Vec3& from, const Vec3& to) override;
    void RemoveLine(int slot) override;
};
extern GamePathDebugLines TheGamePathDebugLines;
