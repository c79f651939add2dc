// The battlefield map view.
#include "screens/map_screen.h"

namespace {
constexpr int32_t kMapScreenId = 10;
}  // namespace

MapScreen::MapScreen() : MenuScreen("MapScreen", kMapScreenId, false) {}

MapScreen& MapScreen::Get() {
    static MapScreen screen;
    return screen;
}

void MapScreen::Build() {
    // stand-in: the map view is not built; its window shows nothing.
}
