#pragma once
// The battle's five slot tables: process-wide arrays of the records a
// running battle owns. A record's slot number is its index everywhere in the
// program (-1 none); an empty slot is null. The scenario allocates and frees
// the records; everything else reads them by slot.
class full_group;
class team;
class soldier;
class vehicle;
struct weapon_slot;

constexpr int MaxGroups = 280;
constexpr int MaxTeams = 280;
constexpr int MaxUnits = 280;
constexpr int MaxVehicles = 280;
constexpr int MaxWeaponSlots = 2000;

extern full_group* group_table[MaxGroups];
extern team* team_table[MaxTeams];
extern soldier* unit_table[MaxUnits];
extern vehicle* vehicle_table[MaxVehicles];
extern weapon_slot* weapon_slot_table[MaxWeaponSlots];

// The record in a slot; null for an empty slot or a number outside the table
// (slot numbers kept in records may be stale or hostile).
template <class Record, int N>
Record* record_at(Record* (&table)[N], int index) {
    return index >= 0 && index < N ? table[index] : nullptr;
}
inline soldier* unit_at(int index) { return record_at(unit_table, index); }
inline full_group* group_at(int index) { return record_at(group_table, index); }
inline team* team_at(int index) { return record_at(team_table, index); }
inline vehicle* vehicle_at(int index) { return record_at(vehicle_table, index); }
inline weapon_slot* weapon_slot_at(int index) { return record_at(weapon_slot_table, index); }
