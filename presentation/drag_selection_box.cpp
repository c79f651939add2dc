// The box the player drags on the ground to select groups.
#include "presentation/drag_selection_box.h"

bool DragSelectionBox::IsHidden() {
    // stand-in: the box has no model; it stays hidden.
    return true;
}

void DragSelectionBox::Show() {
    // stand-in: the box has no model to show.
}

void DragSelectionBox::Hide() {
    // stand-in: the box has no model to hide.
}

void DragSelectionBox::SetStartCorner(const Vec3&) {
    // stand-in: the box keeps no corners.
}

void DragSelectionBox::SetEndCorner(const Vec3&) {
    // stand-in: the box keeps no corners.
}

void DragSelectionBox::Update(float) {
    // stand-in: the box has no model to fit to the ground.
}
