#pragma once
// The battle's fixed tick: its lock-step steps in their order. Whoever runs
// a battle calls it once a tick, unless the net manager holds the battle:
// the game's tick, which runs its display passes after it, and the tools
// and scripted battles, which show nothing.
#include <cstdint>

class scenario;
class sector_map;
class soldier;

// What one tick is handed from outside the battle.
struct battle_tick_input {
    int32_t step_ms = 0;
    // The thinking gate: nothing thinks while it reads 0.
    uint8_t ai_switch = 0;
    // The battle's own steps need its world.
    bool world_loaded = false;
};

// What the tick calls, one entry each, named after the call. A test puts
// its own in place to see which the tick calls and in what order.
struct BattleTickCalls {
    // The players' steps and the local side, which lie above the battle.
    void (*map_manager_update)();
    void (*player_manager_update)();
    int32_t (*local_side)();
    void (*update_rounds_in_flight)();
    void (*sector_map_decay)(sector_map& map);
    void (*spot_enemies)(soldier& unit);
    void (*update_group_status)(scenario& battle);
    void (*rebuild_occupancy)();
    void (*soldier_update)(soldier& unit);
    void (*victory_flags_update)(int32_t localSide, float seconds);
    void (*debris_update)(float seconds);
    void (*countdown_timers_update)(int32_t ms);
    void (*update_ai)(scenario& battle, uint8_t aiSwitch, int32_t stepMs);
    // The battle's effects, also once the battle has stopped.
    void (*explosions_update)(float seconds);
    void (*smoke_update)(float seconds);
    // The tracers' dirt, then the tracers, whose landings raise dirt that
    // first moves on at the next tick.
    void (*dirt_update)(float seconds);
    void (*tracers_update)(float seconds);
};
// The battle's own steps, with the players' as given.
BattleTickCalls DefaultBattleTickCalls(void (*mapManagerUpdate)(), void (*playerManagerUpdate)(),
                                       int32_t (*localSide)());

// One tick of TheScenario's battle; true when its own steps ran (a battle
// not stopped, its scene made and its world loaded). Its effects advance
// after them whenever the battle has them. The units step by the input's
// step and see by the line-of-sight switch.
bool RunBattleTick(const BattleTickCalls& calls, const battle_tick_input& input);
