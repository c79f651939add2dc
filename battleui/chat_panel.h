#pragma once
// The chat panel as the hot keys see it.

class ChatPanel {
public:
    // True while the panel is on the window stack and the player types in
    // it; the hot keys are then letters.
    static bool IsTyping();
};
