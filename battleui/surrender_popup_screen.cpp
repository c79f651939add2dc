// The surrender popup.
#include "battleui/surrender_popup_screen.h"

#include "ai/player_manager.h"
#include "battleui/in_game_screen.h"
#include "core/bitmap.h"
#include "network/flow_events.h"
#include "network/net_manager.h"
#include "services/audio.h"
#include "services/input_tables.h"
#include "ui/interface_controller.h"

namespace {

enum Gadgets { NoGadget = 0, YesGadget = 1 };
constexpr QV_UI::Rect kPanel{412, 284, 612, 384};
constexpr int kKeyEscape = 1;

QV_UI::Gadget* MakeAnswerButton(const QV_UI::Rect& rect) {
    auto* button = new QV_UI::Button;
    button->SetRect(rect);
    button->SetImage(1, "Gizmos\\Editor_But_2.bmp", 0);
    button->SetClickSound("ClickD.wav");
    return button;
}

}  // namespace

SurrenderPopUpScreen::SurrenderPopUpScreen() : GameWindowClass(false) {
    SetFlags(QV_UI::WindowShowsCursor | QV_UI::WindowStopsInput);
}

SurrenderPopUpScreen& SurrenderPopUpScreen::Get() {
    static SurrenderPopUpScreen popup;
    return popup;
}

void SurrenderPopUpScreen::Open() {
    if (IsOpen()) return;
    GameWindowClass::Open();
    choice_ = -1;
    closeDelay_ = 1.0f;
    QV_UI::BitmapRef panel(QV_UI::LoadBitmap("Common\\Surrender_Box_QOVA.bmp", 0));
    QV_UI::PlaceBitmap(*panel, kPanel);
    SetBitmap(0, panel.Get());
    SetGadget(MakeAnswerButton({446, 353, 464, 372}), NoGadget);
    SetGadget(MakeAnswerButton({558, 353, 576, 372}), YesGadget);
    SetOpen(true);
}

void SurrenderPopUpScreen::Close() {
    if (!IsOpen()) return;
    GameWindowClass::Close();
}

void SurrenderPopUpScreen::Answer(int32_t choice) {
    choice_ = choice;
    closeDelay_ = 0.0f;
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
    if (choice_ != -1) return true;
    GameWindowClass::HandleInput(seconds);
    bool found = false;
    const int key = TheInput && TheInput->Keyboard() ? TheInput->Keyboard()->FirstPressedKey(found) : 0;
    if (found) {
        // Any other key is swallowed: the battlefield beneath never sees it.
        if (key == kKeyEscape) Answer(0);
        return true;
    }
    const QV_UI::Gadget* no = GetGadget(NoGadget);
    const QV_UI::Gadget* yes = GetGadget(YesGadget);
    if (no && no->WasLeftClicked())
        Answer(0);
    else if (yes && yes->WasLeftClicked())
        Answer(1);
    return true;
}

void SurrenderPopUpScreen::Update(float seconds) {
    const bool first = IsFirstUpdate();
    GameWindowClass::Update(seconds);
    keep_music_playing();
    if (choice_ == -1) return;
    if (!first) closeDelay_ -= seconds;
    if (closeDelay_ <= 0.0f && (choice_ == 0 || choice_ == 1) && TheInterfaceController)
        TheInterfaceController->RemoveWindow(this);
}

void SurrenderPopUpScreen::Render() {
    GameWindowClass::Render();
    RenderFade();
}
