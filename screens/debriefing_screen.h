#pragma once
// The debriefing after a battle.
#include "ui/game_window.h"

class DebriefingScreen : public GameWindowClass {
public:
    static DebriefingScreen& Get();
    void Open() override;

private:
    DebriefingScreen();
};
