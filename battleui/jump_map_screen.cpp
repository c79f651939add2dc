// The jump map.
#include "battleui/jump_map_screen.h"

#include "battleui/in_game_windows.h"

JumpMapScreen::JumpMapScreen() : GameWindowClass(true) { SetFlags(QV_UI::WindowShowsCursor); }

JumpMapScreen& JumpMapScreen::Get() {
    static JumpMapScreen map;
    return map;
}

void JumpMapScreen::Open() {
    // stand-in: the map is not built; its window draws nothing.
    GameWindowClass::Open();
    SetOpen(true);
}

void JumpMapScreen::Toggle() {
    // stand-in: the map is not built; only its window comes and goes.
    ToggleOnWindowStack(Get());
}
