// The running battle's record: its slot allocators and removal.
#include "simulation/battle_record.h"

#include <algorithm>

#include "battlefield/data_base.h"
#include "simulation/battle_tables.h"
#include "simulation/full_group.h"
#include "simulation/side_unit_lists.h"
#include "simulation/soldier.h"
#include "simulation/team.h"
#include "simulation/vehicle.h"
#include "simulation/weapon_slot.h"

battle_record* TheBattleRecord = nullptr;

namespace {

constexpr int32_t HighIdUnits = 12000;

template <class Record, int N>
int32_t lowest_empty_slot(Record* (&table)[N]) {
    for (int32_t slot = 0; slot < N; ++slot)
        if (!table[slot]) return slot;
    return -1;
}

// A new record in the lowest empty slot of its table, counted; null (and
// nothing counted) when the table is full.
template <class Record, int N>
Record* place_new(Record* (&table)[N], int32_t& count, int32_t& slot) {
    slot = lowest_empty_slot(table);
    if (slot < 0) return nullptr;
    table[slot] = new Record();
    ++count;
    return table[slot];
}

// Frees the record of a slot and empties it; nothing for an empty slot or
// one outside the table.
template <class Record, int N>
void free_slot(Record* (&table)[N], int32_t slot) {
    if (!record_at(table, slot)) return;
    delete table[slot];
    table[slot] = nullptr;
}

// A high-water count can pass the table's size after records are freed and
// made again; loops stop at the table's end.
template <class Record, int N>
void free_table_up_to(Record* (&table)[N], int32_t count) {
    for (int32_t slot = 0; slot < std::min(count, N); ++slot) free_slot(table, slot);
}

// Puts record at the tail of the chain through `next`; the cursor walks the
// chain and is left on the former tail (an empty chain leaves it alone).
template <class Record>
void link_at_tail(Record*& head, Record*& cursor, Record* record, Record* Record::*next) {
    record->*next = nullptr;
    if (!head) {
        head = record;
        return;
    }
    for (cursor = head; cursor->*next;) cursor = cursor->*next;
    cursor->*next = record;
}

// Takes record out of the chain through `next`.
template <class Record>
void unlink(Record*& head, Record* record, Record* Record::*next) {
    Record** link = &head;
    while (*link && *link != record) link = &((*link)->*next);
    if (*link) *link = record->*next;
}

// Removes, by slot, every record of a chain through `next` that still sits
// in its table slot.
template <class Record, int N, class Remove>
void remove_chain(Record* first, Record* Record::*next, Record* (&table)[N], Remove remove) {
    for (Record* record = first; record;) {
        Record* following = record->*next;
        if (record_at(table, record->index) == record) remove(record->index);
        record = following;
    }
}

// Frees every record of a chain through `next`, emptying the table slots
// that still hold them; the number freed.
template <class Record, int N>
int32_t free_chain(Record* first, Record* Record::*next, Record* (&table)[N]) {
    int32_t freed = 0;
    for (Record* record = first; record; ++freed) {
        Record* following = record->*next;
        if (record_at(table, record->index) == record) table[record->index] = nullptr;
        delete record;
        record = following;
    }
    return freed;
}

}  // namespace

int32_t battle_record::new_group() {
    int32_t slot;
    full_group* group = place_new(group_table, group_count, slot);
    if (!group) return -1;
    group->index = slot;
    full_group* tail = nullptr;
    link_at_tail(first_group, tail, group, &full_group::next_group);
    return slot;
}

int32_t battle_record::new_team() {
    int32_t slot;
    team* record = place_new(team_table, team_count, slot);
    if (!record) return -1;
    link_at_tail(first_team, team_cursor, record, &team::next_team);
    record->reset_for_group(slot);
    record->next_team = nullptr;
    return slot;
}

int32_t battle_record::new_unit(int32_t type_id, bool vehicle_flag) {
    int32_t slot;
    soldier* unit = place_new(unit_table, unit_count, slot);
    if (!unit) return -1;
    unit->index = slot;
    link_at_tail(first_unit, unit_cursor, unit, &soldier::next_in_battle);
    ++UnitSideChanges;

    // An id the data bases lack leaves the type blocks at their defaults and
    // the type index -1, which the unit code never uses as an index.
    if (!vehicle_flag) {
        int32_t row = Unit_data_base ? find_unit_type(type_id) : -1;
        if (row >= 0) {
            unit->unit_record = Unit_data_base->rows[row];
            unit->facts = Unit_data_base->facts[row];
        }
        unit->facts.unit_class = row;
        unit->facts.unit_code = type_id;
        unit->vehicle_kind = 0;
        unit->facts.side1_type = type_id >= HighIdUnits ? 1 : 0;
    } else {
        if (Unit_data_base) {
            unit->unit_record = Unit_data_base->rows[0];
            unit->facts = Unit_data_base->facts[0];
        }
        int32_t row = Vehicle_data_base ? unit_db_find_vehicle_type(type_id) : -1;
        unit->facts.unit_class = row;
        unit->facts.unit_code = type_id;
        unit->vehicle_kind = row >= 0 && Vehicle_data_base->rows[row][24] > 3 ? 1 : 2;
    }
    std::copy(std::begin(posture_heights), std::end(posture_heights), unit->eye_height);
    return slot;
}

int32_t battle_record::new_vehicle() {
    int32_t slot;
    return place_new(vehicle_table, vehicle_count, slot) ? slot : -1;
}

int32_t battle_record::new_weapon_slots() {
    int32_t slot;
    weapon_slot* record = place_new(weapon_slot_table, weapon_slot_count, slot);
    if (!record) return -1;
    record->weapon = -1;
    return slot;
}

void battle_record::delete_unit(int32_t slot) {
    soldier* unit = record_at(unit_table, slot);
    if (!unit) return;
    if (unit->vehicle_kind == 0)
        for (int i = 0; i < 3; ++i)
            if (unit->weapon_slots[i] != -1) delete_weapon_slots(unit->weapon_slots[i]);
    unlink(first_unit, unit, &soldier::next_in_battle);
    ++UnitSideChanges;
    unit_cursor = nullptr;
    delete unit;
    unit_table[slot] = nullptr;
    --unit_count;
}

void battle_record::delete_team(int32_t slot) {
    team* record = record_at(team_table, slot);
    if (!record) return;
    remove_chain(record->first_member, &soldier::next_in_team, unit_table, [this](int32_t s) { delete_unit(s); });
    record->first_member = nullptr;
    if (record->vehicle_index != -1) delete_vehicle(record->vehicle_index);
    unlink(first_team, record, &team::next_team);
    team_cursor = nullptr;
    team_table[slot] = nullptr;
    delete record;
    --team_count;
}

void battle_record::delete_group(int32_t slot) {
    full_group* group = record_at(group_table, slot);
    if (!group) return;
    remove_chain(group->first_team, &team::next_in_group, team_table, [this](int32_t s) { delete_team(s); });
    group->first_team = nullptr;
    unlink(first_group, group, &full_group::next_group);
    delete group;
    group_table[slot] = nullptr;
    --group_count;
}

void battle_record::delete_vehicle(int32_t slot) { free_slot(vehicle_table, slot); }

void battle_record::delete_weapon_slots(int32_t slot) { free_slot(weapon_slot_table, slot); }

void battle_record::delete_all_weapon_slots() {
    free_table_up_to(weapon_slot_table, weapon_slot_count);
    weapon_slot_count = 0;
}

void battle_record::delete_all_vehicles() {
    free_table_up_to(vehicle_table, vehicle_count);
    vehicle_count = 0;
}

void battle_record::delete_all_units() {
    unit_count -= free_chain(first_unit, &soldier::next_in_battle, unit_table);
    ++UnitSideChanges;
    first_unit = nullptr;
    unit_cursor = nullptr;
    first_marker = nullptr;
    // The per-side lists would point at freed units until the next battle
    // start rebuilds them.
    for (side_unit_list& list : SideUnitLists) list.first = nullptr, list.count = 0;
}

void battle_record::free_battle_records(bool vehicle_table_too) {
    free_chain(first_group, &full_group::next_group, group_table);
    free_chain(first_team, &team::next_team, team_table);
    if (vehicle_table_too) free_table_up_to(vehicle_table, MaxVehicles);
}

soldier* battle_record::find_saved_unit(int32_t unit_index) const {
    for (full_group* g = first_saved_group; g; g = g->next_group)
        for (soldier* m = g->first_unit; m; m = m->next_in_group)
            if (m->index == unit_index && !m->is_vehicle_unit()) return m;
    return nullptr;
}
