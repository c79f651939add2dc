// The overlay map of the in-battle interface.
#include "battleui/overlay_map_screen.h"

#include "battle/options.h"

OverlayMapScreen::OverlayMapScreen() : GameWindowClass(true) { SetFlags(QV_UI::WindowShowsCursor); }

OverlayMapScreen& OverlayMapScreen::Get() {
    static OverlayMapScreen map;
    return map;
}

void OverlayMapScreen::Open() {
    // stand-in: the map is not built; its window draws nothing.
    GameWindowClass::Open();
    SetOpen(true);
}

void OverlayMapScreen::WorldToScreen(Vec3&) {
    // stand-in: the map is not drawn yet, so the point keeps its world x and z.
}

bool OverlayMapScreen::IsOverMap(int, int) {
    // stand-in: the map is never on the window stack yet.
    return false;
}

void OverlayMapScreen::ScreenToWorld(Vec3&) {
    // stand-in: the map is never shown, so no screen point is converted.
}

full_group* OverlayMapScreen::PickEnemyGroup(int, int) {
    // stand-in: the map is never shown, so it shows no group icon.
    return nullptr;
}

void OverlayMapScreen::Toggle() {
    // stand-in: the map is not built; only the options' flag flips.
    if (TheOptions) TheOptions->overlay_map_shown = TheOptions->overlay_map_shown ? 0 : 1;
}
