// qova-battle campaign from outside: the demo operation played through,
// computer against computer, twice with one seed; its save between the
// battles read by hand and by qova-campaign.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "core/demo_installation.h"
#include "core/temp_folder.h"
#include "support/run_tool.h"

namespace fs = std::filesystem;

namespace {

std::string Bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The quoted names after " men" of a group line.
std::vector<std::string> Men(const std::string& line) {
    std::vector<std::string> names;
    const size_t men = line.find(" men");
    if (men == std::string::npos) return names;
    for (size_t at = line.find('"', men); at != std::string::npos; at = line.find('"', at)) {
        const size_t end = line.find('"', at + 1);
        if (end == std::string::npos) break;
        names.push_back(line.substr(at + 1, end - at - 1));
        at = end + 1;
    }
    return names;
}

// A save game's groups as the file lays them out: each "full_group"
// record's type code, followed by its "soldier" records' names.
struct SavedGroup {
    int32_t type = -1;
    std::vector<std::string> men;
};

class SaveReader {
public:
    explicit SaveReader(std::string bytes) : b_(std::move(bytes)) {}
    bool Int(int32_t& v) {
        if (at_ + 4 > b_.size()) return false;
        std::memcpy(&v, b_.data() + at_, 4);
        at_ += 4;
        return true;
    }
    bool Str(std::string& s) {
        int32_t n = 0;
        if (!Int(n) || n < 0 || at_ + size_t(n) > b_.size()) return false;
        s = b_.substr(at_, size_t(n));
        at_ += size_t(n);
        return true;
    }
    // The next place the class name stands as a string; false when none.
    bool Seek(const std::string& name) {
        std::string pattern(4, '\0');
        const int32_t n = int32_t(name.size());
        std::memcpy(pattern.data(), &n, 4);
        pattern += name;
        const size_t found = b_.find(pattern, at_);
        if (found == std::string::npos) return false;
        at_ = found;
        return true;
    }
    size_t At() const { return at_; }
    void Skip(size_t to) { at_ = to; }

private:
    std::string b_;
    size_t at_ = 8;  // after the header's int32 1 and int32 0
};

std::vector<SavedGroup> SavedGroups(const std::string& bytes) {
    std::vector<SavedGroup> groups;
    SaveReader r(bytes);
    int32_t v = 0;
    std::string s;
    if (!r.Seek("scenario") || !r.Str(s) || !r.Str(s) || !r.Int(v) || v != 0) return groups;
    int32_t count = 0;
    if (!r.Int(count)) return groups;
    for (int32_t g = 0; g < count; ++g) {
        SavedGroup group;
        int32_t index = 0, men = 0;
        if (!r.Str(s) || s != "full_group" || !r.Str(s) || !r.Int(v) || !r.Int(group.type) || !r.Int(index) ||
            !r.Int(men))
            return {};
        for (int32_t m = 0; m < men; ++m) {
            std::string name;
            int32_t code = 0, group_index = 0;
            if (!r.Str(s) || s != "soldier" || !r.Str(s) || !r.Int(v) || !r.Int(code) || !r.Int(group_index) ||
                !r.Str(name))
                return {};
            group.men.push_back(name);
            // rank, the carried int32, 6 attributes, 5 statistics, 6 awards
            r.Skip(r.At() + 4 * (1 + 1 + 6 + 5 + 6));
        }
        groups.push_back(group);
    }
    return groups;
}

}  // namespace

// The demo operation (St Clair, then the Vire River) under a time limit of
// a quarter of a minute of game clock a battle: both battles are played, a
// second run prints the same, the one save between them holds men whose
// names the second battle's force carries, and qova-campaign reads the
// save as the operation at its second entry with St Clair's result.
TEST(BattleCampaign, TheDemoOperationPlaysThroughAlikeTwiceAndItsSecondForceCarriesTheSavedMen) {
    const fs::path tool = BuiltTool("qova-battle");
    if (!fs::exists(tool)) GTEST_SKIP() << "qova-battle is not built";
    for (const char* world : {"St Clair.cov", "Vire River.cov"})
        if (!fs::exists(DemoGameDir() / "models" / "world" / world))
            GTEST_SKIP() << world << " is not built (QOVA_WORLD_COVER=ON)";
    TempFolder folder;
    ASSERT_TRUE(folder.Ok());
    const fs::path install = folder.Path() / "install";
    fs::create_directories(install);
    LinkDemoInstallationWithOwnSaves(install);
    const std::string operation = (install / "game" / "operations" / "stclair_to_vire.op").string();
    const std::string options = " --seed 7 --time-limit 15000 --start-turn 30 --install " + install.string();
    std::string first, second;
    ASSERT_EQ(RunBuiltTool(tool, "campaign " + operation + options + " --keep " + (folder.Path() / "a").string(),
                           first),
              0)
        << first;
    ASSERT_EQ(RunBuiltTool(tool, "campaign " + operation + options + " --keep " + (folder.Path() / "b").string(),
                           second),
              0)
        << second;
    EXPECT_EQ(first, second);

    const std::vector<std::string> battles = OutputLines(first, "battle ");
    ASSERT_EQ(battles.size(), 2u) << first;
    EXPECT_EQ(battles[0], "battle 1 file \"game\\battles\\stclair.btl\" world 21 \"St. Clair\"");
    EXPECT_EQ(battles[1], "battle 2 file \"game\\battles\\vireriver.btl\" world 23 \"Vire River\"");
    EXPECT_EQ(OutputLines(first, "end tick ").size(), 2u) << first;
    EXPECT_EQ(OutputLines(first, "saved ").size(), 1u) << first;
    EXPECT_EQ(OutputLines(first, "campaign finished").size(), 1u) << first;
    // The last debriefing: nothing is left to play.
    const std::vector<std::string> debriefs = OutputLines(first, "debrief ");
    ASSERT_EQ(debriefs.size(), 2u) << first;
    EXPECT_NE(debriefs[0].find(" next game\\battles\\vireriver.btl"), std::string::npos) << debriefs[0];
    EXPECT_NE(debriefs[1].find(" next finished"), std::string::npos) << debriefs[1];
    // The saves are the tool's to remove; each run keeps a copy.
    EXPECT_FALSE(fs::exists(install / "game" / "save" / "operations" / "qova-battle.sav"));
    const std::string save = Bytes(folder.Path() / "a" / "battle-1.sav");
    ASSERT_GT(save.size(), 8u);
    EXPECT_EQ(save, Bytes(folder.Path() / "b" / "battle-1.sav"));
    EXPECT_FALSE(fs::exists(folder.Path() / "a" / "battle-2.sav"));

    // The second battle's groups are listed between its battle line and
    // its end; every saved group is there with its men, by name.
    const size_t second_battle = first.find("battle 2 file ");
    const std::string second_part = first.substr(second_battle, first.find("end tick ", second_battle) - second_battle);
    const std::vector<std::string> second_groups = OutputLines(second_part, "group ");
    const std::vector<SavedGroup> saved = SavedGroups(save);
    ASSERT_FALSE(saved.empty()) << "no group carried on:\n" << first;
    size_t men_saved = 0;
    for (const SavedGroup& group : saved) {
        men_saved += group.men.size();
        bool found = false;
        for (const std::string& line : second_groups)
            found = found || (line.find(" type " + std::to_string(group.type) + " ") != std::string::npos &&
                              Men(line) == group.men);
        EXPECT_TRUE(found) << "type " << group.type << " with " << (group.men.empty() ? "" : group.men[0]) << "\n"
                           << second_part;
    }
    EXPECT_GT(men_saved, 0u);
    // The first battle's carry-over lines name the saved men, in order.
    const size_t first_end = first.find("battle 2 file ");
    const std::vector<std::string> carried = OutputLines(first.substr(0, first_end), "carry over ");
    ASSERT_EQ(carried.size(), saved.size()) << first;
    for (size_t i = 0; i < saved.size(); ++i) EXPECT_EQ(Men(carried[i]), saved[i].men) << carried[i];

    // The save read back: the operation's entry 1 is current, and St
    // Clair (world 21) holds the outcome the first debriefing applied.
    int applied = -1;
    ASSERT_EQ(std::sscanf(debriefs[0].c_str(), "debrief level %*d %*d applied %d", &applied), 1) << debriefs[0];
    std::string dump;
    ASSERT_EQ(RunBuiltTool(BuiltTool("qova-campaign"),
                           "dump " + (folder.Path() / "a" / "battle-1.sav").string() + " --install " + install.string(),
                           dump),
              0)
        << dump;
    EXPECT_NE(dump.find("current_operation 0 current_entry 1\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("current_battle \"game\\battles\\vireriver.btl\"\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("finished 0 at_start 0"), std::string::npos) << dump;
    EXPECT_NE(dump.find("world_results 1\n    world 21 outcome " + std::to_string(applied) + "\n"), std::string::npos)
        << dump;
}

// What is not an operation or campaign, or one that could never end or has
// lost a battle, is refused with one line and nothing is played.
TEST(BattleCampaign, WhatCannotBePlayedToItsEndIsRefused) {
    const fs::path tool = BuiltTool("qova-battle");
    if (!fs::exists(tool)) GTEST_SKIP() << "qova-battle is not built";
    TempFolder folder;
    ASSERT_TRUE(folder.Ok());
    const fs::path install = folder.Path() / "install";
    LinkDemoInstallationWithOwnSaves(install);
    const std::string stclair = "FILENAME = \"game\\battles\\stclair.btl\"\n";
    const std::string replay = "LINK_0 = 0\nLINK_1 = 0\nLINK_2 = 0\nLINK_3 = 0\nLINK_4 = 0\n";
    struct Case {
        std::string file;
        std::string text;  // empty: the demo's
        std::string why;
    };
    const Case cases[] = {
        {(install / "game" / "battles" / "stclair.btl").string(), "", "the BATTLES section is missing"},
        {(folder.Path() / "loop.op").string(), "[BATTLES]\nNUMBER_OF_BATTLES = 1\n[BATTLE_0]\n" + stclair + replay,
         "BATTLE_0: its links loop and never reach the end (-1)"},
        {(folder.Path() / "lost.op").string(), "[BATTLES]\nNUMBER_OF_BATTLES = 2\n[BATTLE_0]\n" + stclair,
         "BATTLE_1: the section is missing"},
        {(folder.Path() / "lost.cpn").string(),
         "[OPERATIONS]\nNUMBER_OF_OPERATIONS = 2\nOPERATION_0 = \"game\\operations\\stclair_to_vire.op\"\n",
         "OPERATION_1 is missing or empty"},
    };
    for (const Case& c : cases) {
        if (!c.text.empty()) std::ofstream(c.file, std::ios::binary) << c.text;
        std::string out;
        EXPECT_EQ(RunBuiltTool(tool, "campaign " + c.file + " --install " + install.string(), out), 1) << out;
        EXPECT_EQ(out, "qova-battle: " + c.file + ": not an operation or campaign that can be played: " + c.why + "\n");
    }
}

// Every battle of an operation adds its reserves to the players' own, so a
// long operation's reserve grows battle by battle. Three battles with 150
// reserve groups of one type for each side: the count stops at the 280 a
// save can hold, each save reads back, and the last battle has its forces
// and ends.
TEST(BattleCampaign, AReserveGrowingPastWhatASaveHoldsStillSavesAndPlaysOn) {
    const fs::path tool = BuiltTool("qova-battle");
    if (!fs::exists(tool)) GTEST_SKIP() << "qova-battle is not built";
    if (!fs::exists(DemoGameDir() / "models" / "world" / "St Clair.cov"))
        GTEST_SKIP() << "St Clair.cov is not built (QOVA_WORLD_COVER=ON)";
    TempFolder folder;
    ASSERT_TRUE(folder.Ok());
    const fs::path install = folder.Path() / "install";
    LinkDemoInstallationWithOwnSaves(install);
    // St Clair with the reserves, and no points to buy any of them.
    std::string battle = Bytes(install / "game" / "battles" / "stclair.btl");
    std::erase(battle, '\r');
    std::string reserves[2];
    for (int side = 0; side < 2; ++side) {
        reserves[side] = "NUM_RESERVE = 150\n";
        for (int n = 0; n < 150; ++n)
            reserves[side] += "RESERVE_ID_" + std::to_string(n) + " = " + (side == 0 ? "1004" : "13004") + "\n";
    }
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"NUM_RESERVE = 2\nRESERVE_ID_0 = 1004\nRESERVE_ID_1 = 1006\n", reserves[0]},
                                   {"NUM_RESERVE = 2\nRESERVE_ID_0 = 13004\nRESERVE_ID_1 = 21001\n", reserves[1]},
                                   {"PURCHASE_POINTS_0 = 200\nPURCHASE_POINTS_1 = 180\n",
                                    "PURCHASE_POINTS_0 = 0\nPURCHASE_POINTS_1 = 0\n"}}) {
        const size_t at = battle.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        battle.replace(at, from.size(), to);
    }
    std::ofstream(install / "game" / "save" / "custombattles" / "crowded.btl", std::ios::binary) << battle;
    std::string op = "[BATTLES]\nNUMBER_OF_BATTLES = 3\n";
    for (int n = 0; n < 3; ++n) {
        op += "[BATTLE_" + std::to_string(n) + "]\nFILENAME = \"game\\save\\custombattles\\crowded.btl\"\n";
        for (int k = 0; k < 5; ++k) op += "LINK_" + std::to_string(k) + " = " + std::to_string(n == 2 ? -1 : n + 1) + "\n";
    }
    const fs::path operation = folder.Path() / "crowded.op";
    std::ofstream(operation, std::ios::binary) << op;

    std::string out;
    ASSERT_EQ(RunBuiltTool(tool, "campaign " + operation.string() + " --seed 3 --time-limit 15000 --start-turn 30 --install " +
                                     install.string() + " --keep " + (folder.Path() / "kept").string(),
                           out),
              0)
        << out;
    EXPECT_EQ(OutputLines(out, "end tick ").size(), 3u) << out;
    EXPECT_EQ(OutputLines(out, "campaign finished").size(), 1u) << out;
    // The last battle has its forces.
    const std::string third = out.substr(out.find("battle 3 file "));
    for (const char* side : {"side 0 groups ", "side 1 groups "}) EXPECT_EQ(OutputLines(third, side).size(), 1u) << third;
    // After the second battle each side's reserve would hold 300.
    std::string dump;
    ASSERT_EQ(RunBuiltTool(BuiltTool("qova-archive"),
                           "dump " + (folder.Path() / "kept" / "battle-2.sav").string() + " --install " + install.string(),
                           dump),
              0)
        << dump;
    EXPECT_EQ(OutputLines(dump, "CPlayer").size(), 2u) << dump;
    size_t full = 0;
    for (size_t at = dump.find(" count 280 second_count 0\n"); at != std::string::npos;
         at = dump.find(" count 280 second_count 0\n", at + 1))
        ++full;
    EXPECT_EQ(full, 2u) << dump;
}

// A save of the tool's own name that was there before a run stays as it
// was, also when the run fails after it chose the operation (here: the
// first battle does not end within one turn).
TEST(BattleCampaign, ASaveOfTheToolsNameFoundBeforeTheRunStays) {
    const fs::path tool = BuiltTool("qova-battle");
    if (!fs::exists(tool)) GTEST_SKIP() << "qova-battle is not built";
    if (!fs::exists(DemoGameDir() / "models" / "world" / "St Clair.cov"))
        GTEST_SKIP() << "St Clair.cov is not built (QOVA_WORLD_COVER=ON)";
    TempFolder folder;
    ASSERT_TRUE(folder.Ok());
    const fs::path install = folder.Path() / "install";
    fs::create_directories(install);
    LinkDemoInstallationWithOwnSaves(install);
    const fs::path save = install / "game" / "save" / "operations" / "qova-battle.sav";
    std::ofstream(save, std::ios::binary) << "a player's own";
    const std::string operation = (install / "game" / "operations" / "stclair_to_vire.op").string();
    std::string out;
    EXPECT_EQ(RunBuiltTool(tool, "campaign " + operation + " --ticks 1 --install " + install.string(), out), 1) << out;
    EXPECT_NE(out.find("qova-battle: battle 1 does not end within 1 turns\n"), std::string::npos) << out;
    EXPECT_EQ(Bytes(save), "a player's own");
}
