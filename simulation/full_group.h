#pragma once
// A tactical group of a running battle: its teams and units live in the
// battle's tables and are chained to it.
#include <cstdint>

class team;
class soldier;

class full_group {
public:
    full_group() = default;
    virtual ~full_group() = default;
    full_group(const full_group&) = delete;
    full_group& operator=(const full_group&) = delete;

    int32_t index = -1;  // slot in the group table
    int32_t side = -1;
    int32_t status = 0;  // 0 in play, 2 surrendered, 3 vehicle knocked out, 5 eliminated
    full_group* next_group = nullptr;  // the battle's chain, creation order
    team* first_team = nullptr;        // chained through team::next_in_group
    soldier* first_unit = nullptr;     // chained through soldier::next_in_group
};
