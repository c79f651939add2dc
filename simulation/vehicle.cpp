// Vehicles: set-up from the vehicle type, the weapon mounts with their
// ammunition, and seating the crew on the mounts.
#include "simulation/vehicle.h"

#include <algorithm>
#include <cstring>

#include "core/random.h"
#include "simulation/battle_record.h"
#include "simulation/battle_tables.h"
#include "simulation/full_group.h"
#include "simulation/soldier.h"
#include "simulation/team.h"
#include "simulation/weapon_rows.h"
#include "simulation/weapon_slot.h"

namespace {

// Both seating and damage rely on this bit: knock_out_mount sets it on the weapon's record and
// mount_disabled reads it back, so the two names must stay the same bit.
constexpr uint8_t SlotMountDisabled = SlotChargeWentOff;  // the same bit, on a mount's record

// Any set other than 0 is taken as set 1, so a set number must pass valid_mount or come from a
// bounded loop before it gets here.
constexpr int mounts_of(int32_t set) { return set == 0 ? vehicle_pos::mounts_set0 : vehicle_pos::mounts_set1; }
constexpr int ammo_of(int32_t set) { return set == 0 ? vehicle_pos::ammo_set0 : vehicle_pos::ammo_set1; }

// The results are labels, not a scale: the damage code treats class 1 as losing the whole crew or
// nobody, and knocks out class 2 on a partial crew loss.
int32_t armour_class_of(int32_t vehicle_class) {
    if (vehicle_class <= 3) return 2;
    return vehicle_class <= 5 ? 1 : 3;
}



}  // namespace

// The two draws spread the factor by up to 99 either way. With count 40, factor 1000, r1 % 100 =
// 20 and r2 % 100 = 70 the result is 40 * 1050 / 1000 = 42. A count of zero or less returns before
// drawing, so the number of draws depends on the type's data.
int32_t roll_vehicle_ammo(int32_t count, int32_t factor) {
    if (count <= 0) return 0;
    const int32_t r1 = DrawCrtRand();
    const int32_t r2 = DrawCrtRand();
    const int64_t rolled = int64_t{count} * (r2 % 100 + factor - r1 % 100) / 1000;
    // Integer division can bring a small stock to nothing: count 1 at factor 500 gives 0, which
    // becomes 1 so that the mount keeps that ammunition type.
    return rolled == 0 ? 1 : static_cast<int32_t>(std::clamp<int64_t>(rolled, INT32_MIN, INT32_MAX));
}

void vehicle::reset_record() {
    std::memset(name, 0, sizeof name);
    std::strcpy(name, "Unknown");
    descriptor_index = -1;
    std::fill(std::begin(mount_destroyed), std::end(mount_destroyed), 0);
    immobilised = 0;
    status_spare = 0;
}

void vehicle::init(int32_t vehicle_index) {
    speed_value = 0.2f;
    mount4_heading = 0;
    turret_heading = 0;
    hull_heading = hull_pitch = hull_roll = 0;
    pace_value = 0;
    index = vehicle_index;
    vehicle_kind = 2;
    path = nullptr;
}

// Needs init first, because the vehicle's own index is handed to the team here, and must come
// before create_mount_records, which uses the team number and the rolled counts. A row outside the
// table leaves the earlier type contents in place, though the row number is still stored.
void vehicle::set_type(::team& crew, int32_t type_row, int32_t ammo_factor) {
    if (Vehicle_data_base && type_row >= 0 && type_row < Vehicle_data_base->count)
        type = Vehicle_data_base->rows[type_row];
    type[vehicle_pos::type_row] = type_row;
    std::memset(name, 0, sizeof name);
    std::memcpy(name, type.text(0), strnlen(type.text(0), NameChars));

    team = crew.index;
    group = crew.group;
    crew.team_vehicle = this;
    crew.vehicle_index = index;
    full_group* g = group_at(group);
    if (g) g->group_vehicle = this;

    armour_class = armour_class_of(type[vehicle_pos::vehicle_class]);
    crew.armour_class = armour_class;
    if (g) g->armour_class = armour_class;

    // The type's counts are what each mount may carry; the battle rolls its own.
    for (int32_t set = 0; set < MountSets; ++set)
        for (int32_t m = 0; m < MountsPerSet; ++m)
            for (int32_t t = 0; t < AmmoTypes; ++t) {
                // The roll replaces the count in the vehicle's own type record. Since every
                // positive count uses two draws, the order of these loops decides which draws go
                // to which count.
                int32_t& count = type[ammo_of(set) + AmmoTypes * m + t];
                const int32_t base = count;
                count = 0;
                count = roll_vehicle_ammo(base, ammo_factor);
            }

    side = crew.side;
    more_indices[0] = crew.owning_player;
    more_indices[1] = crew.army_code;
    more_indices[2] = crew.type_index;
    more_indices[3] = crew.role_index;
    more_indices[4] = crew.further_entry;
}

// Turns each mount entry from a weapon number into the index of a new weapon slot. It must run
// once per set_type: a second run would read the slot indexes as weapon numbers. Negative entries
// are empty mounts and stay so.
void vehicle::create_mount_records() {
    for (int32_t set : {1, 0})
        for (int32_t m = 0; m < MountsPerSet; ++m) {
            int32_t& entry = type[mounts_of(set) + m];
            const int32_t w = entry;
            if (w < 0) continue;
            const int32_t k = TheBattleRecord ? TheBattleRecord->new_weapon_slots() : -1;
            weapon_slot* r = weapon_slot_at(k);
            // A full table leaves the mount without a weapon.
            entry = r ? k : -1;
            if (!r) continue;
            r->reset(k);
            r->weapon = w;
            r->owner_unit = unit_index;
            r->owner_team = team;
            r->owner_extra[1] = index;
            r->mount_position = m;
            r->mount_group = set;
            r->slot_number = -1;
            // The loaded bit is cleared here and set again below only if some ammunition is found,
            // so a mount without any starts with an unloaded magazine and ammunition type -1.
            r->flags = static_cast<uint8_t>((r->flags & ~SlotMagazineLoaded) | SlotMade);
            r->loaded_ammo = r->previous_ammo = -1;
            // Loads the first type that has stock, and the loaded magazine leaves the count.
            // Counts 0, 3, 5, 0, 0 load type 1 and become 0, 2, 5, 0, 0.
            for (int32_t t = 0; t < AmmoTypes; ++t) {
                int32_t* count = ammo_slot(set, m, t);
                if (*count <= 0) continue;
                --*count;
                r->loaded_ammo = r->previous_ammo = r->requested_ammo = t;
                r->flags |= SlotMagazineLoaded;
                break;
            }
            const WeaponRow* row = weapon_table_row(w);
            r->magazine_rounds = row ? weapon_stats(*row).rounds_per_magazine() : 0;
            // A quarter of what remains after loading, with type 3 left out of the sum. The counts
            // 0, 2, 5, 0, 0 give 7 / 4 = 1.
            r->low_ammo_level = static_cast<int32_t>(
                (int64_t{ammo(set, m, 0)} + ammo(set, m, 1) + ammo(set, m, 2) + ammo(set, m, 4)) / 4);
        }
}

// Covers surrender only, of the group or of the vehicle unit. Knocked-out and destroyed vehicles
// are reported by knocked_out_or_destroyed.
bool vehicle::is_out_of_action() const {
    const full_group* g = group_at(group);
    if (g && g->status == GroupSurrendered) return true;
    return unit && unit->surrendered;
}

bool vehicle::valid_mount(int32_t set, int32_t mount) const {
    return (set == 0 || set == 1) && mount >= 0 && mount < MountsPerSet;
}

// Does no range check, so callers must have validated the set, mount and type.
int32_t* vehicle::ammo_slot(int32_t set, int32_t mount, int32_t t) {
    return &type[ammo_of(set) + AmmoTypes * mount + t];
}

int32_t vehicle::ammo(int32_t set, int32_t mount, int32_t t) const {
    if (!valid_mount(set, mount) || t < 0 || t >= AmmoTypes) return 0;
    return type[ammo_of(set) + AmmoTypes * mount + t];
}

bool vehicle::mount_present(int32_t set, int32_t mount) const { return mount_record(set, mount) >= 0; }

// -1 stands both for an empty mount and for a set or mount out of range.
int32_t vehicle::mount_record(int32_t set, int32_t mount) const {
    return valid_mount(set, mount) ? type[mounts_of(set) + mount] : -1;
}

bool vehicle::mount_has_ammo(int32_t set, int32_t mount, int32_t t) const { return ammo(set, mount, t) > 0; }

// A mount without a record counts as not disabled, so this must be paired with mount_present to
// learn whether the mount can be used.
bool vehicle::mount_disabled(int32_t set, int32_t mount) const {
    const weapon_slot* r = weapon_slot_at(mount_record(set, mount));
    return r && (r->flags & SlotMountDisabled);
}

bool vehicle::mount_has_any_ammo(int32_t set, int32_t mount) const {
    for (int32_t t = 0; t < AmmoTypes; ++t)
        if (mount_has_ammo(set, mount, t)) return true;
    return false;
}

// The loaded magazine has already left the count, so a mount with its last one loaded has a count
// of 0 and is recognised only through its record.
bool vehicle::mount_holds_ammo(int32_t set, int32_t mount, int32_t t) const {
    if (mount_has_ammo(set, mount, t)) return true;
    const weapon_slot* r = weapon_slot_at(mount_record(set, mount));
    return r && (r->flags & SlotMagazineLoaded) && r->loaded_ammo == t;
}

// Returns what is left, not what was taken: asking for 8 of 5 leaves 0 and returns 0. A negative
// request takes nothing.
int32_t vehicle::take_ammo(int32_t count, int32_t t, int32_t set, int32_t mount) {
    if (!valid_mount(set, mount) || t < 0 || t >= AmmoTypes) return 0;
    int32_t* left = ammo_slot(set, mount, t);
    *left = static_cast<int32_t>(std::max<int64_t>(0, int64_t{*left} - std::max(count, 0)));
    return *left;
}

soldier* vehicle::mount_unit(int32_t set, int32_t mount) const {
    if (!valid_mount(set, mount)) return nullptr;
    const int32_t u = mount_occupants[set * MountsPerSet + mount];
    return unit_at(u);
}

// Rebuilds the seating from nothing, so it can be called after any change to crew or mounts. The
// old weapons and seats are cleared before the early return, which leaves a knocked-out or
// destroyed vehicle with nobody seated.
void vehicle::assign_crew_to_mounts() {
    full_group* g = group_at(group);
    if (g)
        for (soldier* man = g->first_unit; man; man = man->next_in_group)
            if (man->vehicle_kind == 0) man->clear_vehicle_weapons();
    std::fill(std::begin(mount_occupants), std::end(mount_occupants), -1);
    if (knocked_out_or_destroyed() || !g) return;

    soldier* next = g->first_unit;
    if (next && next->vehicle_kind != 0) next = next->next_in_group;
    // Hands out each man at most once, in group order, passing over those who are neither fit nor
    // wounded.
    auto take_next = [&next]() -> soldier* {
        while (next && !fit_or_wounded(*next)) next = next->next_in_group;
        soldier* unit = next;
        if (next) next = next->next_in_group;
        return unit;
    };
    // The current set comes first at each mount number, but the other set's mount of that number
    // comes before the next number. With set 1 current, the order is set 1 mount 0, set 0 mount 0,
    // set 1 mount 1, and so on.
    const int32_t a = current_set() == 1 ? 1 : 0;
    const int32_t b = 1 - a;
    for (int32_t m = 0; m < MountsPerSet; ++m)
        for (int32_t set : {a, b}) {
            const bool usable = mount_present(set, m) && !mount_destroyed[set * MountsPerSet + m] &&
                                !mount_disabled(set, m) && mount_has_any_ammo(set, m);
            if (!usable) continue;
            soldier* unit = take_next();
            // Once the men run out, the remaining mounts keep the -1 filled in above.
            if (!unit) return;
            mount_occupants[set * MountsPerSet + m] = unit->index;
            int32_t counts[AmmoTypes];
            for (int32_t t = 0; t < AmmoTypes; ++t) counts[t] = ammo(set, m, t);
            unit->assign_vehicle_weapons(mount_record(set, m), counts);
        }
}
