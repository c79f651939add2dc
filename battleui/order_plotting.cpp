// The order plotting controller.
#include "battleui/order_plotting.h"

OrderPlottingController* TheOrderPlottingController = nullptr;

bool OrderPlottingController::IsPlotting() const {
    // stand-in: no order kind can be chosen yet, so nothing is being plotted.
    return false;
}

OrderPlottingController::OrderPlottingController()
    : Renderable(-6, "OrderPlotting"), Updateable(0, "OrderPlotting") {}

void OrderPlottingController::Render() {
    // stand-in: no order is being plotted, so no line or marker is drawn.
}

void OrderPlottingController::Update(float) {
    // stand-in: no order is being plotted, so nothing follows the cursor.
}
