// The path finder's debug lines in the game.
#include "shell/path_debug_lines.h"

#include "battleui/in_game_panel.h"
#include "environment/environment.h"
#include "environment/lines.h"
#include "shell/console_commands.h"
#include "simulation/soldier.h"
#include "view/camera.h"

namespace {

// Looks up the environment's line batch afresh on every call, so no pointer is kept that could
// outlive it, and adds or removes the path finder's lines there.
PLineClass* Lines() {
    EnvironmentObjects env;
    GetEnvironmentObjects(&env);
    return env.polyLines;
}

}  // namespace

GamePathDebugLines TheGamePathDebugLines;

bool GamePathDebugLines::Shows(const soldier& unit) {
    switch (PathDisplayMode) {
    // A unit with a negative group never shows, even if the primary index is negative too.
    case 0: return unit.group >= 0 && unit.group == TheSelection.GetPrimaryIndex();
    case 1: return CameraClass::CurrentUnit() == &unit;
    default: return true;
    }
}

int GamePathDebugLines::AddLine(const Vec3& from, const Vec3& to) {
    PLineClass* lines = Lines();
    // Without a batch the slot is -1, which RemoveLine ignores.
    return lines ? lines->AddLine(from, to) : -1;
}

void GamePathDebugLines::RemoveLine(int slot) {
    if (PLineClass* lines = Lines(); lines && slot >= 0) lines->RemoveLine(slot);
}
