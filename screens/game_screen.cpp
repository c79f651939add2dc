// The scenario selection screen.
#include "screens/game_screen.h"

GameScreen::GameScreen() : GameWindowClass(false) { SetFlags(QV_UI::WindowShowsCursor | QV_UI::WindowModal); }

GameScreen& GameScreen::Get() {
    static GameScreen screen;
    return screen;
}

void GameScreen::Open() {
    // stand-in: the scenario selection is not built; its window shows nothing.
    GameWindowClass::Open();
    SetOpen(true);
}
