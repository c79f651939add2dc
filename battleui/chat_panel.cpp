// The chat panel.
#include "battleui/chat_panel.h"

ChatPanel::ChatPanel() : GameWindowClass(true) { SetFlags(QV_UI::WindowShowsCursor); }

ChatPanel& ChatPanel::Get() {
    static ChatPanel panel;
    return panel;
}

void ChatPanel::Open() {
    // stand-in: the panel is not built; its window draws nothing.
    GameWindowClass::Open();
    SetOpen(true);
}

bool ChatPanel::IsTyping() {
    // stand-in: the panel is not built, so nobody types in it.
    return false;
}
