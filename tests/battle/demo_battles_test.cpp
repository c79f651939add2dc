// The five demo battles, played windowless by qova-battle on the built
// installation. Player 0 (the US side) is the local player, the computer
// plays the Germans. Each battle is a test of its own, run by CTest as an
// entry of its own, so that the battles play side by side.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "battlefield/demo_installation.h"
#include "core/temp_folder.h"
#include "support/run_tool.h"

namespace fs = std::filesystem;

namespace {

// A whole turn is 67 ms of battle clock: its first five minutes are the
// turns before 4478, its objective timer (started as the computer plans,
// START_TURN turns before the battle's) passes 600 s after turn 8805 of the
// battle, and its fifteen minutes end at turn 13433, where the time limit
// ends the battle.
constexpr int kFiveMinutes = 4478;
constexpr int kObjectiveTimer = 8805;
constexpr int kFifteenMinutes = 13700;
// The tool counts its ticks from the run's start: on every demo script
// (START_TURN = 150) the battle's first turn is the run's 171st, after the
// deployment's planning and the start.
constexpr int kDeployment = 170;

// What a state dump after a run says, with the run's trace.
struct Played {
    struct Man {
        int side = -1, health = 0;
        std::string name;
    };
    std::map<int, Man> men;                  // by unit slot; vehicle units left out
    std::vector<int> flags;                  // each victory location's holder
    int last_turn = -1;                      // of the battle, from the trace
    std::vector<std::string> computer_orders;  // its orders run after the start

    int Hurt(int side) const {
        int n = 0;
        for (const auto& [slot, m] : men) n += m.side == side && m.health >= 2;
        return n;
    }
    // How many men carry a name another man of the side carries before them.
    int Repeats(int side) const {
        std::map<std::string, int> seen;
        int n = 0;
        for (const auto& [slot, m] : men)
            if (m.side == side) n += seen[m.name]++ > 0;
        return n;
    }
    int Held(int side) const {
        int n = 0;
        for (int owner : flags) n += owner == side;
        return n;
    }
};

Played Read(const std::string& output) {
    Played p;
    std::map<int, int> vehicle_kind;
    std::istringstream in(output);
    bool begun = false;
    int previous_turn = -1;
    for (std::string line; std::getline(in, line);) {
        int slot = -1, value = 0, turn = 0, player = -1;
        char field[64] = {}, text[64] = {};
        if (std::sscanf(line.c_str(), "unit[%d].%63s %63[^\n]", &slot, field, text) == 3) {
            const std::string f = field;
            if (f == "side") p.men[slot].side = std::atoi(text);
            if (f == "health") p.men[slot].health = std::atoi(text);
            if (f == "vehicle_kind") vehicle_kind[slot] = std::atoi(text);
            if (f == "name") p.men[slot].name = text;
        } else if (std::sscanf(line.c_str(), "victory_flag[%d].owner %d", &slot, &value) == 2) {
            p.flags.push_back(value);
        } else if (std::sscanf(line.c_str(), "trace turn %d", &turn) == 1) {
            // The turns count again from the battle's start.
            begun = begun || turn < previous_turn;
            previous_turn = turn;
            if (begun) p.last_turn = turn;
        } else if (std::sscanf(line.c_str(), "order executed turn %d player %d", &turn, &player) == 2) {
            if (begun && player == 1) p.computer_orders.push_back(line);
        }
    }
    for (const auto& [slot, kind] : vehicle_kind)
        if (kind != 0) p.men.erase(slot);
    return p;
}

std::string Text(const fs::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class DemoBattle : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(BuiltTool("qova-battle"))) GTEST_SKIP() << "qova-battle is not built";
    }

    // The shipped script of the battle (demo/NAME.txt, or the advance one)
    // at another seed, both sides the computer's when asked.
    std::string Script(const std::string& name, bool advance, int seed, bool computers) {
        return Script(advance ? "advance/" + name : name, seed, computers);
    }
    // The same for the script demo/PATH.txt.
    std::string Script(const std::string& path, int seed, bool computers) {
        const std::string name = fs::path(path).filename().string();
        const fs::path shipped = SourceDir() / "tests" / "data" / "battles" / "demo" / (path + ".txt");
        std::string text = Text(shipped);
        const auto replace = [&](const std::string& from, const std::string& to) {
            const size_t at = text.find(from);
            EXPECT_NE(at, std::string::npos) << shipped << ": " << from;
            if (at != std::string::npos) text.replace(at, from.size(), to);
        };
        replace("SEED = 1\n", "SEED = " + std::to_string(seed) + "\n");
        if (computers) replace("ORDERS = ", "COMPUTER = \"0 1\"\nORDERS = ");
        const fs::path written = folder_.Path() / (fs::path(path).parent_path().string() + "-" + name + "-" +
                                                   std::to_string(seed) + (computers ? "-computers" : "") + ".txt");
        std::ofstream(written) << text;
        return written.string();
    }
    // The state after the battle's first TICKS turns.
    Played Dump(const std::string& script, int ticks) {
        std::string out;
        EXPECT_EQ(RunBuiltTool(BuiltTool("qova-battle"),
                               "dump-state " + script + " --trace --ticks " + std::to_string(kDeployment + ticks), out),
                  0)
            << out.substr(0, 2000);
        return Read(out);
    }
    void Play(const std::string& name, int advance_ticks, bool waits_for_its_objective);

    TempFolder folder_;
};

// For seeds 1 to 3:
// - left alone, the battle is not over within five minutes of battle clock,
//   and no name is carried by more than two men of a side, nor two names
//   twice;
// - with the player's groups sent on a location, both sides lose men, and
//   in at least one seed the player's side ends holding a location it did
//   not hold at the start;
// - both sides played by the computer, both lose men by turn 3,000 (seed 1).
// Where the computer waits for its objective (the crossroads and the river
// crossing), left alone for fifteen minutes at seed 1 it gives no order
// after its deployment until its objective timer is up, and ends holding
// a location it did not hold at the start, or, holding them all, holds them
// still.
void DemoBattle::Play(const std::string& name, int advance_ticks, bool waits_for_its_objective) {
    int taken = 0;
    for (int seed = 1; seed <= 3; ++seed) {
        SCOPED_TRACE(name + " seed " + std::to_string(seed));
        const std::string idle = Script(name, false, seed, false);
        const Played begun = Dump(idle, 200);
        ASSERT_FALSE(begun.flags.empty());
        ASSERT_FALSE(begun.men.empty());
        const bool long_run = waits_for_its_objective && seed == 1;
        const Played alone = Dump(idle, long_run ? kFifteenMinutes : kFiveMinutes);
        EXPECT_GE(alone.last_turn, long_run ? 13433 : kFiveMinutes) << "the battle is over";
        for (int side = 0; side < 2; ++side) EXPECT_LE(alone.Repeats(side), 1) << "side " << side;
        if (long_run) {
            for (const std::string& order : alone.computer_orders) {
                int turn = 0;
                ASSERT_EQ(std::sscanf(order.c_str(), "order executed turn %d", &turn), 1) << order;
                EXPECT_GT(turn, kObjectiveTimer) << order;
            }
            int kept = 0, new_ones = 0;
            ASSERT_EQ(alone.flags.size(), begun.flags.size());
            for (size_t i = 0; i < begun.flags.size(); ++i) {
                kept += begun.flags[i] == 1 && alone.flags[i] == 1;
                new_ones += begun.flags[i] != 1 && alone.flags[i] == 1;
            }
            if (begun.Held(1) == int(begun.flags.size()))
                EXPECT_EQ(kept, int(begun.flags.size()));
            else
                EXPECT_GE(new_ones, 1);
        }

        const Played fought = Dump(Script(name, true, seed, false), advance_ticks);
        EXPECT_GT(fought.Hurt(0), 0);
        EXPECT_GT(fought.Hurt(1), 0);
        ASSERT_EQ(fought.flags.size(), begun.flags.size());
        for (size_t i = 0; i < begun.flags.size(); ++i) taken += begun.flags[i] != 0 && fought.flags[i] == 0;
    }
    EXPECT_GE(taken, 1) << "in no seed does the advance end holding a location it did not hold at the start";
    const Played both = Dump(Script(name, false, 1, true), 3000);
    EXPECT_GT(both.Hurt(0), 0);
    EXPECT_GT(both.Hurt(1), 0);
}

}  // namespace

TEST_F(DemoBattle, Crossroads) { Play("crossroads", 9000, true); }
TEST_F(DemoBattle, RiverCrossing) { Play("rivercrossing", 9000, true); }
TEST_F(DemoBattle, StClair) { Play("stclair", 9000, false); }
TEST_F(DemoBattle, Village) { Play("village", 9000, false); }
TEST_F(DemoBattle, VireRiver) { Play("vireriver", 9000, false); }

// All four of St Clair's US groups marched on the crossroads' marker at
// once: five minutes later the battle is still on, at seeds 1 to 3.
TEST_F(DemoBattle, StClairOutlastsAMarchOfEveryoneOnTheCrossroads) {
    for (int seed = 1; seed <= 3; ++seed) {
        const Played marched = Dump(Script("march/stclair", seed, false), kFiveMinutes);
        EXPECT_GE(marched.last_turn, kFiveMinutes) << "seed " << seed << ": the battle is over";
        EXPECT_GT(marched.Hurt(0), 0) << "seed " << seed;
    }
}

// A St Clair the advance wins outright scores as the debriefing shows it:
// the beaten side nothing, the winner 50 for each point of the locations it
// holds that are its own or nobody's (the crossroads, 4) and one for each
// man its groups still count (30 at most).
TEST_F(DemoBattle, AWonStClairScoresTheWinnersLocationsAndNothingForTheBeaten) {
    int won = 0;
    for (int seed = 1; seed <= 3; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const std::string script = Script("advance/stclair", seed, false);
        std::string out;
        ASSERT_EQ(RunBuiltTool(BuiltTool("qova-battle"), "run " + script + " --ticks 14000 --hash-every 100000", out), 0)
            << out.substr(0, 2000);
        const size_t at = out.find("end tick ");
        ASSERT_NE(at, std::string::npos) << out.substr(0, 2000);
        int tick = 0, s0 = 0, s1 = 0, l0 = 0, l1 = 0;
        char reason[32] = {};
        ASSERT_EQ(std::sscanf(out.c_str() + at, "end tick %d reason %31s score %d %d level %d %d", &tick, reason, &s0, &s1,
                              &l0, &l1),
                  6);
        if (std::string(reason) != "side_defeated" || l0 != 4) continue;
        ++won;
        const Played end = Dump(script, tick - kDeployment);
        ASSERT_EQ(end.flags.size(), 3u);
        ASSERT_EQ(end.flags[0], 0) << "the US holds the crossroads";
        // The US's own location counts 2 when it holds it too; the Germans'
        // own location never counts for the US.
        const int points = 4 + (end.flags[1] == 0 ? 2 : 0);
        EXPECT_EQ(s1, 0);
        EXPECT_GE(s0, 50 * points);
        EXPECT_LE(s0, 50 * points + 30);
        EXPECT_EQ(l1, 0);
    }
    EXPECT_GE(won, 1) << "the advance wins St Clair outright in no seed";
}
