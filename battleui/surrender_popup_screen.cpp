// The surrender popup.
#include "battleui/surrender_popup_screen.h"

#include "ai/player_manager.h"
#include "battleui/in_game_screen.h"
#include "network/flow_events.h"
#include "network/net_manager.h"
#include "services/input_tables.h"

namespace {

enum Gadgets { NoGadget = 0, YesGadget = 1 };
// The button rectangles in Build share this panel's coordinates and are not offsets from its
// corner: No spans 446 to 464, inside 412 to 612.
constexpr QV_UI::Rect kPanel{412, 284, 612, 384};
constexpr int kKeyEscape = 1;

}  // namespace

SurrenderPopUpScreen::SurrenderPopUpScreen() : PopupWindow(false) {}

SurrenderPopUpScreen& SurrenderPopUpScreen::Get() {
    static SurrenderPopUpScreen popup;
    return popup;
}

void SurrenderPopUpScreen::Build() {
    SetPanel("Common\\Surrender_Box_QOVA.bmp", kPanel);
    SetGadget(MakeButton({446, 353, 464, 372}), NoGadget);
    SetGadget(MakeButton({558, 353, 576, 372}), YesGadget);
}

void SurrenderPopUpScreen::Choose(int32_t choice) {
    Answer(choice);
    // The answer is already recorded here; with no in-game screen on the stack, neither the close
    // notice nor the surrender event follows.
    if (!InGameScreen::IsOnWindowStack()) return;
    if (choice == 0) {
        InGameScreen::OnPopupClosed();
        return;
    }
    QV_Net::NetManager* net = TheNetManager;
    if (!net) return;
    QV_Util::Ref<QV_Net::Event> surrender(new QV_Net::EventSurrender(
        net->GetPhase(), net->GetNextFrameTurn(), QAI::CPlayerManager::GetLocalPlayerIndex()));
    net->Enqueue(surrender.Get());
}

bool SurrenderPopUpScreen::HandleInput(float seconds) {
    // Once answered, input is still claimed but ignored, so a second click cannot reach Choose and
    // enqueue another surrender.
    if (answer_ != -1) return true;
    GameWindowClass::HandleInput(seconds);
    bool found = false;
    // The fallback 0 is never read as a key, because found stays false without a keyboard.
    const int key = TheInput && TheInput->Keyboard() ? TheInput->Keyboard()->FirstPressedKey(found) : 0;
    if (found) {
        // Any other key is swallowed: the battlefield beneath never sees it.
        if (key == kKeyEscape) Choose(0);
        // A key press ends the update before the buttons are checked, so Esc wins over a click on
        // Yes in the same update.
        return true;
    }
    const QV_UI::Gadget* no = GetGadget(NoGadget);
    const QV_UI::Gadget* yes = GetGadget(YesGadget);
    if (no && no->WasLeftClicked())
        Choose(0);
    else if (yes && yes->WasLeftClicked())
        Choose(1);
    return true;
}
