// The common life of the menu and lobby screens.
#include "screens/menu_screen.h"

#include <string>
#include <utility>

#include "battle/options.h"
#include "core/util_library.h"
#include "screens/message_box_screen.h"
#include "screens/screen_trace.h"
#include "services/audio.h"
#include "ui/current_screen.h"
#include "ui/drawing.h"
#include "ui/interface_controller.h"
#include "win/debug.h"
#include "win/instance_lock.h"

// Carries a screen through opening, input, a choice, the countdown and the change to the next
// screen, with derived classes filling in the virtual steps. HandleInput leads to OnInput, which
// calls MakeChoice; Update then lowers exitCountdown_ and calls Leave when it runs out. A message
// kept in g_afterLeaving crosses the change and is shown over the new screen.
MenuScreen::MenuScreen(const char* className, int32_t screenId, bool lobby, QV_UI::SessionExit sessionExit)
    : GameWindowClass(false), className_(className), screenId_(screenId), lobby_(lobby), sessionExit_(sessionExit) {
    SetFlags(QV_UI::WindowShowsCursor | QV_UI::WindowModal);
}

void MenuScreen::Open() {
    if (IsOpen()) return;
    GameWindowClass::Open();
    if (screenId_ != NoScreenId) CurrentScreenId = screenId_;
    exitCountdown_ = 1.0f;
    // Reset before Build, so a screen's Build starts from a clean state and may set its own
    // values.
    choice_ = -1;
    Build();
    StartFade(0, QV_UI::kScreenFadeSeconds);
    SetOpen(true);
    ScreenTrace(std::string("screen ") + className_ + " " + std::to_string(screenId_));
}

void MenuScreen::Close() {
    if (!IsOpen()) return;
    // Comes first, while the font and the window are still there for the derived class to use.
    Unbuild();
    font_.Release();
    GameWindowClass::Close();
}

QV_UI::SessionExit MenuScreen::EndSession() { return sessionExit_; }

QV_Util::Font2* MenuScreen::TakeFont() {
    font_ = DefaultFont20;
    if (font_) QV_UI::SetFontColor(*font_, 0, 0, 0, 255);
    return font_.Get();
}

bool MenuScreen::HandleInput(float seconds) {
    if (IsFading() || choice_ != -1) return false;
    GameWindowClass::HandleInput(seconds);
    return OnInput();
}

void MenuScreen::MakeChoice(int32_t choice, float countdown) {
    choice_ = choice;
    exitCountdown_ = countdown;
    StartFade(1, QV_UI::kScreenFadeSeconds);
}

void MenuScreen::Update(float seconds) {
    const bool first = IsFirstUpdate();
    GameWindowClass::Update(seconds);
    keep_music_playing();
    UpdateScreen();
    if (lobby_ && fading_ && fadeDirection_ == 0) return;
    if (!first) exitCountdown_ -= seconds;
    // A countdown of 0.45 with updates of 0.1 s ends at the fifth, at about -0.05.
    if (choice_ != -1 && exitCountdown_ <= 0.0f) Leave();
}

namespace {
std::string g_afterLeaving;
}

void SaveOptionsOnTheWayOut(const QV_AI::AIOptionsC& options) {
    std::string why;
    if (options.Save(&why) || win::AnotherGameHoldsInstallation()) return;
    const std::string text = "Unable to save options.sav: " + why + ".";
    win::DebugOutput(text + "\n");
    MenuScreen::SayAfterLeaving(text);
}

// Must be called before Leave reads the text, for example from NextScreen or Unbuild. A second
// call replaces the first message.
void MenuScreen::SayAfterLeaving(const std::string& text) { g_afterLeaving = text; }

void MenuScreen::Leave() {
    InterfaceControllerClass* stack = TheInterfaceController;
    if (!stack) return;
    GameWindowClass* next = NextScreen();
    // Null keeps the screen, but the choice stays set, so the next update asks again.
    if (!next) return;
    if (LeavesAlone()) stack->RemoveWindow(this);
    else stack->CloseAllWindows();
    stack->PushWindow(next, 0);
    if (g_afterLeaving.empty()) return;
    const std::string text = std::move(g_afterLeaving);
    g_afterLeaving.clear();
    MessageBoxScreen::Show(text.c_str(), MessageBoxScreen::OkButton, nullptr, nullptr);
}

void MenuScreen::Render() {
    GameWindowClass::Render();
    // Text drawn over the gadgets goes under the fade as well.
    if (RenderText() && IsFading()) RenderFade();
}
