#pragma once
// A unit of a running battle: a man, or the unit that stands for a gun or
// vehicle with its crew. Held in the unit table and reached by its slot.
#include <cstdint>

#include "battlefield/data_base.h"
#include "environment/geometry.h"
#include "simulation/orders.h"

class Collideable;

// Positions of the career record (`facts`) that unit creation sets.
constexpr int FactsSide1Type = 15;  // 1 for unit ids of 12000 and more
constexpr int FactsUnitClass = 17;  // row of the unit's type (a vehicle unit: of its vehicle type); -1 none
constexpr int FactsUnitCode = 18;   // data-base id of the unit (a vehicle unit: the vehicle id)

class soldier {
public:
    soldier();
    virtual ~soldier();
    soldier(const soldier&) = delete;
    soldier& operator=(const soldier&) = delete;

    // Slots in the battle's tables, -1 none.
    int32_t index = -1;
    int32_t team = -1;
    int32_t group = -1;
    int32_t side = -1;  // 0 or 1

    int32_t aboard_vehicle = 0;  // 1: a crewman riding in his team's vehicle
    int32_t vehicle_kind = 0;    // 0 a man, 1 a gun, 2 a vehicle that drives (1-3: a vehicle unit)

    FactsTemplate facts;         // the career record, a copy of the type's template
    UnitTypeRecord unit_record;  // a copy of the unit's type record
    float eye_height[4] = {};    // eye height above the position by stance 0-3

    // Slots 0-2: weapon-slot record indices (-1 empty); 3 grenades, 4 hands.
    int32_t weapon_slots[5] = {-1, -1, -1, -1, -1};

    Vec3 position = {0, 0, 0};
    int32_t status = 0;
    int32_t health = 0;  // 1 fit, 2 wounded, 3 incapacitated, 4 dead
    int32_t condition = 0;  // 6 surrendered
    uint8_t visible = 0;    // shown to the local player
    uint8_t spotted = 0;
    float camera_distance = 0;  // from the camera at the last marker pass
    AIGroupOrderList orders;

    // Chains of the battle, the team, the group, the marker list and the two
    // per-side unit lists (entry s for side s).
    soldier* next_in_battle = nullptr;
    soldier* next_in_team = nullptr;
    soldier* next_in_group = nullptr;
    soldier* next_marker = nullptr;
    soldier* side_list_links[8] = {};

    bool is_vehicle_unit() const { return vehicle_kind >= 1 && vehicle_kind <= 3; }
    // The player's current slot while the unit follows the player's orders
    // and that slot holds one; otherwise its own order.
    AIGroupOrder get_current_order() const;

    void spot_enemies();
    void update();
    void update_follow_camera();
};

// The unit whose current model is this collideable; null for none.
soldier* UnitOfModel(Collideable* model);
