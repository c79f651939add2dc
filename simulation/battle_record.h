#pragma once
// The running battle's record: what units, teams, groups and orders read of
// the battle. It holds the five slot tables' counts (simulation/
// battle_tables.h) and creation-ordered chains with their allocators, the
// battle's flags, the sides' supply, the eye heights by stance, the
// after-battle copies and the message log. The battle's scenario is built on
// it (battle/scenario.h) and owns it for the battle's life; every field is
// in the state hash's list through the scenario.
//
// Counts: teams, groups and units count live records; the vehicle and
// weapon-slot counts are high-water marks (records handed out since the
// per-battle reset) that single removals leave alone, so loops over those
// two tables run to the count and skip empty slots.
#include <cstdint>

#include "simulation/battle_messages.h"

class full_group;
class team;
class soldier;

class battle_record {
public:
    battle_record() = default;
    battle_record(const battle_record&) = delete;
    battle_record& operator=(const battle_record&) = delete;

    // Allocators: the new record's slot, or -1 (nothing made, no count
    // changed) when its table is full.
    int32_t new_group();
    int32_t new_team();
    // A man of unit type id, or (vehicle flag) the unit that stands for a
    // vehicle or gun of vehicle type id.
    int32_t new_unit(int32_t type_id, bool vehicle_flag);
    int32_t new_vehicle();
    int32_t new_weapon_slots();

    // Removal by slot; a slot outside the table or an empty one is ignored.
    void delete_unit(int32_t slot);
    void delete_team(int32_t slot);  // with its members and its vehicle
    void delete_group(int32_t slot); // with its teams
    void delete_vehicle(int32_t slot);
    void delete_weapon_slots(int32_t slot);
    void delete_all_weapon_slots();
    void delete_all_vehicles();
    void delete_all_units();
    // The battle's end: frees every group and team of the chains, emptying
    // their slots, and with vehicle_table_too every record of the vehicle
    // table.
    void free_battle_records(bool vehicle_table_too);

    // The man of this unit slot in the after-battle copies; null when none.
    soldier* find_saved_unit(int32_t unit_index) const;

    // Eye height above the ground by stance 0-3, copied into every new unit.
    float posture_heights[4] = {};
    int32_t team_count = -1;
    int32_t group_count = -1;
    int32_t unit_count = -1;
    int32_t weapon_slot_count = -1;
    int32_t vehicle_count = -1;
    // Chains in creation order; the cursors are left on the last record the
    // operations visited.
    full_group* first_group = nullptr;
    team* first_team = nullptr;
    team* team_cursor = nullptr;
    soldier* first_unit = nullptr;
    soldier* unit_cursor = nullptr;
    soldier* first_marker = nullptr;  // display only: the marker list
    full_group* first_saved_group = nullptr;  // after-battle group copies, one reference each
    bool running = false;  // begun and not paused
    bool started = false;
    bool stopped = false;
    bool basic_training = false;
    int32_t supply_status[2] = {1, 1};
    // Display only: the messages and cues the player is told; no step of
    // the battle decides by them, and the state list leaves them out.
    battle_message_log messages;

protected:
    ~battle_record() = default;
};

// The running battle's record; null while no battle runs. The battle sets it
// with TheScenario (battle/scenario.h).
extern battle_record* TheBattleRecord;
