#pragma once
// The in-battle HUD panel: the strip along the bottom of the screen (0, 619)
// to (1024, 768) with the battle-control and support buttons, the group
// monitors of the local side (group_monitors.cpp), the soldier slots of the
// primary group (soldier_monitor.cpp), the distance readout, the caption,
// the battle clock and the weather.
//
// It is also the one place that changes the player's selection
// (TheSelection): its own monitor and soldier clicks, the input
// controller's unit clicks and drag boxes, the camera's group keys and the
// overlay map's group buttons all go through it, so the selection, the HUD
// and the input controller's focus unit always agree. Interface code of
// this machine: it reads the battle and changes nothing of it.
#include <cstdint>
#include <map>
#include <memory>

#include "core/string.h"
#include "simulation/selection.h"
#include "ui/game_window.h"

class full_group;
class soldier;

class InGamePanel : public GameWindowClass {
public:
    static constexpr int MonitorCount = 20;
    static constexpr int LightsPerMonitor = 12;
    static constexpr int SlotCount = 12;
    // The seven battle-control gadgets at the head of the gadget list.
    enum Control : int32_t { Surrender, Start, OverlayMap, Briefing, AirSupport, ArtillerySupport, NavalSupport };

    static InGamePanel& Get();

    bool HandleInput(float seconds) override;
    void Render() override;
    void Update(float seconds) override;
    // Builds everything once; nothing while already open.
    void Open() override;
    void Close() override;

    // Selects the units of the list a drag box made (Control merges them
    // into the selection, else they replace it); an empty list changes
    // nothing.
    static void SelectUnits(const QV_AI::SelectList& selection);
    // Selects the group of the unit at this slot of the unit table (a
    // vehicle's unit stands for the man listed after it); Control adds or
    // removes the group. Indices outside the table are ignored.
    static void SelectUnit(int index);
    // The length in world units of the leg being plotted, shown until
    // hidden.
    static void ShowDistance(float distance);
    static void HideDistance();
    static bool IsDistanceShown();
    static float ShownDistance();
    // Once the battle is over the panel takes no more input.
    static void SetLocked(bool locked);
    static bool IsLocked();
    // Onto the window stack when it is not there, else asked to close.
    static void Toggle();

    // A click on group monitor n (0-19); the overlay map's group buttons
    // come here with the same numbers.
    void OnGroupMonitorClicked(int32_t monitor);
    // A click on soldier button n (0-11).
    void OnSoldierButtonClicked(int32_t slot);

    // Selection steps; each keeps the selectors in line.
    void AddGroup(int32_t group);
    void RemoveGroup(int32_t group);
    // Adds an unselected group; removes a selected one only while another
    // stays selected.
    void ToggleGroup(int32_t group);
    void SelectMonitorGroup(int32_t monitor);
    void ToggleMonitorGroup(int32_t monitor);
    void RefreshGroupCaption();
    // The frame around the selected soldier's slot; none when no slot
    // shows him.
    void PlaceSoldierFrame();
    // Pushes the orders menu for a fit or wounded focus unit while the
    // options ask for it after each selection; true when it did.
    bool OpenOrdersMenuOnSelection();
    // The camera follows the focus unit's group (or the unit); false when
    // it does not.
    bool FollowGroup();
    bool FollowUnit();
    void UpdateBlink(float seconds);

    // Group monitors.
    void BuildGroupMonitors();
    void ClearGroupMonitors();
    void RefreshSelectors();
    int32_t GroupOfMonitor(int32_t monitor) const;
    int32_t MonitorOfGroup(int32_t group) const;

    // Soldier slots.
    void BuildSoldierMonitors();
    void ClearSoldierSlots();
    void RefreshSoldierSlots();
    void UpdateFocusUnit();
    int32_t UnitOfSlot(int32_t slot) const;
    int32_t SlotOfUnit(int32_t unit) const;

    // What tests and the overlay map read.
    bool GetBlinkPhase() const { return blinkPhase_; }
    const QV_Util::String& GetCaption(int line) const { return line == 0 ? caption1_ : caption2_; }
    QV_UI::Gadget* MonitorGadget(int kind, int32_t monitor) const;
    QV_UI::Gadget* SoldierLight(int32_t monitor, int32_t light) const;
    QV_UI::Gadget* SlotGadget(int kind, int32_t slot) const;
    QV_Util::Bitmap* GetSoldierFrame() const { return soldierFrame_.Get(); }
    bool IsSoldierFramePlaced() const { return framePlaced_; }
    // The image index of a weapon display code in the weapon icons, -1 when
    // the code has none.
    int32_t WeaponImageOf(int32_t displayCode) const;

    // The monitor gadget kinds, in the order of the monitor arrays.
    enum MonitorKind : int { MonitorFrame, MonitorIcon, MonitorOrder, MonitorStatus, MonitorWarning, MonitorSelector };
    // The slot gadget kinds, in the order of the slot arrays.
    enum SlotKind : int {
        SlotButton, SlotMorale, SlotHealth, SlotWeapon, SlotAmmo, SlotRank, SlotGrenade, SlotSmoke, SlotSpecial
    };

private:
    InGamePanel();
    void BuildControls();
    void CheckSupportButtons();
    void FollowBattleStart();
    void HandleControlClicks();
    void RenderTexts();
    void RefreshMonitors();
    void RefreshSlots();
    void RenderSlotTexts();
    bool Follow(int32_t mode);
    // The top-left corner of soldier slot n (0-11).
    static void SlotPoint(int32_t slot, int32_t& x, int32_t& y);
    // A plain gadget on the rectangle.
    static QV_UI::Gadget* NewGadget(const QV_UI::Rect& rect);
    // The unit or group of a table slot the battle counts; null for an
    // index outside it or an empty slot.
    static soldier* UnitAt(int32_t index);
    static full_group* GroupAt(int32_t index);
    // The primary group changed: caption and slots follow.
    void PrimaryChanged();

    bool distanceShown_ = false;
    float distance_ = 0;
    int32_t localSide_ = 0;
    bool locked_ = false;
    bool blinkPhase_ = false;
    int32_t blinkClock_ = 0;
    int32_t monitorGroups_[MonitorCount];
    QV_UI::GadgetRef monitorGadgets_[6][MonitorCount];
    int32_t slotUnits_[SlotCount];
    QV_UI::GadgetRef slotGadgets_[9][SlotCount];
    QV_Util::String slotNames_[SlotCount];
    QV_UI::GadgetRef soldierLights_[MonitorCount * LightsPerMonitor];
    QV_Util::String caption1_, caption2_;
    QV_UI::BitmapRef soldierFrame_;
    bool framePlaced_ = false;
    std::unique_ptr<std::map<int32_t, int32_t>> weaponIcons_;
};
