// The save popup and the save game.
#include "screens/save_popup_screen.h"

namespace {
int g_saveCalls = 0;
}  // namespace

SavePopupScreen::SavePopupScreen() : GameWindowClass(false) { SetFlags(QV_UI::WindowShowsCursor); }

SavePopupScreen& SavePopupScreen::Get() {
    static SavePopupScreen screen;
    return screen;
}

void SavePopupScreen::Open() {
    // stand-in: the save popup is not built; its window shows nothing.
    GameWindowClass::Open();
    SetOpen(true);
}

void SavePopupScreen::Close() {
    GameWindowClass::Close();
    completion_ = nullptr;
}

bool SaveCampaign() {
    // stand-in: the save game is not built; calls are only counted.
    ++g_saveCalls;
    return true;
}

void SaveCampaignAs() { SaveCampaign(); }

int SaveCampaignCallsForTest() { return g_saveCalls; }
