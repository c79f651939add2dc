// Support fire.
#include "battle/support_fire.h"

#include "battle/scenario.h"

void AISupportFireQueueC::Clear() {
    // stand-in: no support call schedules anything, so the queue is always empty.
}

void scenario::process_support_fire() {
    // stand-in: no support call schedules anything, so nothing falls due.
}

bool scenario::request_artillery_support(const QV_Net::OrderSupport&) {
    // stand-in: no support is held, so no strike is accepted.
    return false;
}

bool scenario::request_air_support(const QV_Net::OrderSupport&) {
    // stand-in: no support is held, so no strike is accepted.
    return false;
}

bool scenario::request_naval_support(const QV_Net::OrderSupport&) {
    // stand-in: no support is held, so no strike is accepted.
    return false;
}
