// qova-battle from outside: runs print the same hash lines in separate
// processes, a recorded run replays to the same lines, the state dump names
// the fields, two processes in a session agree, and bad scripts are refused
// with one line.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <future>
#include <iterator>
#include <sstream>
#include <string>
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
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    return lines;
}

class BattleTool : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(Tool())) GTEST_SKIP() << "qova-battle is not built";
        if (!fs::exists(GameDir() / "models" / "world" / "battle_field.wld"))
            GTEST_SKIP() << "the battle field world is not built";
    }
    int Run(const std::string& arguments, std::string& output) { return RunBuiltTool(Tool(), arguments, output); }
    // The tool run in a working folder of its own.
    static int RunIn(const std::string& folder, const std::string& arguments, std::string& output) {
        return RunBuiltTool("cd " + folder + " && " + Tool().string(), arguments, output);
    }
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
    ASSERT_EQ(hash_lines.size(), 30u) << a;  // every 100 ticks, the last at the end
    EXPECT_EQ(hash_lines[0].rfind("tick 100 hash ", 0), 0u);
    EXPECT_NE(hash_lines[0].find(" draws "), std::string::npos);
    EXPECT_EQ(Lines(a, "tick "), Lines(b, "tick "));
    EXPECT_EQ(Lines(a, "side "), Lines(b, "side "));
    ASSERT_EQ(Lines(a, "side ").size(), 2u);
    ASSERT_EQ(Run("run " + Changed("march_then_contact.txt", "SEED = 1234", "SEED = 1235") + " --ticks 3000", c), 0);
    const std::vector<std::string> reseeded = Lines(c, "tick 3000 hash");
    ASSERT_EQ(reseeded.size(), 1u);
    EXPECT_NE(reseeded, Lines(a, "tick 3000 hash"));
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

TEST_F(BattleTool, BadScriptsAndArgumentsEndWithOneLineAndNothingRuns) {
    struct Case {
        const char* fault;
        std::string arguments;
        int status = 1;  // 2 for a command line the tool does not take
    } cases[] = {
        {"unknown group type", "run " + Changed("tank_duel.txt", "TYPE = 9001", "TYPE = 9999")},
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

TEST_F(BattleTool, AHostAndAClientInTwoProcessesPrintTheSameHashLines) {
    const uint16_t port = polling::FreeUdpPort();
    ASSERT_NE(port, 0);
    // Each in its own working folder: the session layer writes its log there.
    TempFolder host_dir, client_dir;
    const std::string script = Script("march_then_contact.txt");
    const std::string common = " --ticks 200 --hash-every 10 --trace";
    auto host = std::async(std::launch::async, [&] {
        std::string out;
        const int code = RunIn(host_dir.Path().string(), "run " + script + " --host " + std::to_string(port) + common, out);
        return std::make_pair(code, out);
    });
    std::string client_out;
    int client_code = -1;
    // The client retries until the host listens.
    ASSERT_TRUE(polling::WaitUntil(
        [&] {
            client_code =
                RunIn(client_dir.Path().string(), "run " + script + " --join 127.0.0.1:" + std::to_string(port) + common,
                      client_out);
            return client_code == 0;
        },
        std::chrono::seconds(60)));
    const auto [host_code, host_out] = host.get();
    ASSERT_EQ(host_code, 0) << host_out;
    const std::vector<std::string> lines = Lines(host_out, "tick ");
    std::vector<std::string> hashes;
    for (const std::string& line : lines)
        if (line.find(" hash ") != std::string::npos) hashes.push_back(line);
    EXPECT_EQ(hashes.size(), 20u) << host_out;
    std::vector<std::string> client_hashes;
    for (const std::string& line : Lines(client_out, "tick "))
        if (line.find(" hash ") != std::string::npos) client_hashes.push_back(line);
    EXPECT_EQ(hashes, client_hashes);
    // The host issued player 0's order and the client player 1's; both ran
    // on both machines in the same frame.
    const std::vector<std::string> orders = Lines(host_out, "order executed ");
    ASSERT_EQ(orders.size(), 2u) << host_out;
    EXPECT_NE(orders[0].find(" player 0 class OrderMove"), std::string::npos);
    EXPECT_NE(orders[1].find(" player 1 class OrderDefend"), std::string::npos);
    EXPECT_EQ(Lines(client_out, "order executed "), orders);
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
