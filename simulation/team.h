#pragma once
// A fire team or crew inside a group: a plain record in the battle's team
// table, chained into the battle's team list and its group's team list.
#include <cstdint>

class soldier;

class team {
public:
    team() = default;
    team(const team&) = delete;
    team& operator=(const team&) = delete;

    int32_t index = -1;          // slot in the team table
    int32_t group = -1;
    int32_t vehicle_index = -1;  // slot of its vehicle record, -1 for infantry
    team* next_team = nullptr;       // the battle's chain, creation order
    team* next_in_group = nullptr;   // its group's chain
    soldier* first_member = nullptr; // chained through soldier::next_in_team

    // Prepares the record for the team-table slot it has been given.
    void reset_for_group(int32_t slot);
};
