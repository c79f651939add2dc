// The units the player points at.
#include "presentation/unit_focus.h"

soldier* FocusedUnit = nullptr;
soldier* HoveredUnit = nullptr;
