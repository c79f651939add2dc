#pragma once
// A fire team or crew inside a group: a plain record in the battle's team
// table, chained into the battle's team list and its group's team list. It
// turns its group's orders into moves, facings and fire of its members, and
// carries the vehicle or gun its members crew.
#include <cstdint>

#include "environment/geometry.h"
#include "simulation/full_group.h"
#include "simulation/orders.h"

class soldier;
class vehicle;

constexpr int MaxTeamMembers = 30;

// Team task states.
constexpr int32_t TeamTaskMoving = 13;
constexpr int32_t TeamTaskAttacking = 14;

// The team's current task, for the interface and the computer player.
struct team_task {
    int32_t state = 0;
    Vec3 target_point = {0, 0, 0};
    int32_t target_team = -1;
    int32_t target_side = -1;
};

class team {
public:
    team() = default;
    team(const team&) = delete;
    team& operator=(const team&) = delete;

    int32_t in_use = 1;
    // Index block; the ten entries from `index` on are copied into members.
    int32_t index = -1;          // slot in the team table
    int32_t group = -1;
    int32_t group_entry = -1;
    int32_t vehicle_index = -1;  // slot of its vehicle record, -1 for infantry
    int32_t further_entry = -1;
    int32_t side = -1;
    int32_t owning_player = -1;
    int32_t army_code = -1;
    int32_t type_index = -1;
    int32_t role_index = -1;
    int32_t index_tail[3] = {-1, -1, -1};

    int32_t vehicle_kind = 0;  // 1-3: a vehicle team
    group_waypoint waypoints[GroupWaypoints];
    int32_t waypoint_count = 0;
    team* next_team = nullptr;       // the battle's chain, creation order
    team* next_in_group = nullptr;   // its group's chain
    soldier* first_member = nullptr; // chained through soldier::next_in_team
    int32_t quality_class = 0;       // the group type's value 6
    int32_t category = 0;            // the group type's value 7
    uint8_t armed = 0;               // a member holds a primary weapon

    // Engagement record.
    uint8_t engaged = 0;
    Vec3 enemy_point = {0, 0, 0};
    float facing = -1.0f;
    int32_t last_engagement_ms = -60000;

    Vec3 centre = {0, 0, 0};
    Vec3 destination = {0, 0, 0};
    Vec3 start_position = {-1.0f, 0, 0};
    uint8_t centre_valid = 1;

    int32_t member_slots[MaxTeamMembers] = {};
    soldier* ordered_members[MaxTeamMembers] = {};
    int32_t ordered_count = 0;
    vehicle* team_vehicle = nullptr;
    int32_t armour_class = 0;

    // Set-up record.
    char setup_name[28] = "Unknown";
    int32_t setup_type_row = -1;
    int32_t setup_lists[2][GroupSlotLists] = {};
    int32_t setup_values[4] = {};

    int32_t status = GroupInPlay;
    team_task task;
    int32_t member_count = 0;
    AIGroupOrderList orders;

    bool is_vehicle_team() const { return vehicle_kind >= 1 && vehicle_kind <= 3; }

    // Life cycle and membership.
    void reset_for_group(int32_t slot);
    void clear_setup_record();
    // Appends the unit; a new one is reset for the battle and named (from
    // the template man of the same type when given). The new member count,
    // or -1 when the team is full.
    int32_t add_unit(int32_t unit_slot, bool fresh, const soldier* template_unit);
    bool create_vehicle(int32_t vehicle_id);
    void board_vehicle();
    void finish_setup();
    void eliminate();
    void surrender();

    // Position.
    void update_centre();
    void update() { update_centre(); }
    void deploy_in_formation();
    float update_enemy_bearing(const Vec3& point);

    // Orders from the group: the append rule of the dispatcher.
    bool add_move_order(bool append, int32_t kind, int32_t value, const Vec3& offset);
    bool add_point_fire_order(bool append, int32_t kind, int32_t value, const Vec3& point);
    bool add_group_fire_order(bool append, int32_t kind, int32_t value, int32_t target_group);
    bool add_defend_order(bool append, int32_t kind, int32_t value, int32_t facing, int32_t range, int32_t arc);

    void start_move(int32_t kind, int32_t base_delay);
    void defend_at(const Vec3& point, int32_t range);
    void attack(const Vec3* point, soldier* target);
    bool fire_smoke_at(const Vec3& point);
    bool smoke_in_range(const Vec3& point, int32_t& shortfall) const;
    void copy_waypoints_to_units();
    int32_t report_to_group(soldier* unit, int32_t event);
    void order_members();

    // Queries.
    bool first_fire_ranges(int32_t& minimum, int32_t& maximum) const;
    int32_t longest_range_weapon(int32_t& minimum, int32_t& maximum) const;
    // True when a fit or wounded member has a clear view of the point; the
    // distance is that member's, in whole units. The members' sight state
    // is left as it was (the display asks, on one machine only).
    bool can_see_point(const Vec3& point, int32_t& distance) const;

private:
    bool appends(bool append) const;
    full_group* own_group() const;
};

// What a team asks of its members. Tests put recording doubles here; the
// entries call the unit's own operations otherwise.
struct member_requests {
    void (*start_move)(soldier& unit, const Vec3& point, int32_t pace, int32_t random_range, int32_t base_delay);
    void (*surrender)(soldier& unit);
    void (*turn_toward)(soldier& unit, const Vec3& point, int32_t mode);
    void (*deploy_at)(soldier& unit, const Vec3& point, float facing);
    // True when the unit fires; `special` the unit used its slot 3.
    bool (*fire_at_unit)(soldier& unit, soldier& target, bool allow_special, bool& special);
    bool (*fire_at_location)(soldier& unit, const Vec3& point, bool smoke);
    bool (*can_fire_smoke_at)(const soldier& unit, float distance);
    float (*best_smoke_range)(const soldier& unit);
    soldier* (*pick_target)(soldier& unit, full_group& target_group);
    void (*take_hit)(soldier& unit, int32_t level);
};
extern member_requests MemberRequests;
// The entries that call the units' own operations.
member_requests default_member_requests();

