// Tracers.
#include "environment/tracers.h"

TracerControllerClass::TracerControllerClass() : Renderable(-889, "Tracers"), Updateable(0, "Tracers") {}

void TracerControllerClass::Render() {
    // stand-in: no tracer is ever fired.
}

int TracerControllerClass::Query() {
    // stand-in: no tracer is ever fired, so the counter stays 0.
    return 0;
}

void TracerControllerClass::Update(float) {
    // stand-in: no tracer is ever fired.
}

void TracerControllerClass::StopAll() {
    // stand-in: no tracer is ever fired, so none is in flight.
}
