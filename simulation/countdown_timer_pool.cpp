// Timed callbacks of the battle.
#include "simulation/countdown_timer_pool.h"

#include "battlefield/sector_map.h"

countdown_timer_pool CountdownTimers;

namespace {

constexpr int32_t OwnerPassPeriod = 2000;

void run_owner_pass(int32_t) {
    if (TheSectorMap) TheSectorMap->update_all_owners();
}

}  // namespace

void countdown_timer_pool::init_templates() {
    for (countdown_template& t : templates) t = countdown_template{};
    templates[0] = {true, OwnerPassPeriod, run_owner_pass, true};
}

int32_t countdown_timer_pool::start(int32_t t) {
    if (t < 0 || t >= Templates || !templates[t].defined) return -1;
    for (int32_t i = 0; i < Slots; ++i) {
        countdown_slot& s = slots[i];
        if (s.id != -1) continue;
        s = {i, templates[t].period, templates[t].callback, templates[t].repeat, t};
        ++active_count;
        return i;
    }
    return -1;
}

void countdown_timer_pool::update(int32_t step_ms) {
    for (countdown_slot& s : slots) {
        if (s.id == -1) continue;
        s.ms_left -= step_ms;
        if (s.ms_left >= 0) continue;
        if (s.callback) s.callback(0);
        if (s.repeat) {
            s.ms_left = templates[s.template_index].period;
        } else {
            s = countdown_slot{};
            --active_count;
        }
    }
}
