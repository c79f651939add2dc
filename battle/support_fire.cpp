// Support fire.
#include "battle/support_fire.h"

#include "battle/scenario.h"

namespace {
bool g_support_left_for_test[3][2] = {};

bool SupportLeft(int32_t kind, int32_t player) {
    return player >= 0 && player < 2 && g_support_left_for_test[kind][player];
}
}  // namespace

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

bool scenario::has_artillery(int32_t player) const {
    // stand-in: no support is held, so none is left unless a test says so.
    return SupportLeft(0, player);
}

bool scenario::has_air_support(int32_t player) const {
    // stand-in: no support is held, so none is left unless a test says so.
    return SupportLeft(1, player);
}

bool scenario::has_naval_support(int32_t player) const {
    // stand-in: no support is held, so none is left unless a test says so.
    return SupportLeft(2, player);
}

void scenario::SetSupportLeftForTest(int32_t kind, int32_t player, bool left) {
    // stand-in: the counts belong to support fire once it is built.
    if (kind >= 0 && kind < 3 && player >= 0 && player < 2) g_support_left_for_test[kind][player] = left;
}
