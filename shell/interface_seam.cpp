// The in-battle interface's seam in the game.
#include "shell/interface_seam.h"

#include "battleui/order_plotting.h"
#include "battleui/overlay_map_screen.h"

GameInterfaceSeam TheGameInterfaceSeam;

bool GameInterfaceSeam::PlotterIdle() { return TheOrderPlottingController && !TheOrderPlottingController->IsPlotting(); }
void GameInterfaceSeam::OverlayMapPoint(Vec3& point) { OverlayMapScreen::WorldToScreen(point); }
