#pragma once
// The screens' seam in the game: the debriefing and editor
// screens, the console's battle lines and the shell's quit flag.
#include "ui/screen_seam.h"

class GameScreenSeam : public ScreenSeam {
public:
    GameWindowClass* DebriefingScreen() override;
    GameWindowClass* EditorScreen() override;
    void RunBattleConsoleLines() override;
    void EndMainLoop() override;
};
extern GameScreenSeam TheGameScreenSeam;
