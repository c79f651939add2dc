// The task-force selection: the two lists, the details of a group type,
// the side view and the loading of the battle.
#include "screens/task_force_screen.h"

#include <algorithm>
#include <initializer_list>
#include <string>

#include "ai/player_manager.h"
#include "battle/battle_world.h"
#include "battle/campaign.h"
#include "battle/life_cycle.h"
#include "battlefield/data_base.h"
#include "battleui/in_game_screen.h"
#include "core/bitmap.h"
#include "core/counted_ref.h"
#include "core/util_library.h"
#include "network/flow_events.h"
#include "network/net_manager.h"
#include "network/scenario_data.h"
#include "screens/menu_gadgets.h"
#include "screens/message_box_screen.h"
#include "screens/strategic_screen.h"
#include "services/audio.h"
#include "services/direct_input.h"
#include "ui/drawing.h"
#include "ui/interface_controller.h"
#include "ui/screen_seam.h"
#include "ui/text_edit.h"
#include "win/paths.h"

using QAI::CPlayerManager;
using QAI::GroupList;
using QV_UI::Rect;
using QV_Util::String;

namespace {

constexpr int32_t kScreenId = 12;
// Values for choice_, passed to MakeChoice and told apart again in Leave.
constexpr int32_t kBackAction = 3, kBattleAction = 4;
constexpr int kWaitingText = 56, kLoadingText = 57;

// Drawing and hit testing share this geometry: DrawList puts row k at kListTop + 17 x k and
// EntryUnderMouse divides by the same height. Changing it in one place only would make clicks land
// on the wrong group.
constexpr int32_t kReserveLeft = 361, kForceLeft = 686, kListTop = 234, kRowHeight = 17;
constexpr int32_t kPageRows = 21;
constexpr float kListScale = 0.4f, kPointsScale = 0.5f, kFieldScale = 0.3f;
// Right alignment keeps the kLinear bit set, so 2 | 8 adds to that flag and does not replace it.
constexpr int32_t kLinear = 8, kRightAligned = 2 | 8;

const char* const kFlags[5] = {"US_Flag.bmp", "British_Flag.bmp", "Canadien_Flag.bmp", "French_Flag.bmp",
                               "German_Flag.bmp"};

using menu_gadgets::Gizmo;
using menu_gadgets::MakeGadget;
using menu_gadgets::SetEnabled;

// The list gadget gets no picture and holds no rows. It supplies the area that reports clicks,
// while DrawList paints the text and EntryUnderMouse works out the row.
QV_UI::Gadget* MakeList(const Rect& rect) {
    auto* list = new QV_UI::Gadget;
    list->SetRect(rect);
    list->SetImageCount(1);
    list->LockImage(true);
    return list;
}

QV_UI::TextEdit* MakeField(const Rect& rect, QV_Util::Font2* font, int32_t alignment) {
    auto* field = new QV_UI::TextEdit;
    field->SetFont(font);
    field->SetRect(rect);
    field->SetAlignment(alignment);
    field->SetTextScale(kFieldScale);
    field->SetColor(0, 0, 0, 255);
    field->Disable();
    return field;
}

// Guards the lookups in the group type table. ShowFirstType passes -1 on purpose when there is
// nothing to show.
bool IsKnownType(int32_t type) { return type >= 0 && type < GroupTypeTable::Count(); }

// The position that keeps the last page full after the list shrank.
void ClampScroll(int32_t& scroll, int32_t entries) {
    // With three entries more than fit, the last position is 3, so a scroll of 4 becomes 3. A list
    // shorter than the page would give a negative position, which max turns into 0.
    const int32_t last = std::max(0, entries - TaskForceScreen::RowCount);
    if (scroll > last) scroll = last;
}

void PageUp(int32_t& scroll) {
    // Stops at the top: from 30 a page up leads to 9, from 10 it leads to 0 and not to -11.
    if (scroll > 0) scroll = std::max(0, scroll - kPageRows);
}

void PageDown(int32_t& scroll, int32_t entries) {
    // With five entries more than fit, a page down from 0 stops at 5 instead of 21. If everything
    // fits, last is 0 or less and the position stays as it is.
    const int32_t last = entries - TaskForceScreen::RowCount;
    if (scroll < last) scroll = std::min(scroll + kPageRows, last);
}

// Here x is the right edge of the number, so columns line up whatever the number of digits.
void DrawNumber(QV_Util::Font2& font, int32_t value, int32_t x, float y) {
    QV_UI::DrawFontText(font, String(value), static_cast<float>(x), y, kListScale, kRightAligned);
}

}  // namespace

TaskForceScreen::TaskForceScreen() : MenuScreen("TaskForceScreen", kScreenId, false, InSession) {}

TaskForceScreen& TaskForceScreen::Get() {
    static TaskForceScreen screen;
    return screen;
}

// The shown player must be known before BuildGadgets, which sets the side switches from it, and
// the lists must be loaded before ShowFirstType and UpdateNextButton read them. The phase goes
// back to the lobby because Leave moves it to loading on the way to a battle.
void TaskForceScreen::Build() {
    if (TheNetManager && TheNetManager->GetPhase() != QV_Net::PhaseLobby)
        TheNetManager->SendPhaseChange(QV_Net::PhaseLobby);
    TakeFont();
    pointsFont_ = DefaultFont20;
    // The screen object outlives each opening, so a flag left over from the last one would make
    // RunLoadingStep start or finish a battle without a press on Next.
    nextPressed_ = loadPending_ = false;
    dataLoaded_ = false;

    QV_UI::BitmapRef background(QV_UI::LoadBitmap("TaskForce\\Task_Force_Selection_QOVA.bmp", 0));
    if (background) QV_UI::PlaceBitmap(*background, Rect{0, 0, 1024, 768});
    SetBitmap(0, background.Get());

    shownPlayer_ = CPlayerManager::GetLocalPlayerIndex();
    BuildGadgets();
    reserveScroll_ = forceScroll_ = 0;
    LoadPlayerLists(SkippedPlayer());
    ShowFirstType();
    UpdateNextButton();
}

void TaskForceScreen::BuildGadgets() {
    const bool twoPlayer = CPlayerManager::IsMultiplayer();
    const int32_t side = CPlayerManager::GetPlayerSide(shownPlayer_);
    const Rect views[2] = {{72, 258, 144, 333}, {167, 258, 242, 333}};
    const char* viewPictures[2] = {"SS_Allies.bmp", "SS_Axis.bmp"};
    for (int32_t s = 0; s < 2; ++s) {
        auto* view = MakeGadget<QV_UI::Switch>(views[s], viewPictures[s], {1, 3}, twoPlayer ? nullptr : "ClickD.wav");
        // The shown side's switch is on and disabled, the other one off and enabled: with side 0
        // shown, only the Axis view can be clicked. In a two-player game both are disabled, so
        // neither player can look at the other's lists.
        view->SetState(side == s ? 1 : 0);
        SetEnabled(view, !twoPlayer && side != s);
        SetGadget(view, AlliedView + s);
    }
    SetGadget(MakeGadget<QV_UI::Button>({127, 391, 185, 422}, "Revert_Button.bmp", {1}, "ClickD.wav"), RevertButton);
    auto* back = MakeGadget<QV_UI::Button>({269, 665, 351, 708}, "Back_Arrow.bmp", {1, 2}, "ClickD.wav");
    back->SetOverSound("highbeep.wav");
    SetGadget(back, BackButton);
    auto* next = MakeGadget<QV_UI::Button>({669, 665, 751, 708}, "Next_Button.bmp", {1, 2}, "ClickD.wav");
    next->SetImage(3, Gizmo("Next_Disabled.bmp"), 0);
    next->SetOverSound("highbeep.wav");
    SetGadget(next, NextButton);

    SetGadget(MakeList({kReserveLeft, kListTop, 603, 610}), ReserveList);
    SetGadget(MakeGadget<QV_UI::Button>({324, 187, 345, 222}, "Scroll_Arrow_Up_2.bmp", {1}, "ClickD.wav"),
              ReservePageUp);
    SetGadget(MakeGadget<QV_UI::Button>({324, 222, 345, 257}, "Scroll_Arrow_Down_2.bmp", {1}, "ClickD.wav"),
              ReservePageDown);
    SetGadget(MakeList({kForceLeft, kListTop, 928, 610}), ForceList);
    SetGadget(MakeGadget<QV_UI::Button>({649, 187, 670, 222}, "Scroll_Arrow_Up_2.bmp", {1}, "ClickD.wav"),
              ForcePageUp);
    SetGadget(MakeGadget<QV_UI::Button>({649, 222, 670, 257}, "Scroll_Arrow_Down_2.bmp", {1}, "ClickD.wav"),
              ForcePageDown);
    SetGadget(MakeGadget<QV_UI::Button>({25, 491, 50, 527}, "Scroll_Arrow_Up.bmp", {1}, "ClickD.wav"),
              DescriptionUp);
    SetGadget(MakeGadget<QV_UI::Button>({25, 529, 50, 565}, "Scroll_Arrow_Down.bmp", {1}, "ClickD.wav"),
              DescriptionDown);

    QV_Util::Font2* font = GetFont();
    SetGadget(MakeField({111, 455, 230, 465}, font, 0), GroupName);
    SetGadget(MakeField({122, 466, 135, 476}, font, 1), UnitCount);
    SetGadget(MakeField({75, 482, 232, 620}, font, 0), Description);
    auto* flag = new QV_UI::Gadget;
    flag->SetRect({196, 457, 228, 476});
    // The pictures are stored in the order of the army codes 0 to 4, so ShowGroupDetails can use
    // the code itself as the flag's state.
    for (int32_t n = 0; n < 5; ++n) flag->SetImage(n, Gizmo(kFlags[n]), 0);
    flag->LockImage(true);
    flag->Hide();
    SetGadget(flag, NationFlag);
}

// Gives back the font reference taken in Build.
void TaskForceScreen::Unbuild() {
    pointsFont_.Release();
    reserveScroll_ = forceScroll_ = 0;
}

// Build and Revert both pass this to LoadPlayerLists. Without the skip, a Revert could overwrite
// lists already received through SetRemoteTaskForce.
int32_t TaskForceScreen::SkippedPlayer() const {
    // The remote player's lists come by the exchange; single play skips
    // nobody (index 2 is no player).
    return CPlayerManager::IsMultiplayer() ? CPlayerManager::GetRemotePlayerIndex() : 2;
}

// The test that keeps both click handlers to the local player's lists; in single play the other
// side can be viewed but not changed.
bool TaskForceScreen::ShowsLocalPlayer() const { return shownPlayer_ == CPlayerManager::GetLocalPlayerIndex(); }

// Fills the screen's working lists. Trades change only these until StorePlayerLists writes them
// back, so the player manager keeps the starting state that Revert returns to and ClickForce
// compares with.
void TaskForceScreen::LoadPlayerLists(int32_t skip) {
    const int32_t count = std::min(CPlayerManager::GetNumPlayers(), kPlayerSlots);
    for (int32_t i = 0; i < count; ++i) {
        if (i == skip) continue;
        reserve_[i] = CPlayerManager::GetPlayerReserveList(i);
        force_[i] = CPlayerManager::GetPlayerForceList(i);
        points_[i] = CPlayerManager::GetPlayerPoints(i);
    }
}

void TaskForceScreen::StorePlayerLists() {
    for (int32_t i = 0; i < std::min(CPlayerManager::GetNumPlayers(), kPlayerSlots); ++i) {
        // Second counts mark groups put back on this screen, which may be retaken free. They are
        // cleared before storing so that they do not go into the player manager's reserve.
        reserve_[i].ClearSecondCounts();
        CPlayerManager::SetPlayerForceList(i, force_[i]);
        CPlayerManager::SetPlayerReserveList(i, reserve_[i]);
        CPlayerManager::SetPlayerPoints(i, points_[i]);
    }
}

// Goes by the local player's force even while the other side is shown, so it must be called after
// each change to that force, but not after a change of view.
void TaskForceScreen::UpdateNextButton() {
    const int32_t groups = force_[Slot(CPlayerManager::GetLocalPlayerIndex())].GetTotalCount();
    SetEnabled(GetGadget(NextButton), groups >= 1 && groups <= MaxForceGroups);
}

void TaskForceScreen::ShowGroupDetails(int32_t type) {
    auto* name = static_cast<QV_UI::TextEdit*>(GetGadget(GroupName));
    auto* units = static_cast<QV_UI::TextEdit*>(GetGadget(UnitCount));
    auto* description = static_cast<QV_UI::TextEdit*>(GetGadget(Description));
    QV_UI::Gadget* flag = GetGadget(NationFlag);
    if (!name || !units || !description || !flag) return;
    // An unknown type blanks all the fields and hides the flag, so no details of an earlier group
    // stay on screen.
    if (!IsKnownType(type)) {
        name->SetText(String(), false);
        units->SetText(String(), false);
        description->SetText(String(), false);
        flag->Hide();
        return;
    }
    const int32_t nation = GroupTypeTable::GetArmyCode(type);
    if (nation >= 0 && nation < 5) {
        flag->SetState(nation);
        flag->Show();
    } else {
        flag->Hide();
    }
    name->SetText(String(GroupTypeTable::GetName(type)), false);
    units->SetText(String(GroupTypeTable::GetUnitCount(type)), false);
    description->SetText(String(GroupTypeTable::GetDescription(type)), false);
    // A position kept from a longer description could lie beyond the end of this one.
    description->SetFirstVisibleLine(0);
}

// The force has priority over the reserve; with both lists empty, -1 clears the details.
void TaskForceScreen::ShowFirstType() {
    const GroupList& force = force_[Slot(shownPlayer_)];
    const GroupList& reserve = reserve_[Slot(shownPlayer_)];
    if (!force.IsEmpty()) ShowGroupDetails(force.GetEntry(0).type);
    else if (!reserve.IsEmpty()) ShowGroupDetails(reserve.GetEntry(0).type);
    else ShowGroupDetails(-1);
}

// Only the height is tested, as the click on the list gadget has already settled the column. With
// the cursor at y 270 and a scroll of 21, 36 / 17 gives row 2 and so entry 23. Clicks below the
// last entry give -1.
int32_t TaskForceScreen::EntryUnderMouse(const GroupList& list, int32_t scroll) const {
    if (!TheDirectInput) return -1;
    const int32_t y = TheDirectInput->cursorY - kListTop;
    // Needed before the division: integer division rounds towards zero, so -5 / 17 would be 0 and
    // pass for the first row.
    if (y < 0) return -1;
    const int32_t row = y / kRowHeight;
    if (row >= RowCount) return -1;
    const int32_t entry = row + scroll;
    return entry < list.GetNumEntries() ? entry : -1;
}

void TaskForceScreen::ClickReserve() {
    if (!ShowsLocalPlayer()) return;
    const int32_t p = Slot(shownPlayer_);
    const int32_t entry = EntryUnderMouse(reserve_[p], reserveScroll_);
    if (entry < 0) return;
    // Taken as a copy, because the entry's type is still needed after the lists have changed.
    const QAI::GroupListEntry taken = reserve_[p].GetEntry(entry);
    const int32_t cost = QAI::GroupTypeCost(taken.type);
    if (taken.second_count < 1) {
        // A group costing exactly the points left can still be bought. With 100 points and a cost
        // of 30, the group moves to the force and 70 points remain; at a cost of 101 the click
        // does nothing.
        if (points_[p] < cost) return;
        force_[p].Add(taken.type);
        reserve_[p].Remove(taken.type);
        points_[p] -= cost;
    } else {
        // A group of the player's own force, put back earlier: free.
        force_[p].Add(taken.type);
        reserve_[p].Remove(taken.type);
    }
    ClampScroll(reserveScroll_, reserve_[p].GetNumEntries());
    UpdateNextButton();
}

void TaskForceScreen::ClickForce() {
    if (!ShowsLocalPlayer()) return;
    const int32_t p = Slot(shownPlayer_);
    const int32_t entry = EntryUnderMouse(force_[p], forceScroll_);
    if (entry < 0) return;
    // If the player manager holds two of a type and the force three, the first click refunds the
    // cost and leaves two. The next finds 2 < 2 false, so that group goes back without a refund,
    // as a second count that ClickReserve lets the player retake free. The comparison must come
    // before the Remove below, which lowers the count.
    const int32_t type = force_[p].GetEntry(entry).type;
    // The player manager's list is the force as the screen loaded it: more
    // here means this group was bought here.
    if (CPlayerManager::GetPlayerForceList(shownPlayer_).GetCount(type) < force_[p].GetCount(type)) {
        reserve_[p].Add(type);
        points_[p] += QAI::GroupTypeCost(type);
    } else {
        reserve_[p].AddSecond(type);
    }
    force_[p].Remove(type);
    ClampScroll(forceScroll_, force_[p].GetNumEntries());
    UpdateNextButton();
}

// Changes no list, so unlike the left click it also works on the other side's groups.
void TaskForceScreen::ShowEntryDetails(const GroupList& list, int32_t scroll) {
    const int32_t entry = EntryUnderMouse(list, scroll);
    if (entry >= 0) ShowGroupDetails(list.GetEntry(entry).type);
}

void TaskForceScreen::ViewSide(int32_t side) {
    // A two-player game stays on the local player, which PressNext relies on when it sends the
    // shown player's lists.
    if (CPlayerManager::IsMultiplayer() || CPlayerManager::GetPlayerSide(shownPlayer_) == side) return;
    const int32_t player = CPlayerManager::FindPlayerBySide(side);
    if (player < 0 || player >= kPlayerSlots) return;
    shownPlayer_ = player;
    QV_UI::Gadget* chosen = GetGadget(AlliedView + side);
    // The two switches have neighbouring ids, so 1 - side picks the other one: side 1 leads back
    // to AlliedView itself.
    QV_UI::Gadget* other = GetGadget(AlliedView + 1 - side);
    chosen->SetState(1);
    chosen->Disable();
    other->SetState(0);
    other->Enable();
    // The other player's lists may be shorter, so the old positions could lie past their end.
    reserveScroll_ = forceScroll_ = 0;
    ShowFirstType();
}

// Drops every trade made since the lists were loaded, points included, by reading them again from
// the player manager.
void TaskForceScreen::Revert() {
    LoadPlayerLists(SkippedPlayer());
    UpdateNextButton();
}

void TaskForceScreen::ScrollDescription(int32_t step) {
    auto* field = static_cast<QV_UI::TextEdit*>(GetGadget(Description));
    const int32_t first = field->GetFirstVisibleLine();
    if (step < 0 && first > 0) field->SetFirstVisibleLine(first - 1);
    // The last first line is the line count less the visible lines: 12 lines with 8 visible stop
    // at 4. A text that fits gives 0 or less and does not move.
    if (step > 0 && first < field->GetLineCount() - field->GetVisibleLineCount()) field->SetFirstVisibleLine(first + 1);
}

bool TaskForceScreen::OnInput() {
    auto clicked = [this](int32_t id) {
        const QV_UI::Gadget* g = GetGadget(id);
        return g && g->WasLeftClicked();
    };
    auto rightClicked = [this](int32_t id) {
        const QV_UI::Gadget* g = GetGadget(id);
        return g && g->WasRightClicked();
    };
    // The side switches come first, so the list handlers further down already work with the player
    // chosen in the same pass.
    if (clicked(AlliedView)) ViewSide(0);
    if (clicked(AxisView)) ViewSide(1);
    if (clicked(RevertButton)) Revert();
    if (clicked(BackButton)) MakeChoice(kBackAction, QV_UI::kScreenLeaveSeconds);
    if (clicked(NextButton)) PressNext();
    if (clicked(ReserveList)) ClickReserve();
    if (rightClicked(ReserveList)) ShowEntryDetails(reserve_[Slot(shownPlayer_)], reserveScroll_);
    if (clicked(ReservePageUp)) PageUp(reserveScroll_);
    if (clicked(ReservePageDown)) PageDown(reserveScroll_, reserve_[Slot(shownPlayer_)].GetNumEntries());
    if (clicked(ForceList)) ClickForce();
    if (rightClicked(ForceList)) ShowEntryDetails(force_[Slot(shownPlayer_)], forceScroll_);
    if (clicked(ForcePageUp)) PageUp(forceScroll_);
    if (clicked(ForcePageDown)) PageDown(forceScroll_, force_[Slot(shownPlayer_)].GetNumEntries());
    if (clicked(DescriptionUp)) ScrollDescription(-1);
    if (clicked(DescriptionDown)) ScrollDescription(1);
    return false;
}

void TaskForceScreen::PressNext() {
    // Ignores further presses while an exchange or a load is under way, so the task force is sent
    // once.
    if (nextPressed_ || loadPending_) return;
    nextPressed_ = true;
    if (!CPlayerManager::IsMultiplayer()) {
        // Single play has nobody to wait for, so both answers are set at once. RunLoadingStep
        // still takes its steps in order, because it tests dataLoaded_ last.
        exchanged_ = true;
        dataLoaded_ = true;
        return;
    }
    MessageBoxScreen::Show(String::LoadResource(kWaitingText).GetNarrow(), MessageBoxScreen::NoButton,
                           nullptr, nullptr);
    if (!TheNetManager) return;
    const int32_t local = CPlayerManager::GetLocalPlayerIndex();
    const int32_t slot = Slot(shownPlayer_);
    QV_Util::Ref<QV_Net::Event> taskForce(
        new QV_Net::TaskForceData(local, reserve_[slot], force_[slot], points_[slot], local));
    TheNetManager->Enqueue(taskForce.Get());
}

void TaskForceScreen::LoadBattleWorld() {
    // The battle is made on its own world; a missing file leaves none, and
    // the battle's set-up says so.
    const QV_GameSystem::Campaign* campaign = QV_GameSystem::TheCampaign;
    if (!campaign) return;
    const std::string world = campaign->GetWorldFile().GetNarrow();
    if (world.empty() || !win::FileExists(world)) return;
    // The loaded world has to go before the next one comes in. The call below needs its :: because
    // the plain name would find this method, which takes no argument.
    if (WorldLoaded()) UnloadBattleWorld();
    ::LoadBattleWorld(world.c_str());
}

// Does at most one step for each update: show the loading text, load the battle, then choose to
// leave. The order of the tests carries the sequence, since in single play dataLoaded_ is set from
// the start. True tells Update to leave the countdown alone in this pass.
bool TaskForceScreen::RunLoadingStep() {
    // Both are needed: an exchange reported before the local player has pressed Next does not
    // start the load.
    if (nextPressed_ && exchanged_) {
        MessageBoxScreen::Close();
        MessageBoxScreen::Show(String::LoadResource(kLoadingText).GetNarrow(), MessageBoxScreen::NoButton,
                               nullptr, nullptr);
        nextPressed_ = exchanged_ = false;
        // The load waits for the next update, so the loading message can be drawn before the long
        // work holds up the program.
        loadPending_ = true;
        return true;
    }
    if (loadPending_) {
        // The traded lists and the world must be in place before create_battle runs. Pings are off
        // from here until the last step turns them on again.
        StorePlayerLists();
        if (TheNetManager) TheNetManager->SetPingEnabled(false);
        LoadBattleWorld();
        create_battle();
        // Sent only after the battle exists, as it reports this machine's load as done.
        if (TheNetManager) {
            QV_Util::Ref<QV_Net::Event> loaded(new QV_Net::EventDataLoaded(
                TheNetManager->GetPhase(), TheNetManager->GetNextFrameTurn(), CPlayerManager::GetLocalPlayerIndex()));
            TheNetManager->Enqueue(loaded.Get());
        }
        Screens().RunBattleConsoleLines();
        loadPending_ = false;
        return true;
    }
    if (dataLoaded_) {
        // The loading message is still open at this point and would otherwise stay up over the way
        // out.
        if (MessageBoxScreen::IsOpen()) MessageBoxWindow::Get().RequestClose();
        MakeChoice(kBattleAction, QV_UI::kScreenLeaveSeconds);
        dataLoaded_ = false;
        if (TheNetManager) TheNetManager->SetPingEnabled(true);
        return true;
    }
    return false;
}

void TaskForceScreen::Update(float seconds) {
    // Read before the base class's update, so that it still describes this pass. The first update
    // takes nothing off the countdown.
    const bool first = IsFirstUpdate();
    GameWindowClass::Update(seconds);
    keep_music_playing();
    if (RunLoadingStep()) return;
    if (!first) exitCountdown_ -= seconds;
    if (exitCountdown_ <= 0.0f) Leave();
}

// Does nothing unless Back or the battle was chosen, so a countdown that has run out is harmless
// without a choice. All windows are closed before the push, because closing them afterwards would
// take the new screen away too.
void TaskForceScreen::Leave() {
    InterfaceControllerClass* stack = TheInterfaceController;
    if (!stack) return;
    if (choice_ == kBackAction) {
        stack->CloseAllWindows();
        stack->PushWindow(&StrategicScreen::Get(), 0);
    } else if (choice_ == kBattleAction) {
        stack->CloseAllWindows();
        if (TheNetManager) TheNetManager->SendPhaseChange(QV_Net::PhaseLoading);
        stack->PushWindow(&InGameScreen::Get(), 0);
    }
}

bool TaskForceScreen::RenderText() {
    DrawGroupLists();
    // The points belong to the shown player, so they change with the side view. Without the font
    // only the number is left out.
    if (QV_Util::Font2* font = pointsFont_.Get()) {
        QV_UI::SetFontColor(*font, 0, 0, 0, 255);
        QV_UI::DrawFontText(*font, String(points_[Slot(shownPlayer_)]), 225.0f, 345.0f, kPointsScale, kRightAligned);
    }
    return true;
}

void TaskForceScreen::DrawGroupLists() {
    QV_Util::Font2* font = GetFont();
    if (!font) return;
    QV_UI::SetFontColor(*font, 0, 0, 0, 255);
    const int32_t p = Slot(shownPlayer_);
    DrawList(*font, reserve_[p], reserveScroll_, kReserveLeft, true);
    DrawList(*font, force_[p], forceScroll_, kForceLeft, false);
}

void TaskForceScreen::DrawList(QV_Util::Font2& font, const GroupList& list, int32_t scroll, int32_t left,
                               bool freeCounts) {
    // Cost and count are right-aligned 185 and 215 pixels in; the free
    // count 245.
    for (int32_t k = 0; k < RowCount && scroll + k < list.GetNumEntries(); ++k) {
        const QAI::GroupListEntry& e = list.GetEntry(scroll + k);
        const auto y = static_cast<float>(kListTop + kRowHeight * k);
        QV_UI::DrawFontText(font, String(GroupTypeTable::GetName(e.type)), static_cast<float>(left), y, kListScale,
                            kLinear);
        // For the reserve, which starts at 361, the cost ends at 546 and the count at 576; for the
        // force, starting at 686, they end at 871 and 901.
        DrawNumber(font, QAI::GroupTypeCost(e.type), left + 185, y);
        DrawNumber(font, e.count, left + 215, y);
        if (freeCounts && e.second_count > 0)
            QV_UI::DrawFontText(font, String("(") + String(e.second_count) + String(")"),
                                static_cast<float>(left + 245), y, kListScale, kRightAligned);
    }
}

// Writes into the screen's working lists, not the player manager's; StorePlayerLists passes them
// on when the battle loads. An index outside the slots is dropped.
void TaskForceScreen::SetRemoteTaskForce(const GroupList& reserve, const GroupList& force, int32_t points) {
    TaskForceScreen& screen = Get();
    const int32_t remote = CPlayerManager::GetRemotePlayerIndex();
    if (remote < 0 || remote >= kPlayerSlots) return;
    screen.reserve_[remote] = reserve;
    screen.force_[remote] = force;
    screen.points_[remote] = points;
}

// Lets the first loading step run once the local player has also pressed Next.
void TaskForceScreen::SetTaskForcesExchanged() { Get().exchanged_ = true; }

// Lets the last loading step run, which makes the choice to enter the battle.
void TaskForceScreen::SetDataLoaded() { Get().dataLoaded_ = true; }
