// The battlefield map view: the briefing strip over the preview.
#include "screens/map_screen.h"

#include "ai/player_manager.h"
#include "battle/battle_world.h"
#include "battle/campaign.h"
#include "battle/life_cycle.h"
#include "battle/scenario.h"
#include "core/bitmap.h"
#include "core/util_library.h"
#include "network/net_manager.h"
#include "screens/game_screen.h"
#include "ui/drawing.h"
#include "ui/text_edit.h"

using QV_UI::Rect;
using QV_Util::String;

namespace {

// Lays a briefing panel over a loaded battlefield and lets the player scroll the text or go back.
// Build fills the panel once per opening, and OnInput works on the text box by its gadget index.
// Going back passes through NextScreen, which tears the battle down, and then through Close, which
// unloads a world that is still there.
constexpr int32_t kScreenId = 10;
constexpr int32_t kBriefingLength = 1024;
constexpr int kPausedText = 26;

QV_UI::Button* MakeButton(const Rect& rect, const char* picture, std::initializer_list<int32_t> slots) {
    auto* button = new QV_UI::Button;
    button->SetRect(rect);
    for (int32_t slot : slots) button->SetImage(slot, String("Gizmos\\") + String(picture), 0);
    button->SetClickSound("ClickD.wav");
    return button;
}

// The current battle's briefing for the local side; empty for any other.
String LocalBriefing() {
    const QV_GameSystem::Campaign* campaign = QV_GameSystem::TheCampaign;
    const int32_t side = QAI::CPlayerManager::GetLocalSide();
    // Only sides 0 and 1 have a briefing to ask for; any other side, or no campaign, leaves the
    // text box empty.
    if (!campaign || (side != 0 && side != 1)) return String();
    return campaign->GetBriefingText(side);
}

}  // namespace

MapScreen::MapScreen() : MenuScreen("MapScreen", kScreenId, false, InSession) {
    // Not modal and stopping no input: the battlefield below takes it too.
    SetFlags(QV_UI::WindowShowsCursor);
}

MapScreen& MapScreen::Get() {
    static MapScreen screen;
    return screen;
}

void MapScreen::Build() {
    pauseFont_ = DefaultFont20Bold;
    QV_UI::BitmapRef strip(QV_UI::LoadBitmap("MapScreen\\Map_Screen.bmp", 0));
    if (strip) QV_UI::PlaceBitmap(*strip, Rect{0, 570, 1024, 768});
    SetBitmap(0, strip.Get());

    QV_UI::Button* back = MakeButton({12, 581, 94, 624}, "Back_Arrow.bmp", {1, 2});
    back->SetOverSound("highbeep.wav");
    SetGadget(back, BackButton);

    auto* briefing = new QV_UI::TextEdit;
    briefing->SetFont(DefaultFont20);
    briefing->SetTextScale(0.5f);
    briefing->SetColor(0, 0, 0, 255);
    briefing->SetMaxLength(kBriefingLength);
    briefing->SetRect({224, 604, 834, 743});
    briefing->SetText(LocalBriefing(), true);
    // The box is for display only. It is disabled so that it takes no typing, and the two arrows
    // below do the scrolling.
    briefing->Disable();
    SetGadget(briefing, Briefing);

    SetGadget(MakeButton({170, 659, 195, 695}, "Scroll_Arrow_Up.bmp", {1}), ScrollUp);
    SetGadget(MakeButton({170, 697, 195, 733}, "Scroll_Arrow_Down.bmp", {1}), ScrollDown);
}

bool MapScreen::OnInput() {
    auto clicked = [this](int32_t id) {
        const QV_UI::Gadget* g = GetGadget(id);
        return g && g->WasLeftClicked();
    };
    auto* briefing = static_cast<QV_UI::TextEdit*>(GetGadget(Briefing));
    if (clicked(BackButton)) MakeChoice(LeaveBack, QV_UI::kScreenLeaveSeconds);
    const int32_t first = briefing->GetFirstVisibleLine();
    if (clicked(ScrollUp) && first > 0) briefing->SetFirstVisibleLine(first - 1);
    // The top line may go no further than the line count less the visible lines: with 10 lines and
    // 4 visible it stops at 6. When all lines fit, the limit is 0 and the arrow does nothing.
    if (clicked(ScrollDown) && first < briefing->GetLineCount() - briefing->GetVisibleLineCount())
        briefing->SetFirstVisibleLine(first + 1);
    // The input goes on to the battlefield.
    return false;
}

bool MapScreen::RenderText() {
    // Returning false when nothing is drawn tells Render that there is no text to put under the
    // fade.
    if (!pauseFont_ || !TheNetManager || !TheNetManager->IsPaused()) return false;
    QV_UI::DrawFontText(*pauseFont_, String::LoadResource(kPausedText), 462.0f, 309.0f, 1.0f, 0);
    return true;
}

GameWindowClass* MapScreen::NextScreen() {
    if (choice_ == LeaveBack) {
        // Leave calls this before it closes the windows, so the battle is torn down while the
        // screen is still open. Close then checks for itself whether a world is left.
        if (TheScenario) destroy_battle();
        return &GameScreen::Get();
    }
    return nullptr;
}

void MapScreen::Close() {
    // The base class makes the same test, but only after the unload below. Without it here,
    // closing a map screen that is not open would unload whatever world is loaded.
    if (!IsOpen()) return;
    if (WorldLoaded()) UnloadBattleWorld();
    MenuScreen::Close();
    pauseFont_.Release();
}

