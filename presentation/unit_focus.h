#pragma once
// The units the player points at on the battlefield, for the battle's
// drawing and the in-battle interface: the unit in focus (the order keys
// plot for it, the fire and smoke lines are measured from it and the
// markers take the local side from it) and the unit under the cursor. The
// view's input controller writes both; the focus is null while no
// controller exists, the hovered unit null when none is under the cursor.
class soldier;

extern soldier* FocusedUnit;
extern soldier* HoveredUnit;
