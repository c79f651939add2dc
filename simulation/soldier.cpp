// Units: the record, its archive form, set-up for a battle, the action
// queue and the weapon slots with their ammunition.
#include "simulation/soldier.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "battlefield/line_of_sight.h"
#include "battlefield/terrain_map.h"
#include "core/archive.h"
#include "core/random.h"
#include "environment/clump.h"
#include "simulation/battle_record.h"
#include "simulation/battle_tables.h"
#include "simulation/display_seam.h"
#include "simulation/full_group.h"
#include "simulation/team.h"
#include "simulation/path_finder.h"
#include "simulation/unit_fire.h"
#include "simulation/unit_hits.h"
#include "simulation/vehicle.h"
#include "simulation/weapon_rows.h"
#include "win/message_box.h"

// Holds a unit's state through a battle and moves its lasting part in and out of an archive.
// reset_for_scenario gives the battle fields their starting values and ends in scen_init_unit,
// which draws the loads and makes the weapon slots from the unit-type record. In battle,
// queue_action and pop_action work a fixed array of actions, while expend_round spends rounds,
// reloads and queues the reload action. Ammunition stands in two places: whole magazines in ammo,
// and the rounds of the loaded one in the slot record.
QV_DEFINE_FACTORY_CLASS(soldier, "soldier", QV_Util::Object)

namespace {

constexpr int32_t LoadColumn = 21;    // unit-type record: starting loads, 21 + 5 x slot + type
constexpr int32_t WeaponColumn = 17;  // unit-type record: weapon row of slots 0-3
constexpr int32_t ProtectionColumn = 9;
constexpr int32_t FurtherColumn = 12;
constexpr int32_t TypeCodeColumn = 8;
constexpr int32_t NoReloadAnimClass = 9;
// Thousandths of the listed load, by supply level 0 to 2.
constexpr int32_t SupplyFactors[3] = {1000, 900, 600};
constexpr int32_t MaxNameChars = 27;

constexpr const char* NegativeClassBoxA =
    "soldier::scen_init_unit (a) - facts.unit_class was less than zero! (used as an array index)";
constexpr const char* NegativeClassBoxB =
    "soldier::scen_init_unit (b) - facts.unit_class was less than zero! (used as an array index)";

int32_t clamp_to_int32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

bool valid_type(int32_t t) { return t >= 0 && t < AmmoTypes; }

int32_t rounds_per_magazine(int32_t w) {
    const WeaponRow* row = weapon_table_row(w);
    return row ? weapon_stats(*row).rounds_per_magazine() : 0;
}

// A side other than 0 or 1, no current battle or a level outside 0 to 2 all give the middle
// factor, 900, so the table is not read out of bounds.
int32_t supply_factor(int32_t side) {
    if (side != 0 && side != 1) return SupplyFactors[1];
    const int32_t level = TheBattleRecord ? TheBattleRecord->supply_status[side] : 1;
    return level >= 0 && level <= 2 ? SupplyFactors[level] : SupplyFactors[1];
}

// The first row of the weapon table with this class code, -1 none.
int32_t first_row_of_class(int32_t class_code) {
    // The table pointer is not tested here, so a caller must do it first, as weapon_display_code
    // does.
    for (int32_t w = 0; w < Weapon_data_base->count; ++w)
        if (Weapon_data_base->rows[w][weapon_pos::class_code] == class_code) return w;
    return -1;
}

// The count stops at 27, so a name without a terminator in that span still gives a bounded length.
int32_t name_length(const char* name) { return static_cast<int32_t>(strnlen(name, MaxNameChars)); }

}  // namespace

void weapon_slot::reset(int32_t index) {
    record_index = index;
    weapon = -1;
    owner_unit = owner_team = -1;
    owner_extra[0] = owner_extra[1] = -1;
    mount_position = mount_group = slot_number = -1;
    loaded_ammo = previous_ammo = requested_ammo = -1;
    // The upper four flag bits outlive a reset, and new_weapon_slot keeps them when it sets its
    // own.
    flags &= 0xF0;
    magazine_rounds = 0;
    spare = 0;
    low_ammo_level = 0;
    low_ammo_reported = out_of_ammo_reported = 0;
}

soldier::soldier() = default;

// Copies identity, facts and ammunition, but no models, path or queued actions. The destructor
// deletes the path and unloads the models, so sharing those pointers would free them twice. The
// copied weapon_slots entries are plain indexes and still name the original's slot records.
soldier::soldier(const soldier& other)
    : QV_Util::Object(),
      index(other.index),
      team(other.team),
      group(other.group),
      group_entry(other.group_entry),
      team_vehicle(other.team_vehicle),
      unit_type_code(other.unit_type_code),
      side(other.side),
      owning_player(other.owning_player),
      nation(other.nation),
      type_index(other.type_index),
      role_index(other.role_index),
      own_vehicle(other.own_vehicle),
      mount_position(other.mount_position),
      aboard_vehicle(other.aboard_vehicle),
      vehicle_kind(other.vehicle_kind),
      reload_pending(other.reload_pending),
      facts(other.facts),
      unit_record(other.unit_record),
      has_model(0),
      forced_slot(other.forced_slot),
      forced_ammo(other.forced_ammo),
      preferred_slot(other.preferred_slot),
      status(other.status),
      health(other.health),
      morale_state(other.morale_state),
      morale_value(other.morale_value),
      surrendered(other.surrendered),
      morale_multiplier(other.morale_multiplier) {
    std::copy(&other.ammo[0][0], &other.ammo[0][0] + 25, &ammo[0][0]);
    std::copy(std::begin(other.weapon_slots), std::end(other.weapon_slots), weapon_slots);
    std::copy(std::begin(other.eye_height), std::end(other.eye_height), eye_height);
    posture_lock = other.posture_lock;
    // Takes over the period only; how far the other timer had run is not passed on.
    const auto restart = [](unit_timer& t, const unit_timer& from) { t.restart(from.period); };
    restart(retarget_timer, other.retarget_timer);
    restart(resupply_timer, other.resupply_timer);
    restart(incoming_fire_timer, other.incoming_fire_timer);
    restart(support_warning_timer, other.support_warning_timer);
    restart(behaviour_timer, other.behaviour_timer);
    restart(area_fire_timer, other.area_fire_timer);
}

// A unit removed while it walks still holds its path.
soldier::~soldier() {
    for (int32_t h = 0; h < 3; ++h) unload_model(h);
    delete path;
}

// Reads in exactly the order Write uses. The values go into locals and are stored once the archive
// is known not to have failed, so a cut-off input leaves group, name and skills as they were.
// archive_format is the exception and is stored at once.
void soldier::Read(QV_Util::Archive& archive) {
    Object::Read(archive);
    archive_format = archive.ReadInt32();
    const int32_t code = archive.ReadInt32();
    const int32_t g = archive.ReadInt32();
    // Save games and peers send this; a group outside the table is refused.
    if (g < -1 || g >= MaxGroups) {
        archive.Fail();
        return;
    }
    QV_Util::String name;
    archive.ReadString(name);
    int32_t career[8];
    for (int32_t& v : career) v = archive.ReadInt32();
    int32_t statistics[5], results[6];
    for (int32_t& v : statistics) v = archive.ReadInt32();
    for (int32_t& v : results) v = archive.ReadInt32();
    if (archive.Failed()) return;

    facts.unit_code = code;
    group = g;
    // Cleared first, so that no tail of a longer old name stays behind a shorter new one.
    std::memset(facts.name, 0, sizeof facts.name);
    name.ToNarrow(facts.name, std::min(name.Length(), MaxNameChars), 0);
    // These eight must stand in the order of the list in Write; swapping two would load one skill
    // as another without any error.
    int32_t* skills[8] = {&facts.rank,     &facts.skill,    &facts.experience,         &facts.marksmanship,
                          &facts.skill_11, &facts.skill_12, &facts.close_combat_skill, &facts.weapon_handling};
    for (int i = 0; i < 8; ++i) *skills[i] = career[i];
    std::copy(std::begin(statistics), std::end(statistics), facts.statistics);
    std::copy(std::begin(results), std::end(results), facts.results);
    has_model = 0;
}

void soldier::Write(QV_Util::Archive& archive) const {
    // Not even the base part is written for a vehicle unit. GetStreamSize and GetChecksum test the
    // same condition and have to keep agreeing with this.
    if (is_vehicle_unit()) return;
    Object::Write(archive);
    // The format number goes out as 0 whatever archive_format was read.
    archive.WriteInt32(0);
    archive.WriteInt32(facts.unit_code);
    archive.WriteInt32(group);
    archive.WriteString(QV_Util::String(std::string_view(facts.name, name_length(facts.name))));
    for (int32_t v : {facts.rank, facts.skill, facts.experience, facts.marksmanship, facts.skill_11, facts.skill_12,
                      facts.close_combat_skill, facts.weapon_handling})
        archive.WriteInt32(v);
    for (int32_t v : facts.statistics) archive.WriteInt32(v);
    for (int32_t v : facts.results) archive.WriteInt32(v);
}

int32_t soldier::GetMemorySize() const {
    return Object::GetMemorySize() + name_length(facts.name) +
           static_cast<int32_t>(sizeof(soldier) - sizeof(QV_Util::Object));
}

int32_t soldier::GetStreamSize() const {
    // A vehicle unit writes nothing, so it adds nothing to an archive.
    if (is_vehicle_unit()) return 0;
    // The integers in Write number 3 + 8 + 5 + 6 = 22 and account for 88 of the 92 bytes, so a
    // field added there must raise this number too.
    return Object::GetStreamSize() + 92 + name_length(facts.name);
}

uint8_t soldier::GetChecksum() const {
    if (is_vehicle_unit()) return 0;
    // A copy goes into the archive, which may delete what it holds.
    soldier* copy = new soldier(*this);
    // The copy constructor starts a fresh base object, so the object's name has to be carried over
    // separately.
    copy->SetName(GetName());
    QV_Util::Archive archive;
    archive.Add(copy);
    std::vector<uint8_t> bytes;
    archive.ToBytes(bytes);
    uint8_t sum = 0;
    for (uint8_t b : bytes) sum ^= b;
    return sum;
}

AIGroupOrder soldier::get_current_order() const {
    // The validity test stands before the indexing, so an invalid current slot is not read; the
    // unit then falls back on its own order.
    if (orders.follow_player_orders && orders.IsCurrentValid()) return orders.slots[orders.current];
    return orders.own_order;
}

void soldier::get_name(QV_Util::String& out) const {
    out = QV_Util::String(std::string_view(facts.name, name_length(facts.name)));
}

void soldier::reset_for_scenario() {
    model_slot = 0;
    cell = 100;
    last_cell = reserved_cell = -1000;
    action = previous_action = UNIT_ACT_REST;
    idle_kind = idle_step = previous_idle_kind = 0;
    engine_sound = engine_sound_state = 0;
    marker_flag = 0;
    marker_effect = -1;
    clear_actions();
    clear_pending_states();
    cover_radius = 7;
    if (const battle_record* battle = TheBattleRecord)
        std::copy(std::begin(battle->posture_heights), std::end(battle->posture_heights), eye_height);
    status = 1;
    health = HealthFit;
    morale_value = 500;
    morale_state = 2;
    cell_danger = cover_a = cover_b = 0;
    anim.stance = 1;
    anim.previous_stance = 1;
    visible = model_visible = 1;
    spotted = 0;
    spotted_timer = 0;
    path = nullptr;
    std::fill(std::begin(side_list_links), std::end(side_list_links), nullptr);
    incoming_fire = 0;
    last_attacker = nullptr;
    std::fill(std::begin(reset_counters), std::end(reset_counters), 0);
    speed_factor = speed_boost = speed_limit = 1.0f;
    aboard_vehicle = 0;
    std::fill(std::begin(closing_in), std::end(closing_in), 0);
    // Has to be -1 before scen_init_unit runs, because that picks the first loaded slot only while
    // fire_slot is still -1.
    fire.fire_slot = fire.ammo_type = fire.target_unit = -1;
    fire.target_point.x = -1.0f;
    engagement_range = 50;
    move_direction = 1;
    scen_init_unit();
}

// Draws random numbers in a fixed order: one for each of two timers, then two for each listed
// load, slot by slot. Adding, dropping or moving a draw shifts the numbers that later callers of
// DrawCrtRand get.
void soldier::scen_init_unit() {
    const bool negative = facts.unit_class < 0;
    if (negative) win::MessageBox(NegativeClassBoxA, "FIX", win::MessageBoxIcon::Error);
    // A vehicle kind takes row 0, so even a negative class then finds a record, though the first
    // message box has already appeared.
    const int32_t c = vehicle_kind != 0 ? 0 : facts.unit_class;
    // A negative class indexes no table: such a unit gets no weapons and no loads.
    const UnitTypeRecord* record =
        Unit_data_base && c >= 0 && c < Unit_data_base->count ? &Unit_data_base->rows[c] : nullptr;

    forced_ammo = forced_slot = preferred_slot = -1;
    resupply_timer.restart(0);
    behaviour_timer.restart(DrawCrtRand() % 5000);
    area_fire_timer.restart(DrawCrtRand() % 90000);

    const int32_t factor = supply_factor(side);
    for (int32_t i = 0; i < 4; ++i)
        for (int32_t j = 0; j < AmmoTypes; ++j) {
            // Slot 2 with type 3 reads column 21 + 5 x 2 + 3 = 34, and the drawn load is kept in
            // unit_record under the same column.
            const int32_t column = LoadColumn + AmmoTypes * i + j;
            int32_t load = 0;
            const int32_t base = !is_vehicle_unit() && record ? (*record)[column] : 0;
            if (base >= 1) {
                // Drawn in separate statements, because the order of two calls within one
                // expression is not fixed and the two play opposite parts below. With factor 900
                // and both remainders 0, a base of 10 gives (9000 + 500) / 1000 = 9; the 500
                // rounds to the nearest.
                const int32_t r1 = DrawCrtRand();
                const int32_t r2 = DrawCrtRand();
                // In 64 bits: a data-base load near the int32 limit must not wrap.
                load = clamp_to_int32((int64_t{base} * (r2 % 200 + factor - r1 % 200) + 500) / 1000);
            }
            unit_record[column] = load;
            ammo[i][j] = load;
            // The first slot with a load, and its first loaded type, become the forced and
            // preferred choice. Setting fire_slot makes this test fail for the later ones.
            // Grenades are passed over, so a unit with nothing else keeps -1.
            if (i != GrenadeSlot && load != 0 && fire.fire_slot == -1) {
                preferred_slot = fire.fire_slot = forced_slot = i;
                fire.ammo_type = forced_ammo = j;
            }
        }
    std::fill(std::begin(ammo[HandSlot]), std::end(ammo[HandSlot]), 0);

    bool told = false;
    for (int32_t i = 0; i < 3; ++i) {
        weapon_slots[i] = -1;
        if (!record) {
            if (negative && !told) win::MessageBox(NegativeClassBoxB, "FIX", win::MessageBoxIcon::Error);
            told = true;
            continue;
        }
        const int32_t w = (*record)[WeaponColumn + i];
        if (w == -1) continue;
        if (negative) win::MessageBox(NegativeClassBoxB, "FIX", win::MessageBoxIcon::Error);
        // Takes one magazine out of ammo for the new record, so the loads must have been drawn
        // before this loop.
        weapon_slots[i] = new_weapon_slot(w, i);
    }

    // These two entries hold weapon rows, not indexes of slot records; weapon_in_slot answers with
    // the same constants and looks up no record.
    weapon_slots[GrenadeSlot] = 1;
    weapon_slots[HandSlot] = 0;
    for (int32_t i = 0; i < 3; ++i) {
        protection[i] = record ? (*record)[ProtectionColumn + i] : 0;
        further_values[i] = record ? (*record)[FurtherColumn + i] : 0;
    }
    init_weapon_anim_class();
    unit_type_code = record ? (*record)[TypeCodeColumn] : -1;
}

// Appends an action, or writes it over a rest at the end of the queue, so that rests do not pile
// up in front of real work. A surrendered unit accepts only its death, and a unit aboard a vehicle
// has its queue emptied instead.
void soldier::queue_action(int32_t type, int32_t value, int32_t p1, int32_t p2) {
    if (posture_lock == SurrenderedPostureLock && type != UNIT_ACT_DEATH) return;
    if (type == UNIT_ACT_REST_AIM || type == UNIT_ACT_AIM) type = UNIT_ACT_REST;
    if (aboard_vehicle == 1) {
        clear_actions();
        return;
    }
    // An entry is free only if type and value are both -1, since a real action may carry the value
    // -1, as the reload queued by expend_round does.
    int32_t n = 0;
    while (n < MaxQueuedActions && !(actions[n].type == -1 && actions[n].value == -1)) ++n;
    // With eight entries waiting the action is dropped without notice; this test comes before the
    // look at a trailing rest.
    if (n > 7) return;
    int32_t at = n;
    if (n > 0 && (actions[n - 1].type == UNIT_ACT_REST || actions[n - 1].type == UNIT_ACT_REST_AIM)) at = n - 1;
    unit_action& entry = actions[at];
    entry.type = type;
    entry.value = value;
    entry.p1 = p1;
    entry.p2 = p2;
}

void soldier::clear_actions() {
    std::fill(std::begin(actions), std::end(actions), unit_action{});
    std::fill(std::begin(action_history), std::end(action_history), unit_action_history{});
}

// The history is copied from its end because the ranges overlap, and its oldest entry falls out.
// head refers to actions[0] itself, so it must be recorded before the queue moves down over it.
void soldier::pop_action() {
    std::copy_backward(action_history, action_history + MaxActionHistory - 1, action_history + MaxActionHistory);
    const unit_action& head = actions[0];
    action_history[0] = {head.type, head.value, head.p1, head.sixth};
    std::copy(actions + 1, actions + MaxQueuedActions, actions);
}

int32_t soldier::find_action(int32_t type) const {
    for (int32_t i = 0; i < MaxQueuedActions; ++i)
        if (actions[i].type == type) return i;
    return -1;
}

// Gives the place nearest the head. Free entries hold -1 too, so a search for -1 can end on an
// empty place.
int32_t soldier::find_action_value(int32_t value) const {
    for (int32_t i = 0; i < MaxQueuedActions; ++i)
        if (actions[i].value == value) return i;
    return -1;
}

int32_t soldier::find_action_history(int32_t value) const {
    for (int32_t i = 0; i < MaxActionHistory; ++i)
        if (action_history[i].value == value) return i;
    return -1;
}

void soldier::clear_pending_states() {
    std::fill(std::begin(pending_states), std::end(pending_states), pending_idle{});
}

weapon_slot* soldier::slot_record(int32_t slot) const {
    return unit_fire::slot_record(*this, slot);
}

// Claims a record from the battle and loads it from the unit's own counts: the first type with a
// magazine gives one up and becomes the loaded, previous and requested type. With no magazines the
// types stay -1 and the loaded flag stays off.
int32_t soldier::new_weapon_slot(int32_t weapon_row, int32_t slot) {
    const int32_t k = TheBattleRecord ? TheBattleRecord->new_weapon_slots() : -1;
    // A full table leaves the weapon slot empty.
    weapon_slot* record = weapon_slot_at(k);
    if (!record) return -1;
    weapon_slot& r = *record;
    r.reset(k);
    r.weapon = weapon_row;
    r.owner_unit = index;
    r.owner_team = team;
    r.slot_number = slot;
    r.flags = static_cast<uint8_t>((r.flags & ~SlotMagazineLoaded) | SlotMade);
    r.loaded_ammo = r.previous_ammo = -1;
    if (slot >= 0 && slot < 5) {
        for (int32_t t = 0; t < AmmoTypes; ++t)
            if (ammo[slot][t] != 0) {
                --ammo[slot][t];
                r.loaded_ammo = r.previous_ammo = r.requested_ammo = t;
                r.flags |= SlotMagazineLoaded;
                break;
            }
        // A quarter of the magazines left after loading, with type 3 not counted: 9 and 3 of the
        // first two types give a level of 3.
        r.low_ammo_level = clamp_to_int32(
            (int64_t{ammo[slot][0]} + ammo[slot][1] + ammo[slot][2] + ammo[slot][4]) / 4);
    }
    // Set even if no magazine was loaded, so the rounds count only together with
    // SlotMagazineLoaded, as rounds_left checks.
    r.magazine_rounds = rounds_per_magazine(weapon_row);
    return k;
}

// A forced slot wins over everything, even a burst under way. During a burst fire_slot is returned
// unchecked, so callers must be ready for -1.
int32_t soldier::current_weapon_slot() const {
    if (forced_slot >= 0) return forced_slot;
    if (aboard_vehicle == 1) return 0;
    if (fire.firing) return fire.fire_slot;
    if (preferred_slot >= 0) return preferred_slot;
    for (int32_t s = 0; s < 5; ++s)
        if (weapon_slots[s] >= 0) return s;
    return 1;
}

int32_t soldier::weapon_in_slot(int32_t slot) const {
    if (slot == GrenadeSlot) return 1;
    if (slot == HandSlot) return 0;
    const weapon_slot* r = slot_record(slot);
    return r ? r->weapon : -1;
}

int32_t soldier::current_ammo_type() const {
    // A slot without a record gives -1, the same answer as a record with nothing loaded.
    const weapon_slot* r = slot_record(current_weapon_slot());
    return r ? r->loaded_ammo : -1;
}

int32_t soldier::rounds_left(int32_t slot, int32_t type) const {
    // The hand slot reports one round whatever the type, so it does not run out.
    if (slot == HandSlot) return 1;
    if (!valid_type(type)) return 0;
    if (slot == GrenadeSlot) return ammo[GrenadeSlot][type];
    const weapon_slot* r = slot_record(slot);
    if (!r) return 0;
    // Three spare magazines of 30 and a loaded one with 12 left make 3 x 30 + 12 = 102. The loose
    // rounds are added only for the loaded type.
    int64_t rounds = int64_t{ammo[slot][type]} * rounds_per_magazine(r->weapon);
    if (type == r->loaded_ammo && (r->flags & SlotMagazineLoaded)) rounds += r->magazine_rounds;
    return clamp_to_int32(rounds);
}

// Spends one shot from the current slot and returns what is left of the type then loaded. The hand
// slot, or a shot with no usable record, costs nothing and returns 1. An emptied magazine is
// replaced within the same call, so the result already reflects the reload.
int32_t soldier::expend_round(weapon_slot* r) {
    const int32_t s = current_weapon_slot();
    if (s == HandSlot) return 1;
    if (s == GrenadeSlot) {
        // The forced type comes first, then the type of the current fire, then type 0.
        const int32_t t = forced_ammo >= 0 ? forced_ammo : fire.ammo_type >= 0 ? fire.ammo_type : 0;
        if (!valid_type(t)) return 0;
        return --ammo[GrenadeSlot][t];
    }
    // No record, or a burst with no slot (s -1): nothing is used.
    if (!r || s < 0 || s > 2) return 1;

    const WeaponRow* row = weapon_table_row(r->weapon);
    const int32_t per_magazine = row ? weapon_stats(*row).rounds_per_magazine() : 0;
    const int32_t per_shot = row ? weapon_stats(*row).rounds_per_shot() : 0;
    if (UnitShotTrace) UnitShotTrace(*this, r->weapon, per_shot);
    // A shot does not reach into the next magazine: 2 rounds less 3 give -1, and the reload below
    // sets a full magazine without taking off the missing one.
    r->magazine_rounds = clamp_to_int32(int64_t{r->magazine_rounds} - per_shot);
    if (r->magazine_rounds < 1) {
        const int32_t wanted = r->requested_ammo;
        // A requested type is taken up only here, once the magazine is empty, and only if a
        // magazine of it is left.
        if (wanted != r->loaded_ammo && valid_type(wanted) && ammo[s][wanted] > 0) {
            r->previous_ammo = r->loaded_ammo;
            r->loaded_ammo = wanted;
            forced_ammo = wanted;
            // The rest of the burst fires the new type: its shots hit with
            // that type's effect, not the one the burst was aimed with.
            if (fire.firing) {
                fire.ammo_type = wanted;
                fire.effect = weapon_effect_at_range(r->weapon, wanted, fire.range);
            }
        }
        // An emptied record (or one refilled by sharing) loads the first type
        // with a magazine left, as a new record does.
        if (!valid_type(r->loaded_ammo))
            for (int32_t t = 0; t < AmmoTypes; ++t)
                if (ammo[s][t] > 0) {
                    r->loaded_ammo = r->previous_ammo = r->requested_ammo = t;
                    break;
                }
        // If the loaded type has run out, the record is emptied even when other types still have
        // magazines; the next shot then finds no valid type and the search above loads one.
        if (valid_type(r->loaded_ammo) && ammo[s][r->loaded_ammo] > 0) {
            // The action only stands for the reload: the rounds are filled at once below, so a
            // unit that queues none, aboard a vehicle or in the excepted class, gets its magazine
            // all the same.
            if (aboard_vehicle != 1 && anim_class != NoReloadAnimClass) queue_action(UNIT_ACT_RELOAD, -1, 0, 0);
            r->magazine_rounds = per_magazine;
            --ammo[s][r->loaded_ammo];
            r->flags |= SlotMagazineLoaded;
            // A crewman's magazine comes out of his mount's count too.
            if (vehicle* v = aboard_vehicle == 1 && s == 0 ? vehicle_at(team_vehicle) : nullptr)
                v->take_ammo(1, r->loaded_ammo, r->mount_group, r->mount_position);
        } else {
            r->magazine_rounds = 0;
            r->loaded_ammo = r->requested_ammo = -1;
            r->flags &= static_cast<uint8_t>(~SlotMagazineLoaded);
            queue_action(UNIT_ACT_REST, -1, 0, 0);
        }
    }
    if (!valid_type(r->loaded_ammo)) return 0;
    // Counts the loaded type only: 12 rounds and 2 more magazines of 30 return 72.
    return clamp_to_int32(r->magazine_rounds + int64_t{ammo[s][r->loaded_ammo]} * per_magazine);
}

int32_t soldier::weapon_display_code(int32_t slot) const {
    int32_t w = weapon_in_slot(slot);
    if (!Weapon_data_base || w < 0 || w >= Weapon_data_base->count) return -1;
    // Side 1 shows its own grenades and hand-to-hand rows where it has them.
    if (side == 1 && (w == 1 || w == 0)) {
        // Looked up by class code, so the place of these rows in the table does not matter. If
        // there is none, the shared row 1 or 0 stays.
        const int32_t own = first_row_of_class(w == 1 ? 12001 : 12000);
        if (own >= 0) w = own;
    }
    return Weapon_data_base->rows[w][weapon_pos::display_code];
}

// Without a terrain map nothing blocks the view. Otherwise fire.obscurement is handed over by
// pointer, so a mere sight check can change the unit's fire state.
bool soldier::line_of_sight(const Vec3& from, const Vec3& to) {
    if (!TheTerrainMap) return true;
    return sight_line_visible(*TheTerrainMap, from, to, &fire.obscurement);
}

static_assert(MaxUnits * MaxUnits <= SightWalkMemo::kPairs, "every pair of units has its slot");

// Also passes a key for this pair of units; the assertion above keeps MaxUnits x MaxUnits pairs
// within the memo's slots.
bool soldier::line_of_sight(const Vec3& from, const Vec3& to, const soldier& target) {
    if (!TheTerrainMap) return true;
    return sight_line_visible(*TheTerrainMap, from, to, &fire.obscurement, sight_pair(target));
}

void soldier::update_follow_camera() {
    if (aboard_vehicle != 0) return;
    BattleDisplay().FollowCamera(*this);
}

soldier* UnitOfModel(Collideable* model) {
    const void* wrapper = dynamic_cast<ClumpWrapperClass*>(model);
    // The cast gives null both for a null model and for one of another class, so neither reaches
    // the search.
    if (!wrapper) return nullptr;
    // Compares only the model slot a unit is using now, so an instance it holds in one of its
    // other slots is not found.
    for (soldier* unit : unit_table)
        if (unit && unit->has_model && unit->model_slot >= 0 && unit->model_slot < 3 &&
            unit->model_instances[unit->model_slot] == wrapper)
            return unit;
    return nullptr;
}
