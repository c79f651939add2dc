#pragma once
// The simulation's per-tick entry points as the shell's tick calls them.
#include <cstdint>

class soldier {
public:
    soldier* next_in_battle = nullptr;
    int unit_class = -1;  // -1: no unit in this slot
    int status = 0;
    int condition = 0;    // 6 surrendered
    uint8_t aboard_vehicle = 0;
    uint8_t spotted = 0;

    void spot_enemies();
    void update();
    void update_follow_camera();
};

void update_rounds_in_flight();

namespace movement_grid {
void rebuild_occupancy();
}
namespace countdown_timer_pool {
void update();
}
