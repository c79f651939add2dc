#pragma once
// TaskForceScreen: the task-force selection, the last screen before a
// battle. The local player moves groups between the reserve (bought with
// purchase points) and the force taken into battle; a right click shows a
// group type's details. The screen works on copies of the players' lists
// and writes them back only when the battle is loaded, so Back and Revert
// leave the player manager as it was.
//
// Next loads the battle: "Loading Battlefield..." shows, the lists go to
// the players, the battle is made, one data-loaded event goes out and the
// battle set-up's console lines run as lines of a data file. Once both
// machines have loaded (at once in single play) the screen fades out,
// asks for the deployment phase and opens the in-battle screen. Keep-alive
// pings are off while the battle loads, which takes longer than they wait.
//
// A click never takes the points below 0, and rows or entries outside the
// lists are ignored. In single play the side switches show the computer's
// lists and points: only their details can be looked at there.
#include <cstdint>

#include "battle/group_list.h"
#include "screens/menu_screen.h"
#include "ui/counted_ref.h"

class TaskForceScreen : public MenuScreen {
public:
    // The gadgets by id, which is also their drawing order.
    enum Gadgets : int32_t {
        AlliedView, AxisView, RevertButton, BackButton, NextButton,
        ReserveList, ReservePageUp, ReservePageDown,
        ForceList, ForcePageUp, ForcePageDown,
        DescriptionUp, DescriptionDown,
        GroupName, UnitCount, Description, NationFlag,
        GadgetCount
    };
    // Rows shown per list.
    static constexpr int32_t RowCount = 22;
    // Most groups a force may take into battle.
    static constexpr int32_t MaxForceGroups = 20;

    static TaskForceScreen& Get();

    void Update(float seconds) override;

    // The other player's lists and points, from the task-force exchange.
    static void SetRemoteTaskForce(const QAI::GroupList& reserve, const QAI::GroupList& force, int32_t points);
    // Both task forces are known.
    static void SetTaskForcesExchanged();
    // Both machines have loaded the battle.
    static void SetDataLoaded();

    // Copies every player's lists and points but the skipped player's.
    void LoadPlayerLists(int32_t skip);
    // The lists and points back into the players; groups put back from the
    // force and not taken again are dropped.
    void StorePlayerLists();
    // Next is enabled for a local force of 1 to 20 groups.
    void UpdateNextButton();
    // Name, unit count, description and nation flag of a type; -1 (or a
    // type outside the table) clears them.
    void ShowGroupDetails(int32_t type);
    void DrawGroupLists();

    int32_t GetShownPlayer() const { return shownPlayer_; }
    const QAI::GroupList& GetReserveList(int32_t player) const { return reserve_[Slot(player)]; }
    const QAI::GroupList& GetForceList(int32_t player) const { return force_[Slot(player)]; }
    int32_t GetPoints(int32_t player) const { return points_[Slot(player)]; }
    int32_t GetReserveScroll() const { return reserveScroll_; }
    int32_t GetForceScroll() const { return forceScroll_; }

protected:
    void Build() override;
    void Unbuild() override;
    bool OnInput() override;
    bool RenderText() override;

private:
    TaskForceScreen();

    static constexpr int32_t kPlayerSlots = 3;
    static int32_t Slot(int32_t player) { return player >= 0 && player < kPlayerSlots ? player : kPlayerSlots - 1; }

    void BuildGadgets();
    int32_t SkippedPlayer() const;
    bool ShowsLocalPlayer() const;
    // The entry under the mouse in a list; -1 for none.
    int32_t EntryUnderMouse(const QAI::GroupList& list, int32_t scroll) const;
    void ClickReserve();
    void ClickForce();
    void ShowEntryDetails(const QAI::GroupList& list, int32_t scroll);
    void ShowFirstType();
    // Rows from the scroll position at most RowCount; the free counts only
    // in the reserve.
    void DrawList(QV_Util::Font2& font, const QAI::GroupList& list, int32_t scroll, int32_t left, bool freeCounts);
    void ViewSide(int32_t side);
    void Revert();
    void ScrollDescription(int32_t step);
    void PressNext();
    // The current battle's world, loaded for the battle about to be made.
    void LoadBattleWorld();
    bool RunLoadingStep();
    void Leave();

    bool nextPressed_ = false;
    bool loadPending_ = false;
    bool exchanged_ = false;
    bool dataLoaded_ = false;
    int32_t shownPlayer_ = 0;
    int32_t reserveScroll_ = 0;
    int32_t forceScroll_ = 0;
    QAI::GroupList reserve_[kPlayerSlots];
    QAI::GroupList force_[kPlayerSlots];
    int32_t points_[kPlayerSlots] = {};
    QV_UI::Font2Ref pointsFont_;
};
