// The soldier detail page.
#include "screens/soldier_detail_screen.h"

SoldierDetailScreen::SoldierDetailScreen() : GameWindowClass(false) { SetFlags(QV_UI::WindowShowsCursor); }

SoldierDetailScreen& SoldierDetailScreen::Get() {
    static SoldierDetailScreen screen;
    return screen;
}

void SoldierDetailScreen::Open() {
    // stand-in: the soldier detail page is not built; its window shows nothing.
    GameWindowClass::Open();
    SetOpen(true);
}
