// qova-campaign on battle files, and qova-archive on stored battles: what a
// battle answers, as the tools print it, before and after its round trip
// through an archive. The tools use the demo installation's data bases,
// which hold the fixtures' group ids.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "battle_file_fixtures.h"
#include "core/temp_folder.h"
#include "network/packet_bytes.h"
#include "support/run_tool.h"
#include "ui/game_dir.h"
#include "win/file_writer.h"

namespace {

namespace fx = battle_fixtures;

// GoogleTest builds a new fixture object for each test, so every test works in its own folder_ and
// the file names used in one test cannot clash with those of another.
class CampaignTool : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test writes files or
    // starts a tool without a usable folder.
    void SetUp() override { ASSERT_TRUE(folder_.Ok()); }

    // Returns the path even when the write fails, because EXPECT does not stop the test. The
    // length comes from text.size(), not from a terminator, so the binary saves built further down
    // keep their zero bytes.
    std::string Write(const std::string& name, const std::string& text) {
        const std::string path = folder_.File(name);
        EXPECT_TRUE(win::WriteFileSafely(path, text.data(), text.size()));
        return path;
    }

    // Returns the tool's exit status and leaves what it printed in output. The tests pass the same
    // string to several runs and compare it whole, so each run has to replace the earlier text.
    // Arguments travel as one string with spaces between them.
    int Run(const char* tool, const std::string& arguments, std::string& output) {
        return RunBuiltTool(BuiltTool(tool), arguments, output);
    }

    TempFolder folder_;
};

// The full dump expected for the unchanged fixture battle stored at path; only the file_name line
// varies. Tests compare it as a whole, so a change to the fixture's values, or to the wording,
// indent or order of the tool's lines, has to be made here too.
std::string CompleteDump(const std::string& path) {
    return "Battle \"\"\n"
           "  file_name \"" + path + "\"\n"
           "  game_mode 0\n"
           "  World \"models\\world\\Carentan\"\n"
           "    index 5\n"
           "    name \"Carentan\"\n"
           "    world_file_name \"Carentan.wld\"\n"
           "    world_file \"models\\world\\Carentan.wld\"\n"
           "    cover_file_name \"Carentan.cov\"\n"
           "    cover_file \"models\\world\\Carentan.cov\"\n"
           "  groups[0] 1\n"
           "    group 1001 count 1\n"
           "  reserves[0] 1\n"
           "    group 1002 count 2\n"
           "  groups[1] 1\n"
           "    group 13001 count 1\n"
           "  reserves[1] 0\n"
           "  purchase_points[0] 100\n"
           "  purchase_points[1] 150\n"
           "  controls 3\n"
           "    x 10 y -3 value 1 side 0\n"
           "    x 1 y 2 value 1 side 0\n"
           "    x 30 y 31 value 1 side 1\n"
           "  victory_locations 1\n"
           "    x 20 y 21 owner 2 control 2 points 50\n"
           "  briefing[0] \"Take the bridge.\"\n"
           "  briefing[1] \"Hold the bridge.\"\n"
           "  victory_text[0][0] \"A0 major victory\"\n"
           "  victory_text[0][1] \"A0 minor victory\"\n"
           "  victory_text[0][2] \"A0 draw\"\n"
           "  victory_text[0][3] \"A0 minor defeat\"\n"
           "  victory_text[0][4] \"A0 major defeat\"\n"
           "  victory_text[1][0] \"B1 major defeat\"\n"
           "  victory_text[1][1] \"B1 minor defeat\"\n"
           "  victory_text[1][2] \"B1 draw\"\n"
           "  victory_text[1][3] \"B1 minor victory\"\n"
           "  victory_text[1][4] \"B1 major victory\"\n";
}

TEST_F(CampaignTool, DumpPrintsEveryAnswer) {
    const std::string path = Write("complete.btl", fx::Changed({}));
    std::string output;
    EXPECT_EQ(Run("qova-campaign", "dump " + path, output), 0);
    EXPECT_EQ(output, CompleteDump(path));
}

// Every fixture that loads answers the same after its trip through an
// archive, and writes exactly the bytes it announced.
TEST_F(CampaignTool, RoundTripAnswersTwiceAlike) {
    // Numbers the files row0.btl, row1.btl and so on. It is raised while the name is built, so for
    // the rest of the pass it is one more than the row's index.
    int n = 0;
    for (const auto& [what, text] : fx::LoadingRows()) {
        SCOPED_TRACE(what);
        const std::string path = Write("row" + std::to_string(n++) + ".btl", text);
        std::string output;
        // Fatal on purpose: the offsets taken below mean nothing if the tool failed, so the first
        // row that does not load ends the whole test and shows the output.
        ASSERT_EQ(Run("qova-campaign", "dump --roundtrip " + path, output), 0) << output;
        // The output is the dump of the battle as loaded, the line "read back", the dump after the
        // archive, then a closing line with the two sizes.
        const size_t middle = output.find("read back\n");
        ASSERT_NE(middle, std::string::npos) << output;
        // Searched from the end, because a briefing or another text within the dumps could hold
        // the same word.
        const size_t last = output.rfind("bytes ");
        ASSERT_NE(last, std::string::npos) << output;
        const std::string first = output.substr(0, middle);
        // 10 is the length of "read back\n". With the marker at 500 and the sizes line at 1010,
        // the second dump starts at 510 and is 1010 - 500 - 10 = 500 characters long.
        const std::string second = output.substr(middle + 10, last - middle - 10);
        EXPECT_EQ(first, second);
        // Two empty dumps would also be equal, so this makes sure that the compared text really
        // describes the file just written.
        EXPECT_NE(first.find("file_name \"" + path + "\""), std::string::npos);
        // The two start values differ, so sizes that were never read could not pass as equal.
        long bytes = -1;
        long streamSize = -2;
        ASSERT_EQ(std::sscanf(output.c_str() + last, "bytes %ld stream size %ld", &bytes, &streamSize), 2);
        EXPECT_EQ(bytes, streamSize);
        // Rules out an archive that announced nothing and wrote nothing, which the equality alone
        // would accept.
        EXPECT_GT(bytes, 0);
        // n is 1 only during the first pass, so this relies on the unchanged battle being the
        // first of the loading rows. The other rows are only compared with themselves.
        if (n == 1) { EXPECT_EQ(first, CompleteDump(path)); }
    }
}

TEST_F(CampaignTool, InvalidFilesAreNamedSo) {
    const std::string good = Write("good.btl", fx::Changed({}));
    // This change leaves side 1 without a control location, the reason expected from both dump and
    // check below.
    const std::string bad = Write("bad.btl", fx::Changed({{"CONTROL_1", "", true}}));
    // The key is present and has a value, but the path climbs with "..", so it falls under the
    // "not a plain relative path" part of the shared message.
    const std::string above = Write("above.btl", fx::Changed({{"Environment", "WORLDFILE = \"..\\x.wld\"\n"}}));
    std::string output;
    // dump takes one file and prints the reason alone, while check puts the path before each
    // verdict.
    EXPECT_EQ(Run("qova-campaign", "dump " + bad, output), 1);
    EXPECT_EQ(output, "invalid: side 1 holds no control location\n");
    // The bad file stands in the middle to show that check goes on after it: all three files get a
    // line, in argument order, and one invalid file is enough for status 1.
    EXPECT_EQ(Run("qova-campaign", "check " + good + " " + bad + " " + above, output), 1);
    EXPECT_EQ(output, good + " valid\n" + bad + " invalid: side 1 holds no control location\n" + above +
                          " invalid: WORLDFILE is missing, empty or not a plain relative path\n");
    EXPECT_EQ(Run("qova-campaign", "check " + good, output), 0);
    EXPECT_EQ(output, good + " valid\n");
    // Only the path is made and nothing is written there, so the tool meets a file that does not
    // exist. That error starts with the tool's name instead of "invalid".
    const std::string missing = folder_.File("missing.btl");
    EXPECT_EQ(Run("qova-campaign", "dump " + missing, output), 1);
    EXPECT_EQ(output, "qova-campaign: " + missing + ": no such file\n");
    // Status 2 marks a wrong command line, here an unaccepted command and then a second file for
    // dump, as opposed to status 1 for a file that fails.
    EXPECT_EQ(Run("qova-campaign", "list " + good, output), 2);
    EXPECT_EQ(Run("qova-campaign", "dump " + good + " " + bad, output), 2);
}

// A stored battle by hand up to its purchase points: game mode 2, on the
// unknown world "noon", its four lists empty or, with groups, a group of
// type 0 for each side.
void BattleHead(packet_bytes::Bytes& b, const char* name, const char* file, bool groups) {
    using packet_bytes::Int32;
    using packet_bytes::Text;
    // Values are stored by position, the type's name first and then the object's fields. A call
    // added, dropped or swapped here shifts everything the tool reads after it.
    Text(b, "Battle");
    Text(b, name);
    Text(b, file);
    Int32(b, 2);
    Text(b, "World");
    Text(b, "noon");
    // The world's index, which the dump prints as "index -1" for this unknown world.
    Int32(b, -1);
    // Reserve, then groups, of each side.
    for (int list = 0; list < 4; ++list) {
        Text(b, "GroupList");
        Text(b, "");
        // The lists run reserve 0, groups 0, reserve 1, groups 1, so the odd ones, 1 and 3, are
        // the groups.
        const bool one = groups && list % 2 == 1;
        // The count has to match what follows: a list with one group is 1 and then three integers,
        // an empty list is just 0.
        Int32(b, one ? 1 : 0);
        if (one) for (int32_t v : {0, 1, 0}) Int32(b, v);
    }
}

// Operations and campaigns the game would refuse: the reason follows
// "invalid", and the run ends with status 1. The battles are the demo's.
TEST_F(CampaignTool, FilesThatCannotEndOrLostAPartAreInvalidWithTheReason) {
    const std::string stclair = "FILENAME = \"game\\battles\\stclair.btl\"\n";
    const std::string vire = "FILENAME = \"game\\battles\\vireriver.btl\"\n";
    // All five links agree, so whichever is followed the operation goes on to BATTLE_1.
    const std::string toOne = "LINK_0 = 1\nLINK_1 = 1\nLINK_2 = 1\nLINK_3 = 1\nLINK_4 = 1\n";
    const std::string toZero = "LINK_0 = 0\nLINK_1 = 0\nLINK_2 = 0\nLINK_3 = 0\nLINK_4 = 0\n";
    struct Case {
        const char* name;
        std::string text;
        std::string fault;  // empty: valid
    };
    // The first case runs from entry 0 to 1 and ends there, as an entry without LINK lines is
    // accepted as an end. The second returns from 1 to 0 for ever. The third names a battle file
    // that is not there, and the fourth announces two operations but lists one.
    const Case cases[] = {
        {"ends.op", "[BATTLES]\nNUMBER_OF_BATTLES = 2\n[BATTLE_0]\n" + stclair + toOne + "[BATTLE_1]\n" + vire, ""},
        {"loop.op", "[BATTLES]\nNUMBER_OF_BATTLES = 2\n[BATTLE_0]\n" + stclair + toOne + "[BATTLE_1]\n" + vire + toZero,
         "BATTLE_0: its links loop and never reach the end (-1)"},
        {"lost.op",
         "[BATTLES]\nNUMBER_OF_BATTLES = 2\n[BATTLE_0]\n" + stclair + "[BATTLE_1]\nFILENAME = \"game\\battles\\gone.btl\"\n",
         "BATTLE_1: the battle file \"game\\battles\\gone.btl\" cannot be read or is invalid"},
        {"lost.cpn", "[OPERATIONS]\nNUMBER_OF_OPERATIONS = 2\nOPERATION_0 = \"game\\operations\\stclair_to_vire.op\"\n",
         "OPERATION_1 is missing or empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Write(c.name, c.text);
        std::string output;
        EXPECT_EQ(Run("qova-campaign", "check " + path, output), c.fault.empty() ? 0 : 1);
        EXPECT_EQ(output, path + (c.fault.empty() ? " valid\n" : " invalid: " + c.fault + "\n"));
        EXPECT_EQ(Run("qova-campaign", "dump " + path, output), c.fault.empty() ? 0 : 1);
        // For the valid operation only dump's status is checked, not its text.
        if (!c.fault.empty()) { EXPECT_EQ(output, "invalid: " + c.fault + "\n"); }
    }

    // A save whose operation file is a device: its checksum read would
    // never end. A device named to the tool is refused the same way.
    using packet_bytes::Int32;
    using packet_bytes::Text;
    packet_bytes::Bytes b;
    Int32(b, 1);
    Int32(b, 0);
    Text(b, "Campaign");
    Text(b, "");
    Text(b, "game\\campaigns\\gone.cpn");
    Int32(b, 2);
    Int32(b, 1);  // operations
    Text(b, "Operation");
    Text(b, "");
    Text(b, "/dev/zero");
    Int32(b, 2);
    Int32(b, 1);  // entries
    BattleHead(b, "", "game\\battles\\gone.btl", true);
    // Points, two control locations (one a side), no victory location.
    for (int32_t v : {5, 6, 2, 3, 4, 1, 0, 7, 8, 1, 1, 0}) Int32(b, v);
    // Two briefings, then five victory texts for each of the two sides, all empty.
    for (int i = 0; i < 12; ++i) Text(b, "");
    // Every link is -1, the end, so the stored operation has no loop that could be the reason for
    // refusal.
    for (int link = 0; link < 5; ++link) Int32(b, -1);
    Int32(b, 0);  // current entry
    b.push_back(1);
    Int32(b, 0);  // current operation
    b.push_back(1);
    Int32(b, 0);  // world results
    // Built from the byte range because the data holds zero bytes, at which a C string would stop.
    const std::string save = Write("device.sav", std::string(b.begin(), b.end()));
    std::string output;
    EXPECT_EQ(Run("qova-campaign", "dump " + save, output), 1);
    // The save also names gone.cpn and gone.btl, but the device is the reason expected.
    EXPECT_EQ(output, "invalid: names \"/dev/zero\", which is not a regular file\n");
    EXPECT_EQ(Run("qova-campaign", "check " + save, output), 1);
    EXPECT_EQ(output, save + " invalid: names \"/dev/zero\", which is not a regular file\n");
    // Named directly, the device is reported like the missing file above, with the tool's name in
    // front.
    EXPECT_EQ(Run("qova-campaign", "dump /dev/zero", output), 1);
    EXPECT_EQ(output, "qova-campaign: /dev/zero: is not a regular file\n");
}

// An archive file written by hand: a world, then a battle on world 39 with
// empty lists, one control location and no victory location.
TEST_F(CampaignTool, ArchiveDumpPrintsWorldsAndBattlesByField) {
    using packet_bytes::Int32;
    using packet_bytes::Text;
    packet_bytes::Bytes b;
    Int32(b, 1);
    Int32(b, 0);
    Text(b, "World");
    Text(b, "models\\world\\fox green beach");
    // The archive holds just the path and this index for the world; the name and the .wld and .cov
    // lines expected below are worked out by the tool.
    Int32(b, 8);
    BattleHead(b, "saved", "game\\battles\\b.btl", false);
    // Points 5 and 6, then one control location with x 3, y 4, value 1, side 1, then no victory
    // location.
    for (int32_t v : {5, 6, 1, 3, 4, 1, 1, 0}) Int32(b, v);
    Text(b, "Go.");
    Text(b, "");
    // The ten victory texts go side by side in fives, so i = 3 is victory_text[0][3]; i = 7 would
    // be victory_text[1][2].
    for (int i = 0; i < 10; ++i) Text(b, i == 3 ? "close" : "");
    const std::string path = Write("saved.sav", std::string(b.begin(), b.end()));
    std::string output;
    ASSERT_EQ(Run("qova-archive", "dump " + path, output), 0) << output;
    // The print order is not the stored order: each side's groups come before its reserves here,
    // while the archive holds the reserve first. The world "noon" was stored without a folder, so
    // its file paths have none either.
    const std::string expected =
        "World \"models\\world\\fox green beach\"\n"
        "  index 8\n"
        "  name \"Fox Green Beach\"\n"
        "  world_file_name \"fox green beach.wld\"\n"
        "  world_file \"models\\world\\fox green beach.wld\"\n"
        "  cover_file_name \"fox green beach.cov\"\n"
        "  cover_file \"models\\world\\fox green beach.cov\"\n"
        "Battle \"saved\"\n"
        "  file_name \"game\\battles\\b.btl\"\n"
        "  game_mode 2\n"
        "  World \"noon\"\n"
        "    index -1\n"
        "    name \"noon\"\n"
        "    world_file_name \"noon.wld\"\n"
        "    world_file \"noon.wld\"\n"
        "    cover_file_name \"noon.cov\"\n"
        "    cover_file \"noon.cov\"\n"
        "  groups[0] 0\n"
        "  reserves[0] 0\n"
        "  groups[1] 0\n"
        "  reserves[1] 0\n"
        "  purchase_points[0] 5\n"
        "  purchase_points[1] 6\n"
        "  controls 1\n"
        "    x 3 y 4 value 1 side 1\n"
        "  victory_locations 0\n"
        "  briefing[0] \"Go.\"\n"
        "  briefing[1] \"\"\n"
        "  victory_text[0][0] \"\"\n"
        "  victory_text[0][1] \"\"\n"
        "  victory_text[0][2] \"\"\n"
        "  victory_text[0][3] \"close\"\n"
        "  victory_text[0][4] \"\"\n"
        "  victory_text[1][0] \"\"\n"
        "  victory_text[1][1] \"\"\n"
        "  victory_text[1][2] \"\"\n"
        "  victory_text[1][3] \"\"\n"
        "  victory_text[1][4] \"\"\n";
    EXPECT_EQ(output, expected);
}

}  // namespace

// The demo operation as the tool plays it: St Clair (world 21), then the
// Vire River (world 23), then finished, each result kept under its world.
TEST_F(CampaignTool, TheDemoOperationPlaysBothBattlesAndKeepsBothWorlds) {
    const std::string op = (GameDir() / "game" / "operations" / "stclair_to_vire.op").string();
    std::string output;
    // Applies outcome 1 twice in a single run; each result prints a block that opens with "apply
    // 1".
    ASSERT_EQ(Run("qova-campaign", "dump " + op + " --apply 1,1", output), 0) << output;
    const size_t first = output.find("apply 1\n");
    ASSERT_NE(first, std::string::npos) << output;
    // Starts one character further on, or the search would find the first block again.
    const size_t second = output.find("apply 1\n", first + 1);
    ASSERT_NE(second, std::string::npos) << output;
    const std::string start = output.substr(0, first);
    // These lines are looked for one by one, so the opening state may hold others around them,
    // while the two blocks after it must match exactly.
    for (const char* line : {"  game_mode 1\n", "  valid 1\n", "  operations 1\n",
                             "      entry 0 \"game\\battles\\stclair.btl\" world 21 \"St. Clair\" links 1 1 1 1 1\n",
                             "      entry 1 \"game\\battles\\vireriver.btl\" world 23 \"Vire River\" links -1 -1 -1 -1 -1\n",
                             "  current_operation 0 current_entry 0\n",
                             "  current_battle \"game\\battles\\stclair.btl\"\n"})
        EXPECT_NE(start.find(line), std::string::npos) << line << start;
    // The first result follows entry 0's link to entry 1, so the Vire River becomes the current
    // battle and world 21 has its outcome.
    EXPECT_EQ(output.substr(first, second - first),
              "apply 1\n"
              "  current_operation 0 current_entry 1\n"
              "  current_battle \"game\\battles\\vireriver.btl\"\n"
              "  finished 0 at_start 0 operation_at_start 0\n"
              "  world_results 1\n"
              "    world 21 outcome 1\n");
    // Entry 1's links are -1, so both positions become -1, no battle is current and the operation
    // is finished. World 21 keeps its outcome beside world 23. The text runs to the end of the
    // output, so nothing may follow it.
    EXPECT_EQ(output.substr(second),
              "apply 1\n"
              "  current_operation -1 current_entry -1\n"
              "  current_battle \"\"\n"
              "  finished 1 at_start 0 operation_at_start 0\n"
              "  world_results 2\n"
              "    world 21 outcome 1\n"
              "    world 23 outcome 1\n");
}

// Every demo file the build installed is valid and finds what it names.
TEST_F(CampaignTool, TheDemoFilesCheckAgainstTheInstallation) {
    // Each path is added with a space before it, so the list can be joined straight onto the
    // option below.
    std::string files;
    for (const char* f : {"battles/village.btl", "battles/stclair.btl", "battles/vireriver.btl",
                          "operations/stclair_to_vire.op", "operations/village.op", "campaigns/normandy.cpn"})
        files.append(" ").append((GameDir() / "game" / f).string());
    std::string output;
    // One run checks all the files, and status 0 needs every one of them to be valid, since a
    // single invalid file gives 1.
    EXPECT_EQ(Run("qova-campaign", "check --installed" + files, output), 0) << output;
    EXPECT_EQ(output.find("invalid"), std::string::npos) << output;
}
