// The cover map's seam in the game: the loaded world's path, the console
// that shows the computation's progress and the frame rendered per row.
#include "shell/cover_map_seam.h"

#include "battlefield/cover_map.h"
#include "shell/console.h"
#include "shell/game_tick.h"
#include "shell/camera.h"
#include "shell/render_kit.h"
#include "shell/world_load.h"

namespace {

class GameCoverMapSeam final : public CoverMapSeam {
public:
    std::string WorldPath() override { return ::WorldPath(); }
    void SetConsoleVisible(bool visible) override { ConsoleVisible = visible ? 1 : 0; }
    void ConsolePrint(const char* text) override { ConsolePrintf("%s", text); }
    // A windowless run (a tool, a test) has no frame to show the progress in.
    void RenderFrame() override {
        if (KitDrawing()) Render(KitCamera());
    }
};

GameCoverMapSeam g_seam;

}  // namespace

void InstallCoverMapSeam() { SetCoverMapSeam(&g_seam); }
