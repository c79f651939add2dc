#pragma once
// A tactical group of a running battle: its teams and units live in the
// battle's tables and are chained to it. The group is built from a group
// type, keeps its centre, counts, strength and order permissions, and is the
// unit of command.
//
// Archive form after the object part: int32 version (written 0), int32 type
// code, int32 group index (-1 to 279, else the archive fails), int32
// strength count (0 to 13, else the archive fails: the survivor record reads
// that many soldiers after the group).
#include <cstdint>

#include "core/object.h"
#include "core/stopwatch.h"
#include "environment/geometry.h"
#include "simulation/orders.h"

class team;
class soldier;
class vehicle;
struct order_record;

struct group_waypoint {
    Vec3 point = {0, 0, 0};
    int32_t move_kind = 1;
    int32_t extra[2] = {0, 0};
};

constexpr int GroupWaypoints = 40;
constexpr int GroupSlotLists = 30;
constexpr int GroupTypeNameChars = 27;

// Group status values.
constexpr int32_t GroupInPlay = 0;
constexpr int32_t GroupSurrendered = 2;
constexpr int32_t GroupVehicleKnockedOut = 3;
constexpr int32_t GroupEliminated = 5;

class full_group : public QV_Util::Object {
    QV_DECLARE_FACTORY_CLASS(full_group)

public:
    full_group();
    // Carries a group out of a battle: everything but the object part, the
    // chain links, the waypoints and the order list, which start afresh.
    full_group(const full_group& other);
    full_group& operator=(const full_group&) = delete;
    ~full_group() override;

    void Read(QV_Util::Archive& archive) override;
    void Write(QV_Util::Archive& archive) const override;
    int32_t GetMemorySize() const override;
    int32_t GetStreamSize() const override;
    // XOR of the bytes of an archive holding this group alone.
    uint8_t GetChecksum() const override;

    // Before a battle is built: set-up record, status, links and counts.
    void reset_links();
    // Builds teams, units and vehicle from the group type with this code;
    // 1 when built, 0 when refused (nothing allocated, type row -1). The
    // template's men (when it is of the same type) lend their careers.
    int32_t build_from_data_base(int32_t type_code, const full_group* template_group);
    void add_team(int32_t team_slot);
    int32_t add_unit(int32_t unit_slot);

    void update_centre();
    // The centre update_centre would store, stored nowhere; false for a
    // group without teams.
    bool centre_now(Vec3& out, bool& valid_teams) const;
    // The group's periodic decision step, run by the battle's thinking budget.
    void think();
    void init_strength();
    void update_counts();
    void update_permissions();

    // A point toward the target group for the computer player's moves.
    bool point_toward_group(int32_t target, Vec3& out) const;
    bool smoke_in_range(const Vec3& point, int32_t& shortfall) const;
    // Whether one of its teams observes the point, asking each in turn; the
    // distance is the smallest a team reports, 10000 when none does. Only
    // the display asks: the units are left as they were.
    bool can_see_point(int32_t& distance, const Vec3& point) const;
    void get_type_name(char* out) const;  // out holds 28 bytes

    // What the group makes of a member's report (0 arrived, 1 under fire,
    // 4 wounded, 9 fire order finished): the reaction the unit queues, or -1.
    int32_t on_member_report(soldier* unit, int32_t event);
    // The side's front direction (x, 0, z), toward the enemy, as the side's
    // first player last planned it.
    static Vec3 front_direction(int32_t side);

    bool is_infantry() const;  // category below 8 or 17
    int32_t category() const;  // the type's value 7, -1 without a type

    // Identity and links.
    int32_t archive_version = -1;
    full_group* next_group = nullptr;  // the battle's chain, creation order
    team* first_team = nullptr;        // chained through team::next_in_group
    soldier* first_unit = nullptr;     // chained through soldier::next_in_group
    int32_t index = -1;  // slot in the group table
    int32_t side = -1;
    int32_t owning_player = -1;
    int32_t group_entry = -1;  // the fourth index entry, copied to teams and units
    int32_t army_code = -1;
    int32_t type_index = -1;
    int32_t role_index = -1;
    int32_t index_tail[2] = {-1, -1};

    // Movement.
    group_waypoint waypoints[GroupWaypoints];
    int32_t waypoint_count = 0;
    Vec3 centre = {0, 0, 0};
    uint8_t centre_valid = 1;
    Vec3 destination = {0, 0, 0};
    Vec3 start_position = {-1.0f, 0, 0};

    // Type and set-up record.
    char type_name[28] = "Unknown";
    int32_t type_row = -1;
    int32_t type_code = -1;
    int32_t slot_lists[2][GroupSlotLists];
    int32_t setup_values[4] = {};

    // Counts and condition.
    vehicle* group_vehicle = nullptr;
    Stopwatch under_fire_watch;
    int32_t under_fire_period = 0;
    int32_t team_count = 0;
    int32_t member_count = 0;
    int32_t status = GroupInPlay;
    int32_t strength_count = 0;
    int32_t active_count = 0;
    int32_t alive_count = 0;
    int32_t movement_values[2] = {};
    int32_t highest_stance = 0;
    int32_t average_morale = 0;
    int32_t strength = 0;
    int32_t initial_strength = 0;
    int32_t condition = 0;
    int32_t armour_class = 0;  // of its vehicle

    // Order permissions.
    uint8_t may_attack = 1;  // kinds 7 and 8
    uint8_t may_smoke = 1;   // kind 6
    uint8_t may_move = 1;    // kinds 0-2

    // Display only: no step of the battle decides by these, and the state
    // list leaves them out (the two machines differ there). The group's
    // visibility on the maps (3 while a member outside a vehicle is seen by
    // the local player); the selection ring's phase (0-4), advanced as its
    // markers are drawn.
    int32_t visibility = 0;
    int32_t ring_phase = 0;

    // Engagement record.
    uint8_t engaged = 0;
    Vec3 enemy_point = {0, 0, 0};
    team* attacker_team = nullptr;
    float enemy_bearing = -1.0f;
    int32_t under_fire = 0;
    full_group* focus_group = nullptr;
    int32_t last_engagement_ms = -60000;
    // Since when no man of the group could fire on the group its player's
    // attack order names (game clock); -1 while one can or it holds none.
    int32_t fire_unable_since_ms = -1;
    // The last engagement is less than 30 s of game clock ago.
    bool engaged_lately() const;
    // A man in play whose move ended short of his place, where his path
    // search found no nearer way.
    bool member_ended_short() const;
    // With such a man, the group's centre is more than 5 from where its
    // move sent it: the move is over, but not at its objective.
    bool short_of_objective();

    AIGroupOrderList orders;

    // Order dispatch and the group's own decisions (order_dispatch.cpp,
    // group_decisions.cpp).
    // One order of each kind; false when a group addressed could not take it.
    static bool apply_move_order(const order_record& order);
    static bool apply_defend_order(const order_record& order);
    static bool apply_attack_location_order(const order_record& order);
    static bool apply_attack_group_order(const order_record& order);
    // One order to every team and every fit or wounded unit; true when all
    // took it (each is asked even after a refusal). A move goes to each
    // receiver's own place (or last move point) plus the offset.
    bool pass_move_order(bool append, int32_t kind, int32_t value, const Vec3& point, const Vec3& offset);
    bool pass_defend_order(bool append, int32_t kind, int32_t value, int32_t facing, int32_t range, int32_t arc);
    bool pass_point_fire_order(bool append, int32_t kind, int32_t value, const Vec3& point);
    bool pass_group_fire_order(bool append, int32_t kind, int32_t value, int32_t target_group);
    // The flag on the group's list, its teams' and its active units'.
    void set_follow_player_orders(uint8_t flag);
    void set_arrived(Arrival flag);

    // The player's current slot while the group follows the player's orders
    // and holds one (following stops when it holds none), else its own
    // order. With `allow_decision` a group without either makes and starts
    // its default order. -1 / false for a group out of play.
    int32_t current_order_kind(bool allow_decision = false);
    bool get_current_order(AIGroupOrder& out, bool allow_decision = false);
    // What get_current_order without a decision gives, changing nothing: for
    // what is only shown.
    bool peek_current_order(AIGroupOrder& out) const;
    // Starts the current player order; `fresh` when just given or reached.
    bool start_current_order(bool fresh);
    bool set_default_order();
    bool set_own_defend(int32_t kind, int32_t value, int32_t facing, int32_t range, int32_t arc);
    bool set_morale_order();
    bool start_own_order();
    void surrender();
    void eliminate();
    void stop_members();

    // The morale machine: proposes a state, takes it when allowed, and
    // restarts the check interval.
    void morale_step();
    // False when nothing is proposed.
    bool decide_morale(int32_t& proposed);
    bool wants_to_break();
    bool goes_berserk();
    bool all_broken() const;
    bool can_rally() const;
    bool enemy_close() const;
    void choose_morale_target();
    void update_status_from_morale();
    void push_member_morale();
    void post_morale_message(int32_t state, int32_t previous);
    void react();

    // Order progression.
    bool order_finished();
    void next_order();
    bool order_in_progress();
    bool has_next_order() const;
    bool restart_current_order();
    bool advance_order();
    // Tells the trace hook (null in the game) that the player's order the
    // group follows is dropped, with why; changes nothing.
    void trace_player_order_end(const char* why) const;
    // The group leaves play with the given status; a player's order it
    // still held ends with it, told with why.
    void leave_play(int32_t new_status, const char* why);

private:
    void clear_engagement();
    void note_under_fire(const soldier* unit);
    void copy_waypoints_to_teams();
    void start_teams_moving(int32_t kind);
    // The group's list, its teams' and its active units'.
    template <class Set>
    void for_each_order_list(Set set);
};

QV_REGISTER_CLASS(full_group)

// The facings of a group's active units around a defend order's facing, in
// degrees, by the unit's place in the group.
inline constexpr int32_t UnitFacingOffsets[12] = {0, -45, 45, -15, 15, -60, 60, 0, -30, 30, -15, 15};

// Each player's order a group stops following, for tests and traces: the
// group, the order that ends and why ("arrived", "replaced", "morale",
// "cleared", "eliminated", "surrendered", "knocked out").
// Null in the game.
extern void (*PlayerOrderEndTrace)(const full_group& group, const AIGroupOrder& order, const char* why);

// A point clamped into the terrain map (each grid axis to 0..size - 1),
// unchanged without a map.
Vec3 clamp_to_battlefield(const Vec3& point);
// y becomes the ground height where there is ground.
Vec3 on_ground(const Vec3& point);

