#pragma once
// The jump map of the in-battle window stack.
#include "ui/game_window.h"

class JumpMapScreen : public GameWindowClass {
public:
    static JumpMapScreen& Get();
    void Open() override;
    // Shown when hidden, hidden when shown.
    static void Toggle();

private:
    JumpMapScreen();
};
