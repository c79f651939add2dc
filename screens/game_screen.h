#pragma once
// The scenario selection screen.
#include "ui/game_window.h"

class GameScreen : public GameWindowClass {
public:
    static GameScreen& Get();
    void Open() override;

private:
    GameScreen();
};
