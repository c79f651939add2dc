// The in-battle interface's seam in the game.
#include "shell/interface_seam.h"

#include "battleui/in_game_panel.h"
#include "battleui/order_plotting.h"
#include "battleui/overlay_map_screen.h"

// Passes the seam's calls on to the order plotting controller, the overlay map and the HUD panel,
// and creates and deletes that controller.
GameInterfaceSeam TheGameInterfaceSeam;

// Without a controller this is false, just as while plotting.
bool GameInterfaceSeam::PlotterIdle() { return TheOrderPlottingController && !TheOrderPlottingController->IsPlotting(); }
void GameInterfaceSeam::OverlayMapPoint(Vec3& point) { OverlayMapScreen::WorldToScreen(point); }
void GameInterfaceSeam::SelectUnit(int32_t unitIndex) { InGamePanel::SelectUnit(unitIndex); }
void GameInterfaceSeam::SelectUnits(const QV_AI::SelectList& groups) { InGamePanel::SelectUnits(groups); }
// Any earlier pointer is overwritten, not deleted, so DeleteWorldObjects must come between two
// calls.
void GameInterfaceSeam::MakeWorldObjects() { TheOrderPlottingController = new OrderPlottingController; }

void GameInterfaceSeam::DeleteWorldObjects() {
    delete TheOrderPlottingController;
    // Null makes a repeated delete harmless.
    TheOrderPlottingController = nullptr;
}
