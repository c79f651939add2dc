// Support fire.
#include "battle/support_fire.h"

#include "battle/scenario.h"

void AISupportFireQueueC::Clear() {
    // stand-in: no support call schedules anything, so the queue is always empty.
}

void scenario::process_support_fire() {
    // stand-in: no support call schedules anything, so nothing falls due.
}
