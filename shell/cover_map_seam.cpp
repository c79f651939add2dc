// The cover map's seam in the game: the loaded world's path, the console
// that shows the computation's progress and the frame rendered per row.
#include "shell/cover_map_seam.h"

#include "shell/console.h"
#include "shell/game_tick.h"
#include "view/camera.h"
#include "shell/render_kit.h"
#include "battle/battle_world.h"

GameCoverMapSeam TheGameCoverMapSeam;

std::string GameCoverMapSeam::WorldPath() { return ::WorldPath(); }
void GameCoverMapSeam::SetConsoleVisible(bool visible) { ConsoleVisible = visible ? 1 : 0; }
void GameCoverMapSeam::ConsolePrint(const char* text) { ConsolePrintf("%s", text); }
// A windowless run (a tool, a test) has no frame to show the progress in.
void GameCoverMapSeam::RenderFrame() {
    if (KitDrawing()) Render(KitCamera());
}
