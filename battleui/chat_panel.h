#pragma once
// The chat panel of the in-battle window stack.
#include "ui/game_window.h"

class ChatPanel : public GameWindowClass {
public:
    static ChatPanel& Get();
    void Open() override;
    // True while the panel is on the window stack and the player types in
    // it; the hot keys are then letters.
    static bool IsTyping();

private:
    ChatPanel();
};
