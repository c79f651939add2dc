// The five demo battles, played windowless by qova-battle on the built
// installation. Player 0 (the US side) is the local player, the computer
// plays the Germans. Each battle is a test of its own, run by CTest as an
// entry of its own, so that the battles play side by side.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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
// turns before 4478, and its fifteen minutes end at turn 13433, where the
// time limit ends the battle. The computer's task forces ask for an
// objective once their objective timer shows more than 600 s.
constexpr int kFiveMinutes = 4478;
constexpr int kFifteenMinutes = 13700;
constexpr int64_t kObjectiveMs = 600000;
// The tool counts its ticks from the run's start: on every demo script
// (START_TURN = 150) the battle's first turn is the run's 171st, after the
// deployment's planning and the start.
constexpr int kDeployment = 170;
// The crossroads' first rifle squad.
constexpr int LoneSquad = 1;

// What a state dump after a run says, with the run's trace.
struct Played {
    struct Man {
        int side = -1, health = 0, group = -1;
        float x = 0, z = 0;
        std::string name;
    };
    std::map<int, Man> men;                  // by unit slot; vehicle units left out
    std::vector<int> flags;                  // each victory location's holder
    int last_turn = -1;                      // of the battle, from the trace
    std::vector<std::string> computer_orders;  // its orders run after the start
    // The game clock before the tick that ran each of those orders, the
    // clock at the end, and the longest-running objective timer of the
    // computer's task forces at the end.
    std::vector<int64_t> computer_order_clocks;
    int64_t last_clock = -1, objective_timer = -1;
    // The objective timer when the computer's order k ran.
    int64_t ObjectiveTimerAt(size_t k) const { return objective_timer - (last_clock - computer_order_clocks[k]); }
    // The messages about a group, with where its centre stood and where it
    // was last sent; distances as the battle measures them, the larger of
    // the two across the ground.
    struct GroupMessage {
        int group = -1;
        bool players = false;  // told while carrying out a player's order
        float centre_x = 0, centre_z = 0, sent_x = 0, sent_z = 0;
        std::string text, line;
        float From(float x, float z) const { return std::max(std::fabs(centre_x - x), std::fabs(centre_z - z)); }
        float FromWhereSent() const { return From(sent_x, sent_z); }
    };
    std::vector<GroupMessage> group_messages;
    // The trace's order-end lines: the group's centre then, its order's
    // destination and why the order ended.
    std::vector<GroupMessage> order_ends;
    std::vector<GroupMessage> Told(const std::string& text) const {
        std::vector<GroupMessage> told;
        for (const GroupMessage& m : group_messages)
            if (m.text.size() >= text.size() && m.text.compare(m.text.size() - text.size(), text.size(), text) == 0)
                told.push_back(m);
        return told;
    }

    // A group's state in the dump.
    struct Group {
        float centre_x = 0, centre_z = 0;
        int orders = -1, morale = -1, status = -1;
        float From(float x, float z) const { return std::max(std::fabs(centre_x - x), std::fabs(centre_z - z)); }
    };
    std::map<int, Group> groups;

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
    // Every group with men of the side is out of play or routed (morale 3
    // and worse): the side beaten.
    bool Beaten(int side) const {
        bool any = false;
        for (const auto& [slot, m] : men) {
            if (m.side != side || !groups.count(m.group)) continue;
            any = true;
            const Group& g = groups.at(m.group);
            if (g.status == 0 && g.morale < 3) return false;
        }
        return any;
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
        int slot = -1, value = 0, turn = 0, player = -1, part = 0, force = 0;
        long long clock = 0;
        char field[64] = {}, text[64] = {}, order[8] = {};
        if (std::sscanf(line.c_str(), "unit[%d].%63s %63[^\n]", &slot, field, text) == 3) {
            const std::string f = field;
            if (f == "side") p.men[slot].side = std::atoi(text);
            if (f == "health") p.men[slot].health = std::atoi(text);
            if (f == "vehicle_kind") vehicle_kind[slot] = std::atoi(text);
            if (f == "name") p.men[slot].name = text;
            if (f == "group") p.men[slot].group = std::atoi(text);
            if (f == "position.x") p.men[slot].x = std::strtof(text, nullptr);
            if (f == "position.z") p.men[slot].z = std::strtof(text, nullptr);
        } else if (std::sscanf(line.c_str(), "group[%d].%63s %63[^\n]", &slot, field, text) == 3) {
            const std::string f = field;
            Played::Group& g = p.groups[slot];
            if (f == "centre.x") g.centre_x = std::strtof(text, nullptr);
            if (f == "centre.z") g.centre_z = std::strtof(text, nullptr);
            if (f == "orders.count") g.orders = std::atoi(text);
            if (f == "orders.morale.state") g.morale = std::atoi(text);
            if (f == "status") g.status = std::atoi(text);
        } else if (std::sscanf(line.c_str(), "victory_flag[%d].owner %d", &slot, &value) == 2) {
            p.flags.push_back(value);
        } else if (std::sscanf(line.c_str(), "trace turn %d clock %lld", &turn, &clock) == 2) {
            // The turns count again from the battle's start.
            begun = begun || turn < previous_turn;
            previous_turn = turn;
            if (begun) p.last_turn = turn;
            p.last_clock = clock;
        } else if (std::sscanf(line.c_str(), "order executed turn %d player %d", &turn, &player) == 2) {
            if (begun && player == 1) {
                p.computer_orders.push_back(line);
                p.computer_order_clocks.push_back(p.last_clock);
            }
        } else if (Played::GroupMessage m; std::sscanf(line.c_str(),
                                                      "trace message tick %*d group %d %7s centre %f %f destination %f %f:",
                                                      &m.group, order, &m.centre_x, &m.centre_z, &m.sent_x, &m.sent_z) == 6) {
            m.players = std::string(order) == "player";
            m.text = line.substr(line.find(": ") + 2);
            m.line = line;
            p.group_messages.push_back(m);
        } else if (Played::GroupMessage m; std::sscanf(line.c_str(),
                                                      "trace order end tick %*d group %d kind %*d centre %f %f "
                                                      "destination %f %f:",
                                                      &m.group, &m.centre_x, &m.centre_z, &m.sent_x, &m.sent_z) == 5) {
            m.text = line.substr(line.find(": ") + 2);
            m.line = line;
            p.order_ends.push_back(m);
        } else if (std::sscanf(line.c_str(), "part[%d].player[1].task_force[%d].objective_timer %lld", &part, &force,
                               &clock) == 3) {
            p.objective_timer = std::max<int64_t>(p.objective_timer, clock);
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
        std::string parent = fs::path(path).parent_path().string();
        std::replace(parent.begin(), parent.end(), '/', '-');
        const fs::path written = folder_.Path() / (parent + "-" + name + "-" + std::to_string(seed) +
                                                   (computers ? "-computers" : "") + ".txt");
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
    // The advance is also tried at seeds 4 to `advance_seeds` while no seed
    // before took a location.
    void Play(const std::string& name, int advance_ticks, bool waits_for_its_objective, int advance_seeds = 3);
    std::string LoneMarch(int group);
    // The crossroads battle at `seed` with one order at turn 5: the group
    // moved alone in `mode` to (x, z).
    std::string LoneMove(int group, int mode, float x, float z, int seed);

    TempFolder folder_;
};

// For seeds 1 to 3:
// - with the player's groups sent on a location, no group carrying out a
//   player's order is told at its objective farther than 10 units from
//   where it was sent;
// - left alone, the battle is not over within five minutes of battle clock,
//   and no name is carried by more than two men of a side, nor two names
//   twice;
// - with the player's groups sent on a location, the computer's side loses
//   men in every seed and the player's in at least one (a tank's gun may
//   break the defence before it hurts anyone), and in at least one seed
//   (of 1 to `advance_seeds`) the player's side beats the computer's or
//   ends holding a location it did not hold at the start;
// - both sides played by the computer, both lose men by turn 3,000 (seed 1).
// Where the computer waits for its objective (the crossroads and the river
// crossing), left alone for fifteen minutes at seed 1 it gives no order
// after its deployment until its objective timer is up, and ends holding
// a location it did not hold at the start, or, holding them all, holds them
// still.
void DemoBattle::Play(const std::string& name, int advance_ticks, bool waits_for_its_objective, int advance_seeds) {
    int taken = 0, player_hurt = 0;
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
            ASSERT_GT(alone.objective_timer, kObjectiveMs);
            for (size_t k = 0; k < alone.computer_orders.size(); ++k)
                EXPECT_GT(alone.ObjectiveTimerAt(k), kObjectiveMs) << alone.computer_orders[k];
            int kept = 0, new_ones = 0;
            ASSERT_EQ(alone.flags.size(), begun.flags.size());
            for (size_t i = 0; i < begun.flags.size(); ++i) {
                kept += begun.flags[i] == 1 && alone.flags[i] == 1;
                new_ones += begun.flags[i] != 1 && alone.flags[i] == 1;
            }
            if (begun.Held(1) == int(begun.flags.size())) {
                EXPECT_EQ(kept, int(begun.flags.size()));
            } else {
                EXPECT_GE(new_ones, 1);
            }
        }

        const Played fought = Dump(Script(name, true, seed, false), advance_ticks);
        for (const Played::GroupMessage& m : fought.Told(" at objective.")) {
            if (m.players) {
                EXPECT_LE(m.FromWhereSent(), 10.0f) << m.line;
            }
        }
        player_hurt += fought.Hurt(0);
        EXPECT_GT(fought.Hurt(1), 0);
        ASSERT_EQ(fought.flags.size(), begun.flags.size());
        for (size_t i = 0; i < begun.flags.size(); ++i) taken += begun.flags[i] != 0 && fought.flags[i] == 0;
        taken += fought.Beaten(1);
    }
    EXPECT_GT(player_hurt, 0) << "the player's side lost no man in seeds 1-3";
    for (int seed = 4; seed <= advance_seeds && taken == 0; ++seed) {
        SCOPED_TRACE(name + " seed " + std::to_string(seed));
        const Played begun = Dump(Script(name, false, seed, false), 200);
        const Played fought = Dump(Script(name, true, seed, false), advance_ticks);
        ASSERT_EQ(fought.flags.size(), begun.flags.size());
        for (size_t i = 0; i < begun.flags.size(); ++i) taken += begun.flags[i] != 0 && fought.flags[i] == 0;
        taken += fought.Beaten(1);
    }
    EXPECT_GE(taken, 1) << "in no seed does the advance beat the computer's side or end holding a location it did "
                           "not hold at the start";
    const Played both = Dump(Script(name, false, 1, true), 3000);
    EXPECT_GT(both.Hurt(0), 0);
    EXPECT_GT(both.Hurt(1), 0);
}

// The crossroads battle (seed 1) with one order: the group marched alone on
// the crossroads' marker at turn 5.
std::string DemoBattle::LoneMarch(int group) { return LoneMove(group, 1, 275, 275, 1); }

std::string DemoBattle::LoneMove(int group, int mode, float x, float z, int seed) {
    std::string text = Text(SourceDir() / "tests" / "data" / "battles" / "demo" / "crossroads.txt");
    const std::string g = std::to_string(group);
    char point[64];
    std::snprintf(point, sizeof point, "X = %.1f\nZ = %.1f\n", double(x), double(z));
    for (const auto& [from, to] :
         {std::pair<std::string, std::string>{"SEED = 1\n", "SEED = " + std::to_string(seed) + "\n"},
          {"ORDERS = 0\n", "ORDERS = 1\n"},
          {"[End]", "[Order0]\nTURN = 5\nPLAYER = 0\nCLASS = \"move\"\nMODE = " + std::to_string(mode) +
                        "\nAPPEND = 0\nGROUPS = \"" + g + "\"\nPRIMARY = " + g + "\n" + point + "\n[End]"}}) {
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) text.replace(at, from.size(), to);
    }
    const fs::path script = folder_.Path() / ("crossroads-alone-" + g + "-" + std::to_string(mode) + "-" +
                                              std::to_string(seed) + ".txt");
    std::ofstream(script) << text;
    return script.string();
}

}  // namespace

// The Sherman marched alone on the crossroads' marker is fired on some 170
// units short of it and halts: it is not told at its objective there, nor
// anywhere farther than 20 units from the marker.
TEST_F(DemoBattle, ATankHaltedOnItsMarchIsNotAtItsObjective) {
    const Played marched = Dump(LoneMarch(7), 700);
    ASSERT_FALSE(marched.Told("Sherman Tank under fire.").empty());
    for (const Played::GroupMessage& m : marched.Told(" at objective.")) {
        EXPECT_EQ(m.group, 7) << m.line;
        EXPECT_LE(m.From(275.0f, 275.0f), 20.0f) << m.line;
    }
}

// A rifle squad marched alone on the crossroads' marker is fired on some 190
// units short of it and halts; once the fire lets up it goes on. While it
// is steady and in play it never stands without an order more than 30 units
// from the marker (the run's ticks, its deployment included), unless it
// broke on the way: a broken group's march ends, and it stays ended once
// the group has rallied.
TEST_F(DemoBattle, ASquadHaltedOnItsMarchKeepsItsOrderShortOfItsPoint) {
    const std::string script = LoneMarch(LoneSquad);
    for (int ticks : {1800, 3600, 6000}) {
        const Played marched = Dump(script, ticks - kDeployment);
        ASSERT_EQ(marched.groups.count(LoneSquad), 1u) << ticks;
        const Played::Group& g = marched.groups.at(LoneSquad);
        const bool broke =
            std::any_of(marched.order_ends.begin(), marched.order_ends.end(),
                        [](const Played::GroupMessage& e) { return e.group == LoneSquad && e.text == "morale"; });
        if (g.morale != 0 || g.status != 0 || broke) continue;
        if (g.From(275.0f, 275.0f) > 30.0f) {
            EXPECT_GT(g.orders, 0) << "tick " << ticks << ": no order at " << g.centre_x << " " << g.centre_z;
        }
    }
}

// A march into the middle of the village's orchard, where no cell gives a
// man cover and the search for one gives up: the men stand among the trees
// nearest the point, and the order ends there, arrived, the squad's centre
// within 10 of the point; it is told at its objective nowhere farther.
TEST_F(DemoBattle, AMarchIntoTheOrchardEndsAtItsPoint) {
    const fs::path script = SourceDir() / "tests" / "data" / "battles" / "demo_worlds" / "village_orchard.txt";
    std::string out;
    ASSERT_EQ(RunBuiltTool(BuiltTool("qova-battle"), "dump-state " + script.string() + " --trace --ticks 2000", out), 0)
        << out.substr(0, 2000);
    const Played marched = Read(out);
    ASSERT_EQ(marched.groups.count(0), 1u);
    EXPECT_LE(marched.groups.at(0).From(195.0f, 295.0f), 10.0f)
        << marched.groups.at(0).centre_x << " " << marched.groups.at(0).centre_z;
    for (const Played::GroupMessage& m : marched.Told(" at objective.")) EXPECT_LE(m.From(195.0f, 295.0f), 10.0f) << m.line;
    // The trace's line for the order's end: the group, the kind (1, a
    // march), where its centre stood and where it was sent, and why.
    const std::vector<std::string> ends = OutputLines(out, "trace order end ");
    ASSERT_EQ(ends.size(), 1u) << out.substr(0, 2000);
    int group = -1, kind = -1;
    float cx = 0, cz = 0;
    char destination[32] = {}, why[32] = {};
    ASSERT_EQ(std::sscanf(ends[0].c_str(), "trace order end tick %*d group %d kind %d centre %f %f destination %31[^:]: %31[^\n]",
                          &group, &kind, &cx, &cz, destination, why),
              6)
        << ends[0];
    EXPECT_EQ(group, 0);
    EXPECT_EQ(kind, 1);
    EXPECT_LE(std::max(std::fabs(cx - 195.0f), std::fabs(cz - 295.0f)), 10.0f) << ends[0];
    EXPECT_STREQ(destination, "195.00 295.00");
    EXPECT_STREQ(why, "arrived");
}

// The crossroads' US MG Section, its machine gunner carrying the gun, sent
// 60 units over open ground in each mode: every man ends within 10 of the
// point, and the group's order ends "arrived" within 5 of it.
TEST_F(DemoBattle, AnMgSectionSentOverOpenGroundEndsAtItsPointInEachMode) {
    constexpr int kMgSection = 4;
    constexpr float kX = 200, kZ = 110;
    for (int mode : {1, 2, 0}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        const Played moved = Dump(LoneMove(kMgSection, mode, kX, kZ, 1), 1500);
        int men = 0;
        for (const auto& [slot, m] : moved.men) {
            if (m.group != kMgSection || m.health > 2) continue;
            ++men;
            EXPECT_LE(std::hypot(m.x - kX, m.z - kZ), 10.0f) << m.name << " at " << m.x << " " << m.z;
        }
        EXPECT_EQ(men, 4);
        int ends = 0;
        for (const Played::GroupMessage& end : moved.order_ends) {
            if (end.group != kMgSection) continue;
            ++ends;
            EXPECT_EQ(end.text, "arrived") << end.line;
            EXPECT_LE(end.FromWhereSent(), 5.0f) << end.line;
            EXPECT_LE(end.From(kX, kZ), 5.0f) << end.line;
        }
        EXPECT_EQ(ends, 1);
    }
}

// With the ground hiding the village's defenders, the advance over the
// open fields takes the crossroads at seed 6 first.
TEST_F(DemoBattle, Crossroads) { Play("crossroads", 9000, true, 6); }
// The German machine gunners keep up with their sections: the advance
// beats the bridge's defence outright at seed 1.
TEST_F(DemoBattle, RiverCrossing) { Play("rivercrossing", 9000, true); }
// With tank armour that turns bullets and guns that reach only as far as
// they hit, the crossroads falls to St Clair's advance at seed 5 first.
TEST_F(DemoBattle, StClair) { Play("stclair", 9000, false, 6); }
TEST_F(DemoBattle, Village) { Play("village", 9000, false); }
TEST_F(DemoBattle, VireRiver) { Play("vireriver", 9000, false); }

// Every hit in the trace names what made it: a weapon, the vehicle that ran
// the man over, or the burning ground. The crossroads' flanking plan at
// seed 4 sets the ground alight under three US men at tick 1,600.
TEST_F(DemoBattle, EveryHitLineNamesWhatMadeItBurningGroundToo) {
    std::string out;
    ASSERT_EQ(RunBuiltTool(BuiltTool("qova-battle"),
                           "run " + Script("plans/crossroads/fire_flank_1", 4, false) + " --ticks 1610 --trace", out),
              0)
        << out.substr(0, 2000);
    int flames = 0;
    for (const std::string& line : OutputLines(out, "trace ")) {
        if (line.rfind("trace hit ", 0) != 0 && line.rfind("trace vehicle hit ", 0) != 0) continue;
        if (line.find(" by flame ") != std::string::npos) {
            ++flames;
            EXPECT_NE(line.find(" by flame weapon -1 \"burning ground\" "), std::string::npos) << line;
        } else if (line.find(" by crush vehicle ") == std::string::npos) {
            EXPECT_EQ(line.find(" weapon -1 "), std::string::npos) << line;
        }
    }
    EXPECT_GE(flames, 3) << "no man burnt by tick 1,600: the plan's course changed, find another fire";
}

// All four of St Clair's US groups marched on the crossroads' marker at
// once: five minutes later the battle is still on, at seeds 1 to 3.
TEST_F(DemoBattle, StClairOutlastsAMarchOfEveryoneOnTheCrossroads) {
    for (int seed = 1; seed <= 3; ++seed) {
        const Played marched = Dump(Script("march/stclair", seed, false), kFiveMinutes);
        EXPECT_GE(marched.last_turn, kFiveMinutes) << "seed " << seed << ": the battle is over";
        EXPECT_GT(marched.Hurt(0), 0) << "seed " << seed;
    }
}

// A St Clair the player's bounds plan wins outright scores as the debriefing shows it:
// the beaten side no location, the winner 50 for each point of the locations it
// holds that are its own or nobody's (the crossroads, 4; its own, 2) and one
// for each man its groups still count (30 at most). The first seed of 1-10 whose
// plan wins outright is scored.
TEST_F(DemoBattle, AWonStClairScoresTheWinnersLocationsAndNoneForTheBeaten) {
    int won = 0;
    for (int seed = 1; seed <= 10 && won == 0; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const std::string script = Script("plans/stclair/bounds_1", seed, false);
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
        // The crossroads counts 4 and the US's own location 2 where the US
        // holds them (a side beaten outright may still hold the crossroads);
        // the Germans' own location never counts for the US.
        const int points = (end.flags[0] == 0 ? 4 : 0) + (end.flags[1] == 0 ? 2 : 0);
        // The beaten side scores no location, only the men its groups
        // still count, routed or not (neither side brings more than 30 here).
        EXPECT_GE(s1, 0);
        EXPECT_LE(s1, 30);
        EXPECT_GE(s0, 50 * points);
        EXPECT_LE(s0, 50 * points + 30);
        EXPECT_EQ(l1, 0);
    }
    EXPECT_GE(won, 1) << "the bounds plan wins St Clair outright in no seed of 1-10";
}
