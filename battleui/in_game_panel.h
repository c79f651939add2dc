#pragma once
// The in-battle panel's unit selection as the input controller calls it.

class InGamePanel {
public:
    // The panel shows the selection the drag box made.
    static void SelectUnits();
    // The panel selects the unit at this slot of the unit table.
    static void SelectUnit(int index);
};
