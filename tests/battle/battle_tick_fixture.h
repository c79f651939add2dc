/*
 * Stands in for the subsystems a battle tick calls, so a test can compare the order of steps as
 * plain text. The recorders append one line per call to a shared log, which a test empties before
 * each tick and reads after it. The battle is published through globals: Make sets them before the
 * first tick, and Release must clear them while the battle still exists.
 */
#pragma once
// A battle for the tick's tests: six units of which 0 and 5 may spot (1
// surrendered, 2 an empty slot, 3 rides in a vehicle, 4 has status 3), a
// started scenario, a sector map and the scene made; and the battle tick's
// calls, each recording its name into one log.
#include <string>
#include <vector>

#include "battle/battle_tick.h"
#include "battle/life_cycle.h"
#include "battle/scenario.h"
#include "battlefield/sector_map.h"
#include "simulation/soldier.h"

namespace battle_tick_fixture {

// The static inside an inline function gives one log for the whole test program. Nothing here
// empties it, so entries pile up until the caller clears it.
inline std::vector<std::string>& Calls() {
    static std::vector<std::string> calls;
    return calls;
}

inline std::string Unit(const char* what, const soldier& u) { return std::string(what) + " " + std::to_string(u.index); }

inline BattleTickCalls Recorders() {
    BattleTickCalls c;
    c.map_manager_update = [] { Calls().push_back("map manager"); };
    c.player_manager_update = [] { Calls().push_back("player manager"); };
    c.local_side = [] {
        Calls().push_back("local side");
        // A fixed 1 lets a test trace the value onward: the flags step then logs "flags 1
        // 0.067000" for a 67 ms step, as to_string prints six decimals.
        return int32_t(1);
    };
    c.update_rounds_in_flight = [] { Calls().push_back("rounds in flight"); };
    c.sector_map_decay = [](sector_map&) { Calls().push_back("danger decay"); };
    c.spot_enemies = [](soldier& u) { Calls().push_back(Unit("spot", u)); };
    c.update_group_status = [](scenario&) { Calls().push_back("group status"); };
    c.rebuild_occupancy = [] { Calls().push_back("occupancy"); };
    c.soldier_update = [](soldier& u) { Calls().push_back(Unit("update", u)); };
    c.victory_flags_update = [](int32_t side, float seconds) {
        Calls().push_back("flags " + std::to_string(side) + " " + std::to_string(seconds));
    };
    c.debris_update = [](float seconds) { Calls().push_back("debris " + std::to_string(seconds)); };
    c.countdown_timers_update = [](int32_t ms) { Calls().push_back("countdown timers " + std::to_string(ms)); };
    c.update_ai = [](scenario&, uint8_t aiSwitch, int32_t stepMs) {
        Calls().push_back("battle thinking " + std::to_string(aiSwitch) + " " + std::to_string(stepMs));
    };
    c.explosions_update = [](float seconds) { Calls().push_back("explosions " + std::to_string(seconds)); };
    c.smoke_update = [](float seconds) { Calls().push_back("smoke " + std::to_string(seconds)); };
    c.dirt_update = [](float seconds) { Calls().push_back("dirt " + std::to_string(seconds)); };
    c.tracers_update = [](float seconds) { Calls().push_back("tracers " + std::to_string(seconds)); };
    return c;
}

// The units are linked by address and the globals point into this object, so it must not be copied
// or moved between Make and Release.
struct SixUnitBattle {
    soldier units[6];
    scenario battle;
    sector_map sectors;

    void Make() {
        for (int i = 0; i < 6; ++i) {
            units[i].index = i;
            units[i].facts.unit_class = 1;
            // Starts set so that a test can tell whether spotting ran, since spotting clears it.
            units[i].spotted = 1;
            if (i) units[i - 1].next_in_battle = &units[i];
        }
        // Units 1 to 4 each fail to spot for a different reason, yet the tick still updates all
        // six.
        units[1].surrendered = 1;
        units[2].facts.unit_class = -1;
        units[3].aboard_vehicle = 1;
        units[4].status = 3;
        battle.first_unit = &units[0];
        battle.started = true;
        use_scenario(&battle);
        TheSectorMap = &sectors;
        BattleScene = 1;
    }
    void Release() {
        BattleScene = 0;
        TheSectorMap = nullptr;
        use_scenario(nullptr);
    }
};

inline std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

}  // namespace battle_tick_fixture
