// The in-battle briefing popup.
#include "battleui/in_game_briefing_screen.h"

#include "ai/player_manager.h"
#include "battle/campaign.h"
#include "battleui/order_plotting.h"
#include "battleui/orders_menu.h"
#include "network/net_manager.h"
#include "ui/current_screen.h"
#include "ui/interface_controller.h"
#include "ui/text_edit.h"

namespace {

// Runs one shared popup through showing, answering and leaving. Show pushes it, Build fills in the
// text and the OK button, and a click on OK makes HandleInput record answer 1, which GetChoice
// reports. HoldsAfterAnswer then ties the leaving to the network manager's pause state, and Reset
// readies the same object for its next showing.
enum Gadgets { TextGadget = 0, OkGadget = 1 };
constexpr QV_UI::Rect kPanel{251, 259, 773, 509};
constexpr int kInBattleScreen = 13;

// Build reads this once, so the text stays that of the side that was local at that moment.
QV_Util::String BriefingText() {
    const QV_GameSystem::Campaign* campaign = QV_GameSystem::TheCampaign;
    if (!campaign) return QV_Util::String("Scenario not loaded.");
    return campaign->GetBriefingText(QAI::CPlayerManager::GetLocalSide());
}

}  // namespace

InGameBriefingScreen::InGameBriefingScreen() : PopupWindow(true) {}

InGameBriefingScreen& InGameBriefingScreen::Get() {
    static InGameBriefingScreen popup;
    return popup;
}

void InGameBriefingScreen::Build() {
    SetPanel("Common\\Briefing_InGame_QOVA.bmp", kPanel);

    QV_UI::TextEdit* edit = MakeTextField({274, 283, 749, 464}, 0.5f);
    QV_UI::GadgetRef text(edit);
    edit->SetText(BriefingText(), true);
    edit->Disable();
    SetGadget(text.Get(), TextGadget);

    QV_UI::GadgetRef ok(MakeButton({685, 477, 703, 496}));
    ok->SetImageIndex(0);
    SetGadget(ok.Get(), OkGadget);

    // At the start of a battle the popup stays dark until the start-fade
    // event fades it in with the in-battle screen.
    fadeAlpha_ = CurrentScreenId == kInBattleScreen ? 1.0f : 0.0f;
}

// The same object serves again, so the old answer must go and OK, which its own click disabled,
// must work again.
void InGameBriefingScreen::Reset() {
    PopupWindow::Reset();
    ClearAnswer();
    if (QV_UI::Gadget* ok = GetGadget(OkGadget)) ok->Enable();
}

bool InGameBriefingScreen::HandleInput(float seconds) {
    if (IsFading()) return false;
    // Once answered, the popup may stay up while the game is paused; returning here keeps a second
    // click from sending another unpause.
    if (answer_ != -1) return true;
    GameWindowClass::HandleInput(seconds);
    QV_UI::Gadget* ok = GetGadget(OkGadget);
    if (ok && ok->WasLeftClicked()) {
        Answer(1);
        if (TheNetManager) TheNetManager->SendUnpauseGame();
        ok->Disable();
    }
    return true;
}

// The other player may keep the game paused: the popup waits for it.
bool InGameBriefingScreen::HoldsAfterAnswer() const { return TheNetManager && TheNetManager->IsPaused(); }

void InGameBriefingScreen::OnStartInGameFade() { Get().StartFade(0, QV_UI::kScreenFadeSeconds); }

bool InGameBriefingScreen::IsOnWindowStack() { return Get().IsOnStack(); }

void InGameBriefingScreen::Show() {
    InGameBriefingScreen& popup = Get();
    // A second call must not push the shared object again.
    if (popup.IsOnStack()) return;
    OrdersMenu& menu = OrdersMenu::Get();
    if (menu.IsOnStack()) menu.RequestClose();
    if (TheOrderPlottingController) TheOrderPlottingController->CancelPlot();
    if (TheInterfaceController) TheInterfaceController->PushWindow(&popup, 0);
}
