// The strategic map: the players' preparation, the theatre map's markers,
// the briefing popup and the two ways on.
#include "screens/strategic_screen.h"

#include "ai/player_manager.h"
#include "battle/campaign.h"
#include "battle/options.h"
#include "battleui/in_game_briefing_screen.h"
#include "core/bitmap.h"
#include "core/counted_ref.h"
#include "core/util_library.h"
#include "network/dplay/directplay.h"
#include "network/lobby_events.h"
#include "network/net_manager.h"
#include "network/scenario_data.h"
#include "screens/game_screen.h"
#include "screens/multiplayer_screen.h"
#include "screens/task_force_screen.h"
#include "ui/interface_controller.h"
#include "ui/text_edit.h"

using QV_GameSystem::Campaign;
using QV_UI::Rect;
using QV_Util::String;

namespace {

constexpr int32_t kScreenId = 11;
constexpr float kLeaveSeconds = 0.45f;
// Pictures drawn with black as transparent.
constexpr int32_t kBlackIsClear = 8;
// Places give only the top-left corner, so these sizes supply the other two edges: world 0's
// current marker spans (343, 612) to (386, 655), its result marker (359, 605) to (388, 636).
constexpr int32_t kCurrentMarkerSize = 43;
constexpr int32_t kResultMarkerWidth = 29, kResultMarkerHeight = 31;

struct MapPlace {
    int32_t resultX, resultY;
    int32_t currentX, currentY;
};

// The top-left corners of the result marker and the current-battle marker
// of each world. They are not one offset apart everywhere.
constexpr MapPlace kPlaces[StrategicScreen::MapPlaceCount] = {
    {359, 605, 343, 612}, {251, 308, 235, 315}, {276, 266, 260, 273}, {251, 274, 235, 281},
    {377, 320, 361, 327}, {286, 351, 270, 358}, {168, 214, 152, 221}, {402, 330, 386, 337},
    {390, 326, 374, 333}, {366, 383, 349, 390}, {351, 407, 335, 414}, {367, 586, 351, 593},
    {372, 622, 357, 629}, {331, 368, 315, 376}, {339, 388, 323, 395}, {380, 602, 364, 610},
    {276, 291, 260, 298}, {301, 304, 285, 311}, {276, 311, 260, 318}, {286, 327, 271, 334},
    {279, 339, 255, 346}, {324, 404, 308, 411}, {362, 368, 346, 375}, {310, 418, 295, 425},
    {542, 450, 526, 457}, {467, 361, 451, 368}, {529, 379, 513, 386}, {549, 385, 533, 392},
    {518, 362, 503, 369}, {472, 335, 456, 342}, {470, 422, 453, 429}, {474, 438, 459, 445},
    {448, 405, 432, 412}, {479, 464, 464, 471}, {435, 449, 419, 456}, {496, 382, 480, 389},
    {496, 387, 480, 374}, {482, 401, 466, 408}, {489, 340, 488, 344}, {481, 353, 465, 360},
    {233, 322, 217, 329},
};

bool KnownWorld(int32_t world) { return world >= 0 && world < StrategicScreen::MapPlaceCount; }

// The marker of a recorded result; null for none.
const char* ResultPicture(int32_t result) {
    // Five recorded values share three pictures. Any other value gives null, and AddResultMarkers
    // then makes no marker for that world.
    switch (result) {
        case 0:
        case 1: return "Gizmos\\Allied_Marker.bmp";
        case 2: return "Gizmos\\Draw_Marker.bmp";
        case 3:
        case 4: return "Gizmos\\Axis_Marker.bmp";
        default: return nullptr;
    }
}

// The same picture goes into each listed image slot, so {1, 2} fills two slots from one file. A
// null overSound leaves the hover sound unset; the click sound is set for every button.
QV_UI::Button* MakeButton(const Rect& rect, const char* picture, std::initializer_list<int32_t> slots,
                          const char* overSound) {
    auto* button = new QV_UI::Button;
    button->SetRect(rect);
    for (int32_t slot : slots) button->SetImage(slot, String("Gizmos\\") + String(picture), 0);
    if (overSound) button->SetOverSound(overSound);
    button->SetClickSound("ClickD.wav");
    return button;
}

// The marker comes back without a rectangle: the caller must set one and hand the gadget to
// SetGadget or AddGadget.
QV_UI::Gadget* MakeMarker(const char* picture) {
    auto* marker = new QV_UI::Gadget;
    marker->SetImage(0, picture, kBlackIsClear);
    marker->SetImageIndex(0);
    marker->Disable();
    return marker;
}

// Must run before the battle's groups and purchase points are added, or it would wipe those out
// too.
void EmptyPlayers() {
    QAI::CPlayerManager::ClearGroupLists();
    for (int i = 0; i < QAI::CPlayerManager::GetNumPlayers(); ++i) QAI::CPlayerManager::SetPlayerPoints(i, 0);
}

}  // namespace

StrategicScreen::StrategicScreen() : MenuScreen("StrategicScreen", kScreenId, false, InSession) {}

// The one instance is made on the first call and lives until the program ends, so members keep
// their values from one opening to the next unless Build resets them.
StrategicScreen& StrategicScreen::Get() {
    static StrategicScreen screen;
    return screen;
}

// The order matters: TakeFont comes before BuildGadgets, which passes GetFont() to the name field,
// and the result markers are added after the gadgets with fixed ids.
void StrategicScreen::Build() {
    PreparePlayers();
    TakeFont();
    QV_UI::BitmapRef background(QV_UI::LoadBitmap("Strategic\\Strat_Screen.bmp", 0));
    if (background) QV_UI::PlaceBitmap(*background, Rect{0, 0, 1024, 768});
    SetBitmap(0, background.Get());
    BuildGadgets();
    // A request can outlive an opening: UpdateScreen holds it back once a choice is made, so
    // Briefing and Next clicked in one pass leave it set. Without this line the next opening would
    // push the briefing unasked.
    briefingRequested_ = false;
    AddResultMarkers();
    // Prepared now, pushed only by the Briefing button.
    InGameBriefingScreen::Get().Open();
}

void StrategicScreen::PreparePlayers() {
    const Campaign* campaign = QV_GameSystem::TheCampaign;
    if (campaign && !campaign->IsAtStart()) {
        // The save file is outside input: the checked reader takes only a
        // file of the two players.
        if (TheOptions) QAI::CPlayerManager::LoadPlayers(TheOptions->GetSavePath().GetNarrow());
        // Has to follow the load: emptying first would let the saved lists and points come back in
        // for the new operation.
        if (campaign->IsOperationAtStart()) EmptyPlayers();
    } else if (campaign) {
        EmptyPlayers();
    }
    // Reached in every case, even without a campaign, and only after any load or emptying above.
    QAI::CPlayerManager::LoadBattleGroupLists();
    QAI::CPlayerManager::AddBattlePurchasePoints();
}

void StrategicScreen::BuildGadgets() {
    SetGadget(MakeButton({269, 665, 351, 708}, "Back_Arrow.bmp", {1, 2}, "highbeep.wav"), BackButton);
    SetGadget(MakeButton({669, 665, 751, 708}, "Next_Button.bmp", {1, 2}, "highbeep.wav"), NextButton);

    QV_UI::Gadget* current = MakeMarker("Gizmos\\Current_Marker.bmp");
    current->Hide();
    const Campaign* campaign = QV_GameSystem::TheCampaign;
    // Without a campaign, -1 fails KnownWorld and the marker stays hidden. The gadget is made all
    // the same, so CurrentMarker has a gadget on every opening.
    const int32_t world = campaign ? campaign->GetWorldIndex() : -1;
    if (KnownWorld(world)) {
        const MapPlace& place = kPlaces[world];
        current->SetRect({place.currentX, place.currentY, place.currentX + kCurrentMarkerSize,
                          place.currentY + kCurrentMarkerSize});
        current->Show();
    }
    SetGadget(current, CurrentMarker);

    auto* name = new QV_UI::TextEdit;
    name->SetFont(GetFont());
    name->SetRect({418, 201, 609, 220});
    name->SetTextScale(0.5f);
    name->SetColor(0, 0, 0, 255);
    name->Disable();
    if (campaign) name->SetText(campaign->GetWorldName(), true);
    SetGadget(name, LocationName);

    SetGadget(MakeButton({569, 230, 613, 251}, "Editor_But_1.bmp", {1}, nullptr), BriefingButton);
}

void StrategicScreen::AddResultMarkers() {
    const Campaign* campaign = QV_GameSystem::TheCampaign;
    if (!campaign) return;
    // Worlds without a result take no gadget, so a marker's place in the sequence is not its world
    // index: with results for worlds 0 and 3 only, world 3 has the second marker.
    for (int32_t world = 0; world < MapPlaceCount; ++world) {
        const char* picture = ResultPicture(campaign->GetWorldResult(world));
        if (!picture) continue;
        QV_UI::Gadget* marker = MakeMarker(picture);
        const MapPlace& place = kPlaces[world];
        marker->SetRect({place.resultX, place.resultY, place.resultX + kResultMarkerWidth,
                         place.resultY + kResultMarkerHeight});
        AddGadget(marker);
    }
}

bool StrategicScreen::OnInput() {
    auto clicked = [this](int32_t id) {
        const QV_UI::Gadget* g = GetGadget(id);
        return g && g->WasLeftClicked();
    };
    int32_t action = -1;
    if (clicked(BackButton)) {
        action = LeaveBack;
        // The host takes the client back to its join lobby; a client leaves
        // the game.
        if (QAI::CPlayerManager::IsMultiplayer() && TheNetManager) {
            const int32_t local = QAI::CPlayerManager::GetLocalPlayerIndex();
            // The Ref holds the new event while Enqueue is handed the bare pointer.
            QV_Util::Ref<QV_Net::Event> event;
            if (dp_is_network_game() && !dp_is_host()) event = new QV_Net::EventPlayerQuit(0, -1, local);
            else event = new QV_Net::EventScenarioChange(0, -1, local);
            TheNetManager->Enqueue(event.Get());
        }
    }
    // Set after Back's, so Next wins when both come in one pass.
    if (clicked(NextButton)) action = LeaveNext;
    if (clicked(BriefingButton)) briefingRequested_ = true;
    if (action != -1) MakeChoice(action, kLeaveSeconds);
    return false;
}

void StrategicScreen::UpdateScreen() {
    // OnInput only notes the click; the push happens here. Once a choice is made the request
    // waits, so no briefing opens over a screen that is about to leave.
    if (!briefingRequested_ || choice_ != -1) return;
    if (TheInterfaceController) TheInterfaceController->PushWindow(&InGameBriefingScreen::Get(), 0);
    briefingRequested_ = false;
}

// Only a two-player client goes back to the multiplayer screen; the host and a single player
// return to the game screen. Null means that no way on has been chosen.
GameWindowClass* StrategicScreen::NextScreen() {
    switch (choice_) {
        case LeaveBack:
            if (QAI::CPlayerManager::IsMultiplayer() && !QAI::CPlayerManager::IsHost())
                return &MultiplayerScreen::Get();
            return &GameScreen::Get();
        case LeaveNext: return &TaskForceScreen::Get();
        default: return nullptr;
    }
}

void StrategicScreen::Close() {
    // A repeated call stops here, so the briefing screen opened by Build is closed once for each
    // opening.
    if (!IsOpen()) return;
    MenuScreen::Close();
    InGameBriefingScreen::Get().Close();
}

