// The multiplayer choice screen.
#include "screens/multiplayer_screen.h"

MultiplayerScreen::MultiplayerScreen() : GameWindowClass(false) { SetFlags(QV_UI::WindowShowsCursor); }

MultiplayerScreen& MultiplayerScreen::Get() {
    static MultiplayerScreen screen;
    return screen;
}

void MultiplayerScreen::Open() {
    // stand-in: the multiplayer choice is not built; its window shows nothing.
    GameWindowClass::Open();
    SetOpen(true);
}
