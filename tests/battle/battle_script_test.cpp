// Scripted battle files: a hand-written script read field by field, and
// every kind of bad script refused with one line before anything is built.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "battle/battle_script.h"
#include "battlefield/demo_installation.h"
#include "core/temp_folder.h"

namespace {

// The base script that the tests below accept whole or edit one line at a time. Edits go through
// Replace, which takes the first match in the text, so the order of sections and the distinct
// values matter: "MODE = 1" first occurs in Order1, "PLAYER = 1" in Group1 and "TURN = 9" in
// Order2. Adding or reordering lines here can silently move an edit to another section.
const char* const kScript =
    "# two groups and three orders\r\n"
    "[Battle]\r\n"
    "WORLD = \"field.wld\"\r\n"
    "SEED = 99\r\n"
    "MS_PER_TURN = 100\r\n"
    "FRONT_0 = <1 0 0>\r\n"
    "FRONT_1 = <-1 0 0.5>\r\n"
    "LOCAL_SIDE = 1\r\n"
    "GROUPS = 2\r\n"
    "ORDERS = 3\r\n"
    "[Group0]\r\n"
    "SIDE = 0\r\n"
    "PLAYER = 0\r\n"
    "TYPE = 1001\r\n"
    "X = 12.5\r\n"
    "Z = 30\r\n"
    "[Group1]\r\n"
    "SIDE = 1\r\n"
    "PLAYER = 1\r\n"
    "TYPE = 20001\r\n"
    "X = 100\r\n"
    "Z = 140.25\r\n"
    "[Order0]\r\n"
    "TURN = 5\r\n"
    "PLAYER = 0\r\n"
    "CLASS = \"move\"\r\n"
    "MODE = 2\r\n"
    "APPEND = 1\r\n"
    "GROUPS = \"1 0\"\r\n"
    "PRIMARY = 1\r\n"
    "X = 40\r\n"
    "Z = -3.5\r\n"
    "[Order1]\r\n"
    "TURN = 5\r\n"
    "PLAYER = 1\r\n"
    "CLASS = \"attack_group\"\r\n"
    "MODE = 1\r\n"
    "APPEND = 0\r\n"
    "GROUPS = \"1\"\r\n"
    "PRIMARY = 1\r\n"
    "TARGET = 0\r\n"
    "[Order2]\r\n"
    "TURN = 9\r\n"
    "PLAYER = 0\r\n"
    "CLASS = \"support\"\r\n"
    "MODE = 2\r\n"
    "APPEND = 0\r\n"
    "X = 7\r\n"
    "Z = 8\r\n"
    "[End]\r\n";

class BattleScript : public DemoData {
protected:
    // Puts the text in a new file and returns its path. Binary mode keeps the "\r\n" ends as
    // written, and the temporary stream is destroyed at the end of its statement, so the file is
    // flushed and closed before a reader opens it.
    std::string Write(const std::string& text) {
        const std::string path = (folder_.Path() / (std::string("s").append(std::to_string(n_++)) + ".txt")).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // The script with one line replaced (or removed when `with` is empty).
    static std::string Replace(std::string text, const std::string& line, const std::string& with) {
        // The line end is part of the search, so "TYPE = 1001" cannot match the start of a longer
        // value. The front is not anchored: "SIDE = 1" would be found inside "LOCAL_SIDE = 1".
        const size_t at = text.find(line + "\r\n");
        // A line that is not there fails the test but does not stop it; the text then goes back
        // unchanged.
        EXPECT_NE(at, std::string::npos) << line;
        // The 2 covers "\r\n", so a removed line leaves no blank line behind. The replacement may
        // itself hold several lines joined by "\r\n", which is how tests insert extra keys.
        if (at != std::string::npos) text.replace(at, line.size() + 2, with.empty() ? "" : with + "\r\n");
        return text;
    }
    // For tests that need just the verdict and the error text; the script read is dropped.
    bool Read(const std::string& text, std::string& error) {
        battle_script script;
        return read_battle_script(Write(text), script, error);
    }
    TempFolder folder_;
    // Numbers the files s0.txt, s1.txt and so on, so that a test writing many scripts does not
    // overwrite an earlier one.
    int n_ = 0;
};

}  // namespace

TEST_F(BattleScript, AHandWrittenScriptReadsFieldByField) {
    battle_script s;
    std::string error;
    // ASSERT rather than EXPECT, because the checks below index into groups and orders that a
    // refused script may not have filled.
    ASSERT_TRUE(read_battle_script(Write(kScript), s, error)) << error;
    EXPECT_EQ(s.world, "field.wld");
    EXPECT_EQ(battle_script_world_path(s), "models\\world\\field.wld");
    EXPECT_EQ(s.seed, 99u);
    EXPECT_EQ(s.ms_per_turn, 100);
    // The real numbers in the script, such as 0.5, 12.5 and 140.25, have exact binary forms, so
    // they can be compared without a tolerance.
    EXPECT_EQ(s.front[0].x, 1.0f);
    EXPECT_EQ(s.front[1].x, -1.0f);
    EXPECT_EQ(s.front[1].z, 0.5f);
    EXPECT_EQ(s.local_side, 1);
    ASSERT_EQ(s.groups.size(), 2u);
    EXPECT_EQ(s.groups[0].type_code, 1001);
    EXPECT_EQ(s.groups[0].x, 12.5f);
    EXPECT_EQ(s.groups[1].side, 1);
    EXPECT_EQ(s.groups[1].player, 1);
    EXPECT_EQ(s.groups[1].type_code, 20001);
    EXPECT_EQ(s.groups[1].z, 140.25f);
    ASSERT_EQ(s.orders.size(), 3u);
    const battle_script_order& move = s.orders[0];
    EXPECT_EQ(move.turn, 5);
    EXPECT_EQ(move.order_class, script_order_class::move);
    EXPECT_EQ(move.mode, 2);
    EXPECT_EQ(move.append, 1);
    // The list keeps the order of the text: "1 0" gives 1 then 0, not a sorted list.
    EXPECT_EQ(move.groups, (std::vector<int32_t>{1, 0}));
    EXPECT_EQ(move.primary, 1);
    EXPECT_EQ(move.point.x, 40.0f);
    EXPECT_EQ(move.point.z, -3.5f);
    EXPECT_EQ(s.orders[1].order_class, script_order_class::attack_group);
    EXPECT_EQ(s.orders[1].player, 1);
    EXPECT_EQ(s.orders[1].target_group, 0);
    EXPECT_EQ(s.orders[2].order_class, script_order_class::support);
    // Order2 has neither a GROUPS nor a PRIMARY line; a support order is accepted without them.
    EXPECT_TRUE(s.orders[2].groups.empty());
    // Mode 2 is good for this support order and for the move order above, while the attack_group
    // order is refused with it in the next test: the range of MODE depends on the class.
    EXPECT_EQ(s.orders[2].mode, 2);
}

TEST_F(BattleScript, BadScriptsAreRefusedWithOneLine) {
    // Builds a script of 24 groups out of the base one. The [Order0] heading is taken out here so
    // that the new group sections can go in ahead of the order's first key, and it is put back
    // after them.
    std::string full_table = Replace(kScript, "GROUPS = 2", "GROUPS = 24");
    full_table = Replace(full_table, "[Order0]", "");
    // 23 rifle squads (276 men) and a 57 mm gun (4 crew and its gun): 281.
    std::string groups;
    // Groups 2 to 22 are rifle squads and group 23 is the gun. With Group0 and the retyped Group1
    // that makes 23 squads: 23 * 12 + 5 = 281.
    for (int n = 2; n < 24; ++n)
        groups += "[Group" + std::to_string(n) + "]\r\nSIDE = 0\r\nPLAYER = 0\r\nTYPE = " + (n == 23 ? "1007" : "1001") +
                  "\r\nX = 1\r\nZ = 1\r\n";
    // Group1 becomes a rifle squad as well, otherwise the count of 281 would not come out.
    full_table = Replace(full_table, "TYPE = 20001", "TYPE = 1001");
    // The first "TURN = 5" is the line that followed the removed heading, so the groups land
    // between Group1 and the restored [Order0].
    full_table.insert(full_table.find("TURN = 5"), groups + "[Order0]\r\n");
    struct Case {
        const char* fault;
        std::string text;
        // A piece of the error that must appear, mostly the key at fault, so that a script refused
        // for some other reason does not pass for this case.
        const char* says;
    } cases[] = {
        {"281 units", full_table, "281 units"},
        {"unknown group type", Replace(kScript, "TYPE = 1001", "TYPE = 2999"), "TYPE 2999"},
        {"missing group in GROUPS", Replace(kScript, "GROUPS = \"1 0\"", "GROUPS = \"0 2\""), "GROUPS"},
        {"a group twice", Replace(kScript, "GROUPS = \"1 0\"", "GROUPS = \"1 1\""), "GROUPS"},
        {"missing target group", Replace(kScript, "TARGET = 0", "TARGET = 2"), "TARGET"},
        {"primary not selected", Replace(kScript, "GROUPS = \"1\"\r\nPRIMARY = 1", "GROUPS = \"1\"\r\nPRIMARY = 0"),
         "PRIMARY"},
        {"turns out of order", Replace(kScript, "TURN = 9", "TURN = 4"), "TURN"},
        {"world name with ..", Replace(kScript, "WORLD = \"field.wld\"", "WORLD = \"..\\\\field.wld\""), "WORLD"},
        {"world name ..", Replace(kScript, "WORLD = \"field.wld\"", "WORLD = \"..\""), "WORLD"},
        {"world in a folder", Replace(kScript, "WORLD = \"field.wld\"", "WORLD = \"a/field.wld\""), "WORLD"},
        {"turn length", Replace(kScript, "MS_PER_TURN = 100", "MS_PER_TURN = 80"), "MS_PER_TURN"},
        {"coordinate not finite", Replace(kScript, "X = 12.5", "X = nan"), "X"},
        {"coordinate infinite", Replace(kScript, "Z = 30", "Z = inf"), "Z"},
        {"front without direction", Replace(kScript, "FRONT_0 = <1 0 0>", "FRONT_0 = <0 5 0>"), "FRONT_0"},
        {"side 2", Replace(kScript, "SIDE = 0", "SIDE = 2"), "SIDE"},
        {"unknown class", Replace(kScript, "CLASS = \"move\"", "CLASS = \"retreat\""), "CLASS"},
        {"mode out of range", Replace(kScript, "MODE = 1", "MODE = 2"), "MODE"},
        {"a group missing", Replace(kScript, "GROUPS = 2", "GROUPS = 3"), "Group2"},
        {"no groups", Replace(kScript, "GROUPS = 2", "GROUPS = 0"), "GROUPS"},
        {"a value missing", Replace(kScript, "PLAYER = 1", ""), "PLAYER"},
        {"seed above 31 bits", Replace(kScript, "SEED = 99", "SEED = 2147483648"), "SEED must be a whole number"},
        {"seed far above", Replace(kScript, "SEED = 99", "SEED = 99999999999"), "SEED must be a whole number"},
        {"seed with a fraction", Replace(kScript, "SEED = 99", "SEED = 16777217.5"), "SEED must be a whole number"},
        {"seed negative", Replace(kScript, "SEED = 99", "SEED = -1"), "SEED must be a whole number"},
        {"group type with a fraction", Replace(kScript, "TYPE = 1001", "TYPE = 1001.5"), "TYPE must be"},
        {"turn as a real", Replace(kScript, "TURN = 9", "TURN = 9e0"), "TURN must be"},
        {"weather 6", Replace(kScript, "LOCAL_SIDE = 1", "LOCAL_SIDE = 1\r\nWEATHER = 6"), "WEATHER must be"},
        {"weather -1", Replace(kScript, "LOCAL_SIDE = 1", "LOCAL_SIDE = 1\r\nWEATHER = -1"), "WEATHER must be"},
        {"weather as text", Replace(kScript, "LOCAL_SIDE = 1", "LOCAL_SIDE = 1\r\nWEATHER = \"rain\""),
         "WEATHER must be"},
        {"time limit -2", Replace(kScript, "LOCAL_SIDE = 1", "LOCAL_SIDE = 1\r\nTIME_LIMIT = -2"), "TIME_LIMIT must be"},
        {"time limit with a fraction", Replace(kScript, "LOCAL_SIDE = 1", "LOCAL_SIDE = 1\r\nTIME_LIMIT = 1.5"),
         "TIME_LIMIT must be"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(Read(c.text, error)) << c.fault;
        // The fault and the full error are printed on failure, since the loop's line number is the
        // same for each case.
        EXPECT_NE(error.find(c.says), std::string::npos) << c.fault << ": " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << c.fault;
    }
    std::string error;
    battle_script s;
    // A path that was never written: the reader reports this through the same return value and
    // error text as a bad script.
    EXPECT_FALSE(read_battle_script(folder_.Path().string() + "/none.txt", s, error));
    EXPECT_NE(error.find("cannot be read"), std::string::npos);
}

TEST_F(BattleScript, TheWeatherIsClearUnlessTheScriptSaysOtherwise) {
    struct Case {
        const char* line;
        int32_t weather;
    } cases[] = {{"", 0}, {"WEATHER = 0\r\n", 0}, {"WEATHER = 1\r\n", 1}, {"WEATHER = 5\r\n", 5}};
    for (const Case& c : cases) {
        battle_script s;
        // Preset to a value no row expects, so that the 0 of the first row shows the reader
        // setting the default rather than leaving the field alone.
        s.weather = 3;
        std::string error;
        // Each row's text carries its own line end and goes in ahead of the group count, inside
        // [Battle]. The empty row therefore gives back the base script.
        ASSERT_TRUE(read_battle_script(Write(Replace(kScript, "GROUPS = 2", std::string(c.line) + "GROUPS = 2")),
                                       s, error))
            << c.line << error;
        EXPECT_EQ(s.weather, c.weather) << c.line;
    }
}

TEST_F(BattleScript, TheComputersPlayersAndTheStartTurnAreReadOrLeftOut) {
    struct Case {
        const char* lines;
        // Each value is -1 where the script has no such line; the rows here must all read.
        int32_t computer_players, start_turn;  // -1 -1: refused
    } cases[] = {
        {"", -1, -1},
        {"COMPUTER = \"1\"\r\nSTART_TURN = 30\r\n", 2, 30},
        {"COMPUTER = \"0 1\"\r\n", 3, -1},
        {"COMPUTER = \"1 0\"\r\nSTART_TURN = 100000\r\n", 3, 100000},
    };
    for (const Case& c : cases) {
        battle_script s;
        std::string error;
        ASSERT_TRUE(read_battle_script(Write(Replace(kScript, "GROUPS = 2", std::string(c.lines) + "GROUPS = 2")), s,
                                       error))
            << c.lines << error;
        // The players form a bit mask, one bit per player number: "1" gives 1 << 1 = 2, and "0 1"
        // gives 1 + 2 = 3 in either order.
        EXPECT_EQ(s.computer_players, c.computer_players) << c.lines;
        EXPECT_EQ(s.start_turn, c.start_turn) << c.lines;
    }
    // A player other than 0 and 1, a player named twice and an empty list are refused. START_TURN
    // runs from 1 to 100000, so 0 and 100001 fall just outside, and it must be whole.
    for (const char* bad : {"COMPUTER = \"2\"", "COMPUTER = \"1 1\"", "COMPUTER = \"\"",
                            "START_TURN = 0", "START_TURN = 100001", "START_TURN = 3.5"}) {
        std::string error;
        EXPECT_FALSE(Read(Replace(kScript, "GROUPS = 2", std::string(bad) + "\r\nGROUPS = 2"), error)) << bad;
        EXPECT_EQ(error.find('\n'), std::string::npos) << bad;
    }
}

// No time limit unless the script names one: a limit of 0 would end the
// battle on its first tick.
TEST_F(BattleScript, TheTimeLimitIsNoneUnlessTheScriptNamesOne) {
    struct Case {
        const char* line;
        int32_t limit;
    } cases[] = {{"", -1}, {"TIME_LIMIT = -1\r\n", -1}, {"TIME_LIMIT = 0\r\n", 0}, {"TIME_LIMIT = 900000\r\n", 900000}};
    for (const Case& c : cases) {
        battle_script s;
        // Preset so that a missing line is seen to write -1. A row with 0 must stay 0, because 0
        // is a limit of its own and not another way to say none.
        s.time_limit = 5;
        std::string error;
        ASSERT_TRUE(read_battle_script(Write(Replace(kScript, "GROUPS = 2", std::string(c.line) + "GROUPS = 2")),
                                       s, error))
            << c.line << error;
        EXPECT_EQ(s.time_limit, c.limit) << c.line;
    }
}

TEST_F(BattleScript, EachSidesSupportCallsAreNineCountsOrNone) {
    battle_script s;
    std::string error;
    // Nine numbers in one quoted text, for side 1 alone; side 0 has no line and must come out as
    // nine zeros.
    ASSERT_TRUE(read_battle_script(Write(Replace(kScript, "GROUPS = 2",
                                                 "SUPPORT_1 = \"1 0 0 0 2 0 0 9 3\"\r\nGROUPS = 2")),
                                   s, error))
        << error;
    const int32_t side1[9] = {1, 0, 0, 0, 2, 0, 0, 9, 3};
    for (int k = 0; k < 9; ++k) {
        EXPECT_EQ(s.support[0][k], 0) << k;
        EXPECT_EQ(s.support[1][k], side1[k]) << k;
    }
    // In turn: eight counts, ten counts, a count above 9, a count below 0, and a bare number in
    // place of quoted text. The 9 in the accepted list above is the largest count allowed.
    for (const char* bad : {"SUPPORT_0 = \"1 0 0 0 2 0 0 9\"", "SUPPORT_0 = \"1 0 0 0 2 0 0 9 3 1\"",
                            "SUPPORT_0 = \"10 0 0 0 2 0 0 9 3\"", "SUPPORT_1 = \"1 0 0 0 -2 0 0 9 3\"",
                            "SUPPORT_0 = 5"}) {
        EXPECT_FALSE(read_battle_script(Write(Replace(kScript, "GROUPS = 2", std::string(bad) + "\r\nGROUPS = 2")), s,
                                        error))
            << bad;
        EXPECT_NE(error.find("SUPPORT_"), std::string::npos) << bad << ": " << error;
    }
}

// Whole numbers read exactly, also where a float would round them.
TEST_F(BattleScript, WholeNumbersAbove2To24ReadExactly) {
    // A float holds 24 significant bits, so 16777217 (2 to the 24th, plus 1) would come back as
    // 16777216 and 16777219 as 16777220. 2147483647 is the largest seed accepted; one more is
    // refused in the bad scripts above. The last row also has a trailing note, which must not
    // disturb the number.
    const struct {
        const char* text;
        uint32_t seed;
    } cases[] = {{"SEED = 16777217", 16777217u}, {"SEED = 2147483647", 2147483647u}, {"SEED = 0", 0u},
                 {"SEED = 16777219 # note", 16777219u}};
    for (const auto& c : cases) {
        battle_script s;
        std::string error;
        ASSERT_TRUE(read_battle_script(Write(Replace(kScript, "SEED = 99", c.text)), s, error)) << c.text << ": " << error;
        EXPECT_EQ(s.seed, c.seed) << c.text;
    }
    battle_script s;
    std::string error;
    // The last order is the one changed, since turns may not go down from one order to the next;
    // equal turns, as in Order0 and Order1, are accepted.
    ASSERT_TRUE(read_battle_script(Write(Replace(kScript, "TURN = 9", "TURN = 16777217")), s, error)) << error;
    EXPECT_EQ(s.orders[2].turn, 16777217);
}

TEST_F(BattleScript, AScriptCutAtAnyLineIsRefused) {
    const std::string text = kScript;
    // Cuts after each line feed in turn, so the text always ends on a whole line and the refusal
    // comes from what is absent, not from a broken line.
    for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', end + 1)) {
        // The last line feed closes [End], and a cut there is the whole script, which is checked
        // after the loop. The longest cut tried thus lacks just [End] and must still be refused.
        if (end + 1 == text.size()) break;
        std::string error;
        EXPECT_FALSE(Read(text.substr(0, end + 1), error)) << "cut after byte " << end;
        EXPECT_FALSE(error.empty());
    }
    std::string error;
    EXPECT_TRUE(Read(text, error)) << error;
}

TEST_F(BattleScript, TheShippedScriptsRead) {
    // These scripts are read from the source tree, not from the temporary folder, so a change to
    // the reader's rules that breaks them shows up here.
    const std::filesystem::path folder = SourceDir() / "tests" / "data" / "battles";
    for (const char* name :
         {"march_then_contact.txt", "march_then_contact_seed26.txt", "tank_duel.txt", "full_table.txt",
          "computer_player.txt"}) {
        battle_script s;
        std::string error;
        EXPECT_TRUE(read_battle_script((folder / name).string(), s, error)) << error;
        EXPECT_EQ(s.world, "battle_field.wld");
    }
    // A script with another world than those above; its group count and seed are checked to show
    // that the contents were read, not just accepted.
    battle_script river;
    std::string error;
    EXPECT_TRUE(read_battle_script((folder / "demo_worlds" / "river_crossing.txt").string(), river, error)) << error;
    EXPECT_EQ(river.world, "rivercrossing.wld");
    EXPECT_EQ(river.groups.size(), 4u);
    EXPECT_EQ(river.seed, 4242u);
}

// A script may play a battle file of the installation in place of its own
// world, locations and groups; its orders may then name any group slot.
TEST_F(BattleScript, ABattleFileReplacesTheWorldLocationsAndGroups) {
    // The [Battle] keys shared by the accepted script and the refused ones. WORLD and GROUPS are
    // left out on purpose, because neither may stand beside BATTLE_FILE.
    const std::string head =
        "[Battle]\r\nSEED = 3\r\nMS_PER_TURN = 67\r\nFRONT_0 = <0 0 1>\r\nFRONT_1 = <0 0 -1>\r\nLOCAL_SIDE = 0\r\n";
    // Groups 3 and 200 have no sections in this script. With groups of its own, a script naming a
    // group beyond its count is refused, as "0 2" is with two groups.
    const std::string order =
        "[Order0]\r\nTURN = 5\r\nPLAYER = 0\r\nCLASS = \"move\"\r\nMODE = 1\r\nAPPEND = 0\r\n"
        "GROUPS = \"3 200\"\r\nPRIMARY = 200\r\nX = 1\r\nZ = 2\r\n";
    battle_script script;
    std::string error;
    ASSERT_TRUE(read_battle_script(
        Write(head + "BATTLE_FILE = \"game\\battles\\village.btl\"\r\nORDERS = 1\r\n" + order + "[End]\r\n"), script,
        error))
        << error;
    EXPECT_EQ(script.battle_file, "game\\battles\\village.btl");
    // The world and the groups stay empty after the read; the script carries just the battle
    // file's name in their place.
    EXPECT_TRUE(script.world.empty());
    EXPECT_TRUE(script.groups.empty());
    ASSERT_EQ(script.orders.size(), 1u);
    EXPECT_EQ(script.orders[0].primary, 200);

    struct Case {
        const char* fault;
        // Goes between the shared keys and ORDERS, so the lines belong to [Battle].
        const char* lines;
        const char* says;
    } cases[] = {
        {"another folder", "BATTLE_FILE = \"game\\operations\\village.btl\"\r\n", "BATTLE_FILE must"},
        {"a sub-folder", "BATTLE_FILE = \"game\\battles\\..\\village.btl\"\r\n", "BATTLE_FILE must"},
        {"not a battle", "BATTLE_FILE = \"game\\battles\\village.op\"\r\n", "BATTLE_FILE must"},
        {"no name", "BATTLE_FILE = \"game\\battles\\.btl\"\r\n", "BATTLE_FILE must"},
        {"with groups", "BATTLE_FILE = \"game\\battles\\village.btl\"\r\nGROUPS = 1\r\n", "GROUPS goes without"},
        {"with a world", "BATTLE_FILE = \"game\\battles\\village.btl\"\r\nWORLD = \"field.wld\"\r\n", "WORLD goes"},
    };
    for (const Case& c : cases) {
        // The same script and error objects are used again after the good read, so each refusal
        // also has to replace what an earlier read left in the error.
        EXPECT_FALSE(read_battle_script(Write(head + c.lines + "ORDERS = 0\r\n[End]\r\n"), script, error)) << c.fault;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.fault << ": " << error;
    }
}
