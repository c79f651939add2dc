#pragma once
// The in-battle panel's unit selection as the input controller calls it,
// and its distance readout as order plotting drives it.

#include "simulation/selection.h"

class InGamePanel {
public:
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
};
