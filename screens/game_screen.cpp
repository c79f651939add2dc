// The scenario selection: mission type, file list, set-up values, and the
// three ways out.
#include "screens/game_screen.h"

#include <algorithm>
#include <string>

#include "ai/player.h"
#include "ai/player_manager.h"
#include "battle/battle_file.h"
#include "battle/campaign.h"
#include "battle/life_cycle.h"
#include "battle/options.h"
#include "battle/save_game.h"
#include "battle/scenario.h"
#include "core/archive.h"
#include "core/bitmap.h"
#include "core/util_library.h"
#include "network/dplay/directplay.h"
#include "network/lobby_events.h"
#include "network/net_manager.h"
#include "network/scenario_data.h"
#include "screens/lobby.h"
#include "screens/main_menu_screen.h"
#include "screens/map_screen.h"
#include "screens/menu_gadgets.h"
#include "screens/message_box_screen.h"
#include "screens/multiplayer_screen.h"
#include "screens/screen_trace.h"
#include "screens/strategic_screen.h"
#include "services/direct_input.h"
#include "services/input_tables.h"
#include "ui/radio.h"
#include "ui/screen_seam.h"
#include "ui/text_edit.h"
#include "win/debug.h"
#include "win/paths.h"

using QV_AI::AIOptionsC;
using QV_GameSystem::Campaign;
using QV_UI::Rect;
using QV_Util::String;

int32_t GameScreen::VisibleRows = 0;

namespace {

constexpr int32_t kScreenId = 8;
constexpr int32_t kListLeft = 319, kListTop = 250, kListBottom = 506;
constexpr float kListScale = 0.6f;
constexpr int32_t kLinearFilter = 8;
constexpr uint8_t kUpKey = 200, kDownKey = 208;
constexpr int kCorruptScenarioText = 18;

// Supports by kind: 0 artillery, 1 air, 2 naval.
struct SupportGadgets {
    int32_t field, up, down;
    uint32_t AIOptionsC::*delay;
    void (AIOptionsC::*set)(uint32_t);
};
const SupportGadgets kSupports[3] = {
    {GameScreen::ArtilleryTime, GameScreen::ArtilleryUp, GameScreen::ArtilleryDown, &AIOptionsC::artillery_delay,
     &AIOptionsC::SetArtillerySupportDelay},
    {GameScreen::AirTime, GameScreen::AirUp, GameScreen::AirDown, &AIOptionsC::air_delay,
     &AIOptionsC::SetAirSupportDelay},
    {GameScreen::NavalTime, GameScreen::NavalUp, GameScreen::NavalDown, &AIOptionsC::naval_delay,
     &AIOptionsC::SetNavalSupportDelay},
};
constexpr int32_t kShortestSupport = 10, kLongestSupport = 360;
constexpr int32_t kShortestInterval = 15, kLongestInterval = 60;

// The aid switches 4-7 and the options' flags they set.
uint8_t AIOptionsC::*const kAids[4] = {&AIOptionsC::fixed_qualities, &AIOptionsC::no_morale,
                                       &AIOptionsC::enemy_always_visible, &AIOptionsC::all_locations_win};
const char* const kAidNames[4] = {"fixed_qualities", "no_morale", "enemy_always_visible", "all_locations_win"};

// The quarters of the time-limit picture, by index, and the thirds of the
// mission-type picture right of its caption, by game mode.
const Rect kTimeLimitQuarters[4] = {{318, 588, 380, 650}, {318, 535, 380, 588}, {380, 535, 461, 588},
                                    {380, 588, 461, 650}};
const Rect kMissionThirds[3] = {{419, 191, 490, 244}, {490, 191, 560, 244}, {560, 191, 630, 244}};

// The screen needs the options record; before start-up made it, defaults.
AIOptionsC& Options() {
    static AIOptionsC defaults;
    return TheOptions ? *TheOptions : defaults;
}

int32_t TimeLimitMs(int32_t index) {
    switch (index) {
        case 0: return 900000;
        case 1: return 1800000;
        case 2: return 2700000;
        default: return -1;
    }
}

// The net manager's time limit and turn length follow the options at once,
// so a change is in force for the next battle even when Next follows.
void SetNetTiming() {
    if (!TheNetManager) return;
    TheNetManager->SetTimeLimit(TimeLimitMs(Options().time_limit));
    TheNetManager->SetTurnLength(Options().game_speed == 2 ? 100 : 67);
}

int32_t AidsOff() {
    int32_t off = 0;
    for (uint8_t AIOptionsC::*aid : kAids) off += Options().*aid ? 0 : 1;
    return off;
}

bool Inside(const Rect& r, int32_t x, int32_t y) { return r.left <= x && x <= r.right && r.top <= y && y <= r.bottom; }

// The first area holding the mouse; -1 when none does.
template <size_t N>
int32_t AreaUnderMouse(const Rect (&areas)[N]) {
    if (!TheDirectInput) return -1;
    for (size_t i = 0; i < N; ++i)
        if (Inside(areas[i], TheDirectInput->cursorX, TheDirectInput->cursorY)) return static_cast<int32_t>(i);
    return -1;
}

bool KeyPressed(uint8_t key) {
    KeyboardState* keys = TheInput ? TheInput->Keyboard() : nullptr;
    return keys && keys->WasPressed(key);
}

using menu_gadgets::Gizmo;
using menu_gadgets::MakeGadget;
using menu_gadgets::SetEnabled;

// A gadget that keeps its click sound only when it starts enabled; else it
// starts disabled and silent for this stay.
template <class T>
T* MakeGadgetIf(bool enabled, const Rect& rect, const char* picture, std::initializer_list<int32_t> slots,
                const char* sound) {
    T* gadget = MakeGadget<T>(rect, picture, slots, enabled ? sound : nullptr);
    if (!enabled) gadget->Disable();
    return gadget;
}

QV_UI::Radio* MakeRadio(const Rect (&choices)[3], const char* picture) {
    auto* radio = new QV_UI::Radio;
    radio->SetImage(1, Gizmo(picture), 0);
    radio->SetImage(3, Gizmo(picture), 0);
    for (int32_t i = 0; i < 3; ++i) radio->SetChoiceRect(i, choices[i]);
    radio->SetClickSound("ClickD.wav");
    return radio;
}

// The picture gadgets: one image per state, chosen by the screen.
QV_UI::Gadget* MakePictures(const Rect& rect, std::initializer_list<const char*> pictures, bool locked,
                            const char* sound) {
    auto* gadget = new QV_UI::Gadget;
    gadget->SetRect(rect);
    int32_t slot = 0;
    for (const char* picture : pictures) gadget->SetImage(slot++, Gizmo(picture), 0);
    gadget->LockImage(locked);
    if (sound) gadget->SetClickSound(sound);
    return gadget;
}

QV_UI::TextEdit* MakeField(const Rect& rect, QV_Util::Font2* font, float scale, bool enabled) {
    auto* field = new QV_UI::TextEdit;
    field->SetFont(font);
    field->SetRect(rect);
    field->SetAlignment(1);
    field->SetTextScale(scale);
    field->SetColor(0, 0, 0, 255);
    // A new field takes no typed character until it has a length; six
    // digits hold any time the options keep.
    field->SetMaxLength(6);
    if (!enabled) field->Disable();
    return field;
}

// The listed battle file the selection refused as damaged ("broken.btl"),
// which Next and Map View name; empty when none was.
std::string g_damagedFile;

// A battle file whose sections did not all read whole: cut short or
// damaged, it would play without its victory locations or briefings.
Campaign* RefuseDamagedBattle(Campaign* loaded, const String& path, const String& name) {
    // A file too damaged to be a battle at all is named as well.
    const std::string damage = loaded ? loaded->CurrentBattleOrNone().Damage() : QV_GameSystem::Battle::DamageOfFile(path);
    if (damage.empty()) return loaded;
    // Handed over at count 0: held once, it goes.
    QV_Util::Ref<Campaign> dropped(loaded);
    g_damagedFile = std::string(name.GetNarrow()) + ".btl";
    win::DebugOutput("GS Warning: Battle file \"" + std::string(path.GetNarrow()) +
                     "\" is damaged and refused: incomplete " + damage + "\n");
    return nullptr;
}

// The file of the name in the folder of the options' mode.
String ScenarioPath(const String& name) {
    const AIOptionsC& o = Options();
    switch (o.game_mode) {
        case 1: return String("game\\operations\\") + name + String(".op");
        case 2: return String("game\\campaigns\\") + name + String(".cpn");
        default:
            return (o.saved_games ? String("game\\save\\custombattles\\") : String("game\\battles\\")) + name +
                   String(".btl");
    }
}

Campaign* LoadScenarioFile(const String& name) {
    const AIOptionsC& o = Options();
    g_damagedFile.clear();
    const String path = ScenarioPath(name);
    switch (o.game_mode) {
        case 1: return Campaign::LoadOperation(path, 1);
        case 2: return Campaign::LoadCampaign(path, 2);
        default: return RefuseDamagedBattle(Campaign::LoadBattle(path, 0), path, name);
    }
}

bool CampaignUsable() { return QV_GameSystem::TheCampaign && QV_GameSystem::TheCampaign->IsValid(); }

// A damaged battle the box names, so the player knows which file to mend.
void ShowCorruptScenario() {
    std::string text = String::LoadResource(kCorruptScenarioText).GetNarrow();
    if (!g_damagedFile.empty()) text += " (" + g_damagedFile + ")";
    MessageBoxScreen::Show(text.c_str(), MessageBoxScreen::OkButton, nullptr, nullptr);
}

}  // namespace

GameScreen::GameScreen() : MenuScreen("GameScreen", kScreenId, false, InSession) {}

GameScreen& GameScreen::Get() {
    static GameScreen screen;
    return screen;
}

double GameScreen::RowPitch() const {
    const QV_Util::Font2* font = GetFont();
    const int32_t h = font ? QV_UI::FontHeight(*font) : 20;
    return h * 0.6 * 1.75;
}

void GameScreen::Build() {
    if (TheScenario) destroy_battle();
    if (!QAI::CPlayerManager::IsMultiplayer()) QAI::CPlayerManager::CreatePlayers();
    QV_Util::Font2* font = TakeFont();
    nextChosen_ = backChosen_ = mapViewChosen_ = false;
    client_ = QAI::CPlayerManager::GetLocalPlayerIndex() == 1;
    AIOptionsC& o = Options();
    if (o.game_mode == 3) o.SetGameMode(0);

    QV_UI::BitmapRef background(QV_UI::LoadBitmap("GameScreen\\Scenario_Selection_QOVA.bmp", 0));
    if (background) QV_UI::PlaceBitmap(*background, Rect{0, 0, 1024, 768});
    SetBitmap(0, background.Get());
    BuildGadgets();

    const int32_t h = font ? QV_UI::FontHeight(*font) : 20;
    VisibleRows = static_cast<int32_t>((kListBottom - kListTop - h) / RowPitch() + 1.0);
    selectedRow_ = firstVisibleRow_ = fileCount_ = 0;
    FillFileList();

    if (Campaign* current = QV_GameSystem::TheCampaign) {
        const String name = current->GetFileName().GetFileName().RemoveExtension();
        for (int32_t row = 0; row < fileCount_; ++row) {
            if (!(fileNames_[row] == name)) continue;
            selectedRow_ = row;
            if (row >= firstVisibleRow_ + VisibleRows) firstVisibleRow_ = row - VisibleRows + 1;
            break;
        }
    }
    UpdateProceedButtons();
    LoadSelection();
    RefreshGadgets();
}

void GameScreen::BuildGadgets() {
    BuildSideAndRealism();
    BuildSupportTimes();
    BuildListAndPauses();
    BuildMissionAndLimits();
}

void GameScreen::BuildSideAndRealism() {
    const AIOptionsC& o = Options();
    SetGadget(MakeGadget<QV_UI::Switch>({72, 258, 144, 333}, "SS_Allies.bmp", {1, 3}, "ClickD.wav"), AlliedSide);
    SetGadget(MakeGadget<QV_UI::Switch>({167, 258, 242, 333}, "SS_Axis.bmp", {1, 3}, "ClickD.wav"), AxisSide);
    const Rect handicaps0[3] = {{68, 352, 107, 372}, {68, 375, 107, 395}, {68, 398, 107, 418}};
    const Rect handicaps1[3] = {{198, 352, 237, 372}, {198, 375, 237, 395}, {198, 398, 237, 418}};
    SetGadget(MakeRadio(handicaps0, "Blue_Check_1.bmp"), Handicap0);
    SetGadget(MakeRadio(handicaps1, "Blue_Check_1.bmp"), Handicap1);
    for (int32_t i = 0; i < 4; ++i)
        SetGadget(MakeGadget<QV_UI::Switch>({67, 492 + 23 * i, 106, 512 + 23 * i}, "Green_Check_1.bmp", {1, 3},
                                            "ClickD.wav"),
                  NoRandomSpread + i);
    SetGadget(MakePictures({59, 425, 248, 488},
                           {"Realism_0.bmp", "Realism_25.bmp", "Realism_50.bmp", "Realism_75.bmp", "Realism_100.bmp"},
                           true, nullptr),
              Realism);
    SetGadget(MakeField({132, 613, 157, 636}, GetFont(), 0.6f, false), FireLevel);
    SetGadget(MakeGadgetIf<QV_UI::Button>(!client_ && o.fire_modifier_level < 9, {182, 612, 206, 637},
                                          "Plus_Down.bmp", {1}, "ClickD.wav"),
              FireLevelUp);
    SetGadget(MakeGadgetIf<QV_UI::Button>(!client_ && o.fire_modifier_level > 0, {94, 611, 118, 637},
                                          "Minus_Down.bmp", {1}, "ClickD.wav"),
              FireLevelDown);
}

void GameScreen::BuildSupportTimes() {
    for (int32_t kind = 0; kind < 3; ++kind) {
        const int32_t top = 543 + 39 * kind;
        const SupportGadgets& s = kSupports[kind];
        SetGadget(MakeField({615, top, 666, top + 23}, GetFont(), 0.5f, true), s.field);
        // Always with their sound; the refresh disables them where due.
        SetGadget(MakeGadget<QV_UI::Button>({673, top - 1, 697, top + 24}, "Plus_Down.bmp", {1}, "ClickD.wav"), s.up);
        SetGadget(MakeGadget<QV_UI::Button>({585, top - 2, 609, top + 24}, "Minus_Down.bmp", {1}, "ClickD.wav"),
                  s.down);
    }
}

void GameScreen::BuildListAndPauses() {
    const AIOptionsC& o = Options();
    auto* back = MakeGadget<QV_UI::Button>({269, 665, 351, 708}, "Back_Arrow.bmp", {1, 2}, "ClickD.wav");
    back->SetOverSound("highbeep.wav");
    SetGadget(back, BackButton);
    auto* next = MakeGadget<QV_UI::Button>({669, 665, 751, 708}, "Next_Button.bmp", {1, 2}, "ClickD.wav");
    next->SetOverSound("highbeep.wav");
    SetGadget(next, NextButton);
    const Rect speeds[3] = {{733, 370, 772, 390}, {833, 370, 872, 390}, {931, 370, 970, 390}};
    SetGadget(MakeRadio(speeds, "Green_Check_1.bmp"), GameSpeed);

    auto* list = new QV_UI::Gadget;
    list->SetRect({kListLeft, kListTop, 688, kListBottom});
    list->SetImageCount(1);
    if (client_) list->Disable();
    else list->SetClickSound("quickstatic.wav");
    SetGadget(list, FileList);
    SetGadget(MakeGadgetIf<QV_UI::Button>(!client_, {282, 313, 307, 349}, "Scroll_Arrow_Up.bmp", {1}, "ClickD.wav"),
              PageUp);
    SetGadget(MakeGadgetIf<QV_UI::Button>(!client_, {282, 351, 307, 387}, "Scroll_Arrow_Down.bmp", {1}, "ClickD.wav"),
              PageDown);

    SetGadget(MakeGadget<QV_UI::Switch>({914, 226, 967, 242}, "On_Button.bmp", {1, 3}, "ClickD.wav"), AutoPause);
    auto* interval = MakeField({920, 257, 958, 272}, GetFont(), 0.6f, false);
    SetGadget(interval, AutoPauseInterval);
    const bool pauses = !client_ && o.auto_pause;
    SetGadget(MakeGadgetIf<QV_UI::Button>(pauses && o.auto_pause_interval != kLongestInterval, {972, 257, 996, 282},
                                          "Plus_Down.bmp", {1}, "ClickD.wav"),
              IntervalUp);
    SetGadget(MakeGadgetIf<QV_UI::Button>(pauses && o.auto_pause_interval != kShortestInterval, {884, 256, 908, 282},
                                          "Minus_Down.bmp", {1}, "ClickD.wav"),
              IntervalDown);
    SetGadget(MakeGadget<QV_UI::Switch>({914, 296, 967, 312}, "On_Button.bmp", {1, 3}, "ClickD.wav"),
              OrdersWhilePaused);
}

void GameScreen::BuildMissionAndLimits() {
    const AIOptionsC& o = Options();
    QV_UI::Gadget* limit = MakePictures(
        {318, 535, 461, 650}, {"Timer_15.bmp", "Timer_30.bmp", "Timer_45.bmp", "Timer_Open.bmp"}, true, "ClickA.wav");
    limit->SetState(o.time_limit);
    SetGadget(limit, TimeLimit);

    auto* jump = new QV_UI::Gadget;
    jump->SetRect({791, 449, 971, 629});
    jump->SetImageCount(1);
    jump->LockImage(true);
    SetGadget(jump, JumpMap);

    auto* mapView = MakeGadget<QV_UI::Button>({713, 403, 743, 563}, "Map_View_Tab.bmp", {1, 2}, "ClickD.wav");
    SetGadget(mapView, MapViewButton);

    QV_UI::Gadget* mission =
        MakePictures({307, 191, 630, 244}, {"Mission_Battle.bmp", "Mission_Operation.bmp", "Mission_Campaign.bmp"},
                     false, client_ ? nullptr : "ClickC.wav");
    mission->SetState(o.game_mode);
    if (client_) mission->Disable();
    SetGadget(mission, MissionType);

    auto* saved = MakeGadgetIf<QV_UI::Switch>(!client_, {630, 191, 701, 244}, "Save_1.bmp", {1}, "ClickC.wav");
    saved->SetState(o.saved_games ? 1 : 0);
    SetGadget(saved, SavedSwitch);
}

void GameScreen::Unbuild() {
    // The set-up chosen here is the default of the next run.
    SaveOptionsOnTheWayOut(Options());
}

void GameScreen::FillFileList() {
    fileCount_ = 0;
    const String mask = Options().GetFileMask();
    if (mask.Empty()) return;
    for (const std::string& file : win::FindFiles(mask.GetNarrow())) {
        if (fileCount_ == MaxFiles) break;
        const size_t dot = file.rfind('.');
        fileNames_[fileCount_++] = String(file.substr(0, dot).c_str());
    }
}

void GameScreen::DrawFileList() {
    QV_Util::Font2* font = GetFont();
    if (!font) return;
    const int32_t spacing = static_cast<int32_t>(RowPitch());
    const int32_t rows = std::min(fileCount_, VisibleRows);
    for (int32_t i = 0; i < rows; ++i) {
        const int32_t row = firstVisibleRow_ + i;
        if (row >= MaxFiles) break;
        if (row == selectedRow_) QV_UI::SetFontColor(*font, 255, 0, 0, 255);
        else QV_UI::SetFontColor(*font, 0, 0, 0, 255);
        QV_UI::DrawFontText(*font, fileNames_[row], static_cast<float>(kListLeft),
                            static_cast<float>(kListTop + i * spacing), kListScale, kLinearFilter);
    }
}

bool GameScreen::RenderText() {
    DrawFileList();
    return true;
}

void GameScreen::UpdateProceedButtons() {
    SetEnabled(GetGadget(NextButton), fileCount_ > 0);
    SetEnabled(GetGadget(MapViewButton), fileCount_ > 0);
}

void GameScreen::LoadSelection() {
    if (fileCount_ == 0) {
        QV_GameSystem::SetCurrentCampaign(nullptr);
        return;
    }
    if (selectedRow_ > fileCount_ - 1) selectedRow_ = fileCount_ - 1;
    AIOptionsC& o = Options();
    const String& name = fileNames_[selectedRow_];
    g_damagedFile.clear();
    if (o.saved_games && (o.game_mode == 1 || o.game_mode == 2)) {
        o.save_name = name;
        QV_Util::Archive save;
        bool headerRead = false;
        if (save.ReadFile(o.GetSavePath(), &headerRead, SaveGameKinds())) {
            Campaign* saved = QV_GameSystem::FindCampaignInArchive(save);
            const std::string fault = saved ? QV_GameSystem::SavedCampaignFault(*saved) : std::string();
            if (!fault.empty()) {
                // Next then shows the corrupt-scenario message.
                win::DebugOutput("GS Warning: Save \"" + std::string(o.GetSavePath().GetNarrow()) +
                                 "\" cannot be played: " + fault + "\n");
                saved = nullptr;
            }
            QV_GameSystem::SetCurrentCampaign(saved);
            if (QV_GameSystem::TheCampaign && !o.ReadScenarioOptions(save)) QV_GameSystem::SetCurrentCampaign(nullptr);
            if (!QV_GameSystem::TheCampaign) g_damagedFile = std::string(name.GetNarrow()) + ".sav";
            return;
        }
        // An unreadable save: said under its own name, with what failed
        // (a file that opens but is cut short or damaged is no missing
        // one), before the name is tried in the mode's own folder.
        const std::string path = o.GetSavePath().GetNarrow();
        if (!win::FileExists(path))
            win::DebugOutput("Could not open file " + path + "\n");
        else
            win::DebugOutput("GS Warning: Save \"" + path + "\" is damaged and refused: " +
                             (headerRead ? "its objects do not read whole" : "no save-game header") + "\n");
        // Only a file lying there is tried: a missing one would be logged
        // as a second file refused, one the player never chose.
        QV_Util::Ref<Campaign> loaded(win::FileExists(ScenarioPath(name).GetNarrow()) ? LoadScenarioFile(name) : nullptr);
        QV_GameSystem::SetCurrentCampaign(loaded.Get());
        // Next and Map View name the save, as they name a damaged battle.
        if (!QV_GameSystem::TheCampaign && win::FileExists(path)) g_damagedFile = std::string(name.GetNarrow()) + ".sav";
        return;
    }
    o.save_name = String("default");
    QV_Util::Ref<Campaign> loaded(LoadScenarioFile(name));
    QV_GameSystem::SetCurrentCampaign(loaded.Get());
}

bool GameScreen::SettingsLocked() const {
    const AIOptionsC& o = Options();
    return o.saved_games && (o.game_mode == 1 || o.game_mode == 2) && QV_GameSystem::TheCampaign;
}

void GameScreen::RefreshGadgets() {
    AIOptionsC& o = Options();
    const bool barred = Barred();
    const int32_t local = QAI::CPlayerManager::GetLocalPlayerIndex();
    const int32_t opponent = QAI::CPlayerManager::IsMultiplayer() ? QAI::CPlayerManager::GetRemotePlayerIndex()
                                                                   : QAI::CPlayerManager::GetComputerPlayerIndex();
    QAI::CPlayerManager::SetPlayerSide(local, o.side);
    QAI::CPlayerManager::SetPlayerSide(opponent, OpposingSide(o.side));

    for (int32_t side = 0; side < 2; ++side) {
        QV_UI::Gadget* sideSwitch = GetGadget(AlliedSide + side);
        sideSwitch->SetState(o.side == side ? 1 : 0);
        SetEnabled(sideSwitch, !barred && o.side != side);
    }
    const int32_t choices[3] = {o.handicap[0], o.handicap[1], o.game_speed};
    const int32_t radios[3] = {Handicap0, Handicap1, GameSpeed};
    for (int32_t i = 0; i < 3; ++i) {
        if (choices[i] >= 0 && choices[i] <= 2) GetGadget(radios[i])->SetState(choices[i]);
        SetEnabled(GetGadget(radios[i]), !barred);
    }
    for (int32_t i = 0; i < 4; ++i) {
        GetGadget(NoRandomSpread + i)->SetState(o.*kAids[i] ? 1 : 0);
        SetEnabled(GetGadget(NoRandomSpread + i), !barred);
    }
    ShowRealism();
    ShowFireLevel();
    SetEnabled(GetGadget(FireLevelUp), !barred && o.fire_modifier_level <= 8);
    SetEnabled(GetGadget(FireLevelDown), !barred && o.fire_modifier_level >= 1);
    for (int32_t kind = 0; kind < 3; ++kind) {
        const SupportGadgets& s = kSupports[kind];
        ShowSupportTime(kind);
        const int32_t seconds = static_cast<int32_t>(o.*s.delay / 1000);
        SetEnabled(GetGadget(s.field), !barred);
        SetEnabled(GetGadget(s.up), !barred && seconds != kLongestSupport);
        SetEnabled(GetGadget(s.down), !barred && seconds != kShortestSupport);
    }
    GetGadget(AutoPause)->SetState(o.auto_pause ? 1 : 0);
    ShowInterval();
    GetGadget(OrdersWhilePaused)->SetState(o.update_while_paused ? 1 : 0);
    SetEnabled(GetGadget(AutoPause), !barred);
    SetEnabled(GetGadget(OrdersWhilePaused), !barred);
    if (barred) GetGadget(AutoPauseInterval)->Disable();
    SetEnabled(GetGadget(IntervalUp), !barred && o.auto_pause && o.auto_pause_interval != kLongestInterval);
    SetEnabled(GetGadget(IntervalDown), !barred && o.auto_pause && o.auto_pause_interval != kShortestInterval);
    GetGadget(TimeLimit)->SetState(o.time_limit);
    SetEnabled(GetGadget(TimeLimit), !barred);

    QV_UI::Gadget* jump = GetGadget(JumpMap);
    if (Campaign* current = QV_GameSystem::TheCampaign) {
        const String world = String(current->GetWorldFileLower().c_str()).GetFileName().RemoveExtension();
        jump->SetImage(0, String("JumpMaps\\") + world + String("_jump.bmp"), 0);
        jump->Show();
        jump->Enable();
    } else {
        jump->Hide();
        jump->Disable();
    }
    SetNetTiming();
}

void GameScreen::ShowRealism() { GetGadget(Realism)->SetState(AidsOff()); }

void GameScreen::ShowFireLevel() {
    static_cast<QV_UI::TextEdit*>(GetGadget(FireLevel))->SetText(String(Options().fire_modifier_level), true);
}

void GameScreen::ShowInterval() {
    static_cast<QV_UI::TextEdit*>(GetGadget(AutoPauseInterval))->SetText(String(Options().auto_pause_interval), true);
}

void GameScreen::ShowSupportTime(int32_t kind) {
    const SupportGadgets& s = kSupports[kind];
    const auto seconds = static_cast<int32_t>(Options().*s.delay / 1000);
    static_cast<QV_UI::TextEdit*>(GetGadget(s.field))->SetText(String(seconds), true);
}

bool GameScreen::OnInput() {
    auto clicked = [this](int32_t id) {
        const QV_UI::Gadget* g = GetGadget(id);
        return g && g->WasLeftClicked();
    };
    const bool host = !client_;
    if (clicked(AlliedSide)) ChooseSide(0);
    if (clicked(AxisSide)) ChooseSide(1);
    if (clicked(Handicap0)) Options().handicap[0] = GetGadget(Handicap0)->GetImageIndex();
    if (clicked(Handicap1)) Options().handicap[1] = GetGadget(Handicap1)->GetImageIndex();
    for (int32_t id = NoRandomSpread; id <= CaptureEndsBattle; ++id)
        if (clicked(id)) ToggleAid(id);
    if (host && clicked(FireLevelUp)) StepFireLevel(1);
    if (host && clicked(FireLevelDown)) StepFireLevel(-1);
    for (int32_t kind = 0; kind < 3; ++kind) {
        const SupportGadgets& s = kSupports[kind];
        if (GetFocus() == GetGadget(s.field)) TakeTypedSupportTime(kind);
        if (host && clicked(s.up)) StepSupportUp(kind);
        if (host && clicked(s.down)) StepSupportDown(kind);
    }
    if (clicked(BackButton)) PressBack();
    if (clicked(NextButton)) PressNext();
    if (host && clicked(GameSpeed)) {
        Options().game_speed = GetGadget(GameSpeed)->GetImageIndex();
        SetNetTiming();
    }
    if (clicked(FileList)) ClickList();
    if (clicked(PageUp)) PageListUp();
    if (clicked(PageDown)) PageListDown();
    if (host && clicked(AutoPause)) ToggleAutoPause();
    if (host && clicked(IntervalUp)) StepIntervalUp();
    if (host && clicked(IntervalDown)) StepIntervalDown();
    if (clicked(OrdersWhilePaused)) Options().update_while_paused = GetGadget(OrdersWhilePaused)->GetImageIndex() == 0;
    if (clicked(TimeLimit)) PickTimeLimit();
    if (clicked(MapViewButton)) PressMapView();
    if (clicked(MissionType)) PickMissionType();
    if (clicked(SavedSwitch)) ToggleSaved();
    if (host) ArrowKeys();
    return false;
}

void GameScreen::ChooseSide(int32_t side) {
    const int32_t local = QAI::CPlayerManager::GetLocalPlayerIndex();
    if (QAI::CPlayerManager::GetPlayerSide(local) == side) return;
    Options().side = side;
    const int32_t opponent = QAI::CPlayerManager::IsMultiplayer() ? QAI::CPlayerManager::GetRemotePlayerIndex()
                                                                   : QAI::CPlayerManager::GetComputerPlayerIndex();
    QAI::CPlayerManager::SetPlayerSide(local, side);
    QAI::CPlayerManager::SetPlayerSide(opponent, OpposingSide(side));
    QV_UI::Gadget* chosen = GetGadget(AlliedSide + side);
    QV_UI::Gadget* other = GetGadget(AlliedSide + 1 - side);
    chosen->SetState(1);
    chosen->Disable();
    other->SetState(0);
    other->Enable();
}

void GameScreen::ToggleAid(int32_t gadget) {
    // The switch flips itself after this pass: its state is the old one.
    const int32_t aid = gadget - NoRandomSpread;
    Options().*kAids[aid] = GetGadget(gadget)->GetImageIndex() == 0 ? 1 : 0;
    ScreenTrace(std::string("aid ") + kAidNames[aid] + " " + std::to_string(Options().*kAids[aid]));
    ShowRealism();
}

void GameScreen::StepFireLevel(int32_t step) {
    int32_t& level = Options().fire_modifier_level;
    if ((step > 0 && level < 9) || (step < 0 && level > 0)) level += step;
    ShowFireLevel();
}

void GameScreen::StepSupportUp(int32_t kind) {
    const SupportGadgets& s = kSupports[kind];
    const auto seconds = static_cast<int32_t>(Options().*s.delay / 1000);
    int32_t next = kLongestSupport;
    switch (seconds) {
        case kShortestSupport:
            next = 30;
            GetGadget(s.down)->Enable();
            break;
        case 30: next = 60; break;
        case 60: next = 120; break;
        default: GetGadget(s.up)->Disable(); break;
    }
    (Options().*s.set)(static_cast<uint32_t>(next) * 1000);
    ShowSupportTime(kind);
}

void GameScreen::StepSupportDown(int32_t kind) {
    const SupportGadgets& s = kSupports[kind];
    const auto seconds = static_cast<int32_t>(Options().*s.delay / 1000);
    int32_t next = kShortestSupport;
    switch (seconds) {
        case 60: next = 30; break;
        case 120: next = 60; break;
        case kLongestSupport:
            next = 120;
            GetGadget(s.up)->Enable();
            break;
        default: GetGadget(s.down)->Disable(); break;
    }
    (Options().*s.set)(static_cast<uint32_t>(next) * 1000);
    ShowSupportTime(kind);
}

void GameScreen::TakeTypedSupportTime(int32_t kind) {
    const SupportGadgets& s = kSupports[kind];
    auto* field = static_cast<QV_UI::TextEdit*>(GetGadget(s.field));
    const int32_t n = field->GetText().ToInt();
    field->SetText(String(n), true);
    // The field keeps the digits typed; it shows the stored seconds at the
    // next refresh.
    const int64_t seconds = n >= 5 ? n : 1;
    const int64_t ms = std::min<int64_t>(seconds * 1000, 999000);
    (Options().*s.set)(static_cast<uint32_t>(ms));
}

void GameScreen::ToggleAutoPause() {
    AIOptionsC& o = Options();
    if (GetGadget(AutoPause)->GetImageIndex() == 0) {
        o.auto_pause = 1;
        SetEnabled(GetGadget(IntervalUp), o.auto_pause_interval < kLongestInterval);
        SetEnabled(GetGadget(IntervalDown), o.auto_pause_interval > kShortestInterval);
    } else {
        o.auto_pause = 0;
        GetGadget(IntervalUp)->Disable();
        GetGadget(IntervalDown)->Disable();
    }
}

void GameScreen::StepIntervalUp() {
    int32_t& interval = Options().auto_pause_interval;
    switch (interval) {
        case kShortestInterval:
            interval = 30;
            GetGadget(IntervalDown)->Enable();
            break;
        case 30: interval = 45; break;
        default:
            interval = kLongestInterval;
            GetGadget(IntervalUp)->Disable();
            break;
    }
    ShowInterval();
}

void GameScreen::StepIntervalDown() {
    int32_t& interval = Options().auto_pause_interval;
    switch (interval) {
        case 45: interval = 30; break;
        case kLongestInterval:
            interval = 45;
            GetGadget(IntervalUp)->Enable();
            break;
        default:
            interval = kShortestInterval;
            GetGadget(IntervalDown)->Disable();
            break;
    }
    ShowInterval();
}

void GameScreen::PickTimeLimit() {
    const int32_t index = AreaUnderMouse(kTimeLimitQuarters);
    if (index < 0 || index == GetGadget(TimeLimit)->GetImageIndex()) return;
    Options().SetTimeLimit(index);
    GetGadget(TimeLimit)->SetState(index);
    if (TheNetManager) TheNetManager->SetTimeLimit(TimeLimitMs(index));
}

void GameScreen::RestartList() {
    selectedRow_ = firstVisibleRow_ = fileCount_ = 0;
    FillFileList();
    UpdateProceedButtons();
    LoadSelection();
    RefreshGadgets();
}

void GameScreen::PickMissionType() {
    const int32_t mode = AreaUnderMouse(kMissionThirds);
    if (mode < 0 || mode == Options().game_mode) return;
    GetGadget(MissionType)->SetState(mode);
    Options().SetGameMode(mode);
    RestartList();
}

void GameScreen::ToggleSaved() {
    Options().saved_games = GetGadget(SavedSwitch)->GetImageIndex() == 0 ? 1 : 0;
    RestartList();
}

void GameScreen::SelectRow(int32_t row) {
    selectedRow_ = row;
    LoadSelection();
    RefreshGadgets();
}

void GameScreen::ClickList() {
    if (fileCount_ < 1 || !TheDirectInput) return;
    int32_t row = firstVisibleRow_ + static_cast<int32_t>((TheDirectInput->cursorY - kListTop) / RowPitch());
    row = std::clamp(row, 0, fileCount_ - 1);
    if (row - firstVisibleRow_ < VisibleRows && row != selectedRow_) SelectRow(row);
}

void GameScreen::PageListUp() {
    if (firstVisibleRow_ <= 0) return;
    firstVisibleRow_ = std::max(0, firstVisibleRow_ - (VisibleRows - 1));
    if (selectedRow_ > firstVisibleRow_ + VisibleRows - 1) SelectRow(firstVisibleRow_);
}

void GameScreen::PageListDown() {
    if (firstVisibleRow_ >= fileCount_ - VisibleRows) return;
    firstVisibleRow_ = std::min(firstVisibleRow_ + VisibleRows - 1, fileCount_ - VisibleRows);
    if (selectedRow_ < firstVisibleRow_) SelectRow(firstVisibleRow_);
}

void GameScreen::ArrowKeys() {
    if (KeyPressed(kUpKey) && selectedRow_ > 0) {
        if (selectedRow_ - 1 < firstVisibleRow_) firstVisibleRow_ = selectedRow_ - 1;
        SelectRow(selectedRow_ - 1);
    }
    if (KeyPressed(kDownKey) && selectedRow_ < fileCount_ - 1) {
        if (selectedRow_ + 1 >= firstVisibleRow_ + VisibleRows) firstVisibleRow_ = selectedRow_ + 1 - VisibleRows + 1;
        SelectRow(selectedRow_ + 1);
    }
}

void GameScreen::StartLeaving() { MakeChoice(kScreenId, QV_UI::kScreenLeaveSeconds); }

void GameScreen::PressBack() {
    StartLeaving();
    backChosen_ = true;
    if (QAI::CPlayerManager::IsMultiplayer() && TheNetManager) {
        // The client leaves the game; the host takes the client back to its
        // lobby.
        const int32_t local = QAI::CPlayerManager::GetLocalPlayerIndex();
        QV_Util::Ref<QV_Net::Event> event;
        if (dp_is_network_game() && !dp_is_host()) event = new QV_Net::EventPlayerQuit(0, -1, local);
        else event = new QV_Net::EventScenarioBack(0, -1, local);
        TheNetManager->Enqueue(event.Get());
        MPHostScreen::SetClientReady();
    }
    QV_GameSystem::SetCurrentCampaign(nullptr);
}

void GameScreen::PressNext() {
    if (!CampaignUsable()) {
        ShowCorruptScenario();
        return;
    }
    StartLeaving();
    nextChosen_ = true;
    // The host's choice goes to the client, which then follows.
    if (QAI::CPlayerManager::IsMultiplayer() && TheNetManager && TheOptions &&
        !(dp_is_network_game() && !dp_is_host())) {
        QV_Util::Ref<QV_Net::Event> setUp(new QV_Net::ScenarioData(*TheOptions));
        TheNetManager->Enqueue(setUp.Get());
        QV_Util::Ref<QV_Net::Event> follow(new QV_Net::EventJoinToNextScreen(
            TheNetManager->GetPhase(), TheNetManager->GetNextFrameTurn(), QV_Net::kSystemPlayer));
        TheNetManager->Enqueue(follow.Get());
    }
}

void GameScreen::PressMapView() {
    if (!CampaignUsable()) {
        ShowCorruptScenario();
        return;
    }
    StartLeaving();
    mapViewChosen_ = true;
}

GameWindowClass* GameScreen::NextScreen() {
    if (backChosen_) {
        if (!QAI::CPlayerManager::IsMultiplayer()) return &MainMenuScreen::Get();
        return QAI::CPlayerManager::IsHost() ? static_cast<GameWindowClass*>(&MPHostScreen::Get())
                                             : static_cast<GameWindowClass*>(&MultiplayerScreen::Get());
    }
    if (nextChosen_) {
        // The battle's local side, which the visibility code reads.
        const int32_t side = QAI::CPlayerManager::GetLocalSide();
        if (side == 0 || side == 1) Options().side = side;
        return &StrategicScreen::Get();
    }
    if (mapViewChosen_) {
        create_map_preview();
        Screens().RunBattleConsoleLines();
        return &MapScreen::Get();
    }
    return nullptr;
}
