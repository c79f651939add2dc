#pragma once
// A unit as the shell's tick and input see it.
#include <cstdint>

class Collideable;

class soldier {
public:
    soldier* next_in_battle = nullptr;
    int unit_class = -1;  // -1: no unit in this slot
    int status = 0;
    int condition = 0;    // 6 surrendered
    uint8_t aboard_vehicle = 0;
    uint8_t spotted = 0;
    int side = 0;         // 0 or 1
    int index = 0;        // slot in the unit table

    void spot_enemies();
    void update();
    void update_follow_camera();
};

// The unit whose current model is this collideable; null for none.
soldier* UnitOfModel(Collideable* model);
