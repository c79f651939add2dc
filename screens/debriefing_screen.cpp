// The debriefing after a battle.
#include "screens/debriefing_screen.h"

DebriefingScreen::DebriefingScreen() : GameWindowClass(false) { SetFlags(QV_UI::WindowShowsCursor); }

DebriefingScreen& DebriefingScreen::Get() {
    static DebriefingScreen screen;
    return screen;
}

void DebriefingScreen::Open() {
    // stand-in: the debriefing is not built; its window shows nothing.
    GameWindowClass::Open();
    SetOpen(true);
}
