// Support fire.
#include "battle/support_fire.h"

void AISupportFireQueueC::Clear() {
    // stand-in: no support call schedules anything, so the queue is always empty.
}
