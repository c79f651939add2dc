// The battle's marker objects.
#include "presentation/markers.h"

MarkerElementController* TheMarkerElementController = nullptr;
MarkerFactory* TheMarkerFactory = nullptr;
SoldierDataGraphicsController* TheSoldierDataGraphicsController = nullptr;
OrderMarkersClass* TheOrderMarkers = nullptr;

MarkerElementController::MarkerElementController()
    : Renderable(-10, "MarkerElementController"), Updateable(0, "MarkerElementController") {}

void MarkerElementController::Render() {
    // stand-in: no marker elements exist yet, so none is drawn.
}

void MarkerElementController::Update(float) {
    // stand-in: no marker elements exist yet, so none moves.
}

MarkerFactory::MarkerFactory() : Renderable(-9, "MarkerFactory"), Updateable(0, "MarkerFactory") {}

void MarkerFactory::Render() {
    // stand-in: the factory makes no markers yet.
}

void MarkerFactory::Update(float) {
    // stand-in: the factory makes no markers yet.
}

SoldierDataGraphicsController::SoldierDataGraphicsController()
    : Renderable(-8, "SoldierDataGraphics"), Updateable(0, "SoldierDataGraphics") {}

void SoldierDataGraphicsController::Render() {
    // stand-in: no soldier markers are drawn yet.
}

void SoldierDataGraphicsController::Update(float) {
    // stand-in: no soldier markers are kept yet.
}

OrderMarkersClass::OrderMarkersClass() : Renderable(-7, "OrderMarkers"), Updateable(0, "OrderMarkers") {}

void OrderMarkersClass::Render() {
    // stand-in: no order markers are drawn yet.
}

void OrderMarkersClass::Update(float) {
    // stand-in: no order markers are kept yet.
}
