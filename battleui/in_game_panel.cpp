// The in-battle HUD panel: its window, its controls and texts, and the
// selection rules.
#include "battleui/in_game_panel.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "ai/player_manager.h"
#include "battle/options.h"
#include "battle/scenario.h"
#include "battlefield/data_base.h"
#include "battleui/in_game_briefing_screen.h"
#include "battleui/order_plotting.h"
#include "battleui/orders_menu.h"
#include "battleui/overlay_map_screen.h"
#include "battleui/surrender_popup_screen.h"
#include "core/angles.h"
#include "core/bitmap.h"
#include "core/stopwatch.h"
#include "core/util_library.h"
#include "input/input.h"
#include "network/net_manager.h"
#include "presentation/unit_focus.h"
#include "services/direct_input.h"
#include "simulation/battle_tables.h"
#include "simulation/full_group.h"
#include "simulation/soldier.h"
#include "ui/interface_controller.h"
#include "view/camera.h"

namespace {

// Runs the strip of controls, texts, group monitors and soldier slots along the bottom of the
// battle screen. Open builds the gadgets and selects the first monitor's group; HandleInput turns
// clicks into network requests, popups, support plots or changes of TheSelection, which the static
// SelectUnit and SelectUnits change too. Update keeps the gadgets in step with the scenario, and
// Render draws the texts over them. After a change of selection the code compares the primary
// group with the one before, refreshes caption and slots if it differs, and then places the
// soldier frame.
constexpr QV_UI::Rect kStrip = {0, 619, 1024, 768};
// Time between two flips of the blink phase, so a full on-and-off cycle takes 720 ms.
constexpr int32_t kBlinkMs = 360;
constexpr float kGroupFollowPitch = QuarterPi;
constexpr int32_t kOneBitAlpha = 8;
// Text flags: centred, right-aligned, and always linear filtering.
constexpr int32_t kLeft = 8, kCentred = 1 | 8, kRight = 2 | 8;
constexpr int kMetersString = 19;

// One control: a slot of -1 is left without an image, and the other slots all take the same image
// file.
struct ControlLayout {
    bool isSwitch;
    int32_t slots[3];
    const char* image;
    QV_UI::Rect rect;
};
// The row number is the gadget id: BuildControls passes it to SetGadget and HandleControlClicks
// switches on it, so the rows must keep the order of the control ids.
const ControlLayout kControls[7] = {
    {false, {1, -1, -1}, "Gizmos\\Surrender_h.bmp", {542, 699, 572, 732}},
    {true, {1, 3, 2}, "Gizmos\\Start_1.bmp", {452, 699, 482, 732}},
    {true, {1, 3, 2}, "Gizmos\\JumpMap_1.bmp", {482, 699, 512, 732}},
    {false, {1, 3, -1}, "Gizmos\\View_Brief.bmp", {512, 699, 542, 732}},
    {false, {0, 1, -1}, "Gizmos\\Support_Air_g.bmp", {458, 735, 495, 767}},
    {false, {0, 1, -1}, "Gizmos\\Support_Artillery_g.bmp", {493, 735, 530, 767}},
    {false, {0, 1, -1}, "Gizmos\\Support_Naval_g.bmp", {530, 735, 567, 767}},
};
// Indexed by control id minus AirSupport, so it follows the order of the three support rows.
constexpr int32_t kSupportPlot[3] = {PlotAir, PlotArtillery, PlotNaval};

// All four edges count as inside: for kStrip, y = 619 is in and y = 618 is out.
bool Inside(const QV_UI::Rect& r, int32_t x, int32_t y) {
    return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
}

// Held now, or when the click's button went down: a quick Ctrl+click lets
// Ctrl go within the poll that reads the click.
bool CtrlHeld() {
    if (!TheDirectInput) return false;
    const uint8_t* keys = TheDirectInput->keyState;
    return ((keys[input::key::LControl] | keys[input::key::RControl]) & 0x80) != 0 ||
           TheDirectInput->CtrlHeldAtLeftPress();
}

void CancelRunningPlot() {
    OrderPlottingController* plotter = TheOrderPlottingController;
    if (plotter && plotter->IsPlotting()) plotter->CancelPlot();
}

// Whether the local player still has the support of button 4, 5 or 6.
bool SupportLeft(int32_t control) {
    // Without a scenario no support is left, so the three buttons get disabled.
    if (!TheScenario) return false;
    const int player = QAI::CPlayerManager::GetLocalPlayerIndex();
    switch (control) {
        case InGamePanel::AirSupport: return TheScenario->has_air_support(player);
        case InGamePanel::ArtillerySupport: return TheScenario->has_artillery(player);
        default: return TheScenario->has_naval_support(player);
    }
}

bool OrdersMenuAfterSelection() { return TheOptions && TheOptions->orders_menu; }

// Texts of the string table, loaded once for the rest of the run.
const QV_Util::String& StringOnce(int id) {
    // Each text has its own loaded flag, so a resource is asked for once even if it comes back
    // empty. Id 22, for example, is ids[3] and lands in texts[3]. The returned references point to
    // statics and stay valid; an id not listed gives the empty text.
    static QV_Util::String texts[6];
    static bool loaded[6] = {};
    static const int ids[6] = {kMetersString, 20, 21, 22, 23, 24};
    static QV_Util::String snow;
    static bool snowLoaded = false;
    if (id == 263) {
        if (!snowLoaded) snow = QV_Util::String::LoadResource(263);
        snowLoaded = true;
        return snow;
    }
    for (int i = 0; i < 6; ++i) {
        if (ids[i] != id) continue;
        if (!loaded[i]) texts[i] = QV_Util::String::LoadResource(id);
        loaded[i] = true;
        return texts[i];
    }
    static const QV_Util::String none;
    return none;
}

// Maps weather 0 to 4 to strings 20 to 24 and weather 5 to string 263; for other values it returns
// null and RenderTexts draws no weather.
const QV_Util::String* WeatherName(int32_t weather) {
    static const int ids[6] = {20, 21, 22, 23, 24, 263};
    if (weather < 0 || weather > 5) return nullptr;
    return &StringOnce(ids[weather]);
}

void Draw(const QV_Util::String& text, float x, float y, float scale, int32_t flags) {
    if (DefaultFont5) QV_UI::DrawFontText(*DefaultFont5, text, x, y, scale, flags);
}

}  // namespace

InGamePanel::InGamePanel() : GameWindowClass(true) {
    SetFlags(QV_UI::WindowShowsCursor);
    // -1 marks a monitor or slot that holds nothing.
    for (int32_t& g : monitorGroups_) g = -1;
    for (int32_t& u : slotUnits_) u = -1;
}

QV_UI::Gadget* InGamePanel::NewGadget(const QV_UI::Rect& rect) {
    auto* g = new QV_UI::Gadget;
    g->SetRect(rect);
    return g;
}

// No scenario, or an index at or past its unit count, gives null, which the selection code takes
// as nothing to select.
soldier* InGamePanel::UnitAt(int32_t index) {
    if (!TheScenario || index >= TheScenario->unit_count) return nullptr;
    return unit_at(index);
}

full_group* InGamePanel::GroupAt(int32_t index) {
    if (!TheScenario || index >= TheScenario->group_count) return nullptr;
    return group_at(index);
}

InGamePanel& InGamePanel::Get() {
    static InGamePanel panel;
    return panel;
}

void InGamePanel::BuildControls() {
    for (int i = 0; i < 7; ++i) {
        const ControlLayout& layout = kControls[i];
        QV_UI::Gadget* g = layout.isSwitch ? static_cast<QV_UI::Gadget*>(new QV_UI::Switch)
                                         : static_cast<QV_UI::Gadget*>(new QV_UI::Button);
        g->SetRect(layout.rect);
        for (int32_t slot : layout.slots)
            if (slot >= 0) g->SetImage(slot, layout.image, 0);
        g->SetClickSound("ClickD.wav");
        SetGadget(g, i);
    }
    if (QV_UI::Gadget* overlay = GetGadget(OverlayMap)) overlay->SetState(TheOptions && TheOptions->overlay_map_shown ? 1 : 0);
    // Has to follow the loop above, which creates these gadgets; GetGadget's result is used here
    // without a null check.
    for (int32_t i = AirSupport; i <= NavalSupport; ++i)
        if (!SupportLeft(i)) GetGadget(i)->Disable();
}

void InGamePanel::Open() {
    if (IsOpen()) return;
    GameWindowClass::Open();
    QV_Util::Bitmap* strip = QV_UI::LoadBitmap("InGame\\InGameScreen.bmp", 0);
    if (strip) QV_UI::PlaceBitmap(*strip, kStrip);
    SetBitmap(0, strip);
    localSide_ = QAI::CPlayerManager::GetLocalSide();
    distanceShown_ = false;
    distance_ = 0;
    // A lock set at the end of a battle would otherwise still block input in the next one, as the
    // panel object is shared.
    locked_ = false;
    BuildControls();
    soldierFrame_ = QV_UI::LoadBitmap("InGame\\Soldier_Selection.bmp", kOneBitAlpha);
    framePlaced_ = false;
    weaponIcons_ = std::make_unique<std::map<int32_t, int32_t>>();
    (*weaponIcons_)[0] = 0;
    BuildGroupMonitors();
    BuildSoldierMonitors();
    // Needs the monitors built just before. AddGroup refreshes the selectors alone, so the
    // caption, the slots and the frame are brought up to date by the calls that follow.
    SelectMonitorGroup(0);
    RefreshGroupCaption();
    RefreshSoldierSlots();
    PlaceSoldierFrame();
    SetOpen(true);
}

void InGamePanel::Close() {
    if (!IsOpen()) return;
    GameWindowClass::Close();
    weaponIcons_.reset();
    ClearGroupMonitors();
    ClearSoldierSlots();
    soldierFrame_.Release();
    framePlaced_ = false;
}

void InGamePanel::HandleControlClicks() {
    for (int32_t i = 0; i < 7; ++i) {
        QV_UI::Gadget* g = GetGadget(i);
        if (!g || !g->WasLeftClicked()) continue;
        switch (i) {
            case Surrender:
                // While the popup is up, a further click neither pushes it again nor touches the
                // plot.
                if (!SurrenderPopUpScreen::Get().IsOnStack()) {
                    if (TheInterfaceController) TheInterfaceController->PushWindow(&SurrenderPopUpScreen::Get(), 0);
                    CancelRunningPlot();
                }
                break;
            case Start:
                if (TheNetManager) TheNetManager->SendStartGame();
                // One request is enough. Being disabled also makes FollowBattleStart leave the
                // switch alone from here on.
                g->Disable();
                break;
            case OverlayMap: OverlayMapScreen::Toggle(); break;
            case Briefing:
                // The pause is matched by the unpause that the briefing popup sends when its OK is
                // clicked.
                if (TheNetManager) TheNetManager->SendPauseGame();
                InGameBriefingScreen::Show();
                break;
            default:
                if (OrderPlottingController* plotter = TheOrderPlottingController) {
                    // Ends the plot in progress, if there is one, before the new one begins. The
                    // second support button, for example, gives index 1 and so PlotArtillery.
                    CancelRunningPlot();
                    plotter->BeginPlot(kSupportPlot[i - AirSupport], nullptr);
                }
                break;
        }
    }
}

bool InGamePanel::HandleInput(float seconds) {
    // The lock stops input only; Update and Render go on, so the panel stays visible and current
    // after the battle has ended.
    if (IsFading() || locked_) return false;
    GameWindowClass::HandleInput(seconds);
    const DirectInputClass* in = TheDirectInput;
    // The result depends on where the cursor is, not on a click: over the strip the input counts
    // as used even if no gadget was hit.
    const bool consumed = in && Inside(kStrip, in->cursorX, in->cursorY);
    HandleControlClicks();
    for (int32_t n = 0; n < MonitorCount; ++n) {
        QV_UI::Gadget* frame = monitorGadgets_[MonitorFrame][n].Get();
        // The first empty entry ends the scan, so the monitors must fill the array from 0 without
        // gaps; the soldier slots below follow the same rule.
        if (!frame) break;
        if (frame->WasLeftClicked()) OnGroupMonitorClicked(n);
    }
    for (int32_t n = 0; n < SlotCount; ++n) {
        QV_UI::Gadget* button = slotGadgets_[SlotButton][n].Get();
        if (!button) break;
        if (button->WasLeftClicked()) OnSoldierButtonClicked(n);
    }
    return consumed;
}

void InGamePanel::UpdateBlink(float seconds) {
    blinkClock_ += static_cast<int32_t>(seconds * 1000.0f);
    // A loop, because one long frame can span several flips: 800 ms from a clock of 0 flips twice
    // and leaves 80 ms for the next update.
    while (blinkClock_ >= kBlinkMs) {
        blinkClock_ -= kBlinkMs;
        blinkPhase_ = !blinkPhase_;
    }
}

// Works one way: a used-up support switches its button off, and nothing here switches it on again.
// BuildControls makes new buttons at the next Open.
void InGamePanel::CheckSupportButtons() {
    for (int32_t i = AirSupport; i <= NavalSupport; ++i) {
        QV_UI::Gadget* g = GetGadget(i);
        if (g && g->IsEnabled() && !SupportLeft(i)) g->Disable();
    }
}

// A battle begun without this switch (opened already begun, or started by
// a script as the player would) lights it and takes it out of use as its
// own press does, so it never offers a start that is over.
void InGamePanel::FollowBattleStart() {
    QV_UI::Gadget* start = GetGadget(Start);
    // The enabled state doubles as the mark that the start has not been shown yet, so the steps
    // below run once for each built switch.
    if (!start || !start->IsEnabled() || !TheScenario || !TheScenario->started) return;
    start->SetState(1);
    start->Disable();
}

void InGamePanel::Update(float seconds) {
    FollowBattleStart();
    GameWindowClass::Update(seconds);
    UpdateBlink(seconds);
    CheckSupportButtons();
    RefreshMonitors();
    RefreshSlots();
}

void InGamePanel::RenderTexts() {
    if (DefaultFont5) QV_UI::SetFontColor(*DefaultFont5, 0, 0, 0, 255);
    if (distanceShown_) {
        char number[48];
        // The fraction is cut off first because %.0f alone would round: 149.7 shows as 149, not
        // 150. The space in the format separates the number from the unit text.
        std::snprintf(number, sizeof number, "%.0f ", std::trunc(static_cast<double>(distance_)));
        Draw(QV_Util::String(number) + StringOnce(kMetersString), 511, 634, 0.8f, kCentred);
    }
    if (TheSelection.GetPrimaryGroup()) {
        Draw(caption1_, 511, 647, 1.0f, kCentred);
        Draw(caption2_, 511, 659, 1.0f, kCentred);
        RenderSlotTexts();
        // RenderSlotTexts may leave another font colour, and the clock and weather below are to be
        // black.
        if (DefaultFont5) QV_UI::SetFontColor(*DefaultFont5, 0, 0, 0, 255);
    }
    const uint32_t clock = GetGameClock();
    // A clock of 754000 ms gives 12 minutes and 34 seconds. Minutes are not split into hours, so
    // 75 minutes show as 75.
    const uint32_t seconds = (clock / 1000) % 60;
    // Right-aligned just left of the seconds, so the colon keeps its place when the minutes gain a
    // digit.
    Draw(QV_Util::String(std::to_string(clock / 60000).c_str()), 480, 682, 1.0f, kRight);
    char rest[8];
    // Two separate digits keep the leading zero: 5 seconds give ":05".
    std::snprintf(rest, sizeof rest, ":%u%u", seconds / 10, seconds % 10);
    Draw(QV_Util::String(rest), 483, 682, 1.0f, kLeft);
    if (TheScenario)
        if (const QV_Util::String* weather = WeatherName(TheScenario->weather)) Draw(*weather, 516, 682, 1.0f, kLeft);
}

// Draws back to front: the soldier frame goes over gadgets and texts, and the fade comes last so
// that it covers everything.
void InGamePanel::Render() {
    QV_UI::Begin2DDrawing();
    RenderBackgroundAndGadgets();
    RenderTexts();
    if (framePlaced_ && soldierFrame_) QV_UI::DrawBitmap(*soldierFrame_);
    if (IsFading()) RenderFade();
}

// Static entry points.

void InGamePanel::SelectUnits(const QV_AI::SelectList& list) {
    // An empty list leaves the selection as it is. The entries are group indices, the same kind of
    // value that AddGroup passes to TheSelection.Add.
    if (list.GetCount() == 0) return;
    InGamePanel& panel = Get();
    const int32_t before = TheSelection.GetPrimaryIndex();
    if (CtrlHeld()) {
        // With Ctrl the groups are added and none is removed, unlike the toggle in SelectUnit.
        for (int32_t i = 0; i < list.GetCount(); ++i) TheSelection.Add(list.GetAt(i));
    } else {
        TheSelection = list;
    }
    if (TheSelection.GetPrimaryIndex() != before) panel.PrimaryChanged();
    panel.RefreshSelectors();
    panel.PlaceSoldierFrame();
    panel.OpenOrdersMenuOnSelection();
}

void InGamePanel::SelectUnit(int index) {
    soldier* unit = UnitAt(index);
    if (!unit) return;
    // A vehicle stands for the first man listed after its own unit.
    if (unit->is_vehicle_unit()) unit = unit->next_in_group;
    // A vehicle with nobody listed after it selects nothing.
    if (!unit) return;
    InGamePanel& panel = Get();
    // The soldier is already the selected one of the only selected group, so nothing changes and
    // just the orders menu is offered again.
    if (TheSelection.GetCount() == 1 && TheSelection.GetSelectedIndex() == unit->index) {
        panel.OpenOrdersMenuOnSelection();
        return;
    }
    // Taken before the selection changes, so that the comparison further down can tell whether
    // caption and slots are out of date.
    const int32_t before = TheSelection.GetPrimaryIndex();
    const int32_t g = unit->group;
    if (CtrlHeld()) {
        panel.ToggleGroup(g);
    } else {
        TheSelection.Clear();
        panel.AddGroup(g);
    }
    // A Ctrl toggle may just have taken the group out; then neither the primary group nor the
    // selected soldier may be set to it.
    if (TheSelection.Contains(g)) {
        TheSelection.SetPrimary(g);
        TheSelection.SetSelectedSoldier(unit->index);
    }
    if (TheSelection.GetPrimaryIndex() != before) panel.PrimaryChanged();
    // Placed even if the primary group is the same, since another soldier of that group may now be
    // selected.
    panel.PlaceSoldierFrame();
    panel.OpenOrdersMenuOnSelection();
}

// The distance stays on the panel until HideDistance is called or the panel is opened anew.
void InGamePanel::ShowDistance(float distance) {
    Get().distance_ = distance;
    Get().distanceShown_ = true;
}

void InGamePanel::HideDistance() { Get().distanceShown_ = false; }
bool InGamePanel::IsDistanceShown() { return Get().distanceShown_; }
float InGamePanel::ShownDistance() { return Get().distance_; }
void InGamePanel::SetLocked(bool locked) { Get().locked_ = locked; }
bool InGamePanel::IsLocked() { return Get().locked_; }

void InGamePanel::Toggle() {
    InGamePanel& panel = Get();
    if (panel.IsOnStack())
        panel.RequestClose();
    else if (TheInterfaceController)
        TheInterfaceController->PushWindow(&panel, 0);
}

// Selection rules.

void InGamePanel::PrimaryChanged() {
    RefreshGroupCaption();
    RefreshSoldierSlots();
}

void InGamePanel::AddGroup(int32_t group) {
    if (group < 0) return;
    TheSelection.Add(group);
    RefreshSelectors();
}

void InGamePanel::RemoveGroup(int32_t group) {
    if (!TheSelection.Contains(group)) return;
    TheSelection.Remove(group);
    RefreshSelectors();
}

// The last selected group cannot be toggled off. With groups 3 and 5 selected, toggling 3 leaves
// 5, and toggling 5 then changes nothing.
void InGamePanel::ToggleGroup(int32_t group) {
    if (!TheSelection.Contains(group))
        AddGroup(group);
    else if (TheSelection.GetCount() > 1)
        RemoveGroup(group);
}

// Adds to the selection; a caller that wants to replace it, like OnGroupMonitorClicked, clears it
// first.
void InGamePanel::SelectMonitorGroup(int32_t monitor) { AddGroup(GroupOfMonitor(monitor)); }
void InGamePanel::ToggleMonitorGroup(int32_t monitor) {
    const int32_t g = GroupOfMonitor(monitor);
    if (g >= 0) ToggleGroup(g);
}

void InGamePanel::OnGroupMonitorClicked(int32_t monitor) {
    CancelRunningPlot();
    const int32_t g = GroupOfMonitor(monitor);
    const int32_t before = TheSelection.GetPrimaryIndex();
    const bool ctrl = CtrlHeld();
    if (g >= 0 && TheSelection.GetCount() == 1 && TheSelection.Contains(g)) {
        if (!ctrl) {
            // The sole selected group's monitor again: its orders, or the
            // camera goes with it.
            if (!OpenOrdersMenuOnSelection()) FollowGroup();
            return;
        }
        ToggleGroup(g);
    } else if (ctrl) {
        ToggleMonitorGroup(monitor);
    } else {
        TheSelection.Clear();
        SelectMonitorGroup(monitor);
        // Needed for a monitor without a group: AddGroup then returns before its own refresh, and
        // the selectors would still show the selection just cleared.
        RefreshSelectors();
    }
    // Skipped when a Ctrl+click has just removed the group.
    if (g >= 0 && TheSelection.Contains(g)) TheSelection.SetPrimary(g);
    if (TheSelection.GetPrimaryIndex() != before) {
        PrimaryChanged();
        PlaceSoldierFrame();
    }
    OpenOrdersMenuOnSelection();
}

void InGamePanel::OnSoldierButtonClicked(int32_t slot) {
    soldier* unit = UnitAt(UnitOfSlot(slot));
    if (!unit) return;
    // A second click on the same soldier offers his orders or, if the menu does not open, lets the
    // camera follow him.
    if (TheSelection.GetSelectedIndex() == unit->index) {
        if (!OpenOrdersMenuOnSelection()) FollowUnit();
        return;
    }
    TheSelection.SetSelectedSoldier(unit->index);
    PlaceSoldierFrame();
    OpenOrdersMenuOnSelection();
}

void InGamePanel::RefreshGroupCaption() {
    full_group* group = TheSelection.GetPrimaryGroup();
    if (!group) {
        caption1_ = QV_Util::String();
        caption2_ = QV_Util::String();
        return;
    }
    // get_type_name is given no size, so the name must fit in 27 characters plus the terminator.
    char first[28] = {};
    group->get_type_name(first);
    caption1_ = QV_Util::String(first);
    caption2_ = QV_Util::String(GroupTypeTable::GetName(group->type_row));
}

void InGamePanel::PlaceSoldierFrame() {
    // Cleared first, so that the early return below leaves no frame for Render to draw at an old
    // place.
    framePlaced_ = false;
    const int32_t unit = TheSelection.GetSelectedIndex();
    const int32_t slot = unit < 0 ? -1 : SlotOfUnit(unit);
    if (slot < 0 || !soldierFrame_) return;
    int32_t x = 0, y = 0;
    SlotPoint(slot, x, y);
    // The frame reaches past the slot's point: for a point at 100, 650 the rectangle is 98, 648,
    // 209, 697.
    QV_UI::PlaceBitmap(*soldierFrame_, QV_UI::Rect{x - 2, y - 2, x + 109, y + 47});
    framePlaced_ = true;
}

// Returns true only if it pushed the menu. The click handlers take false as the cue to try the
// camera follow instead.
bool InGamePanel::OpenOrdersMenuOnSelection() {
    const soldier* focus = FocusedUnit;
    if (!focus || !fit_or_wounded(*focus) || !OrdersMenuAfterSelection()) return false;
    OrdersMenu& menu = OrdersMenu::Get();
    if (menu.IsOnStack() || !TheInterfaceController) return false;
    TheInterfaceController->PushWindow(&menu, 0);
    return true;
}

bool InGamePanel::Follow(int32_t mode) {
    soldier* focus = FocusedUnit;
    if (!focus || !fit_or_wounded(*focus)) return false;
    // With the menu option on, a repeated click first opens the menu, and the camera follows on a
    // click made while the menu is up. With the option off it follows at once.
    if (OrdersMenuAfterSelection() && !OrdersMenu::Get().IsOnStack()) return false;
    CameraClass::Follow(focus, focus->group, mode);
    // Set after the Follow call, so this pitch holds whatever that call leaves there.
    CameraFollow.groupPitch = kGroupFollowPitch;
    return true;
}

bool InGamePanel::FollowGroup() { return Follow(2); }
bool InGamePanel::FollowUnit() { return Follow(1); }
