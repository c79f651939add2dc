// The in-battle panel.
#include "battleui/in_game_panel.h"

void InGamePanel::SelectUnits(const QV_AI::SelectList&) {
    // stand-in: the panel is not built; it shows no selection.
}

void InGamePanel::SelectUnit(int) {
    // stand-in: the panel is not built; it shows no selection.
}
