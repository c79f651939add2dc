// The battle message panel.
#include "battleui/game_message_panel.h"

#include "battleui/in_game_windows.h"

GameMessagePanel::GameMessagePanel() : GameWindowClass(true) { SetFlags(QV_UI::WindowShowsCursor); }

GameMessagePanel& GameMessagePanel::Get() {
    static GameMessagePanel panel;
    return panel;
}

void GameMessagePanel::Open() {
    // stand-in: the panel is not built; its window draws nothing.
    GameWindowClass::Open();
    SetOpen(true);
}

void GameMessagePanel::Toggle() {
    // stand-in: the panel is not built; only its window comes and goes.
    ToggleOnWindowStack(Get());
}
