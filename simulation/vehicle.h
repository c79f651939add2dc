#pragma once
// The live record of a vehicle or gun, held in the battle's vehicle table;
// its vehicle unit stands for it among the units, its crewmen man its
// weapon mounts. Two sets of four mounts; each mount holds a weapon-slot
// record and five ammunition counts, kept in the record's copy of the
// vehicle type.
#include <cstdint>
#include <vector>

#include "battlefield/data_base.h"
#include "environment/geometry.h"

class soldier;
class team;
namespace kit {
class Atomic;
class Clump;
class Frame;
}  // namespace kit
struct weapon_slot;
struct path_request;
struct model_atomic;

// Positions of the vehicle type record that the live copy changes.
namespace vehicle_pos {
constexpr int type_row = 9;
constexpr int vehicle_class = 24;
constexpr int crew_aboard = 35;
constexpr int mount_set = 36;
constexpr int mounts_set0 = 40;
constexpr int ammo_set0 = 52;
constexpr int mounts_set1 = 72;
constexpr int ammo_set1 = 84;
}  // namespace vehicle_pos

constexpr int MountSets = 2;
constexpr int MountsPerSet = 4;
constexpr int VehicleMounts = 8;  // the final table; mount 4 is the turret
constexpr int TurretMount = 4;
constexpr int MaxWheels = 30;
constexpr int MaxCrewFigures = 100;

// A turning weapon mount of the model: its frame turns about its own y
// axis within its arc (left limit 360: a full circle).
struct vehicle_mount {
    kit::Frame* frame = nullptr;
    kit::Frame* muzzle_frame = nullptr;
    int32_t left_limit = -1;  // degrees
    int32_t right_limit = -1;
    int32_t arc_offset = -1;
    float angle = 0;    // degrees
    float target = 0;   // radians, 0 none
    float aim = -1.0f;  // radians
    int32_t traverse_speed = 12;  // degrees per second
    Vec3 muzzle_offset = {0, 0, 0};
};

// A wheel or track segment of the model, rolled about its own z axis.
struct vehicle_wheel {
    int32_t side = 0;  // 1 or 2
    float circumference = 0;
    kit::Frame* frame = nullptr;
    float angle = 0;  // degrees
};

class vehicle {
public:
    // Descriptive record.
    char name[28] = {};
    int32_t descriptor_index = -1;
    uint8_t mount_destroyed[8] = {};  // set 0 mounts 0-3, then set 1
    uint8_t immobilised = 0;
    uint8_t status_spare = 0;
    int32_t mount4 = 0;  // 1: an aimable mount 4 (set when the model is built)
    uint8_t damaged = 0;
    uint8_t knocked_out = 0;
    uint8_t destroyed = 0;
    int32_t armour_class = 0;  // 1 class 4-5, 2 class 3 or less, 3 class 6 and above
    uint8_t hatch_open = 0;
    int32_t vehicle_kind = 2;  // the value the model code reads
    soldier* unit = nullptr;   // its vehicle unit
    int32_t unit_index = -1;
    int32_t team = -1;
    int32_t group = -1;
    int32_t index = -1;  // own slot
    // Copied from the team: side, owning player, army code, type and role
    // index, and the further entry.
    int32_t side = -1;
    int32_t more_indices[5] = {-1, -1, -1, -1, -1};
    float mount4_heading = 0;
    float turret_heading = 0;
    float mount_aim_heading[MountsPerSet] = {};  // headings mounts 0-3 are turned toward
    Vec3 aim_points[2] = {};
    float speed_value = 0;
    Vec3 hull_position = {0, 0, 0};
    float hull_heading = 0, hull_pitch = 0, hull_roll = 0;
    path_request* path = nullptr;
    int32_t pace_value = 0;
    VehicleTypeRecord type;
    int32_t mount_occupants[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    // Fire: a turning model part per mount (set 0 mounts 0-3, then set 1),
    // set when the vehicle's model is built.
    uint8_t mount_parts[MountSets * MountsPerSet] = {};
    // Unit motion and animation timing: the crew's rows of a knocked-out
    // and an immobilised vehicle (0 none), the speed on its path and the
    // hull's turn of this tick (radians).
    int32_t knocked_out_row = 0;
    int32_t immobilised_row = 0;
    float current_speed = 0;
    float hull_turn_step = 0;
    // Model parts, bound from the model's tags when the crew's model loads.
    // Turret and mounts turn lock-step (the fire code reads them); the
    // wheels, figures and hatch parts are only shown.
    kit::Frame* turret_frame = nullptr;
    float turret_angle = 0;  // degrees
    float turret_step = 0;
    float turret_rate = 25.0f;  // degrees per second
    vehicle_mount mount_groups[MountSets][MountsPerSet] = {};
    vehicle_mount mounts[VehicleMounts] = {};
    int32_t arc_offsets[MountsPerSet] = {};
    kit::Frame* shot_frame = nullptr;
    float shot_distance = 0;
    kit::Frame* further_frames[2] = {};
    vehicle_wheel wheels[MaxWheels] = {};
    int32_t wheel_count = 0;
    float track_separation = 2.0f;
    // Display references: crew figures and the two hatch parts (atomics of
    // the drawn model, by index; -1 none), with their shown states.
    int32_t crew_figures[MaxCrewFigures] = {};
    int32_t crew_figure_count = 0;
    int32_t special_atomics[2] = {-1, -1};
    int32_t hatch_timer = 0;  // ms; the hatch waits while it runs

    // Set-up.
    void reset_record();
    void init(int32_t vehicle_index);
    // Copies the type, links the team and its group, sets the armour class
    // and rolls the ammunition (two counted draws per positive count).
    void set_type(::team& crew, int32_t type_row, int32_t ammo_factor);
    void create_mount_records();

    // Queries.
    bool knocked_out_or_destroyed() const { return knocked_out || destroyed; }
    bool is_out_of_action() const;
    bool mount_present(int32_t set, int32_t mount) const;
    int32_t mount_record(int32_t set, int32_t mount) const;
    bool mount_has_ammo(int32_t set, int32_t mount, int32_t type) const;
    bool mount_disabled(int32_t set, int32_t mount) const;
    bool mount_has_any_ammo(int32_t set, int32_t mount) const;
    // Counts a mount whose loaded magazine is of the type as holding it.
    bool mount_holds_ammo(int32_t set, int32_t mount, int32_t type) const;
    // The mount's count of the type after taking up to `count`.
    int32_t take_ammo(int32_t count, int32_t type, int32_t set, int32_t mount);
    int32_t ammo(int32_t set, int32_t mount, int32_t type) const;
    int32_t current_set() const { return type[vehicle_pos::mount_set]; }
    // The unit the vehicle seated at the mount, null none.
    soldier* mount_unit(int32_t set, int32_t mount) const;

    // Seats the fit and wounded crewmen on the usable mounts.
    void assign_crew_to_mounts();

    // Damage (vehicle_damage.cpp), called in this order for one hit.
    // Facing 0 front, 1 side, 2 rear, 3 top; locations 0-5.
    void choose_hit_location(const Vec3& direction, float heading, int32_t& location, int32_t& facing);
    bool armour_test(int32_t location, int32_t facing, int32_t ammo_type, int32_t effect, int32_t cover);
    // True when the armour and cover struck stop the hit whatever the draw:
    // its effect is at most half of them (a rifle bullet on a tank's front).
    bool armour_always_stops(int32_t location, int32_t facing, int32_t ammo_type, int32_t effect, int32_t cover) const;
    // The armour at the location and facing plus the cover.
    int32_t armour_and_cover(int32_t location, int32_t facing, int32_t cover) const;
    int32_t penetrating_damage(int32_t location);
    void non_penetrating_damage(int32_t location, int32_t& crew_loss, int32_t& effect);
    // Effect 1-4 set-0 mount 0-3 out, 5-8 set-1 mount 0-3, 9 immobilised,
    // 10 destroyed. The attacker may be null.
    void apply_damage(int32_t crew_loss, int32_t effect, soldier* attacker);
    void knock_out_mount(int32_t set, int32_t mount);
    void immobilize();
    void destroy(soldier* attacker, bool explode);
    void knock_out();
    bool kill_occupant(int32_t n, soldier* attacker);
    bool kill_all_occupants(soldier* attacker);
    // Whether the record's weapon turns far enough to face the heading.
    bool mount_can_bear(float heading, const weapon_slot& record) const;
    // Heading of a final-table mount's frame in [0, 2 pi), from the frames
    // the battle posed; the hull heading when the mount has no frame.
    float part_heading(int32_t mount) const;

    // Model parts (vehicle_parts.cpp).
    void clear_model_tags();
    void set_crew_figures_visible(bool visible);
    void hide_crew_figures();

private:
    bool valid_mount(int32_t set, int32_t mount) const;
    int32_t* ammo_slot(int32_t set, int32_t mount, int32_t type);
};

// Reads the tags of a crew model's frames (the atomics by where they sit,
// file order) into the vehicle's wheels, turret, mounts, muzzles and crew
// figures; everything cleared first.
void BindVehicleModelTags(int32_t vehicle_index, kit::Clump* clump, const std::vector<model_atomic>& atomics);

// World position of the model frame of a vehicle's weapon mount (0-7, the
// final table); where the vehicle stands when the mount has no frame.
void get_model_node_position(Vec3& point, const vehicle& v, int32_t mount);

// One ammunition count of a vehicle type rolled for the battle: two draws,
// c x (r2 % 100 + factor - r1 % 100) / 1000, at least 1; 0 stays 0.
int32_t roll_vehicle_ammo(int32_t count, int32_t factor);
