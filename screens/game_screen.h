#pragma once
// GameScreen: the scenario selection, the first step on the road into every
// battle. The player picks the kind of mission (battle, operation or
// campaign, new or saved), a file from the list and the set-up values of the
// options record; the selected file is loaded at once as the current
// campaign, which the jump-map picture, Next and Map View refer to. Next
// leads to the strategic map, Map View to the map view, Back to the main
// menu (in two-player play to the lobbies). The options file is written
// whenever the screen closes.
//
// The list is the installation's own folder, sorted without regard to case,
// so every machine lists the same names in the same order. A save game is
// outside input: it is read only through the checked archive, which builds
// no class a save game does not hold, and the checked readers of the
// campaign and the options.
//
// On a two-player client (local player 1) the screen shows the host's
// choices read-only; only Next and Back work.
#include <cstdint>

#include "core/string.h"
#include "screens/menu_screen.h"

class GameScreen : public MenuScreen {
public:
    // The gadgets by id, which is also their drawing order.
    enum Gadgets : int32_t {
        AlliedSide, AxisSide, Handicap0, Handicap1,
        NoRandomSpread, NoMoraleChanges, AllUnitsVisible, CaptureEndsBattle,
        Realism, FireLevel, FireLevelUp, FireLevelDown,
        ArtilleryTime, ArtilleryUp, ArtilleryDown,
        AirTime, AirUp, AirDown,
        NavalTime, NavalUp, NavalDown,
        BackButton, NextButton, GameSpeed, FileList, PageUp, PageDown,
        AutoPause, AutoPauseInterval, IntervalUp, IntervalDown, OrdersWhilePaused,
        TimeLimit, JumpMap, MapViewButton, MissionType, SavedSwitch,
        GadgetCount
    };
    static constexpr int32_t MaxFiles = 100;

    static GameScreen& Get();

    // The file names of the options' mask, cut before their last '.'.
    void FillFileList();
    // The visible rows of the list, the selected name in red.
    void DrawFileList();
    // The selected file (or save game) becomes the current campaign.
    void LoadSelection();
    // Every setting gadget from the options, the players' sides, the jump
    // map, and the net manager's time limit and turn length.
    void RefreshGadgets();
    // Next and Map View are enabled only with names in the list.
    void UpdateProceedButtons();

    int32_t GetSelectedRow() const { return selectedRow_; }
    int32_t GetFirstVisibleRow() const { return firstVisibleRow_; }
    int32_t GetFileCount() const { return fileCount_; }
    const QV_Util::String& GetFileName(int32_t row) const { return fileNames_[row]; }
    // Rows that fit in the list with the list font; set at every opening.
    static int32_t VisibleRows;

protected:
    void Build() override;
    void Unbuild() override;
    bool OnInput() override;
    bool RenderText() override;
    GameWindowClass* NextScreen() override;

private:
    GameScreen();

    // The row pitch of the list in pixels (unrounded).
    double RowPitch() const;
    // True while a readable save game is selected: its set-up stands.
    bool SettingsLocked() const;
    bool Barred() const { return client_ || SettingsLocked(); }

    void BuildGadgets();
    void BuildSideAndRealism();
    void BuildSupportTimes();
    void BuildListAndPauses();
    void BuildMissionAndLimits();

    void SelectRow(int32_t row);
    void ClickList();
    void PageListUp();
    void PageListDown();
    void ArrowKeys();
    void RestartList();

    void ChooseSide(int32_t side);
    void ToggleAid(int32_t gadget);
    void StepFireLevel(int32_t step);
    void StepSupportUp(int32_t kind);
    void StepSupportDown(int32_t kind);
    void TakeTypedSupportTime(int32_t kind);
    void ToggleAutoPause();
    void StepIntervalUp();
    void StepIntervalDown();
    void PickTimeLimit();
    void PickMissionType();
    void ToggleSaved();

    void StartLeaving();
    void PressBack();
    void PressNext();
    void PressMapView();

    void ShowFireLevel();
    void ShowInterval();
    void ShowRealism();
    void ShowSupportTime(int32_t kind);

    bool nextChosen_ = false;
    bool backChosen_ = false;
    bool mapViewChosen_ = false;
    bool client_ = false;
    int32_t selectedRow_ = 0;
    int32_t firstVisibleRow_ = 0;
    int32_t fileCount_ = 0;
    QV_Util::String fileNames_[MaxFiles];
};
