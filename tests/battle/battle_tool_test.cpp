// qova-battle from outside: runs print the same hash lines in separate
// processes, a recorded run replays to the same lines, the state dump names
// the fields, two processes in a session agree, and bad scripts are refused
// with one line.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "battlefield/demo_installation.h"
#include "core/temp_folder.h"
#include "support/polling.h"
#include "support/run_tool.h"

namespace fs = std::filesystem;

namespace {

fs::path Tool() { return BuiltTool("qova-battle"); }

std::string Script(const char* name) { return (SourceDir() / "tests" / "data" / "battles" / name).string(); }

std::string Text(const std::string& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The lines of the output that start with the prefix.
std::vector<std::string> Lines(const std::string& output, const std::string& prefix) {
    return OutputLines(output, prefix);
}

class BattleTool : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(Tool())) GTEST_SKIP() << "qova-battle is not built";
        if (!fs::exists(GameDir() / "models" / "world" / "battle_field.wld"))
            GTEST_SKIP() << "the battle field world is not built";
    }
    int Run(const std::string& arguments, std::string& output) { return RunBuiltTool(Tool(), arguments, output); }
public:
    // The tool run in a working folder of its own.
    static int RunIn(const std::string& folder, const std::string& arguments, std::string& output) {
        return RunBuiltTool("cd " + folder + " && " + Tool().string(), arguments, output);
    }

protected:
    // A copy of a shipped script with one line replaced.
    std::string Changed(const char* name, const std::string& line, const std::string& with) {
        std::string text = Text(Script(name));
        const size_t at = text.find(line);
        EXPECT_NE(at, std::string::npos) << line;
        if (at != std::string::npos) text.replace(at, line.size(), with);
        const std::string path = folder_.Path().string() + "/" + std::to_string(n_++) + ".txt";
        std::ofstream(path) << text;
        return path;
    }
    TempFolder folder_;
    int n_ = 0;
};

}  // namespace

TEST_F(BattleTool, TwoProcessesPrintTheSameHashLinesAndAnotherSeedChangesTheLast) {
    std::string a, b, c;
    ASSERT_EQ(Run("run " + Script("march_then_contact.txt") + " --ticks 3000", a), 0) << a;
    ASSERT_EQ(Run("run " + Script("march_then_contact.txt") + " --ticks 3000", b), 0) << b;
    const std::vector<std::string> hashes = Lines(a, "tick ");
    std::vector<std::string> hash_lines;
    for (const std::string& line : hashes)
        if (line.find(" hash ") != std::string::npos) hash_lines.push_back(line);
    // Every 100 ticks, the last where the beaten side's battle ends: the
    // squad's attack, ordered at turn 900, beats the Germans at 1155.
    ASSERT_EQ(hash_lines.size(), 12u) << a;
    EXPECT_EQ(hash_lines.back().rfind("tick 1155 hash ", 0), 0u) << a;
    EXPECT_EQ(hash_lines[0].rfind("tick 100 hash ", 0), 0u);
    EXPECT_NE(hash_lines[0].find(" draws "), std::string::npos);
    EXPECT_EQ(Lines(a, "tick "), Lines(b, "tick "));
    EXPECT_EQ(Lines(a, "side "), Lines(b, "side "));
    ASSERT_EQ(Lines(a, "side ").size(), 2u);
    ASSERT_EQ(Run("run " + Changed("march_then_contact.txt", "SEED = 1234", "SEED = 1235") + " --ticks 3000", c), 0);
    std::vector<std::string> reseeded;
    for (const std::string& line : Lines(c, "tick "))
        if (line.find(" hash ") != std::string::npos) reseeded.push_back(line);
    ASSERT_FALSE(reseeded.empty()) << c;
    EXPECT_NE(reseeded.back(), hash_lines.back());
}

// --survivors ends the battle as an operation does and writes the groups
// that carry on: a scenario record, then each group followed by its
// soldiers; the same seed writes the same bytes.
TEST_F(BattleTool, SurvivorsOfAnOperationBattleAreWrittenAsASaveHoldsThem) {
    const std::string a = folder_.Path().string() + "/a.sav", b = folder_.Path().string() + "/b.sav";
    std::string out_a, out_b, dump;
    const std::string run = "run " + Script("march_then_contact.txt") + " --ticks 600 --survivors ";
    ASSERT_EQ(Run(run + a, out_a), 0) << out_a;
    ASSERT_EQ(Run(run + b, out_b), 0) << out_b;
    const std::vector<std::string> ends = Lines(out_a, "end side ");
    ASSERT_EQ(ends.size(), 2u) << out_a;
    EXPECT_EQ(ends, Lines(out_b, "end side "));
    const std::string bytes = Text(a);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes, Text(b));

    ASSERT_EQ(RunBuiltTool(BuiltTool("qova-archive"), "dump " + a, dump), 0) << dump;
    std::vector<std::string> objects;
    int32_t group_count = -1;
    std::istringstream in(dump);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line[0] != ' ') objects.push_back(line.substr(0, line.find(' ')));
        if (line.rfind("  group_count ", 0) == 0) group_count = std::stoi(line.substr(14));
    }
    ASSERT_FALSE(objects.empty());
    EXPECT_EQ(objects[0], "scenario");
    EXPECT_EQ(std::count(objects.begin(), objects.end(), "scenario"), 1);
    EXPECT_EQ(std::count(objects.begin(), objects.end(), "full_group"), group_count);
    EXPECT_GT(group_count, 0);
    if (objects.size() > 1) { EXPECT_EQ(objects[1], "full_group"); }
    for (size_t i = 1; i < objects.size(); ++i)
        EXPECT_TRUE(objects[i] == "full_group" || objects[i] == "soldier") << objects[i];
    // The groups that carry on, summed over the sides, are the groups written.
    int32_t carrying_on = 0;
    for (const std::string& line : ends) carrying_on += std::stoi(line.substr(line.rfind(' ') + 1));
    EXPECT_EQ(carrying_on, group_count);
}

// The tank duel's vehicles load their models and turn their parts in the
// tool as in the game: two runs print the same hash lines.
TEST_F(BattleTool, TheTankDuelRunsTwiceToTheSameHashLines) {
    std::string a, b;
    ASSERT_EQ(Run("run " + Script("tank_duel.txt") + " --ticks 900", a), 0) << a;
    ASSERT_EQ(Run("run " + Script("tank_duel.txt") + " --ticks 900", b), 0) << b;
    // The Panzer knocked out defeats its side: the run ends with the battle,
    // before the 900 ticks are up.
    ASSERT_EQ(Lines(a, "tick 705 battle ended").size(), 1u) << a;
    ASSERT_EQ(Lines(a, "tick 705 hash ").size(), 1u) << a;
    EXPECT_EQ(Lines(a, "tick "), Lines(b, "tick "));
    EXPECT_EQ(Lines(a, "side "), Lines(b, "side "));
    // The screen's close scores it: side 1 is beaten, a major victory
    // against a major defeat whatever the scores.
    const std::vector<std::string> end = Lines(a, "end ");
    ASSERT_EQ(end.size(), 1u) << a;
    EXPECT_EQ(end[0].rfind("end tick 705 reason side_defeated score ", 0), 0u) << end[0];
    EXPECT_EQ(end[0].substr(end[0].size() - 12), " 0 level 4 0") << end[0];
    EXPECT_EQ(Lines(b, "end "), end);
    // The debriefing follows: the local side 0's major victory, no battle
    // file and so no text, nothing after this battle.
    EXPECT_EQ(Lines(a, "debrief "), (std::vector<std::string>{"debrief level 4 0 applied 0 text \"\" next finished"}));
}

// A battle whose one side holds no group at all: that side is beaten at
// the first check after the start and the battle ends at once, whether it
// opened begun or in deployment (where the start runs before the battle
// phase is agreed). The side left wins: a major victory (4) against a major
// defeat (0).
TEST_F(BattleTool, ABattleWithOneSideWithoutGroupsEndsAtOnceWithTheOtherSideWinning) {
    const std::string duel = Text(Script("tank_duel.txt"));
    const size_t group0 = duel.find("[Group0]"), group1 = duel.find("[Group1]"), orders = duel.find("[Order0]");
    ASSERT_TRUE(group0 != std::string::npos && group1 != std::string::npos && orders != std::string::npos);
    struct Case {
        int kept;  // the side whose group stays
        bool deployment;
        const char* levels;
    };
    for (const Case c : {Case{0, false, " level 4 0"}, Case{0, true, " level 4 0"}, Case{1, false, " level 0 4"},
                         Case{1, true, " level 0 4"}}) {
        SCOPED_TRACE(std::to_string(c.kept) + (c.deployment ? " from deployment" : ""));
        std::string group = c.kept == 0 ? duel.substr(group0, group1 - group0) : duel.substr(group1, orders - group1);
        group.replace(0, 8, "[Group0]");
        std::string text = duel.substr(0, group0) + group + "[End]\n";
        for (const auto& [line, with] : {std::pair<std::string, std::string>{"GROUPS = 2", "GROUPS = 1"},
                                         {"ORDERS = 2", "ORDERS = 0"},
                                         {"LOCAL_SIDE = 0", c.deployment ? "LOCAL_SIDE = 0\nSTART_TURN = 30"
                                                                         : "LOCAL_SIDE = 0"}})
            text.replace(text.find(line), line.size(), with);
        const std::string script = folder_.Path().string() + "/" + std::to_string(n_++) + ".txt";
        std::ofstream(script) << text;
        std::string out;
        ASSERT_EQ(Run("run " + script + " --ticks 600", out), 0) << out;
        // Over at the first check: the tick the start ran, or the next.
        const std::vector<std::string> ticks = Lines(out, "tick ");
        const auto begun = std::find_if(ticks.begin(), ticks.end(), [](const std::string& line) {
            return line.find(" The battle has begun!") != std::string::npos;
        });
        ASSERT_NE(begun, ticks.end()) << out;
        const auto over = std::find_if(ticks.begin(), ticks.end(), [](const std::string& line) {
            return line.find(" battle over") != std::string::npos;
        });
        ASSERT_NE(over, ticks.end()) << out;
        EXPECT_LE(std::atoi(over->c_str() + 5) - std::atoi(begun->c_str() + 5), 1) << out;
        // The end runs within two frames, the debriefing 15 turns of 67 ms
        // later; the run's ticks count deployment too.
        const std::vector<std::string> end = Lines(out, "end tick ");
        ASSERT_EQ(end.size(), 1u) << out;
        EXPECT_LT(std::atoi(end[0].c_str() + 9), std::atoi(begun->c_str() + 5) + 15 + 25) << end[0];
        EXPECT_NE(end[0].find(" reason side_defeated "), std::string::npos) << end[0];
        EXPECT_EQ(end[0].substr(end[0].size() - 10), c.levels) << end[0];
    }
}

// A battle that opens in deployment counts its turns again from its start
// (the trace shows them); the run's ticks go on from the run's start, so
// every tick is named once, in order, and --ticks and the hash lines count
// the run's ticks.
TEST_F(BattleTool, TheTicksOfARunThatOpensInDeploymentCountFromTheRunsStart) {
    const std::string script =
        Changed("march_then_contact.txt", "LOCAL_SIDE = 0", "LOCAL_SIDE = 0\nSTART_TURN = 120");
    std::string out;
    ASSERT_EQ(Run("run " + script + " --ticks 300 --hash-every 100 --trace", out), 0) << out;
    // One trace line a tick: deployment's turns, then the battle's from 1.
    const std::vector<std::string> trace = Lines(out, "trace turn ");
    ASSERT_EQ(trace.size(), 300u) << out;
    EXPECT_EQ(trace[119].rfind("trace turn 120 ", 0), 0u) << trace[119];
    EXPECT_EQ(std::count_if(trace.begin() + 120, trace.end(),
                            [](const std::string& line) { return line.rfind("trace turn 1 ", 0) == 0; }),
              1)
        << out;
    std::vector<int> labels, hashed;
    for (const std::string& line : Lines(out, "tick ")) {
        labels.push_back(std::atoi(line.c_str() + 5));
        if (line.find(" hash ") != std::string::npos) hashed.push_back(labels.back());
    }
    EXPECT_TRUE(std::is_sorted(labels.begin(), labels.end())) << out;
    EXPECT_EQ(hashed, (std::vector<int>{100, 200, 300})) << out;
}

// Smoke rounds and blasts start emitters whose puffs draw from the C
// run-time generator on every machine alike; the dump lists them.
TEST_F(BattleTool, TheSmokeScreenRunsTwiceToTheSameHashLinesAndItsEmittersAreDumped) {
    std::string a, b, dump;
    ASSERT_EQ(Run("run " + Script("smoke_and_fire.txt") + " --ticks 900 --hash-every 100", a), 0) << a;
    ASSERT_EQ(Run("run " + Script("smoke_and_fire.txt") + " --ticks 900 --hash-every 100", b), 0) << b;
    ASSERT_EQ(Lines(a, "tick 900 hash ").size(), 1u) << a;
    EXPECT_EQ(Lines(a, "tick "), Lines(b, "tick "));
    ASSERT_EQ(Run("dump-state " + Script("smoke_and_fire.txt") + " --ticks 600", dump), 0) << dump;
    for (const char* line : {"part[3].present 1\n", "part[3].emitter[0].active 1\n", "part[3].emitter[0].kind 1\n",
                             "part[3].emitter[0].puff[0].dead ", "part[3].emitter[24].active 0\n"})
        EXPECT_NE(dump.find(line), std::string::npos) << line;
    EXPECT_EQ(dump.find("part[3].smoke.count 0\n"), std::string::npos);
    // The shells' blasts leave holes, each texture a counted kit draw.
    EXPECT_NE(dump.find("part[4].present 1\n"), std::string::npos);
    EXPECT_NE(dump.find("part[4].shell_holes.holes_added "), std::string::npos);
    EXPECT_EQ(dump.find("part[4].shell_holes.holes_added 0\n"), std::string::npos) << "the blasts left holes";
}

TEST_F(BattleTool, ARecordedRunReplaysToTheSameHashLinesWithItsOrdersInTheSameFrames) {
    // The last order moves to turn 401, the first turn of a frame's window.
    const std::string script = Changed("march_then_contact.txt",
                                       "TURN = 900\nPLAYER = 0\nCLASS = \"attack_group\"\nMODE = 0\nAPPEND = 0\nGROUPS = "
                                       "\"0\"\nPRIMARY = 0\nTARGET = 1",
                                       "TURN = 401\nPLAYER = 0\nCLASS = \"move\"\nMODE = 0\nAPPEND = 0\nGROUPS = "
                                       "\"0\"\nPRIMARY = 0\nX = 20\nZ = 60");
    const std::string log = folder_.Path().string() + "/march.rpl";
    const std::string options = " --ticks 500 --hash-every 50 --trace";
    std::string recorded, replayed;
    ASSERT_EQ(Run("record " + script + " " + log + options, recorded), 0) << recorded;
    ASSERT_TRUE(fs::exists(log));
    ASSERT_EQ(Run("replay " + script + " " + log + options, replayed), 0) << replayed;
    EXPECT_EQ(Lines(recorded, "tick "), Lines(replayed, "tick "));
    size_t hashes = 0;
    for (const std::string& line : Lines(recorded, "tick ")) hashes += line.find(" hash ") != std::string::npos;
    EXPECT_EQ(hashes, 10u);
    const std::vector<std::string> orders = Lines(recorded, "order executed ");
    ASSERT_EQ(orders.size(), 3u) << recorded;
    EXPECT_EQ(orders[2], "order executed turn 420 player 0 class OrderMove stamp 410 kind 0");
    EXPECT_EQ(Lines(replayed, "order executed "), orders);
}

TEST_F(BattleTool, TheTraceShowsTurnsClocksPassesAndOrders) {
    std::string out;
    ASSERT_EQ(Run("run " + Script("march_then_contact.txt") + " --ticks 40 --trace", out), 0) << out;
    const std::vector<std::string> trace = Lines(out, "trace turn ");
    ASSERT_EQ(trace.size(), 40u);
    EXPECT_EQ(trace[0], "trace turn 1 clock 67 think groups 2");
    EXPECT_EQ(trace[1], "trace turn 2 clock 134 think units 22");
    EXPECT_EQ(trace[15], "trace turn 16 clock 1072 think groups 2");
    const std::vector<std::string> orders = Lines(out, "order executed ");
    ASSERT_EQ(orders.size(), 2u) << out;
    EXPECT_EQ(orders[0], "order executed turn 20 player 0 class OrderMove stamp 10 kind 1");
    EXPECT_EQ(orders[1], "order executed turn 20 player 1 class OrderDefend stamp 10 kind 0");
    // Each group an order names, where to and whether the group took it.
    const std::vector<std::string> given = Lines(out, "trace order given ");
    ASSERT_EQ(given.size(), 2u) << out;
    EXPECT_EQ(given[0], "trace order given tick 21 group 0 player 0 class move mode 1 append 0 target -1 at 90.00 150.00 "
                        "taken 1");
    EXPECT_EQ(given[1], "trace order given tick 21 group 1 player 1 class defend mode 0 append 0 target -1 at 170.00 "
                        "170.00 taken 1");
}

// Each man a hit wounds, incapacitates or kills has a trace line naming
// the firer (of the other side), his weapon, the range and how it struck,
// and the firer's shot has one in the second before: the men down at the end are
// the lines that put them down.
TEST_F(BattleTool, TheTraceTellsWhatHitEachMan) {
    std::string out;
    ASSERT_EQ(Run("run " + Script("march_then_contact.txt") + " --ticks 1400 --trace", out), 0) << out;
    const std::vector<std::string> hits = Lines(out, "trace hit ");
    ASSERT_FALSE(hits.empty()) << out;
    int down[2] = {};
    for (const std::string& line : hits) {
        int tick = 0, unit = -1, group = -1, side = -1, weapon = -1, ammo = -1, firer = -1, firer_group = -1,
            firer_side = -1;
        float x = 0, z = 0, range = 0;
        char outcome[24] = {}, how[16] = {}, name[32] = {};
        ASSERT_EQ(std::sscanf(line.c_str(),
                              "trace hit tick %d unit %d group %d side %d at %f %f %23s by %15s weapon %d \"%31[^\"]\" "
                              "ammo %d unit %d group %d side %d range %f",
                              &tick, &unit, &group, &side, &x, &z, outcome, how, &weapon, name, &ammo, &firer,
                              &firer_group, &firer_side, &range),
                  15)
            << line;
        EXPECT_STREQ(how, "direct") << line;
        EXPECT_NE(firer_side, side) << line;
        EXPECT_GT(range, 10.0f) << line;
        EXPECT_GE(weapon, 0) << line;
        const std::string o = outcome;
        EXPECT_TRUE(o == "wounded" || o == "incapacitated" || o == "killed") << line;
        if (o != "wounded") ++down[side];
        // The firer's shot is traced too, within the second before.
        bool shot = false;
        for (int t = tick - 15; t <= tick && !shot; ++t)
            shot = out.find("trace shot tick " + std::to_string(t) + " unit " + std::to_string(firer) + " ") !=
                   std::string::npos;
        EXPECT_TRUE(shot) << line;
    }
    for (int side = 0; side < 2; ++side) {
        int incapacitated = 0, dead = 0;
        const std::vector<std::string> end = Lines(out, "side " + std::to_string(side) + " units ");
        ASSERT_EQ(end.size(), 1u) << out;
        ASSERT_EQ(std::sscanf(end[0].c_str(), "side %*d units fit %*d wounded %*d incapacitated %d dead %d",
                              &incapacitated, &dead),
                  2)
            << end[0];
        EXPECT_EQ(down[side], incapacitated + dead) << "side " << side;
    }
}

// The run is watched by the in-battle screen's logic: a time limit ends the
// battle at the first tick whose clock reaches it (67 ms a turn: 20,000 ms
// at turn 299), the end hand-shake and the one-second delay follow and the
// run stops there; without a limit it runs its whole length.
TEST_F(BattleTool, ATimeLimitEndsTheRunWhereTheScreenWouldShowTheDebriefing) {
    std::string limited, free;
    const std::string script =
        Changed("march_then_contact.txt", "LOCAL_SIDE = 0", "LOCAL_SIDE = 0\nTIME_LIMIT = 20000");
    ASSERT_EQ(Run("run " + script + " --ticks 600 --trace", limited), 0) << limited;
    EXPECT_EQ(Lines(limited, "trace turn 298 clock 19966 ").size(), 1u);
    EXPECT_EQ(Lines(limited, "trace turn 299 clock 20033 ").size(), 1u);
    ASSERT_EQ(Lines(limited, "tick 299 battle over").size(), 1u) << limited;
    const std::vector<std::string> ended = Lines(limited, "tick ");
    ASSERT_GE(ended.size(), 2u);
    const std::string& last_event = ended[ended.size() - 2];
    ASSERT_EQ(last_event.find(" battle ended"), last_event.size() - 13) << last_event;
    const int end_tick = std::atoi(last_event.c_str() + 5);
    // The end event runs within two frames, then 15 ticks of 67 ms.
    EXPECT_GT(end_tick, 299 + 15);
    EXPECT_LT(end_tick, 299 + 15 + 25);
    EXPECT_EQ(ended.back().rfind("tick " + std::to_string(end_tick) + " hash ", 0), 0u) << ended.back();

    ASSERT_EQ(Run("run " + Script("march_then_contact.txt") + " --ticks 400", free), 0) << free;
    EXPECT_TRUE(Lines(free, "tick 400 hash ").size() == 1u) << free;
    for (const std::string& line : Lines(free, "tick ")) {
        EXPECT_EQ(line.find(" battle over"), std::string::npos) << line;
        EXPECT_EQ(line.find(" battle ended"), std::string::npos) << line;
    }
}

TEST_F(BattleTool, DumpStatePrintsTheHashedFieldsByName) {
    std::string out;
    ASSERT_EQ(Run("dump-state " + Script("tank_duel.txt") + " --ticks 5", out), 0) << out;
    for (const char* line : {"net.turn 5\n", "net.game_clock 335\n", "scenario.group_count 2\n",
                             "group[0].type_name \"Sherman Tank\"\n", "group[1].type_name \"Panzer IV\"\n",
                             "vehicle[0].knocked_out 0\n", "unit[0].health 1\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line;
    EXPECT_EQ(out.find("hash"), std::string::npos);
}

// The two sides' machines show different messages; their dumps must still
// compare, so the dump holds the hashed fields only.
TEST_F(BattleTool, DumpStatesOfBothLocalSidesAreEqual) {
    std::string side0, side1;
    ASSERT_EQ(Run("dump-state " + Script("march_then_contact.txt") + " --ticks 400", side0), 0) << side0;
    ASSERT_EQ(Run("dump-state " + Changed("march_then_contact.txt", "LOCAL_SIDE = 0", "LOCAL_SIDE = 1") +
                      " --ticks 400",
                  side1),
              0);
    EXPECT_NE(side0.find("net.turn 400\n"), std::string::npos);
    EXPECT_EQ(side0.find(" message "), std::string::npos);
    EXPECT_EQ(side0, side1);
    // The same runs do show each side its own messages.
    std::string run0, run1;
    ASSERT_EQ(Run("run " + Script("march_then_contact.txt") + " --ticks 400", run0), 0);
    ASSERT_EQ(Run("run " + Changed("march_then_contact.txt", "LOCAL_SIDE = 0", "LOCAL_SIDE = 1") + " --ticks 400", run1),
              0);
    EXPECT_NE(Lines(run0, "tick "), Lines(run1, "tick "));
}

namespace {

// The messages of a side, without their tick.
std::vector<std::string> Messages(const std::string& output) {
    std::vector<std::string> texts;
    for (const std::string& line : Lines(output, "tick "))
        if (const size_t at = line.find(" message "); at != std::string::npos) texts.push_back(line.substr(at + 1));
    return texts;
}

}  // namespace

// The tank duel's crewmen man full guns: nobody is low on ammo at the start.
// The Panzer IV, damaged and then routed, is told so to its own side only
// (vehicle messages go to the vehicle's side; no message tells the other side
// of a loss).
TEST_F(BattleTool, TheTankDuelsMessagesOnEitherSide) {
    std::string side0, side1;
    ASSERT_EQ(Run("run " + Script("tank_duel.txt") + " --ticks 900", side0), 0) << side0;
    ASSERT_EQ(Run("run " + Changed("tank_duel.txt", "LOCAL_SIDE = 0", "LOCAL_SIDE = 1") + " --ticks 900", side1), 0);
    // The side defeated ends the battle before the 900 ticks are up.
    EXPECT_EQ(Messages(side0), (std::vector<std::string>{"message priority 1 subject -1: The battle has begun!",
                                                         "message priority 1 subject -1: The battle has ended!"}));
    EXPECT_EQ(Messages(side1), (std::vector<std::string>{"message priority 1 subject -1: The battle has begun!",
                                                         "message priority 2 subject 1: Panzer IV is damaged.",
                                                         "message priority 2 subject 1: Panzer IV is routed.",
                                                         "message priority 1 subject -1: The battle has ended!"}));
    EXPECT_EQ(Lines(side0, "side 1 "),
              (std::vector<std::string>{
                  "side 1 units fit 4 wounded 0 incapacitated 0 dead 1 vehicles knocked out 1 destroyed 0"}));
}

// A man whose path is planned again round a blocker while he walks it goes
// on along the new path, or stands where he is when none is found: the
// scripts that once crashed there run clean and alike twice.
TEST_F(BattleTool, PathsPlannedAgainUnderAWalkingManRunCleanAndAlike) {
    std::vector<std::string> scripts = {Script("march_then_contact_seed26.txt")};
    if (fs::exists(GameDir() / "models" / "world" / "rivercrossing.cov"))
        scripts.push_back(Script("demo_worlds/river_crossing.txt"));
    else
        std::printf("demo_worlds/river_crossing.txt left out: rivercrossing.cov is not built (QOVA_WORLD_COVER=ON)\n");
    for (const std::string& script : scripts) {
        std::string a, b;
        ASSERT_EQ(Run("run " + script + " --ticks 1500 2>&1", a), 0) << script << "\n" << a;
        ASSERT_EQ(Run("run " + script + " --ticks 1500 2>&1", b), 0) << script;
        EXPECT_EQ(a.find("runtime error"), std::string::npos) << script << "\n" << a;
        EXPECT_EQ(a.find("Sanitizer"), std::string::npos) << script << "\n" << a;
        // The run ends at tick 1500 or where the battle ended, with a hash.
        std::vector<std::string> hashes;
        for (const std::string& line : Lines(a, "tick "))
            if (line.find(" hash ") != std::string::npos) hashes.push_back(line);
        ASSERT_FALSE(hashes.empty()) << script;
        const bool ended = a.find(" battle ended\n") != std::string::npos;
        EXPECT_TRUE(ended || hashes.back().rfind("tick 1500 hash ", 0) == 0) << script << "\n" << a;
        EXPECT_EQ(Lines(a, "tick "), Lines(b, "tick ")) << script;
        EXPECT_EQ(Lines(a, "side ").size(), 2u) << script;
    }
}

// A replay log runs only on the battle it was recorded on, and only whole.
TEST_F(BattleTool, AReplayOfAnotherBattleOrADamagedOneIsRefusedWithOneLine) {
    const std::string log = folder_.Path().string() + "/march.log";
    std::string out;
    ASSERT_EQ(Run("record " + Script("march_then_contact.txt") + " " + log + " --ticks 40", out), 0) << out;
    ASSERT_TRUE(fs::exists(log + ".battle"));
    ASSERT_EQ(Run("replay " + Script("march_then_contact.txt") + " " + log + " --ticks 40", out), 0) << out;
    // The local side and the comment lines are not the battle.
    ASSERT_EQ(Run("replay " + Changed("march_then_contact.txt", "LOCAL_SIDE = 0", "LOCAL_SIDE = 1") + " " + log +
                      " --ticks 40",
                  out),
              0)
        << out;

    // A damaged log: its header, then an order whose class name claims
    // 0xFFFFFFFF characters.
    const std::string damaged = folder_.Path().string() + "/damaged.log";
    {
        const unsigned char bytes[] = {1, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 'O', 'r', 'd', 'e', 'r'};
        std::ofstream(damaged, std::ios::binary).write(reinterpret_cast<const char*>(bytes), sizeof bytes);
    }
    const std::string unstamped = folder_.Path().string() + "/unstamped.log";
    fs::copy_file(log, unstamped);
    struct Case {
        const char* fault;
        std::string arguments;
        const char* says;
    } cases[] = {
        {"another script", "replay " + Script("tank_duel.txt") + " " + log, "recorded on another battle than "},
        {"another seed", "replay " + Changed("march_then_contact.txt", "SEED = 1234", "SEED = 1235") + " " + log,
         "recorded on another battle than "},
        {"a damaged order", "replay " + Script("march_then_contact.txt") + " " + damaged,
         "damaged.log: damaged: its object 1 cannot be read"},
        {"no battle beside it", "replay " + Script("march_then_contact.txt") + " " + unstamped,
         "unstamped.log.battle is missing: the battle the log belongs to is unknown"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(c.arguments + " --ticks 40", out), 1) << c.fault << ": " << out;
        EXPECT_EQ(Lines(out, "qova-battle: ").size(), 1u) << c.fault << ": " << out;
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << c.fault << ": " << out;
        EXPECT_NE(out.find(c.says), std::string::npos) << c.fault << ": " << out;
    }
}

TEST_F(BattleTool, BadScriptsAndArgumentsEndWithOneLineAndNothingRuns) {
    struct Case {
        const char* fault;
        std::string arguments;
        int status = 1;  // 2 for a command line the tool does not take
    } cases[] = {
        {"unknown group type", "run " + Changed("tank_duel.txt", "TYPE = 1006", "TYPE = 9999")},
        {"missing group", "run " + Changed("tank_duel.txt", "TARGET = 1", "TARGET = 2")},
        {"world with ..", "run " + Changed("tank_duel.txt", "\"battle_field.wld\"", "\"..\\\\battle_field.wld\"")},
        {"cut short", "run " + Changed("tank_duel.txt", "[End]", "")},
        {"turns back", "run " + Changed("tank_duel.txt", "TURN = 5\nPLAYER = 1", "TURN = 4\nPLAYER = 1")},
        {"no such world", "run " + Changed("tank_duel.txt", "\"battle_field.wld\"", "\"missing.wld\"")},
        {"no such script", "run " + folder_.Path().string() + "/none.txt"},
        {"bad tick count", "run " + Script("tank_duel.txt") + " --ticks many", 2},
        {"bad join", "run " + Script("tank_duel.txt") + " --join nowhere", 2},
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(Run(c.arguments, out), c.status) << c.fault << ": " << out;
        EXPECT_EQ(Lines(out, "qova-battle: ").size(), 1u) << c.fault << ": " << out;
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << c.fault << ": " << out;
    }
}

namespace {

// The hash lines of a run's output.
std::vector<std::string> HashLines(const std::string& output) {
    std::vector<std::string> hashes;
    for (const std::string& line : Lines(output, "tick "))
        if (line.find(" hash ") != std::string::npos) hashes.push_back(line);
    return hashes;
}

// The lines that end a run: where the battle ended and how it was scored.
std::vector<std::string> EndLines(const std::string& output) {
    std::vector<std::string> lines;
    for (const std::string& line : Lines(output, "tick "))
        if (line.find(" battle ended") != std::string::npos) lines.push_back(line);
    for (const std::string& line : Lines(output, "end tick ")) lines.push_back(line);
    return lines;
}

// A host and a client of the script, each in its own working folder (the
// session layer writes its log there); both must end well.
void RunPair(const std::string& script, const std::string& common, std::string& host_out, std::string& client_out) {
    const uint16_t port = polling::FreeUdpPort();
    ASSERT_NE(port, 0);
    TempFolder host_dir, client_dir;
    auto host = std::async(std::launch::async, [&] {
        std::string out;
        const int code = BattleTool::RunIn(host_dir.Path().string(),
                                           "run " + script + " --host " + std::to_string(port) + common, out);
        return std::make_pair(code, out);
    });
    int client_code = -1;
    // The client retries until the host listens.
    ASSERT_TRUE(polling::WaitUntil(
        [&] {
            client_code = BattleTool::RunIn(client_dir.Path().string(),
                                            "run " + script + " --join 127.0.0.1:" + std::to_string(port) + common,
                                            client_out);
            return client_code == 0;
        },
        std::chrono::seconds(60)))
        << client_out;
    const auto [host_code, out] = host.get();
    host_out = out;
    ASSERT_EQ(host_code, 0) << host_out;
}

}  // namespace

TEST_F(BattleTool, AHostAndAClientInTwoProcessesPrintTheSameHashLines) {
    std::string host_out, client_out;
    RunPair(Script("march_then_contact.txt"), " --ticks 200 --hash-every 10 --trace", host_out, client_out);
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<std::string> hashes = HashLines(host_out);
    EXPECT_EQ(hashes.size(), 20u) << host_out;
    EXPECT_EQ(hashes, HashLines(client_out));
    // The host issued player 0's order and the client player 1's; both ran
    // on both machines in the same frame.
    const std::vector<std::string> orders = Lines(host_out, "order executed ");
    ASSERT_EQ(orders.size(), 2u) << host_out;
    EXPECT_NE(orders[0].find(" player 0 class OrderMove"), std::string::npos);
    EXPECT_NE(orders[1].find(" player 1 class OrderDefend"), std::string::npos);
    EXPECT_EQ(Lines(client_out, "order executed "), orders);
}

namespace {

// A joiner's installation: links to the built one's entries, but for the
// folders opened on the way to a change, which are folders of their own.
class Installation {
public:
    explicit Installation(const fs::path& root) : root_(root) { Mirror(GameDir(), root_); }
    const fs::path& Root() const { return root_; }
    // The file or link at the relative path, made a copy of its own with the
    // text replaced.
    void Change(const std::string& relative, const std::string& text, const std::string& with) {
        const fs::path at = Open(relative);
        std::string bytes = Text(at.string());
        const size_t found = bytes.find(text);
        ASSERT_NE(found, std::string::npos) << relative << ": " << text;
        bytes.replace(found, text.size(), with);
        fs::remove(at);
        std::ofstream(at, std::ios::binary) << bytes;
    }
    // One byte flipped.
    void Flip(const std::string& relative, size_t offset) {
        const fs::path at = Open(relative);
        std::string bytes = Text(at.string());
        ASSERT_LT(offset, bytes.size());
        bytes[offset] = static_cast<char>(bytes[offset] ^ 0x5a);
        fs::remove(at);
        std::ofstream(at, std::ios::binary) << bytes;
    }
    void Remove(const std::string& relative) { fs::remove(Open(relative)); }
    // A second name for the entry at the relative path: a link to the built
    // entry beside it.
    void Alias(const std::string& relative, const std::string& name) {
        const fs::path at = Open(relative);
        fs::create_symlink(GameDir() / relative, at.parent_path() / name);
    }

private:
    static void Mirror(const fs::path& from, const fs::path& to) {
        fs::create_directories(to);
        for (const auto& entry : fs::directory_iterator(from)) fs::create_symlink(entry.path(), to / entry.path().filename());
    }
    // The path in the installation with every folder above it a real one.
    fs::path Open(const std::string& relative) {
        fs::path at = root_;
        fs::path built = GameDir();
        const fs::path path(relative);
        for (auto part = path.begin(); part != path.end(); ++part) {
            at /= *part;
            built /= *part;
            if (std::next(part) == path.end()) break;
            if (fs::is_symlink(at)) {
                fs::remove(at);
                Mirror(built, at);
            }
        }
        return at;
    }
    fs::path root_;
};

}  // namespace

// Installations that would play another battle than the host's from the
// same orders. Two spellings of a folder or file the battle reads are
// refused at start, naming both, since the join's check and the battle
// could read one name from two places; a changed cover cache or battle
// file ends the join with the data mismatch on both ends, before any tick
// of the battle. So does a unit model the joiner lacks.
TEST_F(BattleTool, InstallationsThatWouldPlayAnotherBattleAreRefusedAtStartOrAtTheJoin) {
    struct Case {
        const char* what;
        const char* script;
        std::function<void(Installation&)> make;
        // Refused at start naming these two; empty for the join's mismatch.
        std::vector<std::string> names;
    };
    const char* march = "march_then_contact.txt";
    const char* village = "demo/advance/village.txt";
    const std::vector<Case> cases = {
        {"data/base with a unit's value changed beside an unchanged Data/Base", march,
         [](Installation& i) {
             i.Change("data/base/US_UNITS.TXT", "550", "150");
             i.Alias("data", "Data");
         },
         {"Data", "data"}},
        {"models/Buildings without the barn beside models/buildings", march,
         [](Installation& i) {
             i.Alias("models/Buildings", "buildings");
             i.Remove("models/Buildings/barn_b_01.dff");
         },
         {"models/Buildings", "models/buildings"}},
        {"a battle's file in two spellings", village,
         [](Installation& i) { i.Alias("game/battles/village.btl", "Village.btl"); },
         {"game/battles/Village.btl", "game/battles/village.btl"}},
        {"the world's cover cache changed", march, [](Installation& i) { i.Flip("models/world/battle_field.cov", 100); },
         {}},
        {"the cover cache's seal changed", march, [](Installation& i) { i.Flip("models/world/battle_field.cvs", 0); },
         {}},
        {"the battle file's point value changed", village,
         [](Installation& i) { i.Change("game/battles/village.btl", "POINT_VALUE = 4", "POINT_VALUE = 5"); }, {}},
        {"a unit model missing", march, [](Installation& i) { i.Remove("models/unit_dff/1001.dff"); }, {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Installation install(folder_.Path() / ("install" + std::to_string(n++)));
        c.make(install);
        ASSERT_FALSE(HasFatalFailure());
        const std::string run = "run " + Script(c.script) + " --ticks 200 --hash-every 10";
        TempFolder host_dir, client_dir;
        if (!c.names.empty()) {
            std::string out;
            EXPECT_NE(RunIn(client_dir.Path().string(), run + " --install " + install.Root().string() + " --join 127.0.0.1:9",
                            out),
                      0);
            EXPECT_NE(out.find("Two spellings of one name in the installation"), std::string::npos) << out;
            EXPECT_NE(out.find("\"" + c.names[0] + "\" and \"" + c.names[1] + "\""), std::string::npos) << out;
            EXPECT_TRUE(HashLines(out).empty()) << out;
            continue;
        }
        const uint16_t port = polling::FreeUdpPort();
        ASSERT_NE(port, 0);
        auto host = std::async(std::launch::async, [&] {
            std::string out;
            const int code = BattleTool::RunIn(host_dir.Path().string(), run + " --host " + std::to_string(port), out);
            return std::make_pair(code, out);
        });
        int client_code = -1;
        std::string client_out;
        ASSERT_TRUE(polling::WaitUntil(
            [&] {
                client_code = BattleTool::RunIn(client_dir.Path().string(),
                                                run + " --install " + install.Root().string() + " --join 127.0.0.1:" +
                                                    std::to_string(port),
                                                client_out);
                return client_out.find("qova-battle: cannot join") == std::string::npos;
            },
            std::chrono::seconds(60)))
            << client_out;
        const auto [host_code, host_out] = host.get();
        for (const auto& [code, out] : {std::make_pair(host_code, host_out), std::make_pair(client_code, client_out)}) {
            EXPECT_NE(code, 0) << out;
            EXPECT_NE(out.find("qova-battle: Data files do not match.  The game will abort."), std::string::npos) << out;
            EXPECT_TRUE(HashLines(out).empty()) << out;
        }
    }
}

// A second spelling of any folder the battle reads, beside the first, is
// refused at start with both names.
TEST_F(BattleTool, ASecondSpellingOfAnyFolderTheBattleReadsIsRefusedAtStart) {
    const std::vector<std::pair<std::string, std::string>> folders = {
        {"data", "DATA"},
        {"data/base", "Base"},
        {"game", "Game"},
        {"game/battles", "Battles"},
        {"game/operations", "Operations"},
        {"game/campaigns", "CAMPAIGNS"},
        {"models", "Models"},
        {"models/unit_dff", "Unit_dff"},
        {"models/vehicle", "Vehicle"},
        {"models/world", "World"},
        {"models/Buildings", "buildings"},
        {"models/rifle", "Rifle"},
        {"models/trees", "Trees"},
        {"textures", "Textures"},
        {"textures/Models", "models"},
    };
    int n = 0;
    for (const auto& [folder, second] : folders) {
        SCOPED_TRACE(folder);
        ASSERT_TRUE(fs::is_directory(GameDir() / folder));
        Installation install(folder_.Path() / ("spelling" + std::to_string(n++)));
        install.Alias(folder, second);
        const std::string aliased = (fs::path(folder).parent_path() / second).string();
        const auto [first_name, second_name] = std::minmax(folder, aliased);
        std::string out;
        EXPECT_NE(Run("run " + Script("march_then_contact.txt") + " --ticks 10 --install " + install.Root().string(), out),
                  0);
        EXPECT_NE(out.find("\"" + first_name + "\" and \"" + second_name + "\""), std::string::npos) << out;
        EXPECT_TRUE(HashLines(out).empty()) << out;
    }
}

// The host waits for the client to leave: a client that heard of the
// host's leaving before it took the host's last frame would fill that frame
// itself and end elsewhere.
TEST_F(BattleTool, ThreePairsAgreeToTheLastLine) {
    for (int pair = 0; pair < 3; ++pair) {
        SCOPED_TRACE(pair);
        std::string host_out, client_out;
        // Played from the host's seed, which the clock gives, the duel may
        // last: its time limit ends it within 300 turns whatever the seed.
        RunPair(Changed("tank_duel.txt", "MS_PER_TURN = 67", "MS_PER_TURN = 67\nTIME_LIMIT = 20000"),
                " --ticks 600 --hash-every 10", host_out, client_out);
        ASSERT_FALSE(HasFatalFailure());
        // Both machines stop where their screens show the debriefing, a
        // second of turns after both ends have run: the same turn, the same
        // last line.
        const std::vector<std::string> hashes = HashLines(host_out);
        ASSERT_GE(hashes.size(), 7u) << host_out;
        EXPECT_EQ(hashes, HashLines(client_out));
        const std::vector<std::string> ended = EndLines(host_out);
        ASSERT_EQ(ended.size(), 2u) << host_out;
        EXPECT_EQ(ended, EndLines(client_out));
    }
}

TEST_F(BattleTool, MarchThenContactWoundsAndWarnsEitherSide) {
    std::string side0, side1;
    ASSERT_EQ(Run("run " + Script("march_then_contact.txt") + " --ticks 3000", side0), 0) << side0;
    ASSERT_EQ(Run("run " + Changed("march_then_contact.txt", "LOCAL_SIDE = 0", "LOCAL_SIDE = 1") + " --ticks 3000",
                  side1),
              0)
        << side1;
    std::vector<std::string> h0, h1;
    for (const std::string& l : Lines(side0, "tick "))
        if (l.find(" hash ") != std::string::npos) h0.push_back(l);
    for (const std::string& l : Lines(side1, "tick "))
        if (l.find(" hash ") != std::string::npos) h1.push_back(l);
    EXPECT_EQ(h0, h1);
    EXPECT_NE(side0.find(" under fire."), std::string::npos);
    EXPECT_NE(side1.find(" under fire."), std::string::npos);
    const std::string both = side0 + side1;
    EXPECT_TRUE(both.find(" is wounded.") != std::string::npos || both.find(" is incapacitated.") != std::string::npos ||
                both.find(" is dead.") != std::string::npos);
    bool hurt = false;
    for (const std::string& line : Lines(side0, "side ")) {
        int fit = 0, wounded = 0, incapacitated = 0, dead = 0;
        std::sscanf(line.c_str(), "side %*d units fit %d wounded %d incapacitated %d dead %d", &fit, &wounded,
                    &incapacitated, &dead);
        hurt = hurt || wounded + incapacitated + dead > 0;
    }
    EXPECT_TRUE(hurt);
}

namespace {

// qova-battle running in the background in a folder of its own, its output
// in a file there; it can be killed, and waited for with a bound.
class Running {
public:
    Running(const std::string& folder, const std::string& arguments, const char* netLoss = nullptr)
        : out_(folder + "/out.txt") {
        pid_ = fork();
        if (pid_ == 0) {
            if (chdir(folder.c_str()) != 0) _exit(126);
            if (netLoss) setenv("QOVA_NET_LOSS", netLoss, 1);
            const std::string command = "exec " + Tool().string() + " " + arguments + " > out.txt 2>&1";
            execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~Running() {
        if (pid_ > 0 && code_ == kRunning) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    std::string Output() const { return Text(out_); }
    void Kill() { kill(pid_, SIGKILL); }
    // The exit code (-1 for a signal) once it has ended; kRunning while not.
    int Code() {
        if (code_ != kRunning) return code_;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return code_;
    }
    bool EndsWithin(std::chrono::milliseconds bound) {
        return polling::WaitUntil([this] { return Code() != kRunning; }, bound);
    }
    static constexpr int kRunning = -2;

private:
    std::string out_;
    pid_t pid_ = -1;
    int code_ = kRunning;
};

// Never longer than the keep-alive gives a silent peer: two expiries.
constexpr auto kKeepAliveLimit = std::chrono::milliseconds(2 * 30000);

// A host and a client of one script, the client joining once the host
// listens (a join that finds nobody ends at once and is tried again).
struct Session {
    Session(const std::string& script, const std::string& options, const char* netLoss = nullptr)
        : port(polling::FreeUdpPort()) {
        host = std::make_unique<Running>(hostDir.Path().string(),
                                         "run " + script + " --host " + std::to_string(port) + options);
        joined = polling::WaitUntil(
            [&] {
                client = std::make_unique<Running>(clientDir.Path().string(),
                                                   "run " + script + " --join 127.0.0.1:" + std::to_string(port) +
                                                       options,
                                                   netLoss);
                // In the battle once its first hash line is out.
                const bool in = polling::WaitUntil(
                    [&] { return client->Code() != Running::kRunning || !HashLines(client->Output()).empty(); },
                    std::chrono::seconds(30));
                return in && client->Code() == Running::kRunning;
            },
            std::chrono::seconds(60));
    }
    uint16_t port;
    TempFolder hostDir, clientDir;
    std::unique_ptr<Running> host, client;
    bool joined = false;
};

}  // namespace

TEST_F(BattleTool, AHostKilledMidBattleEndsTheJoinerWithinTheKeepAliveLimit) {
    Session s(Script("march_then_contact.txt"), " --ticks 100000000 --hash-every 10");
    ASSERT_TRUE(s.joined) << s.client->Output();
    s.host->Kill();
    const auto killed = std::chrono::steady_clock::now();
    ASSERT_TRUE(s.client->EndsWithin(kKeepAliveLimit + std::chrono::seconds(1))) << "still waiting";
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - killed);
    std::printf("the joiner ended %lld ms after the host was killed\n", static_cast<long long>(waited.count()));
    EXPECT_EQ(s.client->Code(), 1);
    EXPECT_NE(s.client->Output().find(" connection lost\n"), std::string::npos) << s.client->Output();
}

// Either the session holds and both print the same lines to the end, or it
// is lost and both say so; neither waits for the other beyond the limit.
TEST_F(BattleTool, AtThirtyPercentLossAndADelayBothFinishAlikeOrBothLoseTheOther) {
    Session s(Script("march_then_contact.txt"), " --ticks 300 --hash-every 10", "30,100");
    ASSERT_TRUE(s.joined) << s.client->Output();
    const auto bound = std::chrono::seconds(300) + kKeepAliveLimit;
    ASSERT_TRUE(s.client->EndsWithin(bound)) << s.client->Output();
    ASSERT_TRUE(s.host->EndsWithin(kKeepAliveLimit + std::chrono::seconds(1))) << s.host->Output();
    const std::string host = s.host->Output(), client = s.client->Output();
    if (s.client->Code() == 0) {
        EXPECT_EQ(s.host->Code(), 0) << host;
        EXPECT_EQ(HashLines(host), HashLines(client));
        EXPECT_EQ(HashLines(host).size(), 30u);
    } else {
        EXPECT_EQ(s.client->Code(), 1) << client;
        EXPECT_NE(client.find(" connection lost\n"), std::string::npos) << client;
        EXPECT_NE(host.find(" player lost\n"), std::string::npos) << host;
    }
    std::printf("at 30%% loss the session %s\n", s.client->Code() == 0 ? "held" : "was lost");
}

TEST_F(BattleTool, LockStepHoldsUnderTenPercentLossAndFiftyMillisecondsDelay) {
    const auto start = std::chrono::steady_clock::now();
    Session s(Script("march_then_contact.txt"), " --ticks 6000 --hash-every 100", "10,50");
    ASSERT_TRUE(s.joined) << s.client->Output();
    ASSERT_TRUE(s.client->EndsWithin(std::chrono::seconds(600))) << s.client->Output();
    ASSERT_TRUE(s.host->EndsWithin(std::chrono::seconds(10))) << s.host->Output();
    EXPECT_EQ(s.client->Code(), 0) << s.client->Output();
    EXPECT_EQ(s.host->Code(), 0) << s.host->Output();
    // Both machines play the same battle and stop at the same turn, so every
    // line agrees to the last. Orders held up by the delay take effect some
    // turns later than alone, and the course differs with them: in most runs
    // a side is beaten well before tick 6000, in some a last man holds out.
    const std::vector<std::string> hashes = HashLines(s.host->Output());
    if (!hashes.empty()) std::printf("%s\n", hashes.back().c_str());
    ASSERT_GE(hashes.size(), 2u) << s.host->Output();
    const bool ended = s.host->Output().find(" battle ended\n") != std::string::npos;
    EXPECT_EQ(s.client->Output().find(" battle ended\n") != std::string::npos, ended) << s.client->Output();
    EXPECT_EQ(HashLines(s.client->Output()), hashes);
    EXPECT_EQ(EndLines(s.client->Output()), EndLines(s.host->Output()));
    std::printf("the battle at 10%% loss and 50 ms took %lld s\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(
                                           std::chrono::steady_clock::now() - start)
                                           .count()));
}

// A cache of the right size with other cells beside battle_field.wld: read
// as it stood, it changed the battle and set two machines apart. It is
// computed afresh, with one line in the log, and the battle runs as on the
// real cache.
TEST_F(BattleTool, AWrongCellsCacheIsComputedAfreshAndTheBattleRunsAsOnTheRealOne) {
    // An installation of links to the built one, but for the world's cache
    // and its seal, copied.
    const fs::path install = folder_.Path() / "install";
    fs::create_directories(install);
    for (const auto& entry : fs::directory_iterator(GameDir()))
        if (entry.path().filename() != "models") fs::create_directory_symlink(entry.path(), install / entry.path().filename());
    fs::create_directories(install / "models" / "world");
    for (const auto& entry : fs::directory_iterator(GameDir() / "models"))
        if (entry.path().filename() != "world")
            fs::create_directory_symlink(entry.path(), install / "models" / entry.path().filename());
    const fs::path world = install / "models" / "world";
    fs::create_symlink(GameDir() / "models" / "world" / "battle_field.wld", world / "battle_field.wld");
    fs::copy_file(GameDir() / "models" / "world" / "battle_field.cvs", world / "battle_field.cvs");
    std::string cache = Text((GameDir() / "models" / "world" / "battle_field.cov").string());
    ASSERT_EQ(cache.size(), 16u * 72 * 72 + 4 * 72);
    // Every cell's cover the other way round: as from another world.
    for (size_t k = 0; k < 16u * 72 * 72; ++k) cache[k] = char(255 - uint8_t(cache[k]));
    std::ofstream(world / "battle_field.cov", std::ios::binary) << cache;

    const std::string run = "run " + Script("march_then_contact.txt") + " --ticks 1500 --hash-every 300";
    const std::string log = (folder_.Path() / "log.txt").string();
    std::string real, recomputed, again;
    ASSERT_EQ(Run(run, real), 0) << real;
    ASSERT_EQ(Run(run + " --install " + install.string() + " 2>" + log, recomputed), 0) << recomputed;
    const std::string said = Text(log);
    const std::string line =
        "Cover map: the cache models\\world\\battle_field.cov does not belong to its world, computing 72 x 72 cells "
        "afresh.\n";
    EXPECT_NE(said.find(line), std::string::npos) << said;
    EXPECT_EQ(said.find("Cover map:", said.find(line) + 1), std::string::npos) << "logged once";
    EXPECT_EQ(HashLines(recomputed), HashLines(real));
    EXPECT_EQ(HashLines(real).size(), 4u) << "at 300, 600 and 900, and where the battle ends (1155)";
    EXPECT_EQ(Lines(recomputed, "side "), Lines(real, "side "));
    // Written and sealed again: the next battle reads it without a word.
    EXPECT_EQ(Text((world / "battle_field.cov").string()), Text((GameDir() / "models" / "world" / "battle_field.cov").string()));
    ASSERT_EQ(Run(run + " --install " + install.string() + " 2>" + log, again), 0) << again;
    EXPECT_EQ(Text(log).find("Cover map:"), std::string::npos) << Text(log);
    EXPECT_EQ(HashLines(again), HashLines(real));
}

// The battle's control and victory locations reach the ownership map (an
// 18 x 18 grid on the 180-unit field) and the flags; the dump names the
// owners and controllers, and a controller elsewhere is another state.
TEST_F(BattleTool, TheDumpShowsTheImportedOwnersAndControllers) {
    std::string out;
    ASSERT_EQ(Run("dump-state " + Script("held_ground.txt") + " --ticks 5", out), 0) << out;
    for (const char* line : {"part[1].present 1\n", "part[1].width 18\n", "part[1].height 18\n",
                             "part[1].cell[112].owner 0\n", "part[1].cell[112].victory_controller 0\n",
                             "part[1].cell[112].victory_points 3\n", "part[1].cell[171].owner 2\n",
                             "part[1].cell[171].victory_controller 2\n", "part[1].cell[230].owner 1\n",
                             "part[1].cell[230].victory_controller 1\n", "part[1].cell[230].victory_control 1\n",
                             "part[1].victory_locations 3\n", "part[0].present 1\n", "part[0].players 2\n",
                             "victory_flags 3\n", "victory_flag[0].owner 0\n", "victory_flag[1].owner 2\n",
                             "victory_flag[2].owner 1\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line;
    // Side 1's ground moved onto the middle location: its controller is 1.
    std::string moved;
    ASSERT_EQ(Run("dump-state " + Changed("held_ground.txt", "X = 12\nY = 14\n\n[Control1]", "X = 9\nY = 9\n\n[Control1]") +
                      " --ticks 5",
                  moved),
              0)
        << moved;
    EXPECT_NE(moved.find("part[1].cell[171].victory_controller 1\n"), std::string::npos);
    std::string a, b;
    ASSERT_EQ(Run("run " + Script("held_ground.txt") + " --ticks 20 --hash-every 10", a), 0) << a;
    ASSERT_EQ(Run("run " + Changed("held_ground.txt", "X = 12\nY = 14\n\n[Control1]", "X = 9\nY = 9\n\n[Control1]") +
                      " --ticks 20 --hash-every 10",
                  b),
              0);
    const std::vector<std::string> first = Lines(a, "tick 10 hash ");
    ASSERT_EQ(first.size(), 1u) << a;
    EXPECT_NE(first, Lines(b, "tick 10 hash "));
}

// Once the battle runs, the flags own the sectors of the locations and the
// ownership map reads its controllers from them every second: the location
// in nobody's ground stays nobody's (2), the others stay their sides'.
TEST_F(BattleTool, ALocationNobodyHoldsStaysOneOnceTheBattleRuns) {
    const std::string script = Changed("held_ground.txt", "ORDERS = 0", "START_TURN = 20\nORDERS = 0");
    for (int ticks : {10, 200}) {
        SCOPED_TRACE(ticks);
        std::string out;
        ASSERT_EQ(Run("dump-state " + script + " --ticks " + std::to_string(ticks), out), 0) << out;
        for (const char* line : {"part[1].active 1\n", "part[1].cell[112].victory_controller 0\n",
                                 "part[1].cell[171].victory_controller 2\n", "part[1].cell[230].victory_controller 1\n",
                                 "victory_flag[1].owner 2\n"})
            EXPECT_NE(out.find(line), std::string::npos) << line;
    }
}

// The computer plays side 1: its groups' deployment moves run before the
// battle starts, its task forces' orders after; the run is the same twice
// and once more from its own replay log.
TEST_F(BattleTool, TheComputerDeploysItsGroupsThenOrdersItsTaskForces) {
    const std::string script = Script("computer_player.txt");
    const std::string log = folder_.Path().string() + "/computer.rpl";
    const std::string options = " --ticks 300 --hash-every 100 --trace";
    std::string a, b, replayed, reseeded;
    ASSERT_EQ(Run("record " + script + " " + log + options, a), 0) << a;
    ASSERT_EQ(Run("run " + script + options, b), 0) << b;
    ASSERT_EQ(Run("replay " + script + " " + log + options, replayed), 0) << replayed;
    const std::vector<std::string> orders = Lines(a, "order executed ");
    // The human side plans its deployment too; the computer first deploys
    // each of its three groups, then its task forces give their orders.
    size_t deployments = 0, later = 0;
    for (const std::string& line : orders) {
        const bool deploy = line.find("class OrderMove") != std::string::npos && line.find(" kind 3") != std::string::npos;
        if (line.find(" player 0 ") != std::string::npos) {
            EXPECT_TRUE(deploy) << line;
            continue;
        }
        ASSERT_NE(line.find(" player 1 "), std::string::npos) << line;
        if (deploy) {
            EXPECT_EQ(later, 0u) << "a deployment move after a task-force order: " << line;
            ++deployments;
        } else {
            ++later;
        }
    }
    EXPECT_GE(deployments, 3u) << a;
    EXPECT_GE(later, 1u) << a;
    EXPECT_EQ(Lines(a, "tick "), Lines(b, "tick "));
    EXPECT_EQ(Lines(a, "tick "), Lines(replayed, "tick "));
    EXPECT_EQ(Lines(replayed, "order executed "), orders);
    ASSERT_EQ(Run("run " + Changed("computer_player.txt", "SEED = 4242", "SEED = 4243") + options, reseeded), 0);
    EXPECT_NE(Lines(reseeded, "tick "), Lines(a, "tick "));
}

// The computer plays player 1 on both machines of a session, thinking alike
// on both; only the machine whose player it is issues its orders, so each
// runs once, and both print every line alike. The run is the single run's
// in its planning (the script's seed): the same deployment moves, each
// once, though the session's seeds part the battles afterwards.
TEST_F(BattleTool, TheComputerPlayersBattleIsOneBattleOnBothMachinesOfASession) {
    const std::string script = Script("computer_player.txt");
    const std::string options = " --ticks 600 --hash-every 10 --trace";
    std::string single;
    ASSERT_EQ(Run("run " + script + options, single), 0) << single;
    auto deployments = [](const std::string& output) {
        std::vector<std::string> moves;
        for (const std::string& line : Lines(output, "order executed "))
            if (line.find("class OrderMove") != std::string::npos && line.find(" kind 3") != std::string::npos) {
                // Who moved, without the turns, which the session's frames set.
                const size_t player = line.find(" player "), stamp = line.find(" stamp ");
                moves.push_back(line.substr(player, stamp - player));
            }
        return moves;
    };
    for (int pair = 0; pair < 4; ++pair) {
        SCOPED_TRACE(pair);
        std::string host_out, client_out;
        RunPair(script, options, host_out, client_out);
        ASSERT_FALSE(HasFatalFailure());
        const std::vector<std::string> hashes = HashLines(host_out);
        // Enough turns to compare; the session's seeds set where the battle ends.
        ASSERT_GE(hashes.size(), 10u) << host_out;
        EXPECT_EQ(hashes, HashLines(client_out));
        EXPECT_EQ(Lines(host_out, "order executed "), Lines(client_out, "order executed "));
        std::vector<std::string> moves = deployments(host_out), expected = deployments(single);
        std::sort(moves.begin(), moves.end());
        std::sort(expected.begin(), expected.end());
        ASSERT_FALSE(expected.empty()) << single;
        EXPECT_EQ(moves, expected);
    }
}

// Without the new keys nobody plans: the scripts' own orders are all.
TEST_F(BattleTool, WithoutAComputerPlayerOnlyTheScriptsOrdersRun) {
    std::string out;
    ASSERT_EQ(Run("run " + Script("march_then_contact.txt") + " --ticks 300 --trace", out), 0) << out;
    EXPECT_EQ(Lines(out, "order executed ").size(), 2u) << out;
}

namespace {

// A script that plays a battle file of the installation.
std::string BattleFileScript(const std::string& folder, const std::string& battle) {
    const std::string path = folder + "/" + battle + ".txt";
    std::ofstream(path) << "[Battle]\nBATTLE_FILE = \"game\\battles\\" << battle
                        << ".btl\"\nSEED = 7\nMS_PER_TURN = 67\nFRONT_0 = <0 0 1>\nFRONT_1 = <0 0 -1>\n"
                           "LOCAL_SIDE = 0\nORDERS = 0\n[End]\n";
    return path;
}

// "group N side S player P type CODE" lines: per side, the type codes.
std::vector<std::multiset<int>> GroupTypes(const std::string& output) {
    std::vector<std::multiset<int>> sides(2);
    for (const std::string& line : Lines(output, "group ")) {
        int n = 0, side = -1, player = 0, type = 0;
        if (std::sscanf(line.c_str(), "group %d side %d player %d type %d", &n, &side, &player, &type) == 4 &&
            (side == 0 || side == 1))
            sides[size_t(side)].insert(type);
    }
    return sides;
}

// The demo installation with one more battle file, on the test field whose
// cover cache the test build makes: every entry a link to the build's.
void LinkInstallation(const fs::path& from, const fs::path& to) {
    fs::create_directories(to);
    for (const fs::directory_entry& e : fs::directory_iterator(from)) {
        const std::string name = e.path().filename().string();
        if (name == "game" || name == "battles")
            LinkInstallation(e.path(), to / name);
        else
            fs::create_symlink(e.path(), to / name);
    }
}

}  // namespace

// Each battle file is played from its own groups (the computer may add the
// reserves it buys) to its end; a second run and a replay of its log run
// alike. The
// demo worlds without their cover caches (the test build's default) would
// compute them for minutes: those battles are left out.
TEST_F(BattleTool, BattleFilesPlayTheirGroupsToTheEndAndReplayAlike) {
    const fs::path install = folder_.Path() / "install";
    LinkInstallation(GameDir(), install);
    std::ofstream(install / "game" / "battles" / "field.btl", std::ios::binary)
        << "[Environment]\r\nWORLDFILE = \"models\\world\\battle_field.wld\"\r\n"
           "[GROUPS_0]\r\nNUM_GROUPS = 2\r\nGROUP_ID_0 = 1001\r\nGROUP_ID_1 = 1002\r\n"
           "[GROUPS_1]\r\nNUM_GROUPS = 2\r\nGROUP_ID_0 = 13001\r\nGROUP_ID_1 = 13001\r\n"
           "[CONTROL_0]\r\nNUM_CONTROL = 1\r\nLOCATION_0 = <2 0 2>\r\n"
           "[CONTROL_1]\r\nNUM_CONTROL = 1\r\nLOCATION_0 = <15 0 15>\r\n"
           "[MISCELLANEOUS]\r\nWEATHER = 2\r\n"
           "[VICTORY_0]\r\nMAJOR_VICTORY = \"Held\"\r\nMINOR_VICTORY = \"Mostly held\"\r\nDRAW = \"Even\"\r\n"
           "MINOR_DEFEAT = \"Mostly lost\"\r\nMAJOR_DEFEAT = \"Lost\"\r\n"
           "[VICTORY_1]\r\nMAJOR_VICTORY = \"Sieg\"\r\nMINOR_VICTORY = \"Halber Sieg\"\r\nDRAW = \"Gleich\"\r\n"
           "MINOR_DEFEAT = \"Halbe Niederlage\"\r\nMAJOR_DEFEAT = \"Niederlage\"\r\n";
    const struct {
        const char* battle;
        const char* cover;  // the world's cover cache
        std::multiset<int> side0, side1;  // the file's GROUP_ID values
    } battles[] = {
        {"field", "battle_field.cov", {1001, 1002}, {13001, 13001}},
        {"village", "village.cov", {1001, 1002, 1005, 1006, 1003}, {13001, 13002, 13005}},
        {"stclair", "St Clair.cov", {1001, 1001, 1002, 1005}, {13001, 13002, 13005}},
        {"vireriver", "Vire River.cov", {1001, 1001, 1003, 1005, 1006}, {13001, 13001, 13003, 13005}},
    };
    for (const auto& b : battles) {
        if (!fs::exists(GameDir() / "models" / "world" / b.cover)) {
            std::printf("%s.btl left out: %s is not built (QOVA_WORLD_COVER=ON)\n", b.battle, b.cover);
            continue;
        }
        const std::string script = BattleFileScript(folder_.Path().string(), b.battle);
        const std::string log = folder_.Path().string() + "/" + b.battle + ".log";
        const std::string options = " --ticks 20000 --hash-every 200 --install " + install.string();
        std::string recorded, again, replayed;
        ASSERT_EQ(Run("record " + script + " " + log + options, recorded), 0) << recorded;
        ASSERT_EQ(Run("run " + script + options, again), 0) << again;
        EXPECT_EQ(HashLines(again), HashLines(recorded)) << b.battle;
        const std::vector<std::multiset<int>> sides = GroupTypes(recorded);
        for (int side = 0; side < 2; ++side) {
            const std::multiset<int>& file = side ? b.side1 : b.side0;
            for (int type : file) EXPECT_GE(sides[size_t(side)].count(type), file.count(type)) << b.battle << " " << type;
            for (int type : sides[size_t(side)]) EXPECT_EQ(type / 1000 < 13, side == 0) << b.battle << " " << type;
        }
        bool ended = false;
        for (const std::string& line : Lines(recorded, "tick "))
            ended = ended || line.find(" battle ended") != std::string::npos;
        EXPECT_TRUE(ended) << b.battle << "\n" << recorded;
        ASSERT_EQ(Run("replay " + script + " " + log + options, replayed), 0) << replayed;
        EXPECT_FALSE(HashLines(recorded).empty()) << b.battle;
        EXPECT_EQ(HashLines(replayed), HashLines(recorded)) << b.battle;
        EXPECT_EQ(Lines(replayed, "group "), Lines(recorded, "group ")) << b.battle;
        if (std::string(b.battle) != "field") continue;
        // The debriefing's first opening: side 0 is the local side, so its
        // text and the outcome applied follow the Allied level; a battle
        // file alone is a campaign finished once fought.
        int level[2] = {-9, -9};
        const std::vector<std::string> end = Lines(recorded, "end tick ");
        ASSERT_EQ(end.size(), 1u) << recorded;
        ASSERT_EQ(std::sscanf(end[0].c_str(), "end tick %*d reason %*s score %*d %*d level %d %d", &level[0], &level[1]),
                  2);
        const char* const texts[5] = {"Lost", "Mostly lost", "Even", "Mostly held", "Held"};
        const bool scored = level[0] >= 0 && level[0] <= 4;
        const std::string expected = "debrief level " + std::to_string(level[0]) + " " + std::to_string(level[1]) +
                                     " applied " + std::to_string(scored ? 4 - level[0] : 2) + " text \"" +
                                     (scored ? texts[level[0]] : "") + "\" next finished";
        EXPECT_EQ(Lines(recorded, "debrief "), std::vector<std::string>{expected});
    }
}

namespace {

// The end line's values; false when there is none.
struct EndLine {
    int tick = 0, score[2] = {}, level[2] = {};
    std::string reason;
};
bool ReadEnd(const std::string& output, EndLine& e) {
    const std::vector<std::string> lines = Lines(output, "end tick ");
    char reason[32] = {};
    return lines.size() == 1u &&
           std::sscanf(lines[0].c_str(), "end tick %d reason %31s score %d %d level %d %d", &e.tick, reason,
                       &e.score[0], &e.score[1], &e.level[0], &e.level[1]) == 6 &&
           (e.reason = reason, true);
}

// "side S units fit F wounded W incapacitated I dead D ...": the men down
// or hurt.
int MenHurt(const std::string& output, int side) {
    for (const std::string& line : Lines(output, "side " + std::to_string(side) + " units ")) {
        int fit = 0, wounded = 0, incapacitated = 0, dead = 0;
        if (std::sscanf(line.c_str(), "side %*d units fit %d wounded %d incapacitated %d dead %d", &fit, &wounded,
                        &incapacitated, &dead) == 4)
            return wounded + incapacitated + dead;
    }
    return -1;
}

}  // namespace

// CI's short run of each demo battle, both sides the computer's, under a
// time limit of a minute of game time, recorded, run again and replayed
// (the soak's checks for one seed): the battle is over by the first
// tick whose clock reaches it (67 ms a turn, counted from the start), the
// end is scored, and the levels follow the scores. Without the demo
// world's cover cache (a build configured with QOVA_WORLD_COVER=OFF) the
// world would compute it for minutes: that battle is left out.
TEST_F(BattleTool, EachDemoBattleEndsByItsShortenedLimitWithLevelsThatFollowItsScores) {
    for (const char* name : {"crossroads", "rivercrossing"}) {
        SCOPED_TRACE(name);
        if (!fs::exists(GameDir() / "models" / "world" / (std::string(name) + ".cov"))) {
            std::printf("%s left out: its cover cache is not built (QOVA_WORLD_COVER=ON)\n", name);
            continue;
        }
        std::string text = Text(Script((std::string("demo/") + name + ".txt").c_str()));
        for (const auto& [from, to] : {std::pair<std::string, std::string>{"TIME_LIMIT = 900000", "TIME_LIMIT = 60000"},
                                       {"ORDERS = 0", "COMPUTER = \"0 1\"\nORDERS = 0"}}) {
            const size_t at = text.find(from);
            ASSERT_NE(at, std::string::npos) << from;
            text.replace(at, from.size(), to);
        }
        const std::string script = folder_.Path().string() + "/" + name + ".txt";
        std::ofstream(script) << text;
        // Recorded, run again and replayed: the same hash lines and end, and
        // the replay's own log is the recorded one, byte for byte.
        const std::string log = folder_.Path().string() + "/" + name + ".rpl";
        const std::string replayed_log = log + ".replayed";
        const std::string options = " --ticks 3000 --hash-every 1000 --trace";
        std::string out, again, replayed;
        ASSERT_EQ(Run("record " + script + " " + log + options, out), 0) << out;
        ASSERT_EQ(Run("run " + script + options, again), 0) << again;
        ASSERT_EQ(Run("replay " + script + " " + log + options + " --log " + replayed_log, replayed), 0) << replayed;
        EXPECT_EQ(HashLines(again), HashLines(out));
        EXPECT_EQ(HashLines(replayed), HashLines(out));
        EXPECT_EQ(Lines(again, "end "), Lines(out, "end "));
        EXPECT_EQ(Lines(replayed, "end "), Lines(out, "end "));
        EXPECT_FALSE(Text(log).empty());
        EXPECT_EQ(Text(replayed_log), Text(log));
        // The run's ticks count deployment too; the trace's k-th line,
        // tick k's, holds the battle's own turn.
        const std::vector<std::string> over = Lines(out, "tick "), trace = Lines(out, "trace turn ");
        int over_tick = -1;
        for (const std::string& line : over)
            if (line.size() > 12 && line.substr(line.size() - 12) == " battle over") over_tick = std::atoi(line.c_str() + 5);
        ASSERT_GT(over_tick, 0) << out;
        ASSERT_LE(size_t(over_tick), trace.size()) << out;
        EXPECT_LE(std::atoi(trace[size_t(over_tick) - 1].c_str() + 11) * 67, 60000 + 67) << out;
        EndLine e;
        ASSERT_TRUE(ReadEnd(out, e)) << out;
        EXPECT_GT(e.tick, over_tick);
        const std::set<std::string> reasons = {"time_limit", "side_defeated", "victory_countdown", "surrender"};
        EXPECT_EQ(reasons.count(e.reason), 1u) << e.reason;
        if (e.reason == "surrender" || e.reason == "side_defeated") {
            EXPECT_EQ(e.level[0] + e.level[1], 4);
            EXPECT_EQ(e.level[0] * e.level[1], 0);
        } else if (e.score[0] <= 0 && e.score[1] <= 0) {
            EXPECT_EQ(e.level[0], -1);
            EXPECT_EQ(e.level[1], -1);
        } else {
            // The lower score over the higher: under a half a major
            // victory, under nine tenths a minor one, else a draw.
            const int winner = e.score[1] > e.score[0] ? 1 : 0;
            const double ratio = double(e.score[1 - winner]) / double(e.score[winner]);
            const int won = ratio < 0.5 ? 4 : ratio < double(0.9f) ? 3 : 2;
            EXPECT_EQ(e.level[winner], won);
            EXPECT_EQ(e.level[1 - winner], 4 - won);
        }
    }
}

// Both sides call in artillery, naval gunfire and an air attack on the
// other's group, which stays where it is: the rounds land alike on every
// run and on replay, and they are what hurts the men (side 0's squad is
// wiped out and the battle ends some 60 turns after the calls are heard).
TEST_F(BattleTool, SupportFireLandsAlikeOnEveryRunAndOnReplay) {
    const std::string log = folder_.Path().string() + "/support.rpl";
    const std::string options = " --ticks 700 --hash-every 100";
    std::string a, b, replayed, quiet;
    ASSERT_EQ(Run("record " + Script("support_fire.txt") + " " + log + options, a), 0) << a;
    ASSERT_EQ(Run("run " + Script("support_fire.txt") + options, b), 0) << b;
    ASSERT_EQ(Run("replay " + Script("support_fire.txt") + " " + log + options, replayed), 0) << replayed;
    EXPECT_GE(HashLines(a).size(), 5u) << a;
    EXPECT_EQ(HashLines(a), HashLines(b));
    EXPECT_EQ(HashLines(a), HashLines(replayed));
    // Side 0 is told of side 1's calls as they arrive.
    for (const char* warning : {" artillery barrage incoming!", " naval barrage incoming!", " air attack incoming!"})
        EXPECT_NE(a.find(warning), std::string::npos) << warning << "\n" << a;
    EXPECT_GT(MenHurt(a, 0), 0) << a;
    EXPECT_GT(MenHurt(a, 1), 0) << a;
    // Without the calls nobody is hurt.
    ASSERT_EQ(Run("run " + Changed("support_fire.txt", "ORDERS = 6", "ORDERS = 0") + options, quiet), 0) << quiet;
    EXPECT_EQ(MenHurt(quiet, 0), 0) << quiet;
    EXPECT_EQ(MenHurt(quiet, 1), 0) << quiet;
}

// Host and client: the calls are queued and heard alike on both machines.
TEST_F(BattleTool, AHostAndAClientAgreeOnTheSupportCalls) {
    std::string host_out, client_out;
    RunPair(Script("support_fire.txt"), " --ticks 480 --hash-every 40", host_out, client_out);
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<std::string> hashes = HashLines(host_out);
    EXPECT_EQ(hashes.size(), 12u) << host_out;
    EXPECT_EQ(hashes, HashLines(client_out));
}
