// The strategic map.
#include "screens/strategic_screen.h"

namespace {
constexpr int32_t kStrategicMapId = 11;
}  // namespace

StrategicScreen::StrategicScreen() : MenuScreen("StrategicScreen", kStrategicMapId, false) {}

StrategicScreen& StrategicScreen::Get() {
    static StrategicScreen screen;
    return screen;
}

void StrategicScreen::Build() {
    // stand-in: the strategic map is not built; its window shows nothing.
}
