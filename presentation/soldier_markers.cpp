// The markers drawn on soldiers.
#include "presentation/soldier_markers.h"

SoldierDataGraphicsController* TheSoldierDataGraphicsController = nullptr;

SoldierDataGraphicsController::SoldierDataGraphicsController()
    : Renderable(-8, "SoldierDataGraphics"), Updateable(0, "SoldierDataGraphics") {}

void SoldierDataGraphicsController::Render() {
    // stand-in: no soldier markers are drawn yet.
}

void SoldierDataGraphicsController::Update(float) {
    // stand-in: no soldier markers are kept yet.
}

void SoldierDataGraphicsController::ReleaseFrameElements() {
    // stand-in: no soldier marker collects elements for the frame yet.
}
