// The in-battle panel.
#include "battleui/in_game_panel.h"

namespace {
bool g_distance_shown = false;
float g_distance = 0.0f;
}  // namespace

void InGamePanel::SelectUnits(const QV_AI::SelectList&) {
    // stand-in: the panel is not built; it shows no selection.
}

void InGamePanel::SelectUnit(int) {
    // stand-in: the panel is not built; it shows no selection.
}

void InGamePanel::ShowDistance(float distance) {
    // stand-in: the panel is not built; the readout is only kept.
    g_distance_shown = true;
    g_distance = distance;
}

void InGamePanel::HideDistance() {
    // stand-in: the panel is not built; the readout is only kept.
    g_distance_shown = false;
}

bool InGamePanel::IsDistanceShown() { return g_distance_shown; }

float InGamePanel::ShownDistance() { return g_distance; }
