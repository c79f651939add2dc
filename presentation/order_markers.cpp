// The current orders of the selected groups.
#include "presentation/order_markers.h"

OrderMarkersClass* TheOrderMarkers = nullptr;

OrderMarkersClass::OrderMarkersClass() : Renderable(-7, "OrderMarkers"), Updateable(0, "OrderMarkers") {}

void OrderMarkersClass::Render() {
    // stand-in: no order markers are drawn yet.
}

void OrderMarkersClass::Update(float) {
    // stand-in: no order markers are kept yet.
}
