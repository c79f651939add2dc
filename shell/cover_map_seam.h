#pragma once
// The cover map's seam in the game: the game's world path, console and
// frame render. InstallGameSeams points the cover map at it.
#include "battlefield/cover_map.h"

class GameCoverMapSeam final : public CoverMapSeam {
public:
    std::string WorldPath() override;
    void SetConsoleVisible(bool visible) override;
    void ConsolePrint(const char* text) override;
    void RenderFrame() override;
};
extern GameCoverMapSeam TheGameCoverMapSeam;
