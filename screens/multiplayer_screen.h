#pragma once
// The multiplayer choice screen.
#include "ui/game_window.h"

class MultiplayerScreen : public GameWindowClass {
public:
    static MultiplayerScreen& Get();
    void Open() override;

private:
    MultiplayerScreen();
};
