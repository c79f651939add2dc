// The order plotting controller.
#include "battleui/order_plotting.h"

OrderPlottingController* TheOrderPlottingController = nullptr;

bool OrderPlottingController::IsPlotting() const {
    // stand-in: no order kind can be chosen yet, so nothing is being plotted.
    return false;
}
