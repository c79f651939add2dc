// The overlay map of the in-battle interface.
#include "battleui/overlay_map_screen.h"

void OverlayMapScreen::WorldToScreen(Vec3&) {
    // stand-in: the map is not drawn yet, so the point keeps its world x and z.
}
