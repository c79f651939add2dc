// A battle record with empty tables, for fixtures that build their own forces.
#pragma once

#include "battle/scenario.h"
#include "simulation/battle_tables.h"

inline scenario* StartEmptyBattle() {
    clear_battle_tables();
    scenario* battle = create_battle_scenario();
    battle->team_count = battle->group_count = battle->unit_count = 0;
    battle->weapon_slot_count = battle->vehicle_count = 0;
    return battle;
}
