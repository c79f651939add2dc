// The path finder's debug lines in the game.
#include "shell/path_debug_lines.h"

#include "battleui/in_game_panel.h"
#include "environment/environment.h"
#include "environment/lines.h"
#include "shell/camera.h"
#include "shell/console.h"
#include "simulation/path_finder.h"
#include "simulation/soldier.h"

namespace {

PLineClass* Lines() {
    EnvironmentObjects env;
    GetEnvironmentObjects(&env);
    return env.polyLines;
}

class GamePathDebugLines final : public PathDebugLines {
public:
    // Mode 0 the selected group, 1 the camera's followed unit, 2 every unit.
    bool Shows(const soldier& unit) override {
        switch (PathDisplayMode) {
        case 0: return unit.group >= 0 && unit.group == TheSelection.GetPrimaryIndex();
        case 1: return CameraClass::CurrentUnit() == &unit;
        default: return true;
        }
    }
    int AddLine(const Vec3& from, const Vec3& to) override {
        PLineClass* lines = Lines();
        return lines ? lines->AddLine(from, to) : -1;
    }
    void RemoveLine(int slot) override {
        if (PLineClass* lines = Lines(); lines && slot >= 0) lines->RemoveLine(slot);
    }
};

GamePathDebugLines g_lines;

}  // namespace

void InstallPathDebugLines() { ThePathDebugLines = &g_lines; }
