// The debriefing after a battle.
#include "screens/debriefing_screen.h"

#include <algorithm>
#include <string>

#include "ai/map_manager.h"
#include "ai/player_manager.h"
#include "battle/campaign.h"
#include "battle/life_cycle.h"
#include "battle/options.h"
#include "battle/scenario.h"
#include "core/bitmap.h"
#include "core/util_library.h"
#include "network/dplay/directplay.h"
#include "network/flow_events.h"
#include "network/lobby_events.h"
#include "network/net_manager.h"
#include "screens/lobby.h"
#include "screens/main_menu_screen.h"
#include "screens/message_box_screen.h"
#include "screens/save_popup_screen.h"
#include "screens/screen_trace.h"
#include "screens/soldier_detail_screen.h"
#include "screens/strategic_screen.h"
#include "screens/victory_video_screen.h"
#include "services/audio.h"
#include "ui/current_screen.h"
#include "ui/drawing.h"
#include "ui/gadget.h"
#include "ui/interface_controller.h"
#include "ui/text_edit.h"

using QAI::CPlayerManager;
using QV_GameSystem::Campaign;
using QV_GameSystem::TheCampaign;
using QV_UI::Rect;
using QV_Util::String;

namespace {

constexpr int32_t kAfterBattlePhase = 5;
constexpr int32_t kLobbyPhase = 1;
constexpr float kActionSeconds = 0.45f;
constexpr float kTextScale = 0.7f;
constexpr int32_t kLargestScore = 9999;
constexpr int32_t kNumberWidth = 80;
constexpr int32_t kPositionalSlots = 23;
constexpr int kWaitTextId = 14;

constexpr Rect kScreen{0, 0, 1024, 768};
constexpr const char* kBackground = "Debriefing\\Debrief_Screen_QOVA.bmp";

// The two result levels, kept from the first opening after a battle for
// every later one.
int32_t g_alliedLevel = -1;
int32_t g_axisLevel = -1;

const char* const kPictures[2][5] = {
    {"Debriefing\\Allied_Major_Defeat.bmp", "Debriefing\\Allied_Minor_Defeat.bmp", "Debriefing\\Allied_Draw.bmp",
     "Debriefing\\Allied_Minor_Victory.bmp", "Debriefing\\Allied_Major_Victory.bmp"},
    {"Debriefing\\Axis_Major_Defeat.bmp", "Debriefing\\Axis_Minor_Defeat.bmp", "Debriefing\\Axis_Draw.bmp",
     "Debriefing\\Axis_Minor_Victory.bmp", "Debriefing\\Axis_Major_Victory.bmp"},
};

// The number fields: gadget, rectangle, side and what they count (a loss
// kind, or -1 for the side's victory score).
struct NumberField {
    int32_t id;
    Rect rect;
    int32_t side, kind;
};
constexpr int32_t kScore = -1;
const NumberField kNumbers[] = {
    {DebriefingScreen::AxisMenLost, {112, 254, 150, 276}, 1, 0},
    {DebriefingScreen::AxisClass2Lost, {112, 291, 150, 313}, 1, 3},
    {DebriefingScreen::AxisClass1Lost, {112, 328, 150, 349}, 1, 1},
    {DebriefingScreen::AlliedScore, {100, 365, 150, 387}, 0, kScore},
    {DebriefingScreen::AlliedMenLost, {112, 478, 150, 500}, 0, 0},
    {DebriefingScreen::AlliedClass2Lost, {112, 515, 150, 537}, 0, 3},
    {DebriefingScreen::AlliedClass1Lost, {112, 552, 150, 573}, 0, 1},
    {DebriefingScreen::AxisScore, {100, 589, 150, 611}, 1, kScore},
};

// The buttons: pictures in images 1 (pressed) and 2 (mouse over), the part
// of the picture they show (all of it when empty), their sounds.
struct ButtonSpec {
    int32_t id;
    Rect rect;
    const char* picture;
    Rect source;
    const char* overSound;
};
const ButtonSpec kButtons[] = {
    {DebriefingScreen::NextBattle, {507, 710, 661, 768}, "Gizmos\\Next_Battle_DS.bmp", {154, 0, 308, 58},
     "highbeep.wav"},
    {DebriefingScreen::SaveGame, {353, 710, 507, 768}, "Gizmos\\Save_Game_DS.bmp", {0, 0, 154, 58}, nullptr},
    {DebriefingScreen::SoldierDetail, {234, 666, 315, 704}, "Gizmos\\To_SD.bmp", {}, "highbeep.wav"},
    {DebriefingScreen::Leave, {709, 666, 790, 704}, "Gizmos\\To_MS.bmp", {}, "highbeep.wav"},
    {DebriefingScreen::ResultVideo, {957, 300, 979, 323}, "Gizmos\\View_Video_On.bmp", {}, "highbeep.wav"},
};

bool CampaignFinished() { return !TheCampaign || TheCampaign->IsFinished(); }

// The phase 5 that counts: switched to, or asked for by an opening whose
// phase-change event has not executed yet.
bool BattleClosed() {
    return TheNetManager &&
           (TheNetManager->GetPhase() == kAfterBattlePhase || TheNetManager->GetRequestedPhase() == kAfterBattlePhase);
}

QV_UI::Gadget* MakePicture(const Rect& rect, const char* picture) {
    auto* gadget = new QV_UI::Gadget;
    gadget->SetRect(rect);
    if (picture && *picture) gadget->SetImage(0, String(picture), 0);
    gadget->SetImageIndex(0);
    return gadget;
}

QV_UI::TextEdit* MakeText(const Rect& rect, QV_Util::Font2* font, int32_t alignment, const String& text) {
    auto* field = new QV_UI::TextEdit;
    field->SetFont(font);
    field->SetTextScale(kTextScale);
    field->SetAlignment(alignment);
    field->SetColor(0, 0, 0, 255);
    field->SetRect(rect);
    field->SetText(text, false);
    field->SetFirstVisibleLine(0);
    field->Disable();
    return field;
}

QV_UI::Button* MakeButton(const ButtonSpec& spec) {
    auto* button = new QV_UI::Button;
    button->SetRect(spec.rect);
    for (int32_t image : {1, 2}) {
        button->SetImage(image, String(spec.picture), 0);
        QV_Util::Bitmap* bitmap = button->GetImage(image);
        if (bitmap && spec.source.right > spec.source.left) {
            bitmap->sourceRect = {spec.source.left, spec.source.top, spec.source.right, spec.source.bottom};
            bitmap->dirty = true;
        }
    }
    if (spec.overSound) button->SetOverSound(String(spec.overSound));
    button->SetClickSound(String("ClickD.wav"));
    return button;
}

int32_t Shown(int32_t side, int32_t kind) {
    if (kind == kScore) return std::min(QAI::CMapManager::GetVictoryScore(side), kLargestScore);
    return TheScenario ? TheScenario->count_losses(side, kind) : 0;
}

}  // namespace

DebriefingScreen::DebriefingScreen() : GameWindowClass(false) {
    SetFlags(QV_UI::WindowShowsCursor | QV_UI::WindowModal);
}

DebriefingScreen& DebriefingScreen::Get() {
    static DebriefingScreen screen;
    return screen;
}

int32_t DebriefingScreen::GetAlliedResultLevel() { return g_alliedLevel; }
int32_t DebriefingScreen::GetAxisResultLevel() { return g_axisLevel; }

const char* DebriefingScreen::ResultPicture(int32_t side, int32_t level) {
    if (side < 0 || side > 1 || level < 0 || level > 4) return "";
    return kPictures[side][level];
}

DebriefingScreen::Result DebriefingScreen::ResultFor(int32_t localSide, int32_t alliedLevel, int32_t axisLevel,
                                                     const Campaign* campaign) {
    Result result;
    result.alliedLevel = alliedLevel;
    result.axisLevel = axisLevel;
    // Both the campaign's links and the texts count from the Allied side.
    int32_t side = -1, index = 2;
    if (localSide == 0 && alliedLevel >= 0 && alliedLevel <= 4) side = 0, index = 4 - alliedLevel;
    else if (localSide == 1 && axisLevel >= 0 && axisLevel <= 4) side = 1, index = axisLevel;
    result.applied = index;
    if (side != -1 && campaign) result.victoryText = campaign->GetVictoryText(side, index);
    return result;
}

DebriefingScreen::Result DebriefingScreen::CloseBattle() {
    if (TheNetManager) TheNetManager->SendPhaseChange(kAfterBattlePhase);
    const int32_t allied = CPlayerManager::GetBattleResult(CPlayerManager::FindPlayerBySide(0));
    const int32_t axis = CPlayerManager::GetBattleResult(CPlayerManager::FindPlayerBySide(1));
    Result result = ResultFor(CPlayerManager::GetLocalSide(), allied, axis, TheCampaign);
    if (TheCampaign) TheCampaign->ApplyResult(result.applied);
    g_alliedLevel = allied;
    g_axisLevel = axis;
    Get().victoryText_ = result.victoryText;
    return result;
}

void DebriefingScreen::SetContinueReady() { Get().continueReady_ = true; }

QV_UI::SessionExit DebriefingScreen::EndSession() {
    waitingBox_ = false;
    const bool pageFollows = chosenAction_ >= SoldierDetail || (chosenAction_ == NextBattle && continueFade_);
    if (!pageFollows) {
        chosenAction_ = NoAction;
        return QV_UI::SessionExit::FadesOut;
    }
    actionCountdown_ = QV_UI::kScreenLeaveSeconds;
    StartFade(1, QV_UI::kScreenFadeSeconds);
    return QV_UI::SessionExit::Stays;
}

void DebriefingScreen::Open() {
    if (IsOpen()) return;
    GameWindowClass::Open();
    CurrentScreenId = ScreenId;
    font_ = DefaultFont20;
    if (font_) QV_UI::SetFontColor(*font_, 0, 0, 0, 255);
    actionCountdown_ = 1.0f;
    chosenAction_ = NoAction;
    if (!BattleClosed()) CloseBattle();
    Build();
    for (int32_t slot = 1; slot <= kPositionalSlots; ++slot) stop_sound_3d(slot);
    stop_music();
    if (!is_music_playing() && TheOptions && TheOptions->music) play_music("music0.wav");
    continueReady_ = waitingBox_ = continueFade_ = false;
    saveFailedBox_ = goOnUnsaved_ = false;
    if (TheNetManager) TheNetManager->SetPingEnabled(false);
    StartFade(0, QV_UI::kScreenFadeSeconds);
    SetOpen(true);
    ScreenTrace("screen DebriefingScreen 14");
    // What the page shows, in its order: two machines' pages compare here.
    std::string shown = "debriefing levels " + std::to_string(g_alliedLevel) + " " + std::to_string(g_axisLevel);
    for (const NumberField& n : kNumbers) shown.append(" ").append(std::to_string(Shown(n.side, n.kind)));
    ScreenTrace(shown);
    // The text the page shows, so a run from outside can tell which it was.
    ScreenTrace(std::string("debriefing text ") + victoryText_.GetNarrow());
}

void DebriefingScreen::Build() {
    QV_UI::BitmapRef background(QV_UI::LoadBitmap(String(kBackground), 0));
    if (background) QV_UI::PlaceBitmap(*background, kScreen);
    SetBitmap(0, background.Get());

    SetGadget(MakePicture({55, 199, 454, 244}, ResultPicture(0, g_alliedLevel)), AlliedPicture);
    SetGadget(MakePicture({55, 424, 454, 469}, ResultPicture(1, g_axisLevel)), AxisPicture);
    for (const NumberField& n : kNumbers) {
        // The face serving "Tahoma" is wider than the rectangles were drawn
        // for: four digits at 0.7 would wrap and show three. The numbers end
        // at the same right edge; the field only reaches further left.
        const Rect rect{n.rect.right - kNumberWidth, n.rect.top, n.rect.right, n.rect.bottom};
        SetGadget(MakeText(rect, font_.Get(), 1, String(std::to_string(Shown(n.side, n.kind)).c_str())), n.id);
    }
    SetGadget(MakeText({512, 223, 930, 616}, font_.Get(), 0, victoryText_), VictoryText);

    const bool finished = CampaignFinished();
    QV_UI::Gadget* plate = MakePicture({353, 710, 661, 768}, "Gizmos\\Camp_Ops_Plate.bmp");
    plate->Disable();
    if (finished) plate->Hide();
    SetGadget(plate, Plate);
    for (const ButtonSpec& spec : kButtons) {
        QV_UI::Button* button = MakeButton(spec);
        if (finished && (spec.id == NextBattle || spec.id == SaveGame)) button->Disable();
        SetGadget(button, spec.id);
    }
}

void DebriefingScreen::Close() {
    if (!IsOpen()) return;
    GameWindowClass::Close();
    font_.Release();
}

bool DebriefingScreen::HandleInput(float seconds) {
    if (IsFading() || chosenAction_ >= 0) return false;
    const bool taken = GameWindowClass::HandleInput(seconds);
    for (int32_t id = 0; id <= ResultVideo; ++id) {
        const QV_UI::Gadget* gadget = GetGadget(id);
        if (!gadget || !gadget->WasLeftClicked()) continue;
        if (id == NextBattle) {
            if (CampaignFinished() || !TheNetManager) continue;
            // Stamped with the after-battle phase, not the current one: a
            // click while the switch to it sits in a frame already filled
            // would leave the event in the battle's queue for ever.
            QV_Util::Ref<QV_Net::EventContinueOp> event(new QV_Net::EventContinueOp(
                kAfterBattlePhase, TheNetManager->GetNextFrameTurn(), CPlayerManager::GetLocalPlayerIndex()));
            TheNetManager->Enqueue(event.Get());
            chosenAction_ = NextBattle;
        } else if (id == SaveGame) {
            chosenAction_ = SaveGame;
            actionCountdown_ = 0.0f;
        } else if (id >= SoldierDetail) {
            chosenAction_ = id;
            actionCountdown_ = kActionSeconds;
            StartFade(1, QV_UI::kScreenFadeSeconds);
        }
    }
    return taken;
}

// The Next-battle wait; false ends this update before the countdown.
bool DebriefingScreen::WaitForContinue() {
    if (CPlayerManager::IsMultiplayer()) {
        if (continueReady_) {
            if (waitingBox_) MessageBoxScreen::Close();
            waitingBox_ = false;
        } else if (!waitingBox_) {
            MessageBoxScreen::Show(String::LoadResource(kWaitTextId).GetNarrow(),
                                   MessageBoxScreen::CancelButton, nullptr, HandleLostSession);
            waitingBox_ = true;
            return false;
        }
    }
    if (!continueReady_ || waitingBox_) return false;
    actionCountdown_ = kActionSeconds;
    StartFade(1, QV_UI::kScreenFadeSeconds);
    continueFade_ = true;
    return true;
}

void DebriefingScreen::Update(float seconds) {
    GameWindowClass::Update(seconds);
    keep_music_playing();
    if (saveFailedBox_) {
        if (MessageBoxScreen::IsOpen()) return;
        saveFailedBox_ = false;
        goOnUnsaved_ = true;
        Act();
        return;
    }
    if (chosenAction_ == NextBattle && !CampaignFinished() && !continueFade_ && !WaitForContinue()) return;
    actionCountdown_ -= seconds;
    if (actionCountdown_ > 0.0f || LeaveWaitsForThePhase()) return;
    Act();
}

// Leaving asks for the lobby's phase. Asked before this machine has taken
// the after-battle phase, it would replace that request while the other
// machine's half of the hand-shake still completes it: one machine would
// go to the lobby, the other after the battle, and both would wait for ever.
bool DebriefingScreen::LeaveWaitsForThePhase() const {
    return chosenAction_ == Leave && CPlayerManager::IsMultiplayer() && TheNetManager &&
           TheNetManager->GetPhase() != kAfterBattlePhase && TheNetManager->GetRequestedPhase() == kAfterBattlePhase;
}

void DebriefingScreen::Act() {
    InterfaceControllerClass* stack = TheInterfaceController;
    if (!stack) return;
    switch (chosenAction_) {
        case NextBattle:
            if (!SaveBeforeGoingOn()) return;
            stack->CloseAllWindows();
            if (TheScenario) destroy_battle();
            stack->PushWindow(&StrategicScreen::Get(), 0);
            break;
        case SaveGame:
            if (CampaignFinished()) break;
            chosenAction_ = NoAction;
            SavePopupScreen::Get().SetName(TheOptions ? std::string(TheOptions->save_name.GetNarrow()) : std::string());
            SavePopupScreen::Get().SetCompletion(SaveCampaignAs);
            stack->PushWindow(&SavePopupScreen::Get(), 0);
            break;
        case SoldierDetail:
            stack->CloseAllWindows();
            stack->PushWindow(&SoldierDetailScreen::Get(), 0);
            break;
        case Leave:
            LeaveGame();
            break;
        case ResultVideo:
            stack->CloseAllWindows();
            stack->PushWindow(&VictoryVideoScreen::Get(), 0);
            break;
        default:
            break;
    }
}

// A failed save is said, and the page waits for the box's OK before it goes
// on: the player learns that this battle's men are not saved before they
// are gone from the screen.
bool DebriefingScreen::SaveBeforeGoingOn() {
    if (CampaignFinished() || goOnUnsaved_ || SaveCampaign()) return true;
    saveFailedBox_ = MessageBoxScreen::IsOpen();
    return !saveFailedBox_;
}

void DebriefingScreen::LeaveGame() {
    InterfaceControllerClass* stack = TheInterfaceController;
    if (!SaveBeforeGoingOn()) return;
    const int localIndex = CPlayerManager::GetLocalPlayerIndex();
    const int remoteIndex = CPlayerManager::GetRemotePlayerIndex();
    const std::string localName = CPlayerManager::GetPlayerName(localIndex);
    const std::string remoteName = CPlayerManager::GetPlayerName(remoteIndex);
    stack->CloseAllWindows();
    if (TheScenario) destroy_battle();
    if (!CPlayerManager::IsMultiplayer()) {
        // The battle is gone and the campaign saved: nothing is current.
        QV_GameSystem::SetCurrentCampaign(nullptr);
        stack->PushWindow(&MainMenuScreen::Get(), 0);
        return;
    }
    CPlayerManager::Init();
    CPlayerManager::CreatePlayers();
    if (TheNetManager) TheNetManager->SendPhaseChange(kLobbyPhase);
    if (!dp_is_network_game() || server_is_active()) {
        CPlayerManager::SetupHost();
        stack->PushWindow(&MPHostScreen::Get(), 0);
    } else {
        CPlayerManager::SetupClient();
        stack->PushWindow(&MPJoinScreen::Get(), 0);
    }
    // Immediate: the host lobby learns from it that the client is back.
    if (TheNetManager) {
        QV_Util::Ref<QV_Net::Event> ready(new QV_Net::EventPlayerReadyAgain(kLobbyPhase, -1, localIndex));
        TheNetManager->Enqueue(ready.Get());
    }
    CPlayerManager::SetPlayerName(localIndex, localName);
    CPlayerManager::SetPlayerName(remoteIndex, remoteName);
    QV_GameSystem::SetCurrentCampaign(nullptr);
}
