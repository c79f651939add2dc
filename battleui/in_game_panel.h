#pragma once
// The in-battle HUD panel: the player's selection as the input controller,
// the camera and the screens hand it over, its distance readout as order
// plotting drives it, and its window on the in-battle window stack.
#include "simulation/selection.h"
#include "ui/game_window.h"

class InGamePanel : public GameWindowClass {
public:
    static InGamePanel& Get();
    void Open() override;

    // The panel selects the units of the list the drag box made (Control
    // adds them to the selection).
    static void SelectUnits(const QV_AI::SelectList& selection);
    // The panel selects the unit at this slot of the unit table.
    static void SelectUnit(int index);
    // The length in world units of the leg being plotted, shown until
    // hidden.
    static void ShowDistance(float distance);
    static void HideDistance();
    // What the readout shows: whether it is up, and the last distance given.
    static bool IsDistanceShown();
    static float ShownDistance();
    // Once the battle is over the panel takes no more orders.
    static void SetLocked(bool locked);
    static bool IsLocked();
    // Onto the window stack when it is not there, else off it.
    static void Toggle();

private:
    InGamePanel();
};
