#pragma once
// A unit of a running battle: a man, a crewman riding in his team's vehicle,
// or the unit that stands for a gun or vehicle. Held in the unit table and
// reached by its slot.
//
// Archive form after the object part (a vehicle unit writes nothing at all):
// int32 format (written 0), int32 unit code, int32 group (-1 to 279, else the
// archive fails), the name as a string (cut to 27 characters on reading),
// 8 x int32 rank and skills, 5 x int32 statistics, 6 x int32 results.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "battlefield/data_base.h"
#include "battlefield/line_of_sight.h"
#include "battlefield/unit_codes.h"
#include "core/object.h"
#include "core/stopwatch.h"
#include "core/string.h"
#include "environment/geometry.h"
#include "kit/math.h"
#include "simulation/battle_tables.h"
#include "simulation/orders.h"
#include "simulation/weapon_slot.h"

class Collideable;
class full_group;
struct path_request;

// The career record: the unit type's extended record (51 positions) with
// its positions named.
struct unit_facts {
    char name[28] = {};  // 27 characters and the terminator
    int32_t rank = 0;    // 0-7
    int32_t skill = 0;
    int32_t experience = 0;  // 0-1000
    int32_t marksmanship = 0;
    int32_t skill_11 = 0;
    int32_t skill_12 = 0;
    int32_t close_combat_skill = 0;
    int32_t weapon_handling = 0;
    int32_t side1_type = 0;    // 1 for unit codes of 12000 and more
    int32_t target_value = 0;  // base score as a target
    int32_t unit_class = -1;   // row of the unit's type (a vehicle unit: of its vehicle type)
    int32_t unit_code = 0;     // data-base id (a vehicle unit: the vehicle id)
    int32_t values_19[3] = {};
    int32_t rank_class = 0;  // display class from the rank
    int32_t values_23[4] = {};
    int32_t statistics[5] = {};
    int32_t values_32[2] = {-1, -1};
    int32_t results[6] = {};  // counters of battle results 0-5
    // Last gains of skill values 1, 3 and 4 and the last promotion gain of
    // skill value 2, by skill value (record ints 40-43), kept for display.
    int32_t skill_gains[4] = {};
    int32_t values_44[3] = {};
    int32_t last_gain = 0;  // experience of the last counted result
    int32_t values_48[3] = {};

    unit_facts() = default;
    explicit unit_facts(const FactsTemplate& t) { *this = t; }
    unit_facts& operator=(const FactsTemplate& t) {
        std::memcpy(static_cast<void*>(this), t.pos, sizeof *this);
        name[sizeof name - 1] = 0;
        return *this;
    }
};
static_assert(sizeof(unit_facts) == sizeof(FactsTemplate));

// One entry of the action queue; type -1 with value -1 is free.
struct unit_action {
    int32_t type = -1;
    int32_t value = -1;
    int32_t p1 = 0;  // ms the entry waits before it is taken
    int32_t p2 = 0;  // for a turn's timed wait: the heading as float bits
    int32_t second_wait = 0;
    int32_t sixth = 0;
};

struct unit_action_history {
    int32_t type = -1;
    int32_t value = -1;
    int32_t p1 = 0;
    int32_t sixth = 0;
};

// A change of idle kind the team has scheduled; kind -1 is free.
struct pending_idle {
    int32_t kind = -1;
    int32_t delay = 0;
    Vec3 point = {0, 0, 0};
};

// A game-clock stopwatch with the period it waits for.
struct unit_timer {
    Stopwatch watch;
    int32_t period = 0;
    void restart(int32_t ms) {
        period = ms;
        watch.Start();
    }
};

// Animation state of a unit's model. The model references stay null until
// a model is bound.
struct anim_node_entry {
    float reals[2] = {1.0f, 1.0f};
    uint32_t words[3] = {};
};

class soldier;
namespace kit { class Spline; class Frame; class AnimHierarchy; }

// Frees a path spline (the kit's destroy).
struct spline_deleter {
    void operator()(kit::Spline* spline) const;
};

// One entry of a planned path: the cell and the direction code of the step
// to the next entry (-1 the same cell).
struct path_cell {
    int32_t column = 0;
    int32_t row = 0;
    int32_t direction = -1;
};

struct anim_state {
    // Unit motion and animation timing: the initial values with their four
    // counted kit draws, and the headless parts of the model.
    void init();
    // Headless clock of the model's hierarchy: seconds into the animation
    // file (counts down when the animation plays backwards).
    float model_time = 0;
    int32_t companion_model = 0;  // 26666 while a row with a companion plays
    // The frame a unit without any model walks its path on; with a model the
    // current holder's root frame carries it.
    kit::Frame* root_frame = nullptr;
    // The model frames of holders 0-2 (the file's frames and bone
    // hierarchy, no geometry), owned; what the animation plays in each, and
    // whether the unit owns it (else the battle's file cache does).
    uint8_t owns_animation[3] = {};
    // The frame the unit walks on: the current holder's root, else its own.
    kit::Frame* walk_frame(int32_t holder);
    // Lets go of a holder's frames and animation.
    void release_holder(int32_t holder);
    // The fire-frame step of a just-posed infantry model and the scaling of
    // its weapon and muzzle-flash nodes in the hierarchy's matrices: the
    // weapon gone while surrendered, the flash shown by the flash scale.
    void update_weapon_nodes(kit::AnimHierarchy* hierarchy, soldier& unit);
    float flash_scale = 0;
    // At a bind: the node count (at most 35) and, for infantry, the weapon
    // node's matrix; none for crew.
    void find_weapon_node(kit::AnimHierarchy* hierarchy, const soldier& unit);
    // Every record of the per-node table back to 1.0, 1.0, 0, 0, 0.
    void reset_node_table();
    void remake_blend_hierarchies(int32_t holder);
    // At an infantry bind: a fresh pair of blend hierarchies like the
    // current model's, the output attached to its frames. False for crew or
    // a model without a hierarchy.
    bool create_blend_hierarchies(soldier& unit);
    // One step of a running blend from the animation being blended to the
    // current model's pose; at its end the drawn model goes back to its own
    // hierarchy.
    void blend_step(float frame_seconds, soldier& unit);
    void destroy_blend_hierarchies();
    // The pair as the last bind made it, made now when it still waits; a
    // holder's model is read for it, so before that holder changes (-1: any).
    void settle_blend_hierarchies(int32_t holder);

    // The animation id (set base + common number) a request resolves to;
    // variants come from counted draws of the C run-time generator.
    int32_t resolve_animation(const soldier& unit, int32_t request);
    // Asks for a stance change: a 750-ms transition, then a rest.
    void set_stance(soldier& unit, int32_t new_stance);

    int32_t stance = -1;  // 0 prone, 1 crouched, 2 standing, 3 seated
    int32_t previous_stance = -1;
    int32_t stance_target = -1;
    int32_t animation_id = -1;
    int32_t override_animation = -1;
    int32_t common_animation = -1;
    int32_t override_flag = 0;
    float speed_factor_a = 0;
    float speed_factor_b = 0;
    float tick_speed_factor = 0;
    float speed_ramp = 0;
    float ramp_limit = 0;
    uint8_t turn_direction = 0;  // set for a turn toward a smaller heading
    float animation_length = 0;
    float animation_time = 0;
    float time_per_frame = 0;
    int32_t frame_index = 0;
    float pending_time = 0;
    int32_t last_applied_frame = 0;
    int32_t inserted_animation = -1;
    int32_t play_direction = 0;
    int32_t direction_field = 1;
    void* root_frames[3] = {};
    void* root_matrices[3] = {};
    void* clumps[3] = {};
    void* animations[3] = {};
    void* hierarchies[3] = {};
    float blend_duration = 0;
    float blend_time_left = 0;
    void* blend_animation = nullptr;
    void* blend_output = nullptr;
    void* blend_source = nullptr;
    // The holder whose model the pair is still to be made like; -1 when made.
    int32_t blend_pending_holder = -1;
    float turn_rate = 16.8f;  // a gun's seconds for half a turn
    int32_t model_id = 0;
    int32_t animation_row = 0;
    void* weapon_node_matrix = nullptr;
    int32_t node_count = 0;
    anim_node_entry nodes[35];
    int32_t last_whole_frame = 0;
    float frame_time = 0;
    uint8_t fired = 0;
    int32_t face_variant = 0;
    int32_t blood_turn = 0;
    float blood_distance = 0.45f;
    int32_t blood_index = 0;
    float camera_distance = 45678.0f;  // from the camera at the last update; only shown

    anim_state() { init(); }
    anim_state(const anim_state&) = delete;
    anim_state& operator=(const anim_state&) = delete;
    ~anim_state();
};

// Faces the battle's units draw from: counted at battle start, 1 before
// the first battle.
extern int32_t FaceTextureCount;

struct unit_waypoint {
    Vec3 point = {-1.0f, -1.0f, -1.0f};
    int32_t pace = 0;
    int32_t extra[2] = {};
};

constexpr int MaxQueuedActions = 10;
constexpr int MaxActionHistory = 5;
constexpr int MaxPendingIdle = 10;
constexpr int MaxWaypoints = 40;

// The turn animation a turn's timed wait asks for.
constexpr int32_t TurnAnimationRequest = 208;
constexpr int32_t SurrenderedPostureLock = 6;

// The observer's own share of a sight test, the same for every target of
// a search: worked once by soldier::sight_view_of.
struct sight_view {
    bool off = false;       // spotting is off: nothing is seen
    int32_t quality = -1;   // the group's quality class, -1 when unknown
    float reach = -1.0f;    // the longest always-seen distance of that class
    float facing = 0.0f;
    Vec3 eye_point{};       // the eye above the unit's position
    // The eye's end on this map for every walk of the search; null when
    // there was no map.
    const terrain_map* map = nullptr;
    WalkEnd eye_end{};
    bool by_dot = false;    // the facing allows the dot-product side test
    double sine = 0.0, cosine = 1.0;
};

class soldier : public QV_Util::Object {
    QV_DECLARE_FACTORY_CLASS(soldier)

public:
    soldier();
    // For units built from template groups: career, loads, weapons and
    // state; no place, movement, actions, targets or links.
    soldier(const soldier& other);
    soldier& operator=(const soldier&) = delete;
    ~soldier() override;

    void Read(QV_Util::Archive& archive) override;
    void Write(QV_Util::Archive& archive) const override;
    int32_t GetMemorySize() const override;
    int32_t GetStreamSize() const override;
    // XOR of the bytes of an archive holding this unit alone.
    uint8_t GetChecksum() const override;

    // Links.
    int32_t index = -1;
    int32_t team = -1;
    int32_t group = -1;
    int32_t group_entry = -1;
    int32_t team_vehicle = -1;
    int32_t unit_type_code = -1;
    int32_t side = -1;  // 0 or 1
    int32_t owning_player = -1;
    int32_t nation = -1;
    int32_t type_index = -1;
    int32_t role_index = -1;
    // Place.
    Vec3 position = {-1.0f, -1.0f, -1.0f};
    Vec3 previous_position = {-1.0f, -1.0f, -1.0f};
    float facing = 0;
    int32_t facing_octant = 0;  // 0-7, eighths of a turn
    float pitch = 0, roll = 0;  // of the model, from the ground under it
    float turn_heading = 0;
    int32_t cell = -1;
    int32_t cell_element = -1;
    int32_t last_cell = -1;
    int32_t reserved_cell = -1;
    int32_t sector_index = -1;
    int32_t region_index = -1;
    // Kind.
    int32_t own_vehicle = -1;
    int32_t mount_position = -1;
    int32_t aboard_vehicle = 0;  // 1: a crewman riding in his team's vehicle
    int32_t vehicle_kind = 0;    // 0 a man, 1 a gun, 2 a vehicle that drives (1-3: a vehicle unit)
    int32_t reload_pending = 0;
    soldier* vehicle_unit = nullptr;
    // Posture.
    anim_state anim;
    int32_t animation_request = -1;
    uint8_t animation_request_set = 0;  // the runner took a timed animation request
    float speed = 0;
    float speed_factor = 0;
    float speed_boost = 0;
    float speed_limit = 0;
    int32_t move_direction = 0;  // 1 forwards, -1 backwards
    // Career and type.
    unit_facts facts;
    UnitTypeRecord unit_record;  // ammunition columns hold the starting loads
    // Lists: the per-side unit lists (entry s for side s), the battle, the
    // team and the group, and the marker list.
    soldier* side_list_links[8] = {};
    soldier* next_in_team = nullptr;
    soldier* next_in_group = nullptr;
    soldier* next_in_battle = nullptr;
    soldier* next_marker = nullptr;  // display only: farthest first
    int32_t team_position = -1;
    int32_t model_slot = 0;
    int32_t anim_class = -1;
    int32_t weapon_model = -1;  // model number of the weapon in hand
    // Weapons. Slots 0-2: weapon-slot record indices (-1 empty); 3 grenades
    // (1), 4 hands (0).
    int32_t weapon_slots[5] = {-1, -1, -1, -1, -1};
    int32_t archive_format = -1;
    uint8_t has_model = 1;
    int32_t ammo[5][5] = {};  // magazines by slot and type; slot 3 grenades
    int32_t protection[3] = {};
    int32_t further_values[3] = {};
    // Flags.
    uint8_t make_room = 0;
    uint8_t stopped_short = 0;
    int32_t posture_lock = 0;
    int32_t cover_radius = 0;
    float eye_height[4] = {};  // by stance 0-3
    // Fire.
    fire_state fire;
    soldier* chosen_target = nullptr;
    // The nearest enemy by threat (update_nearest_enemy), the offset from it
    // to this unit and its grid cell (column, row).
    soldier* nearest_enemy = nullptr;
    Vec3 nearest_enemy_offset = {0, 0, 0};
    int32_t nearest_enemy_cell[2] = {-1, -1};
    unit_timer retarget_timer;
    int32_t forced_slot = -1;
    int32_t forced_ammo = -1;
    int32_t preferred_slot = -1;
    unit_timer resupply_timer;
    // Movement.
    Vec3 anchor = {-1.0f, -1.0f, -1.0f};
    Vec3 reserved_position = {-1.0f, -1.0f, -1.0f};
    Vec3 path_destination = {-1.0f, -1.0f, -1.0f};  // the point place_at reserved
    uint8_t path_smoothed = 0;
    float path_length_units = 0;
    unit_waypoint waypoints[MaxWaypoints];
    int32_t waypoint_index = 0;
    int32_t waypoint_count = 0;
    // State.
    int32_t casualty_state = 0;
    int32_t status = 0;
    int32_t health = 0;  // HealthFit ... HealthDead (battlefield/unit_codes.h)
    int32_t morale_state = 0;
    int32_t morale_value = 0;
    int32_t cell_danger = 0;
    int32_t cover_a = 0;
    int32_t cover_b = 0;
    uint8_t surrendered = 0;  // surrendered or captured
    uint8_t withdrawn = 0;    // left the battlefield
    float deploy_facing = 0;
    int32_t morale_multiplier = 0;
    path_request* path = nullptr;
    // The planned path the model follows: a spline through the control
    // points, its parameter, and the cells it crosses.
    std::unique_ptr<kit::Spline, spline_deleter> path_spline;
    float path_t = 0;
    Vec3 path_second_point = {0, 0, 0};
    std::vector<path_cell> path_cells;
    int32_t path_cell_count = 0;
    int32_t path_cell_index = 0;
    uint8_t path_tripled = 0;
    uint8_t spotted = 0;
    // Display only: no step of the battle decides by these, and the state
    // list leaves them out (the two machines differ there). Whether the
    // local player sees the unit, whether its model is drawn, whether
    // "Couldn't load anim" was logged for it, and how long it stays seen.
    uint8_t visible = 0;
    uint8_t model_visible = 0;
    uint8_t model_error_logged = 0;
    int32_t spotted_timer = 0;
    uint8_t closing_in[3] = {};
    int32_t incoming_fire = 0;
    soldier* last_attacker = nullptr;
    unit_timer incoming_fire_timer;
    // Restarted when a support call is heard near the unit.
    unit_timer support_warning_timer;
    int32_t reset_counters[10] = {};  // cleared with the incoming fire at reset
    // Actions.
    int32_t action = 0;
    int32_t previous_action = 0;
    unit_action_history action_history[MaxActionHistory];
    unit_action actions[MaxQueuedActions];
    int32_t idle_kind = 0;
    int32_t idle_step = 0;
    int32_t previous_idle_kind = 0;
    int32_t idle_ms_left = 0;
    int32_t idle_jitter = 0;
    void (*idle_callback)(soldier& unit) = nullptr;  // of the loaded idle step
    pending_idle pending_states[MaxPendingIdle];
    // Display only: shown or heard, no step of the battle decides by these,
    // and the state list leaves them out. The engine sound's voice slot and
    // the voice playing in it; the marker's flag, effect and blink (0-2,
    // advanced each time the marker is drawn); the model instances.
    int32_t engine_sound = 0;
    int32_t engine_sound_state = 0;
    int32_t marker_flag = 0;
    int32_t marker_effect = -1;
    int32_t marker_blink = 0;
    void* model_instances[3] = {};
    // Orders.
    AIGroupOrderList orders;
    unit_timer behaviour_timer;
    unit_timer area_fire_timer;
    int32_t engagement_range = 0;
    // Combat.
    soldier* killed_by = nullptr;
    int32_t wounds = 0;
    int32_t deaths = 0;
    int32_t building = -1;
    // Team and group summaries.
    int32_t role_code = 0;  // orders the team's members, 0-11
    int32_t movement_values[2] = {};

    bool is_vehicle_unit() const { return vehicle_kind >= 1 && vehicle_kind <= 3; }
    // The unit's periodic decision step, run by the battle's thinking budget.
    void think();
    // The player's current slot while the unit follows the player's orders
    // and that slot holds one; otherwise its own order.
    AIGroupOrder get_current_order() const;

    // Set-up for a battle: the fields a scenario starts from, then
    // scen_init_unit.
    void reset_for_scenario();
    // Weapons and randomised ammunition loads (two counted draws per
    // positive base load after the two timer draws).
    void scen_init_unit();
    void init_weapon_anim_class();

    // Action queue (at most eight entries used) and its history.
    void queue_action(int32_t type, int32_t value, int32_t p1, int32_t p2);
    void clear_actions();
    void pop_action();
    int32_t find_action(int32_t type) const;
    int32_t find_action_value(int32_t value) const;
    int32_t find_action_history(int32_t value) const;
    void clear_pending_states();
    // Takes the head of the queue once its wait has run out; `step_ms` is
    // the tick's step.
    void run_actions(int32_t step_ms);
    void face_target();
    // A vehicle unit turns a mount of its vehicle (0-3, or 4) toward a point.
    void aim_vehicle_weapon_at(const Vec3& point, int32_t mount);
    // Multiplies the value by the factor of the vehicle's pace value and
    // returns the factor.
    float scale_by_vehicle_pace(float& value) const;
    // Pending idle kinds: the entry taken, -1 when nothing was queued.
    int32_t push_pending_state(int32_t kind, int32_t delay, const Vec3* point);
    void pop_pending_state();
    void step_pending_states(int32_t step_ms);

    // Moving and placing (the unit tick, the unit's motion and the path
    // finder).
    void move_to(const Vec3& point, float heading);
    void teleport_to(const Vec3& point);
    void place_at(const Vec3& point);
    void plan_move(const Vec3& from, const Vec3& to);
    // The first point of the unit's path; false without one.
    bool first_path_point(Vec3& point) const;
    void retry_move();
    // A move action that got no path: the leg ends where the unit stands,
    // arrived when that is its place, else short of it.
    void end_leg_where_standing();

    // Weapons and ammunition.
    int32_t new_weapon_slot(int32_t weapon_row, int32_t slot);
    int32_t current_weapon_slot() const;
    int32_t weapon_in_slot(int32_t slot) const;  // weapon row, -1 none
    // The ammunition type loaded in the slot in use, -1 none.
    int32_t current_ammo_type() const;
    int32_t rounds_left(int32_t slot, int32_t type) const;
    // Rounds left after one shot of the slot in use; changes magazines.
    int32_t expend_round(weapon_slot* record);
    int32_t weapon_display_code(int32_t slot) const;

    // Operations a team asks of its members (team.h's member_requests
    // reaches them).
    // Goes to the point at pace 0-2 after base + (draw % range) ms.
    void start_move(const Vec3& point, int32_t pace, int32_t random_range, int32_t base_delay);
    void surrender();
    // The end of a unit's fight (unit_motion.cpp).
    void die();
    void start_bail_out();
    void on_vehicle_immobilised();
    // Infantry on a cell of element 17 crouch.
    void adjust_stance_for_cell();
    void turn_toward(const Vec3& point, int32_t mode);
    void deploy_at(const Vec3& point, float facing);
    // As fire_at_unit below; `special` tells whether the burst uses slot 3.
    bool fire_at_unit(soldier& target, bool allow_special, bool& special);
    bool fire_at_location(const Vec3& point, bool smoke, bool allow_grenades = false);
    // Some slot 0-3 with smoke rounds reaches the distance.
    bool can_fire_smoke_at(float distance) const;
    // The longest smoke range of slots 0-3 with smoke rounds; 0 none.
    float best_smoke_range() const;
    soldier* pick_target(full_group& target_group);
    // A kill by the battle itself (an eliminated team, a crushing vehicle):
    // the severity taken with no attacker.
    void take_hit(int32_t severity);
    // A crewman takes the weapon of the mount's record into slot 0 and fires
    // its loaded type, or drops it. The mount's five counts become his
    // slot-0 magazines: his shots, rounds and ammunition reports count what
    // the mount holds.
    void assign_vehicle_weapons(int32_t record, const int32_t (&mount_ammo)[5]);
    void clear_vehicle_weapons();

    // Weapon choice, fire, shots and hand-to-hand (unit_fire.cpp,
    // unit_shots.cpp). Every draw is a counted draw of the C run-time
    // generator, in a fixed order.
    // Starts a burst at the unit; false when the unit does not fire (a
    // vehicle unit hands the target to its team and answers true).
    bool fire_at_unit(soldier& target, bool allow_grenades);
    // Picks slot and ammunition for the fire state's range and target point.
    bool choose_weapon(bool point_target, bool vehicle_target, bool smoke, bool allow_grenades);
    // The type slot 0-2 fires; the slot's record may keep the loaded type.
    int32_t select_ammo(int32_t slot, int32_t type);
    void set_fire_mode(int32_t weapon);
    void start_fire_action();
    int32_t fire_delay_ms() const;
    float accuracy_modifier() const;
    bool record_target_cover();
    // The chance that a shot hits: at the target unit (counting the rounds
    // of the shot) or at a point.
    float hit_probability(bool at_unit) const;
    bool has_ready_special_weapon() const;
    bool team_is_armed() const;
    // One shot of the burst at the target unit or point, at a firing moment.
    bool fire_at_target();
    bool fire_at_point();
    void after_shot();
    void discharge_weapon();
    void show_shot_effects();
    void play_shot_sound(bool second);
    void end_fire_at_unit();
    void end_fire();
    bool close_assault(bool force);
    // The chance of one hand-to-hand strike.
    float strike_chance() const;
    bool strike_target();
    void aim_vehicle_at_target();
    // The hit of the fire state's shot on its target (unit_hits.cpp).
    void hit_target_unit();
    void hit_target_vehicle();

    // Hits and wounds (unit_hits.cpp), and the unit tick's steps for a
    // crewman firing his mount and a driving vehicle's engine sound.
    bool protection_stops(int32_t location, int32_t effect, int32_t extra);
    // 0 none, 1 wounded, 2 incapacitated, 3 killed, by the unit's health.
    int32_t wound_outcome(int32_t severity) const;
    // The attacker may be null.
    void take_hit(int32_t location, int32_t severity, soldier* attacker);
    void vehicle_fire_step();
    void engine_sound_step();

    // Movement: the cell near the point that gives the best cover, by the
    // weights of class 0-2; the point moves to the cell's corner (y kept).
    // The cell's place in the footprint list; -1 for a crewman. The path
    // search finds the way there, or the way as near as it goes.
    // With CoverOwnBank (a man sent on a move) a point in water is taken
    // on his leader's side of it.
    int32_t choose_cover_cell(Vec3& point, int32_t radius, float heading, int32_t weight_class, int32_t flags);
    static constexpr int32_t CoverOwnBank = 1;
    // Frees the path and its points and releases the reservation.
    void release_path();

    // The unit's own name, at most 27 characters.
    void get_name(QV_Util::String& out) const;

    // Morale (morale_and_experience.cpp). States 0 (best) to 6; false for
    // another state.
    bool set_morale_state(int32_t state);
    // The periodic test; the caller runs it when the morale record's
    // stopwatch has reached its interval. Takes two or three counted draws
    // when the unit is tested.
    bool morale_check();
    // The bonus of the highest-ranked fit or wounded man of the side whose
    // rank's range reaches this unit (the unit itself included); 0 none.
    int32_t leadership_bonus() const;
    // Careers.
    void update_rank_class();
    // From the unit class's template, then (unless careers are kept fixed)
    // two counted draws per value for seven values.
    void roll_career_skills();
    // The earlier soldier's career when he is a fit man still free, else a
    // new career.
    void carry_over_from(const soldier* earlier, bool keep_rank);
    void start_new_career();
    // Results 0-5; 0-4 also add experience. Undo takes the last gain back
    // once: it negates it in place.
    void record_battle_result(int32_t result);
    void undo_battle_result(int32_t result);

    // Ammunition reports (ammunition_reports.cpp): posts " is low on ammo."
    // and " is out of ammo." once each for the preferred slot, sharing
    // first; always true.
    bool check_ammunition();
    // Takes ammunition from fallen comrades of the side within 9 while the
    // group defends, ambushes or hides, at most every 120000 ms; true when
    // anything moved.
    bool share_ammunition();

    // True when `to` is visible from `from` on the terrain map; then the
    // fire state's obscurement takes what the walk gathered.
    bool line_of_sight(const Vec3& from, const Vec3& to);
    // The same walk from this unit to the target: the pair finds its last
    // walk at once when neither end has moved.
    bool line_of_sight(const Vec3& from, const Vec3& to, const soldier& target);
    // The same from an end already found on the map.
    bool line_of_sight(const terrain_map& map, const WalkEnd& from, const Vec3& to, const soldier& target) {
        return sight_line_visible(map, from, to, &fire.obscurement, sight_pair(target));
    }
    // The pair's slot in the sight walk memo; -1 for a unit out of the table.
    int sight_pair(const soldier& target) const {
        const bool paired = index >= 0 && index < MaxUnits && target.index >= 0 && target.index < MaxUnits;
        return paired ? index * MaxUnits + target.index : -1;
    }
    void update_follow_camera();

    // The unit tick (unit_tick.cpp): skipped for a status above 2.
    void update();
    // Marks every unseen enemy this unit can see as spotted.
    void spot_enemies();
    void update_visibility();
    // False when the camera eye is farther than the draw distance; the
    // distance is kept in the animation state (45678 when the test fails).
    bool update_camera_distance();
    // Asks the team for a reaction to the event (0 arrived, 1 under fire,
    // 9 fire order finished) and queues it; returns it.
    int32_t report_event(int32_t event);
    bool stop_move();
    // A vehicle that drives, on a short or smoothed path, whose destination
    // lies more than 120 degrees off its facing.
    bool destination_behind() const;
    // The point's height: a building's floor, 0.2 above the ground on a
    // building cell without one, else the ground.
    void place_on_ground(Vec3& point);
    void update_weapon_anim_class();
    int32_t anim_set_base() const;
    // Animation selection (unit_animation.cpp): the tick's request from the
    // current action, and starting a request; set_animation returns the id.
    void update_action_animation();
    int32_t set_animation(int32_t request, int32_t unused = 0);
    void bind_animation(int32_t id);
    // The row an animation id plays (its first, for the direction field,
    // and the last of its chain) and the model it plays on.
    struct animation_binding {
        int32_t first_row = 0, row = 0, model = 0;
    };
    animation_binding binding_of(int32_t id) const;
    // At the battle's start: the files and frames of the rests a unit may
    // start with, read and built before the first tick binds one of them.
    void prepare_first_animations();
    // At the battle's making: the sight walks the first spotting pass will
    // ask of this unit, made into the battle's memo from where it stands.
    void prepare_first_sights();
    // Model and animation files (unit_model_files.cpp): the model a row
    // plays on, loading it with its animation into holder 0 or 1 (the
    // companion into 2), and taking a loaded holder into the state.
    int32_t model_for_animation(int32_t row, bool crew) const;
    void load_model_and_animation(int32_t row, int32_t model);
    void load_companion_model(int32_t row, int32_t model);
    // The model's frames built ahead for the unit's next load of it.
    void prepare_model(int32_t model);
    void bind_model_slot(int32_t holder);
    // Empties a holder, its frames and its drawn model.
    void unload_model(int32_t holder);
    // The current holder's root frame's matrix, where the walk stands.
    kit::Matrix walk_frame_matrix();
    // The unit's motion (unit_path.cpp): the distance of this tick, and the
    // end of a walked path.
    float step_distance();
    void update_model();
    // The vehicle model's moving parts (vehicle_parts.cpp): the wheels by
    // the distance covered (0: only turned to their angles), the mounts
    // and the turret toward their targets; the nearest-enemy weighting.
    void update_wheels(float distance);
    void update_weapon_mounts();
    void update_turret();
    float threat_distance(float distance, const soldier& other) const;
    // The enemy nearest by threat, and a vehicle's hatch by its distance.
    void update_nearest_enemy();
    // Opens or closes a vehicle's hatch by the nearest enemy's distance,
    // unless its timer still runs.
    void update_hatch(float distance, const soldier& enemy);
    // Step f of the model update: the pending time into every loaded
    // model's hierarchy (backwards when the row plays back), its matrices,
    // and an infantry model's weapon nodes and fire frame.
    void pose_models(int32_t dir);
    void on_path_finished();
    // Unit motion and animation timing: turning on the spot, the
    // look-ahead along the path, the end of an animation and the crew's shot
    // on the vehicle's fire frame.
    void turn_step();
    void vehicle_turn_step();
    int32_t path_look_ahead();
    void on_animation_end();
    // Cuts short the timed animation entry at the head of the queue for the
    // animation id about to play (a turn before a queued move after a rest,
    // a stop-walking entry before anything but a turn, a heavy-weapon walk)
    // and blends into it over 0.56 s; nothing for crew. True when it cut.
    bool cut_short_for_animation(int32_t id);
    void hand_to_hand_step();
    void crew_fire_on_frame();
    int32_t shot_rounds_left = 0;  // rounds left after the last shot of a fire frame
    // The element id when the stance cannot enter the cell, else -2 for a
    // marked cell, -1 for a free one.
    int32_t cell_blocking_for_stance(int32_t column, int32_t row) const;
    // The same test for the cell under a world point.
    int32_t point_blocking_for_stance(const Vec3& point) const;
    // The path-cell cursor moves on when the unit enters a later path cell.
    void advance_path_cursor();

    // Field of view (field_of_view.cpp). None of them draws.
    bool always_seen(const soldier* target, float distance) const;
    bool can_see_unit(soldier& target);
    bool can_see(soldier& target);
    bool infantry_can_see(soldier& target);
    bool crew_can_see(soldier& target, float view_facing, float eye);
    // can_see for a search over many targets; nothing in the search may move,
    // turn or regroup the unit.
    sight_view sight_view_of() const;
    bool can_see(soldier& target, const sight_view& view);
    bool clear_view_to(const Vec3& point);

    // Orders from the group (unit_orders.cpp): appended behind a list that
    // ends in a move, else replacing it; a move goes to the last move's
    // point, or the unit's own position, plus the offset.
    bool add_move_order(bool append, int32_t kind, int32_t value, const Vec3& offset);
    bool add_defend_order(bool append, int32_t kind, int32_t value, int32_t facing, int32_t range, int32_t arc);
    bool add_point_fire_order(bool append, int32_t kind, int32_t value, const Vec3& point);
    bool add_group_fire_order(bool append, int32_t kind, int32_t value, int32_t target_group);

    // Order execution (unit_think.cpp) and target choice and engagement
    // (target_choice.cpp).
    // The kind of the player's current slot when followed and valid, else of
    // the own order; 3 with neither.
    int32_t current_kind() const;
    void housekeeping();
    void follow_current_order();
    // Event 0: a path or waypoint leg ended; 1: the fire code finished a fire order.
    void on_leg_done(int32_t event);
    // Moves the unit off a cell another unit stands in (the make_room flag's step).
    bool make_room_move();
    // The blocker class (0-28), or 1/0 from a moving or resting blocker.
    int32_t react_to_path_blocker(int32_t cell);
    void abort_fire();
    // Best target of the enemy side's list; only members of the group when
    // the index names a group of the table. Sets chosen_target.
    soldier* pick_target(int32_t group);
    soldier* pick_target_in_sector(int32_t kind);
    bool target_in_sector(const soldier& target, int32_t kind) const;
    // -1 for no target, one out of the fight or a crewman; one counted draw otherwise.
    int32_t target_score(const soldier* target);
    void engagement_step();
    void take_default_defence();
    bool consider_smoke();
    bool behaviour_step();
    void choose_stance();
    void set_crew_hatch();
    int32_t nearest_enemy_group() const;
    int32_t distance_to_nearest_enemy_group() const;

private:
    weapon_slot* slot_record(int32_t slot) const;
    // Steps of the unit tick.
    bool update_timers();
    void check_movement();
    bool mine_draw();
    // Animation class and model of a weapon row; false for a row outside the table.
    bool take_weapon_look(int32_t weapon_row);
    void crush_check();
    // Calls into parts still to come.
    void crush(soldier& victim);
    void show_model(bool shown);
    // A shown vehicle's crew figures by its hatch, and its hatch parts.
    void show_crew_parts();
};

QV_REGISTER_CLASS(soldier)

// The tick's step in ms and the console's line-of-sight test switch; the
// game tick sets both.
extern int32_t UnitStepMs;
extern int UnitSightTest;

// Cell tests of the look-ahead (a terrain-map cell index; false outside the
// map): terrain element 11, and a low obstacle to vault.
bool cell_is_element_11(int32_t cell);
bool cell_has_low_obstacle(int32_t cell);
// Further cell tests kept with them, which nothing calls yet: elements 26,
// 30, 32, 36, 39 and 42; elements 60, 63 and 66; bit 11 of the element's
// flag column; elements 59 and 19.
bool cell_in_element_set_a(int32_t cell);
bool cell_in_element_set_b(int32_t cell);
bool cell_flag_bit_11(int32_t cell);
bool cell_is_element_59_or_19(int32_t cell);
// Element 17 on the first cell and not the second gives 2, on the second
// alone 1, on both or neither 0.
int32_t cells_element_17_change(int32_t first, int32_t second);

// The unit whose current model is this collideable; null for none.
soldier* UnitOfModel(Collideable* model);

// World position of entry n of the frame table (the frames in walk order)
// of a unit's model holder 0-2; false, point untouched, when there is none.
bool get_model_node_position(Vec3& point, const soldier& unit, int32_t holder, int32_t node);
