// The advance scripts played in-process: with the enemy in the way, a group
// carrying out a player's move gets on, fights, or ends its order; none
// stands steady, unengaged and still for more than 60 s of battle clock
// holding a move order more than 10 from its point. A run plays the
// village at seed 1; QOVA_ADVANCE_SEEDS=N plays every advance script at
// seeds 1 to N.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "battle/battle_script.h"
#include "battle/scenario.h"
#include "battlefield/demo_installation.h"
#include "battlefield/unit_codes.h"
#include "core/stopwatch.h"
#include "simulation/battle_tables.h"
#include "simulation/distances.h"
#include "simulation/full_group.h"
#include "tests/core/temp_folder.h"
#include "windowless_battle_fixture.h"

namespace fs = std::filesystem;

namespace {

constexpr int64_t kLongestHoldMs = 60000;
constexpr float kShortOfPoint = 10.0f;
// Farther than a cell from where a stretch began, the group is moving.
constexpr float kStill = 2.5f;
constexpr int kTicks = 13700;  // past the scripts' fifteen minutes

class AdvanceHolds : public WindowlessBattleTest {
protected:
    AdvanceHolds() : WindowlessBattleTest("crossroads.wld") {}

    // The script at the seed, as played: every hold found, as a line each.
    std::vector<std::string> Play(const std::string& name, int seed) {
        const fs::path shipped = SourceDir() / "tests" / "data" / "battles" / "demo" / "advance" / (name + ".txt");
        std::ifstream in(shipped);
        std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        text = std::regex_replace(text, std::regex("\nSEED = [0-9]+\n"), "\nSEED = " + std::to_string(seed) + "\n");
        const fs::path written = folder_.Path() / (name + "-" + std::to_string(seed) + ".txt");
        std::ofstream(written) << text;
        battle_script script;
        std::string error;
        std::vector<std::string> found;
        if (!read_battle_script(written.string(), script, error) || !battle_.Build(script, error)) {
            ADD_FAILURE() << name << ": " << error;
            return found;
        }
        struct Stretch {
            int64_t since_ms = -1;
            Vec3 centre, destination;
        };
        std::map<int, Stretch> stretches;
        for (int tick = 1; tick <= kTicks && TheScenario; ++tick) {
            battle_.Tick();
            const int64_t now = int64_t{GetGameClock()};
            for (int i = 0; i < MaxGroups; ++i) {
                const full_group* g = group_table[i];
                Stretch& s = stretches[i];
                AIGroupOrder order;
                const bool holds = g && g->status == GroupInPlay && g->orders.morale.state == group_morale::Steady &&
                                   g->orders.follow_player_orders && g->orders.IsCurrentValid() &&
                                   (order = g->orders.GetCurrent(), order.kind >= OrderAssault && order.kind <= OrderCautiousMove) &&
                                   chebyshev_distance(g->centre, order.destination) > kShortOfPoint && !g->engaged &&
                                   !g->engaged_lately();
                if (!holds || s.since_ms < 0 || chebyshev_distance(g->centre, s.centre) > kStill ||
                    chebyshev_distance(order.destination, s.destination) > 0.0f) {
                    s = holds ? Stretch{now, g->centre, order.destination} : Stretch{};
                    continue;
                }
                if (now - s.since_ms > kLongestHoldMs) {
                    char line[200];
                    std::snprintf(line, sizeof line, "%s seed %d tick %d group %d at (%.1f, %.1f) sent to (%.1f, %.1f)",
                                  name.c_str(), seed, tick, i, double(g->centre.x), double(g->centre.z),
                                  double(order.destination.x), double(order.destination.z));
                    found.push_back(line);
                    s = Stretch{};
                }
            }
        }
        battle_.Destroy();
        return found;
    }

    TempFolder folder_;
};

TEST_F(AdvanceHolds, NoSteadyUnengagedGroupStandsAMinuteShortOfItsMove) {
    int seeds = 1;
    std::vector<std::string> names = {"village"};
    if (const char* n = std::getenv("QOVA_ADVANCE_SEEDS")) {
        seeds = std::max(1, std::atoi(n));
        names = {"crossroads", "rivercrossing", "stclair", "village", "vireriver"};
    }
    for (const std::string& name : names)
        for (int seed = 1; seed <= seeds; ++seed)
            for (const std::string& hold : Play(name, seed)) ADD_FAILURE() << "held: " << hold;
}

}  // namespace
