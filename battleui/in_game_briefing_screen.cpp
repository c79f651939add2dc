// The in-battle briefing popup.
#include "battleui/in_game_briefing_screen.h"

#include "ai/player_manager.h"
#include "battle/campaign.h"
#include "battleui/order_plotting.h"
#include "battleui/orders_menu.h"
#include "core/bitmap.h"
#include "core/util_library.h"
#include "network/net_manager.h"
#include "services/audio.h"
#include "ui/current_screen.h"
#include "ui/interface_controller.h"
#include "ui/text_edit.h"

namespace {

enum Gadgets { TextGadget = 0, OkGadget = 1 };
constexpr QV_UI::Rect kPanel{251, 259, 773, 509};
constexpr int kInBattleScreen = 13;

QV_Util::String BriefingText() {
    const QV_GameSystem::Campaign* campaign = QV_GameSystem::TheCampaign;
    if (!campaign) return QV_Util::String("Scenario not loaded.");
    return campaign->GetBriefingText(QAI::CPlayerManager::GetLocalSide());
}

}  // namespace

InGameBriefingScreen::InGameBriefingScreen() : GameWindowClass(true) {
    SetFlags(QV_UI::WindowShowsCursor | QV_UI::WindowStopsInput);
}

InGameBriefingScreen& InGameBriefingScreen::Get() {
    static InGameBriefingScreen popup;
    return popup;
}

void InGameBriefingScreen::Open() {
    if (IsOpen()) return;
    GameWindowClass::Open();
    choice_ = -1;
    countdown_ = 1;
    QV_UI::BitmapRef panel(QV_UI::LoadBitmap("Common\\Briefing_InGame_QOVA.bmp", 0));
    QV_UI::PlaceBitmap(*panel, kPanel);
    SetBitmap(0, panel.Get());

    QV_UI::GadgetRef text(new QV_UI::TextEdit);
    auto& edit = static_cast<QV_UI::TextEdit&>(*text);
    edit.SetFont(DefaultFont20);
    edit.SetTextScale(0.5f);
    edit.SetColor(0, 0, 0, 255);
    edit.SetRectLTRB(274, 283, 749, 464);
    edit.SetText(BriefingText(), true);
    edit.Disable();
    SetGadget(text.Get(), TextGadget);

    QV_UI::GadgetRef ok(new QV_UI::Button);
    ok->SetRectLTRB(685, 477, 703, 496);
    ok->SetImage(1, "Gizmos\\Editor_But_2.bmp", 0);
    ok->SetClickSound("ClickD.wav");
    ok->SetImageIndex(0);
    SetGadget(ok.Get(), OkGadget);

    // At the start of a battle the popup stays dark until the start-fade
    // event fades it in with the in-battle screen.
    fadeAlpha_ = CurrentScreenId == kInBattleScreen ? 1.0f : 0.0f;
    SetOpen(true);
}

void InGameBriefingScreen::Close() {
    if (!IsOpen()) return;
    GameWindowClass::Close();
}

void InGameBriefingScreen::Reset() {
    GameWindowClass::Reset();
    choice_ = -1;
    countdown_ = 1;
    if (QV_UI::Gadget* ok = GetGadget(OkGadget)) ok->Enable();
}

bool InGameBriefingScreen::HandleInput(float seconds) {
    if (IsFading()) return false;
    if (choice_ != -1) return true;
    GameWindowClass::HandleInput(seconds);
    QV_UI::Gadget* ok = GetGadget(OkGadget);
    if (ok && ok->WasLeftClicked()) {
        choice_ = 1;
        countdown_ = 0;
        if (TheNetManager) TheNetManager->SendUnpauseGame();
        ok->Disable();
    }
    return true;
}

void InGameBriefingScreen::Update(float seconds) {
    const bool first = IsFirstUpdate();
    GameWindowClass::Update(seconds);
    keep_music_playing();
    if (choice_ == -1) return;
    if (!first) countdown_ = static_cast<int32_t>(static_cast<float>(countdown_) - seconds);
    if (countdown_ >= 1 || choice_ != 1) return;
    // The other player may keep the game paused: the popup waits for it.
    if (TheNetManager && TheNetManager->IsPaused()) return;
    if (TheInterfaceController) TheInterfaceController->RemoveWindow(this);
}

void InGameBriefingScreen::Render() {
    GameWindowClass::Render();
    RenderFade();
}

void InGameBriefingScreen::OnStartInGameFade() { Get().StartFade(0, 0.4f); }

bool InGameBriefingScreen::IsOnWindowStack() { return Get().IsOnStack(); }

void InGameBriefingScreen::Show() {
    InGameBriefingScreen& popup = Get();
    if (popup.IsOnStack()) return;
    OrdersMenu& menu = OrdersMenu::Get();
    if (menu.IsOnStack()) menu.RequestClose();
    if (TheOrderPlottingController) TheOrderPlottingController->CancelPlot();
    if (TheInterfaceController) TheInterfaceController->PushWindow(&popup, 0);
}
