// The in-battle panel.
#include "battleui/in_game_panel.h"

#include "battleui/in_game_windows.h"

namespace {
bool g_distance_shown = false;
float g_distance = 0.0f;
bool g_locked = false;
}  // namespace

InGamePanel::InGamePanel() : GameWindowClass(true) { SetFlags(QV_UI::WindowShowsCursor); }

InGamePanel& InGamePanel::Get() {
    static InGamePanel panel;
    return panel;
}

void InGamePanel::Open() {
    // stand-in: the panel is not built; its window draws nothing.
    GameWindowClass::Open();
    SetOpen(true);
}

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

void InGamePanel::SetLocked(bool locked) {
    // stand-in: the panel is not built; the lock is only kept.
    g_locked = locked;
}

bool InGamePanel::IsLocked() { return g_locked; }

void InGamePanel::Toggle() {
    // stand-in: the panel is not built; only its window comes and goes.
    ToggleOnWindowStack(Get());
}
