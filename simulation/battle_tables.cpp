// The battle's slot tables.
#include "simulation/battle_tables.h"

// Every slot starts null, which the allocators and record_at read as empty.
full_group* group_table[MaxGroups] = {};
team* team_table[MaxTeams] = {};
soldier* unit_table[MaxUnits] = {};
vehicle* vehicle_table[MaxVehicles] = {};
weapon_slot* weapon_slot_table[MaxWeaponSlots] = {};
