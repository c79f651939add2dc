#pragma once
// The player's selection of groups.

// Selects the own groups inside the drag box.
void select_units_in_box();
