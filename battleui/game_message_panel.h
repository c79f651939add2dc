#pragma once
// The battle message panel of the in-battle window stack.
#include "ui/game_window.h"

class GameMessagePanel : public GameWindowClass {
public:
    static GameMessagePanel& Get();
    void Open() override;
    // Shown when hidden, hidden when shown.
    static void Toggle();

private:
    GameMessagePanel();
};
