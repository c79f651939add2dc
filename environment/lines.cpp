// The line batches.
#include "environment/lines.h"

LineClass::LineClass() : Renderable(100, "LineClass"), Updateable(2, "LineClass") {}

void LineClass::Render() {
    // stand-in: no lines are batched yet.
}

void LineClass::Update(float) {
    // stand-in: no lines are batched yet.
}

PLineClass::PLineClass() : Renderable(100, "PLineClass"), Updateable(2, "PLineClass") {}

void PLineClass::Render() {
    // stand-in: no polylines are batched yet.
}

void PLineClass::Update(float) {
    // stand-in: no polylines are batched yet.
}
