// The main menu.
#include "screens/main_menu_screen.h"

#include <string>
#include <utility>

#include "battle/options.h"
#include "core/bitmap.h"
#include "core/data_checksums.h"
#include "screens/game_screen.h"
#include "screens/message_box_screen.h"
#include "screens/multiplayer_screen.h"
#include "screens/options_screen.h"
#include "services/audio.h"
#include "ui/drawing.h"
#include "ui/screen_seam.h"

namespace {

// Shows the program's first menu and turns a click on one of its buttons into the next screen. One
// index ties the parts together: it picks the entry in kButtons, the gadget slot and the value of
// choice_. OnInput records the choice, the base class counts it down, and NextScreen then names
// the destination. A start warning waits in g_startWarning until UpdateScreen can show it.
constexpr QV_UI::Rect kScreen{0, 0, 1024, 768};
constexpr float kChoiceCountdown = 0.45f;

struct MenuButton {
    const char* image;
    QV_UI::Rect rect;
};
// The order must match the Choice enum. Index 2, the grey button, is EditorChoice; swapping two
// rows would swap where the buttons lead.
constexpr MenuButton kButtons[MainMenuScreen::ChoiceCount] = {
    {"Gizmos\\Green_Button.bmp", {201, 666, 290, 704}},
    {"Gizmos\\Blue_Button.bmp", {332, 666, 421, 704}},
    {"Gizmos\\Grey_Button.bmp", {465, 666, 554, 704}},
    {"Gizmos\\Yellow_Button.bmp", {599, 666, 688, 704}},
    {"Gizmos\\Red_Button.bmp", {733, 666, 822, 704}},
};

// Right-aligned, linear filtering.
constexpr int32_t kVersionFlags = 2 | 8;

std::string g_startWarning;

}  // namespace

MainMenuScreen::MainMenuScreen() : MenuScreen("MainMenuScreen", NoScreenId, false, NotInSession) {}

MainMenuScreen& MainMenuScreen::Get() {
    static MainMenuScreen screen;
    return screen;
}

void MainMenuScreen::SetStartWarning(const std::string& text) { g_startWarning = text; }

void MainMenuScreen::UpdateScreen() {
    // Runs in every update, so it holds the warning back until the fade-in is over.
    if (g_startWarning.empty() || IsFading()) return;
    const std::string text = std::move(g_startWarning);
    // A moved-from string has no guaranteed content, so it is cleared explicitly; the empty test
    // above then keeps the box from coming up again.
    g_startWarning.clear();
    MessageBoxScreen::Show(text.c_str(), MessageBoxScreen::OkButton, nullptr, nullptr);
}

void MainMenuScreen::Build() {
    TakeFont();
    // No options record yet counts as the default, music on.
    if (!TheOptions || TheOptions->music) {
        // Music that is already playing is left alone, so coming back from another screen does not
        // start it from the beginning.
        if (!is_music_playing()) play_music("music0.wav");
    } else {
        stop_music();
    }

    QV_UI::BitmapRef background(QV_UI::LoadBitmap("MainMenu/Main_Screen_QOVA.bmp", 0));
    QV_UI::PlaceBitmap(*background, kScreen);
    SetBitmap(0, background.Get());
    for (int32_t i = 0; i < ChoiceCount; ++i) {
        QV_UI::GadgetRef button(new QV_UI::Button);
        button->SetRect(kButtons[i].rect);
        // Slot 0 stays empty: the resting button is part of the background.
        button->SetImage(1, kButtons[i].image, 0);
        button->SetImage(2, kButtons[i].image, 0);
        button->SetOverSound("highbeep.wav");
        button->SetClickSound("ClickD.wav");
        SetGadget(button.Get(), i);
    }
}

bool MainMenuScreen::OnInput() {
    for (int32_t i = 0; i < ChoiceCount; ++i) {
        const QV_UI::Gadget* button = GetGadget(i);
        if (button && button->WasLeftClicked()) {
            MakeChoice(i, kChoiceCountdown);
            break;
        }
    }
    return false;
}

bool MainMenuScreen::RenderText() {
    QV_Util::Font2* font = GetFont();
    if (!font) return false;
    // With right alignment 1010 is where the text ends, 14 pixels from the edge of the 1024-wide
    // screen.
    QV_UI::DrawFontText(*font, QV_Util::VersionText(), 1010.0f, 745.0f, 0.4f, kVersionFlags);
    return true;
}

GameWindowClass* MainMenuScreen::NextScreen() {
    switch (choice_) {
    case PlayChoice: return &GameScreen::Get();
    case MultiplayerChoice: return &MultiplayerScreen::Get();
    case EditorChoice: return Screens().EditorScreen();
    case OptionsChoice: return &OptionsScreen::Get();
    case QuitChoice:
        // The main loop ends after this pass and shuts down as at any end
        // (the options are written then); the menu stays on screen till.
        Screens().EndMainLoop();
        // Leave removes the menu and pushes it again, which resets choice_. A null here would keep
        // the choice, and each later update would ask to end the main loop again.
        return this;
    default: return nullptr;
    }
}
