// The editor's battle files on the editor fixture: the golden battle written
// byte for byte, the file's own cases, a battle written and read back, the
// reader's cases, and the game and its tools taking the editor's file.
#include "editor/editor_battle_file.h"

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/battle_file.h"
#include "battle/campaign.h"
#include "core/counted_ref.h"
#include "screens/briefing_text_screen.h"
#include "screens/message_box_screen.h"
#include "tests/core/command_run.h"
#include "tests/editor/editor_fixture.h"
#include "tests/editor/editor_installation.h"
#include "ui/text_edit.h"
#include "win/debug.h"
#include "win/message_box.h"

namespace {

using QV_Util::String;

// Binary mode keeps the carriage returns that the byte comparisons depend on. A file that cannot
// be opened reads as an empty string, not as an error, so callers that need a file check for that
// themselves.
std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Narrow(const String& s) { return s.GetNarrow(); }

// QOVA_TEST_DATA names the data folder when it is set; otherwise the path is relative to the
// working directory, so the tests must then start where tests/data can be found.
std::string TestData(const std::string& name) {
    const char* dir = std::getenv("QOVA_TEST_DATA");
    return std::string(dir ? dir : "tests/data") + "/" + name;
}

// The tools are looked up beside the demo game's folder, each program in a folder of its own name,
// as in tools/qova-battle/qova-battle.
fs::path ToolPath(const char* tool) { return DemoGameDir().parent_path() / "tools" / tool / tool; }

// The world, the ground condition and the ten victory texts of the golden
// battle; everything else is the editor's.
const char kGoldenSource[] =
    "# The golden battle's start.\r\n[Environment]\r\nWORLDFILE = \"models\\world\\Fixture.wld\"\r\n"
    "[MISCELLANEOUS]\r\nGROUND_CONDITION = 2\r\n"
    "[VICTORY_0]\r\nMAJOR_VICTORY = \"The ridge is ours and the enemy is broken.\"\r\n"
    "MINOR_VICTORY = \"The ridge is ours.\"\r\nDRAW = \"Nobody holds the ridge.\"\r\n"
    "MINOR_DEFEAT = \"The enemy keeps the ridge.\"\r\nMAJOR_DEFEAT = \"We have lost the ridge and the company.\"\r\n"
    "[VICTORY_1]\r\nMAJOR_VICTORY = \"Der H\xfc"
    "gel ist unser.\"\r\nMINOR_VICTORY = \"We keep the crest.\"\r\n"
    "DRAW = \"Nobody holds the crest.\"\r\nMINOR_DEFEAT = \"The Americans keep the crest.\"\r\n"
    "MAJOR_DEFEAT = \"The crest is lost.\"\r\n";

// What the editor holds of a battle, to compare before and after a file.
struct EditorBattle {
    // Indexed by side, then by class. Entries stay in list order, so comparing two of these also
    // compares the order of the groups.
    std::vector<QAI::GroupListEntry> force[2][3], reserve[2][3];
    std::vector<int> owners, victory;  // per cell: owner; control * 100 + points, -1 none
    int support[2][9] = {}, points[2] = {}, supply[2] = {}, weather = 0, ground = 0;
    std::string texts[2][5], briefings[2];

    // Collects copies from the screen, the editor's state, the briefing screen and the map
    // manager, so a snapshot outlives whatever a test does to them next. The cell vectors grow
    // with the grid, and two snapshots of grids of different size therefore differ even where
    // their cells agree.
    static EditorBattle Of(EditorScreen& screen) {
        EditorBattle b;
        for (int side = 0; side < 2; ++side) {
            for (int c = 0; c < 3; ++c)
                for (int i = 0; i < screen.ForceList(side, c).GetNumEntries(); ++i)
                    b.force[side][c].push_back(screen.ForceList(side, c).GetEntry(i));
            for (int c = 0; c < 3; ++c)
                for (int i = 0; i < screen.ReserveList(side, c).GetNumEntries(); ++i)
                    b.reserve[side][c].push_back(screen.ReserveList(side, c).GetEntry(i));
            for (int k = 0; k < 9; ++k) b.support[side][k] = screen.SupportCount(side, k);
            b.points[side] = screen.PurchasePoints(side);
            b.supply[side] = screen.SupplyStatus(side);
            for (int k = 0; k < 5; ++k) b.texts[side][k] = Narrow(TheEditorState.victoryTexts[side][k]);
            b.briefings[side] = Narrow(BriefingTextScreen::Get().GetText(side));
        }
        b.weather = screen.Weather();
        b.ground = screen.GroundCondition();
        for (const QAI::CMapCell& cell : QAI::CMapManager::GetCells()) {
            b.owners.push_back(cell.owner);
            // Control 2 with 4 points becomes 204 and control 0 with 2 points becomes 2. Side 0's
            // control is 0, so only a negative control may count as no victory location.
            b.victory.push_back(cell.victoryControl < 0 ? -1 : cell.victoryControl * 100 + cell.victoryPoints);
        }
        return b;
    }
};

// Adds files to the editor fixture: bytes go into the scratch installation on disk, the editor
// reads or writes them under the game's own backslash paths, and the tests look at both ends.
class EditorBattleFileTest : public EditorScreenTest {
protected:
    // The path is relative to the installation's root, one level above the game's paths' "game"
    // folder being opened, and its folder must already exist. The stream is a temporary that
    // closes at the end of the statement, so the bytes are on disk before the next line reads
    // them.
    void WriteGameFile(const std::string& relative, const std::string& bytes) {
        std::ofstream(install_.Path() / relative, std::ios::binary) << bytes;
    }
    // A battle file of the stock folder, read into the editor.
    void Load(const std::string& bytes) {
        // The same name is used each time, so a second Load overwrites the first file. The editor
        // itself is not reset in between, which lets tests see what a read replaces.
        WriteGameFile("game/battles/read.btl", bytes);
        Screen().LoadBattleFile(String("game\\battles\\read.btl"));
    }
    // Takes the name without its extension. When no such file was written the result is empty, so
    // a failed save shows up in the comparison that follows.
    std::string Saved(const char* name) {
        return ReadBytes(install_.Path() / "game" / "save" / "custombattles" / (std::string(name) + ".btl"));
    }
    // Control 0 is side 0's, hence the test for zero or more.
    static int VictoryCells() {
        int n = 0;
        for (const QAI::CMapCell& cell : QAI::CMapManager::GetCells()) n += cell.victoryControl >= 0 ? 1 : 0;
        return n;
    }

    // The golden battle: a fixture file's world, ground condition and
    // victory texts; groups of several classes of both sides, among them
    // an entry of three; territory painted and victory locations placed
    // each out of the map's order; support, points, supply, weather and
    // both briefings.
    void ComposeGolden() {
        // Set to something other than the file's 2, so the check below proves that the value was
        // read.
        Screen().GroundCondition() = 0;
        WriteGameFile("game/battles/start.btl", kGoldenSource);
        Screen().LoadBattleFile(String("game\\battles\\start.btl"));
        ASSERT_TRUE(State().worldLoaded);
        ASSERT_EQ(QAI::CMapManager::GetWidth(), 20);
        ASSERT_EQ(Screen().GroundCondition(), 2);

        // The arguments are type indices, not ids: 0, 6 and 1 are written as 1001, 1004 and 1002.
        // In all twelve groups are added, five and three for side 0's force and reserve, three and
        // one for side 1's.
        Screen().AddForceGroup(0);
        Screen().AddForceGroup(6);
        for (int i = 0; i < 3; ++i) Screen().AddForceGroup(1);
        // Type 2 is added on both sides of type 7, yet must end up as one entry with a count of
        // two; the same is done with type 3 in side 1's force.
        Screen().AddReserveGroup(2);
        Screen().AddReserveGroup(7);
        Screen().AddReserveGroup(2);
        Screen().AddForceGroup(3);
        Screen().AddForceGroup(5);
        Screen().AddForceGroup(3);
        Screen().AddReserveGroup(4);

        // Each row is tool, x, y. Tool 6 paints for side 0 and tool 7 for side 1. Side 0's cells
        // are painted as (2,1), (1,2), (1,1), while the file must list them by x and then y:
        // (1,1), (1,2), (2,1).
        const int paints[][3] = {{6, 2, 1}, {6, 1, 2}, {6, 1, 1}, {7, 18, 17}, {7, 17, 18}};
        for (const auto& p : paints) {
            ChooseTool(p[0]);
            Paint(p[1], p[2]);
        }
        // The tool decides both control and points: tool 2 gives side 1 a location of 4, tool 1
        // gives side 0 one of 2, and tool 4 gives control 2 and 4 points. By x they come out as 3,
        // 10, 12, not in this order.
        const struct {
            int tool, x, y;
        } places[] = {{2, 12, 7}, {1, 3, 15}, {4, 10, 10}};
        for (const auto& p : places) {
            ChooseTool(p.tool);
            Click(CellX(p.x), CellY(p.y));
        }

        // One row of nine counts per side. The rows differ, as do the points and supply values
        // below, so that exchanged sides would be noticed.
        const int support[2][9] = {{2, 0, 0, 0, 0, 1, 0, 0, 9}, {0, 3, 0, 0, 4, 0, 0, 0, 0}};
        for (int side = 0; side < 2; ++side)
            for (int k = 0; k < 9; ++k) Screen().SupportCount(side, k) = support[side][k];
        Screen().PurchasePoints(0) = 150;
        Screen().PurchasePoints(1) = 75;
        Screen().SupplyStatus(0) = 2;
        Screen().SupplyStatus(1) = 1;
        Screen().Weather() = 3;
        BriefingTextScreen::Get().SetText(0, String("Take the ridge before noon; the farm on its crest is the key."));
        BriefingTextScreen::Get().SetText(1, String("Hold the ridge until dark."));
    }
};

TEST_F(EditorBattleFileTest, TheGoldenBattleIsWrittenByteForByteAndTheGameTakesIt) {
    ComposeGolden();
    Screen().SaveBattleFile(String("golden"));
    const std::string written = Saved("golden");
    const std::string golden = ReadBytes(TestData("editor/golden.btl"));
    // A golden file that was not found reads as empty, and would equal an empty result of a failed
    // save.
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(written, golden);

    // The game's reader: valid, the groups by id, the territory as control
    // locations in the map's order, the victory locations in their cells.
    QV_Util::Ref<QV_GameSystem::Campaign> campaign(
        QV_GameSystem::Campaign::LoadBattle(String("game\\save\\custombattles\\golden.btl"), 0));
    ASSERT_TRUE(campaign && campaign->IsValid());
    const QV_GameSystem::Battle& battle = campaign->CurrentBattleOrNone();
    EXPECT_EQ(Narrow(battle.GetWorldFile()), "models\\world\\Fixture.wld");
    // Ids with their counts in the expected order; the comparison is of whole vectors, so a right
    // set of groups in the wrong order fails too.
    const struct {
        int side;
        bool reserve;
        std::vector<std::pair<int, int>> idCounts;
    } lists[] = {{0, false, {{1001, 1}, {1004, 1}, {1002, 3}}},
                 {0, true, {{1005, 1}, {1003, 2}}},
                 {1, false, {{13001, 2}, {13003, 1}}},
                 {1, true, {{13002, 1}}}};
    for (const auto& l : lists) {
        const QAI::GroupList& list = l.reserve ? battle.GetReserveList(l.side) : battle.GetGroupList(l.side);
        std::vector<std::pair<int, int>> got;
        for (int i = 0; i < list.GetNumEntries(); ++i)
            got.emplace_back(GroupTypeTable::GetId(list.GetEntry(i).type), list.GetEntry(i).count);
        EXPECT_EQ(got, l.idCounts) << "side " << l.side << (l.reserve ? " reserve" : " force");
    }
    // Rows of x, y, side. The reader numbers side 0's locations before side 1's, each side's in
    // the order of the file.
    const int controls[][3] = {{1, 1, 0}, {1, 2, 0}, {2, 1, 0}, {17, 18, 1}, {18, 17, 1}};
    ASSERT_EQ(battle.GetControlCount(), 5);
    for (int i = 0; i < 5; ++i) {
        const QV_GameSystem::ControlLocation& c = battle.GetControl(i);
        EXPECT_EQ((std::vector<int>{c.x, c.y, c.side}),
                  (std::vector<int>{controls[i][0], controls[i][1], controls[i][2]}));
    }
    // Rows of x, y, control, points, sorted by x: the order in which they were placed was 12, 3,
    // 10.
    const int victories[][4] = {{3, 15, 0, 2}, {10, 10, 2, 4}, {12, 7, 1, 4}};
    ASSERT_EQ(battle.GetVictoryLocationCount(), 3);
    for (int i = 0; i < 3; ++i) {
        const QV_GameSystem::LocationPosition& p = battle.GetVictoryLocation(i);
        const QV_GameSystem::LocationValue& v = battle.GetVictoryLocationValue(i);
        EXPECT_EQ((std::vector<int>{p.x, p.y, v.control, v.points}),
                  (std::vector<int>{victories[i][0], victories[i][1], victories[i][2], victories[i][3]}));
        // The map must agree with the battle's own list. Control and points are joined into one
        // number, so (10,10) is compared as 204.
        const QAI::CMapCell cell = QAI::CMapManager::GetCell(p.x, p.y);
        EXPECT_EQ(cell.victoryControl * 100 + cell.victoryPoints, v.control * 100 + v.points);
    }

    // The campaign tool, on the demo installation, whose group types carry
    // the fixture's codes.
    TempFolder other;
    // The tool runs as a separate process on its own installation, so the battle is handed over as
    // a plain file whose path goes on the command line.
    LinkEditorInstallation(other.Path());
    const std::string file = other.File("golden.btl");
    std::ofstream(file, std::ios::binary) << written;
    const CommandRun check =
        RunCommand(ToolPath("qova-campaign").string() + " check " + file + " --install " + other.Path().string());
    EXPECT_EQ(check.status, 0) << check.output;
    EXPECT_NE(check.output.find(file + " valid"), std::string::npos) << check.output;
}

// Two groups in side 0's class-0 force list and an entry of three in its
// class-1 list; side 1 holds no territory; no victory location.
TEST_F(EditorBattleFileTest, CountsHeadTheirLinesAndEmptySectionsStillHaveTheirCounts) {
    // A world has to be there first, because painting needs a grid.
    TakeWorld(0);
    ASSERT_TRUE(State().worldLoaded);
    Screen().AddForceGroup(0);
    Screen().AddForceGroup(0);
    for (int i = 0; i < 3; ++i) Screen().AddForceGroup(1);
    ChooseTool(6);
    Paint(4, 4);
    // Given with its extension here and without it in the golden test; either way the file on disk
    // has a single ".btl".
    Screen().SaveBattleFile(String("counts.btl"));
    const std::string text = Saved("counts");
    // Searching backwards from position 0 can match only at the start, so this tests a prefix.
    EXPECT_EQ(text.rfind("# Scenario file counts.btl\r\n# \r\n\r\n[Environment]\r\n", 0), 0u) << text;
    // NUM_GROUPS counts groups, not list entries: two of 1001 and an entry of three 1002 make 5,
    // and the entry's id is written three times. A location is written as x, 0, y, so cell (4,4)
    // becomes <4 0 4>.
    const char* const parts[] = {
        "[GROUPS_0]\r\nNUM_GROUPS = 5\r\nGROUP_ID_0 = 1001\r\nGROUP_ID_1 = 1001\r\nGROUP_ID_2 = 1002\r\n"
        "GROUP_ID_3 = 1002\r\nGROUP_ID_4 = 1002\r\nNUM_RESERVE = 0\r\n\r\n[GROUPS_1]\r\nNUM_GROUPS = 0\r\n"
        "NUM_RESERVE = 0\r\n\r\n[CONTROL_0]\r\nNUM_CONTROL = 1\r\nLOCATION_0 = <4 0 4>\r\n\r\n",
        "[CONTROL_1]\r\nNUM_CONTROL = 0\r\n\r\n[VICTORY_LOCATIONS]\r\nNUM_VLOCS = 0\r\n\r\n[SUPPORT_LIST_0]\r\n",
        "\r\n[BRIEFING_TEXT]\r\n",
    };
    for (const char* part : parts) EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
    const std::string end = "[END_OF_FILE]\r\n";
    EXPECT_EQ(text.substr(text.size() - end.size()), end);
}

TEST_F(EditorBattleFileTest, ABattleWrittenAndReadBackIsTheSame) {
    ComposeGolden();
    // A neutral paint and a double quote in a text, which the writer turns
    // into an apostrophe.
    ChooseTool(8);
    Paint(9, 9);
    BriefingTextScreen::Get().SetText(1, String("Hold \"the\" ridge until dark."));
    TheEditorState.victoryTexts[1][2] = String("A \"draw\"");
    // Taken before the save and before anything is overwritten. The two texts that the writer
    // alters are corrected in this copy further down, since the file cannot give the double quotes
    // back.
    EditorBattle before = EditorBattle::Of(Screen());
    Screen().SaveBattleFile(String("again"));

    // Everything changed, then the file read.
    QAI::CMapManager::Init();
    // A 3 x 3 grid in place of the 20 wide one, so the owners and victory cells can match only if
    // the read sets up the world's grid again.
    QAI::CMapManager::CreateGrid(3, 3);
    Screen().ClearGroupLists();
    // One stray group that the file's lists must replace, not add to.
    Screen().AddForceGroup(4);
    Screen().ClearSupport();
    // From here on each value differs from what was saved: points 1 against 150 and 75, supply 0
    // against 2 and 1, weather 5 against 3, ground 5 against 2. A key that the reader passed over
    // would show.
    Screen().PurchasePoints(0) = Screen().PurchasePoints(1) = 1;
    Screen().SupplyStatus(0) = Screen().SupplyStatus(1) = 0;
    Screen().Weather() = Screen().GroundCondition() = 5;
    for (auto& side : TheEditorState.victoryTexts)
        for (String& text : side) text = String("changed");
    // Only side 0's briefing is emptied. Side 1's still has its double quotes, so the apostrophes
    // expected below can come only from the file.
    BriefingTextScreen::Get().SetText(0, String());
    Screen().LoadBattleFile(String("game\\save\\custombattles\\again.btl"));

    const EditorBattle after = EditorBattle::Of(Screen());
    before.briefings[1] = "Hold 'the' ridge until dark.";
    before.texts[1][2] = "A 'draw'";
    for (int side = 0; side < 2; ++side) {
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(after.force[side][c], before.force[side][c]) << side << c;
            EXPECT_EQ(after.reserve[side][c], before.reserve[side][c]) << side << c;
        }
        // Copied into vectors because plain arrays would be compared by address.
        EXPECT_EQ(std::vector<int>(after.support[side], after.support[side] + 9),
                  std::vector<int>(before.support[side], before.support[side] + 9));
        EXPECT_EQ(after.points[side], before.points[side]);
        EXPECT_EQ(after.supply[side], before.supply[side]);
        for (int k = 0; k < 5; ++k) EXPECT_EQ(after.texts[side][k], before.texts[side][k]);
        EXPECT_EQ(after.briefings[side], before.briefings[side]);
    }
    EXPECT_EQ(after.owners, before.owners);
    EXPECT_EQ(after.victory, before.victory);
    EXPECT_EQ(after.weather, 3);
    EXPECT_EQ(after.ground, 2);
    // The controls show what was read.
    EXPECT_EQ(Screen().GetGadget(EditorScreen::WeatherRadio)->GetImageIndex(), 3);
    // The field shows side 0's points. The cast is to a reference, so a gadget of another type
    // throws instead of giving null.
    EXPECT_EQ(Narrow(dynamic_cast<QV_UI::TextEdit&>(*Screen().GetGadget(EditorScreen::PointsField)).GetText()), "150");
    EXPECT_TRUE(Screen().GetGadget(EditorScreen::SaveButton)->IsEnabled());
}

TEST_F(EditorBattleFileTest, WhatTheReaderTakesFromAFile) {
    TakeWorld(0);
    ASSERT_TRUE(State().worldLoaded);
    // Put before the other sections in most of the loads below, so each has a known 20 wide grid
    // to place its cells on.
    const std::string world = "[Environment]\r\nWORLDFILE = \"models\\world\\Fixture.wld\"\r\n";
    std::string texts;
    for (int side = 0; side < 2; ++side) {
        texts += "[VICTORY_" + std::to_string(side) + "]\r\n";
        const char* keys[5] = {"MAJOR_VICTORY", "MINOR_VICTORY", "DRAW", "MINOR_DEFEAT", "MAJOR_DEFEAT"};
        // Numbered across both sides: side 0 has "own 0" to "own 4", side 1 "own 5" to "own 9".
        // "own 7" is thus side 1's DRAW, 1 * 5 + 2.
        for (int k = 0; k < 5; ++k) texts += std::string(keys[k]) + " = \"own " + std::to_string(side * 5 + k) + "\"\r\n";
    }
    // Works on a copy, so the cases do not add up. The text to replace must occur, as replace
    // throws on a position that was not found; the number in it picks the side, since both sides
    // use the same keys.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string t = texts;
        t.replace(t.find(from), from.size(), to);
        return t;
    };

    // Briefings: both or neither, each cut to 512 characters.
    const std::string long0(600, 'b');
    Load(world + "[BRIEFING_TEXT]\r\nBRIEFING_0 = \"" + long0 + "\"\r\nBRIEFING_1 = \"short\"\r\n");
    EXPECT_EQ(Narrow(BriefingTextScreen::Get().GetText(0)), std::string(512, 'b'));
    EXPECT_EQ(Narrow(BriefingTextScreen::Get().GetText(1)), "short");
    // Side 1's key is missing, so side 0's text is dropped as well, and the two briefings of the
    // load before must not remain.
    Load(world + "[BRIEFING_TEXT]\r\nBRIEFING_0 = \"only mine\"\r\n");
    EXPECT_EQ(Narrow(BriefingTextScreen::Get().GetText(0)), "");
    EXPECT_EQ(Narrow(BriefingTextScreen::Get().GetText(1)), "");

    // Victory texts: all ten of the file, or all ten defaults.
    const struct {
        const char* what;
        std::string file;
        bool own;
    } victoryCases[] = {
        {"complete", texts, true},
        {"a zero in side 0's", replaced("\"own 2\"", "\"0\""), false},
        {"a zero in side 1's", replaced("\"own 9\"", "\"0\""), false},
        {"one missing", replaced("DRAW = \"own 7\"\r\n", ""), false},
    };
    for (const auto& c : victoryCases) {
        // Neither the file's text nor a default, so a text that the load left alone fails in every
        // case.
        for (auto& side : TheEditorState.victoryTexts)
            for (String& text : side) text = String("before");
        Load(world + c.file);
        for (int side = 0; side < 2; ++side)
            for (int k = 0; k < 5; ++k)
                EXPECT_EQ(Narrow(TheEditorState.victoryTexts[side][k]),
                          c.own ? "own " + std::to_string(side * 5 + k) : kDefaultTexts[side][k])
                    << c.what << " " << side << k;
    }

    // Groups by their type's side and class, whichever section names them;
    // unknown ids add nothing.
    Load(world + "[GROUPS_0]\r\nNUM_GROUPS = 3\r\nGROUP_ID_0 = 13002\r\nGROUP_ID_1 = 7777\r\nGROUP_ID_2 = 1001\r\n"
                 "NUM_RESERVE = 1\r\nRESERVE_ID_0 = 13003\r\n[GROUPS_1]\r\nNUM_GROUPS = 1\r\nGROUP_ID_0 = 1003\r\n");
    // GetCount takes the type index: 13002 is index 4, in side 1's class 1, although the file
    // names it under GROUPS_0. In the same way 1003 from GROUPS_1 lands with side 0.
    EXPECT_EQ(Screen().ForceList(1, 1).GetCount(4), 1);
    EXPECT_EQ(Screen().ReserveList(1, 2).GetCount(5), 1);
    EXPECT_EQ(Screen().ForceList(0, 0).GetCount(0), 1);
    EXPECT_EQ(Screen().ForceList(0, 2).GetCount(2), 1);
    // Five ids were given and 7777 belongs to no type, which leaves four.
    EXPECT_EQ(Screen().GetForceCount(0) + Screen().GetForceCount(1) + Screen().GetReserveCount(0) +
                  Screen().GetReserveCount(1),
              4);

    // Supply: the side's key, else the side-less one, else 0.
    const struct {
        // In the first row side 0 has no key of its own and takes the common 2, while side 1 keeps
        // its 1. In the second there is no common key, so side 0 falls to 0. In the third side 1
        // takes the common 2.
        const char* misc;
        int supply0, supply1;
    } supplies[] = {
        {"SUPPLY_STATUS = 2\r\nSUPPLY_STATUS_1 = 1\r\n", 2, 1},
        {"SUPPLY_STATUS_1 = 1\r\n", 0, 1},
        {"SUPPLY_STATUS_0 = 1\r\nSUPPLY_STATUS = 2\r\n", 1, 2},
    };
    for (const auto& s : supplies) {
        // 9 is in none of the expected results, so a status of 0 must have been set by the load.
        Screen().SupplyStatus(0) = Screen().SupplyStatus(1) = 9;
        Load(world + "[MISCELLANEOUS]\r\n" + s.misc);
        EXPECT_EQ(Screen().SupplyStatus(0), s.supply0) << s.misc;
        EXPECT_EQ(Screen().SupplyStatus(1), s.supply1) << s.misc;
        EXPECT_EQ(Screen().GetGadget(EditorScreen::SupplyRadio)->GetImageIndex(), s.supply0) << s.misc;
    }

    // Victory locations: one without LOCATION skipped; cells off the grid
    // on its border; no number, no cell.
    Load(world + "[VICTORY_LOCATIONS]\r\nNUM_VLOCS = 5\r\n[VLOC_0]\r\nCONTROL = 1\r\nPOINT_VALUE = 4\r\n"
                 "[VLOC_1]\r\nLOCATION = <4 0 5>\r\nPOINT_VALUE = 2\r\n"
                 "[VLOC_2]\r\nCONTROL = 2\r\nLOCATION = <1e30 0 -1e30>\r\nPOINT_VALUE = 4\r\n"
                 "[VLOC_3]\r\nCONTROL = 1\r\nLOCATION = <nan 0 3>\r\nPOINT_VALUE = 4\r\n"
                 "[VLOC_4]\r\nCONTROL = 1\r\nLOCATION = <25.9 7 3.5>\r\nPOINT_VALUE = 2\r\n");
    // Five are announced; VLOC_0 has no LOCATION and VLOC_3 has a nan in it, which leaves three.
    EXPECT_EQ(VictoryCells(), 3);
    // VLOC_1 names no CONTROL, which reads as 0: 0 * 100 + 2.
    EXPECT_EQ(QAI::CMapManager::GetCell(4, 5).victoryControl * 100 + QAI::CMapManager::GetCell(4, 5).victoryPoints, 2);
    // An x of 1e30 goes to the last column, 19, and a y of -1e30 to row 0. Such numbers do not fit
    // an int, so the limits have to apply before any conversion.
    EXPECT_EQ(QAI::CMapManager::GetCell(19, 0).victoryControl * 100 + QAI::CMapManager::GetCell(19, 0).victoryPoints,
              204);
    EXPECT_EQ(QAI::CMapManager::GetCell(19, 0).victoryController, 2);
    // 25.9 is held to column 19 and 3.5 loses its fraction to become row 3. The middle number, 7,
    // plays no part.
    EXPECT_EQ(QAI::CMapManager::GetCell(19, 3).victoryControl * 100 + QAI::CMapManager::GetCell(19, 3).victoryPoints,
              102);

    // Counts beyond the reader's limit are read as the limit: the run ends,
    // and what lies within it is taken.
    Load(world + "[CONTROL_0]\r\nNUM_CONTROL = 2000000000\r\nLOCATION_0 = <3 0 3>\r\nLOCATION_9999 = <6 0 6>\r\n"
                 "LOCATION_10000 = <9 0 9>\r\n[GROUPS_0]\r\nNUM_GROUPS = 2000000000\r\nGROUP_ID_5 = 1001\r\n");
    // The last index taken is 9999 and 10000 is the first left out, so the limit is 10000 entries.
    // Gaps in the numbering do not end the run: between 0 and 9999 no location is given.
    EXPECT_EQ(QAI::CMapManager::GetCellOwner(3, 3), 0);
    EXPECT_EQ(QAI::CMapManager::GetCellOwner(6, 6), 0);
    // 2 is the owner of a cell that belongs to neither side.
    EXPECT_EQ(QAI::CMapManager::GetCellOwner(9, 9), 2);
    // GROUP_ID_5 counts although ids 0 to 4 are missing.
    EXPECT_EQ(Screen().GetForceCount(0), 1);

    // Support: the file's counts, 0 for a key it lacks.
    Screen().SupportCount(0, 3) = 5;
    Load(world + "[SUPPORT_LIST_1]\r\nSUPPORT_2 = 3\r\n");
    EXPECT_EQ(Screen().SupportCount(1, 2), 3);
    // The file has no list for side 0 at all, and the 5 set beforehand still has to go.
    EXPECT_EQ(Screen().SupportCount(0, 3), 0);
}

// Cut and damaged copies of the golden file read without a fault, and never
// give more groups than it has lines for (twelve).
TEST_F(EditorBattleFileTest, CutAndDamagedCopiesOfABattleReadSafely) {
    const std::string golden = ReadBytes(TestData("editor/golden.btl"));
    // An absent golden file would read as empty, and the loops below would then pass without a
    // single round.
    ASSERT_GT(golden.size(), 1000u);
    auto groups = [] {
        return Screen().GetForceCount(0) + Screen().GetForceCount(1) + Screen().GetReserveCount(0) +
               Screen().GetReserveCount(1);
    };
    // Starts with an empty file and goes on in steps of 29 bytes. All loads go to the same editor,
    // so the limit of twelve also fails if a load adds to the groups of the one before.
    for (size_t cut = 0; cut < golden.size(); cut += 29) {
        Load(golden.substr(0, cut));
        EXPECT_LE(groups(), 12) << "cut at " << cut;
    }
    const char damage[] = {'\0', '"', '=', '[', '\n', '9', '-', '<'};
    // One byte is changed per copy, 41 further on each time, and the eight damage bytes take
    // turns: position 3 gets the zero byte, 44 the quote, 85 the equals sign, and 331 the zero
    // byte again.
    for (size_t at = 3, n = 0; at < golden.size(); at += 41, ++n) {
        std::string copy = golden;
        copy[at] = damage[n % sizeof damage];
        Load(copy);
        EXPECT_LE(groups(), 12) << "damaged at " << at;
    }
    // The limit above would also hold for a reader that took nothing. The undamaged file must give
    // all twelve, even after the broken ones.
    Load(golden);
    EXPECT_EQ(groups(), 12);
}

// Chosen from the stock list, a battle cut short is refused and named; the
// editor keeps the battle it had. Whole, the same battle comes in.
TEST_F(EditorBattleFileTest, ABattleCutShortIsRefusedFromTheListAndNamed) {
    const std::string golden = ReadBytes(TestData("editor/golden.btl"));
    // The cut at 30 bytes past this point keeps the 19 characters of the heading, its line end and
    // the 9 of NUM_VLOCS, but no value. The groups stand earlier in the file, so they are whole in
    // the cut copy and would show if any of it were taken.
    const size_t locations = golden.find("[VICTORY_LOCATIONS]");
    ASSERT_NE(locations, std::string::npos);
    auto groups = [] {
        return Screen().GetForceCount(0) + Screen().GetForceCount(1) + Screen().GetReserveCount(0) +
               Screen().GetReserveCount(1);
    };
    // The cut copy goes first, while the editor does not yet hold the twelve groups that the whole
    // one brings.
    for (bool whole : {false, true}) {
        SCOPED_TRACE(whole ? "whole" : "cut");
        WriteGameFile("game/battles/a cut.btl", whole ? golden : golden.substr(0, locations + 30));
        Click(966, 687);  // the stock battles
        const auto& list = State().fileList;
        const auto found = std::find(list.begin(), list.end(), String("a cut"));
        ASSERT_NE(found, list.end());
        // The click below goes to row 0, so another battle at the top of the list would be loaded
        // in its place.
        ASSERT_EQ(found - list.begin(), 0) << "listed first";
        const bool worldBefore = State().worldLoaded;
        const int groupsBefore = groups();
        // Has to exist before the click, as the warning is written while the file is being chosen.
        win::DebugOutputCapture log;
        Click(600, RowY(kFileTop, 0));
        EXPECT_EQ(State().fileListMode, EditorState::NoList);
        if (whole) {
            EXPECT_FALSE(MessageBoxScreen::IsOpen());
            EXPECT_EQ(groups(), 12);
            continue;
        }
        ASSERT_TRUE(MessageBoxScreen::IsOpen());
        EXPECT_EQ(MessageBoxScreen::GetText(), "The selected scenario file is corrupt and cannot be used. (a cut.btl)");
        EXPECT_NE(log.Text().find("GS Warning: Battle file \"game\\battles\\a cut.btl\" is damaged and refused: "
                                  "incomplete victory locations, briefing text, victory text\n"),
                  std::string::npos)
            << log.Text();
        EXPECT_EQ(State().worldLoaded, worldBefore) << "nothing of it was taken";
        EXPECT_EQ(groups(), groupsBefore);
        // The next round expects no box to be open and has to click on the editor itself.
        MessageBoxScreen::Close();
    }
}

// The world of a file: taken with its grid when its size is known; named
// but not set up when it is not; kept when the game would not open it.
// Without any grid, locations have no cell to go to.
TEST_F(EditorBattleFileTest, AWorldIsSetUpOnlyWhenItsSizeIsKnownAndItsPathIsPlain) {
    const std::string territory = "[CONTROL_0]\r\nNUM_CONTROL = 1\r\nLOCATION_0 = <1 0 1>\r\n";
    // The reference case: a world of known size brings its grid, and the territory of the same
    // file is placed on it.
    Load("[Environment]\r\nWORLDFILE = \"models\\world\\Fixture.wld\"\r\n" + territory);
    ASSERT_TRUE(State().worldLoaded);
    EXPECT_EQ(QAI::CMapManager::GetCellOwner(1, 1), 0);
    // The village and its picture.
    Load("[Environment]\r\nWORLDFILE = \"models\\world\\village.wld\"\r\n");
    EXPECT_EQ(QAI::CMapManager::GetWidth(), 36);
    EXPECT_NE(Screen().GetGadget(EditorScreen::MapArea)->GetImage(0), nullptr);
    Load("[Environment]\r\nWORLDFILE = \"models\\world\\crossroads.wld\"\r\n");
    EXPECT_EQ(QAI::CMapManager::GetWidth(), 54);

    // The name is taken over, but the grid stays the 54 wide one of the crossroads.
    Load("[Environment]\r\nWORLDFILE = \"models\\world\\nosize.wld\"\r\n" + territory);
    EXPECT_EQ(Narrow(State().worldFile), "models\\world\\nosize.wld");
    EXPECT_EQ(QAI::CMapManager::GetWidth(), 54);
    // Not a new grid: the territory goes onto the one there was.
    EXPECT_EQ(QAI::CMapManager::GetCellOwner(1, 1), 0);

    // A path that climbs with "..", one that starts at a slash, and one with two backslashes in a
    // row, as the file holds it. Each leaves the last accepted name, nosize.wld, in place.
    for (const char* path : {"..\\..\\models\\world\\Fixture.wld", "/models/world/Fixture.wld", "models\\\\Fixture.wld"}) {
        Load("[Environment]\r\nWORLDFILE = \"" + std::string(path) + "\"\r\n");
        EXPECT_EQ(Narrow(State().worldFile), "models\\world\\nosize.wld") << path;
        EXPECT_EQ(QAI::CMapManager::GetWidth(), 54) << path;
    }

    // A file that cannot be read changes nothing.
    Screen().PurchasePoints(0) = 12;
    Screen().LoadBattleFile(String("game\\battles\\none.btl"));
    Screen().LoadBattleFile(String());
    // A file that is read but gives no points sets them to 0, as the last check of this test
    // shows, so the 12 proves that neither call got as far as that.
    EXPECT_EQ(Screen().PurchasePoints(0), 12);

    // Drops the grid, and the world that follows has no known size, so none is made in its stead.
    QAI::CMapManager::Init();
    Load("[Environment]\r\nWORLDFILE = \"models\\world\\nosize.wld\"\r\n" + territory +
         "[VICTORY_LOCATIONS]\r\nNUM_VLOCS = 1\r\n[VLOC_0]\r\nLOCATION = <1 0 1>\r\n");
    EXPECT_TRUE(QAI::CMapManager::GetCells().empty());
    // The file was still read: the 12 from before is gone.
    EXPECT_EQ(Screen().PurchasePoints(0), 0);
}

// The folder ships with the installation; without it, or when the file
// cannot be written whole, the player is told and the file there before is
// kept.
TEST_F(EditorBattleFileTest, AFileThatCannotBeWrittenIsSaidAndTheEarlierOneKept) {
    TakeWorld(0);
    win::SetMessageBoxesOnScreen(false);
    {
        // An empty name brings up no system box. The capture is in a scope of its own so that the
        // later ones start empty.
        win::MessageBoxCapture boxes;
        Screen().SaveBattleFile(String());
        EXPECT_TRUE(boxes.Boxes().empty());
    }

    const fs::path kept = install_.Path() / "game" / "save" / "custombattles" / "kept.btl";
    const std::string earlier = "[Environment]\r\nWORLDFILE = \"models\\world\\Fixture.wld\"\r\n";
    std::ofstream(kept, std::ios::binary) << earlier;
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    // Writing past the file size limit raises SIGXFSZ, which by default ends the process. Ignored,
    // it lets the write fail with "File too large", the reason the message must give.
    auto* previous = signal(SIGXFSZ, SIG_IGN);
    rlimit small = limit;
    // Only the soft limit is lowered to 64 bytes. The hard one stays, so the process may raise the
    // soft limit again afterwards.
    small.rlim_cur = 64;
    {
        win::MessageBoxCapture boxes;
        // The limit holds for every file this process writes, so it covers just the save and is
        // lifted before the checks. The signal's handling is put back after the limit, never
        // before, or a write in between could end the process.
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        Screen().SaveBattleFile(String("kept"));
        setrlimit(RLIMIT_FSIZE, &limit);
        signal(SIGXFSZ, previous);
        // The game's own box, with the reason; none of the system's.
        EXPECT_TRUE(boxes.Boxes().empty());
        EXPECT_EQ(MessageBoxScreen::GetText(), "Unable to save game\\save\\custombattles\\kept.btl: File too large.");
    }
    // The 64 bytes that could be written must not have replaced the earlier content.
    EXPECT_EQ(ReadBytes(kept), earlier);
    MessageBoxScreen::Close();

    fs::remove_all(install_.Path() / "game" / "save" / "custombattles");
    // The folder was removed directly on disk, so remembered paths are dropped before the next
    // save looks for it.
    win::ClearPathCache();
    win::MessageBoxCapture boxes;
    Screen().SaveBattleFile(String("lost"));
    EXPECT_TRUE(boxes.Boxes().empty());
    ASSERT_TRUE(MessageBoxScreen::IsOpen());
    EXPECT_EQ(MessageBoxScreen::GetText(),
              "Unable to save game\\save\\custombattles\\lost.btl: No such file or directory.");
    MessageBoxScreen::Close();
}

// A battle made in the editor on the crossroads, played by qova-battle on
// the demo installation whose first types carry the fixture's codes: to
// its end (the time limit), alike twice.
TEST_F(EditorBattleFileTest, ABattleOfTheEditorPlaysToItsEndAlikeTwice) {
    // The battle program needs this built file of the demo installation; without it the test is
    // skipped, not failed.
    if (!fs::exists(DemoGameDir() / "models" / "world" / "crossroads.cov")) {
        GTEST_SKIP() << "crossroads.cov is not built";
    }
    Load("[Environment]\r\nWORLDFILE = \"models\\world\\crossroads.wld\"\r\n");
    ASSERT_TRUE(State().worldLoaded);
    // Indices 0 and 1 are side 0's 1001 and 1002, 3 and 4 side 1's 13001 and 13002. Each of the
    // four is looked for in the program's output below.
    Screen().AddForceGroup(0);
    Screen().AddForceGroup(1);
    Screen().AddForceGroup(3);
    Screen().AddForceGroup(4);
    Screen().AddReserveGroup(3);
    Screen().PurchasePoints(1) = 100;
    const int territory[][3] = {{5, 5, 0}, {6, 5, 0}, {45, 45, 1}, {46, 45, 1}};
    // The territory is set on the map directly, not painted, and each cell must be accepted, or
    // the saved battle would lack it.
    for (const auto& t : territory) ASSERT_TRUE(QAI::CMapManager::AddControlLocation({t[0], t[1], 1, t[2]}, 0));
    QAI::CMapManager::SetVictoryLocation(27, 27, {2, 2, 4});
    Screen().SupportCount(0, 0) = 1;
    Screen().SaveBattleFile(String("played"));

    TempFolder other;
    LinkEditorInstallation(other.Path());
    // Moves from the editor's save folder to the stock battles of the other installation, which is
    // the path that the script names.
    fs::copy_file(install_.Path() / "game" / "save" / "custombattles" / "played.btl",
                  other.Path() / "game" / "battles" / "played.btl");
    const std::string script = other.File("played.txt");
    // The fixed SEED makes two runs comparable. At 67 a turn, a TIME_LIMIT of 40000 is about 597
    // turns, which leaves ample room in the 3000 ticks of the command.
    std::ofstream(script) << "[Battle]\nBATTLE_FILE = \"game\\battles\\played.btl\"\nSEED = 11\nMS_PER_TURN = 67\n"
                             "FRONT_0 = <0 0 1>\nFRONT_1 = <0 0 -1>\nLOCAL_SIDE = 0\nTIME_LIMIT = 40000\nORDERS = 0\n"
                             "[End]\n";
    const std::string command = ToolPath("qova-battle").string() + " run " + script +
                                " --ticks 3000 --hash-every 100 --install " + other.Path().string();
    const CommandRun first = RunCommand(command), second = RunCommand(command);
    ASSERT_EQ(first.status, 0) << first.output;
    ASSERT_EQ(second.status, 0) << second.output;
    // Lines that start so and hold the part.
    auto lines = [](const std::string& output, const std::string& start, const std::string& part = "") {
        // Keeps the lines in output order, so comparing two results compares the course of the
        // runs. With no part given, the empty string is found in each line and only the start
        // decides.
        std::vector<std::string> found;
        std::istringstream in(output);
        for (std::string line; std::getline(in, line);)
            if (line.rfind(start, 0) == 0 && line.find(part) != std::string::npos) found.push_back(line);
        return found;
    };
    // Side 0 the fixture's 1001 and 1002, side 1 its 13001 and 13002.
    std::vector<std::string> groups = lines(first.output, "group ");
    for (const char* type : {"side 0 player 0 type 1001", "side 0 player 0 type 1002", "side 1 player 1 type 13001",
                             "side 1 player 1 type 13002"})
        EXPECT_TRUE(std::any_of(groups.begin(), groups.end(),
                                [&](const std::string& g) { return g.find(type) != std::string::npos; }))
            << type << "\n" << first.output;
    // Two runs without any hash line would count as alike, so there must be at least one before
    // they are compared.
    EXPECT_FALSE(lines(first.output, "tick ", " hash ").empty()) << first.output;
    EXPECT_EQ(lines(first.output, "tick ", " hash "), lines(second.output, "tick ", " hash "));
    // Exactly one such line: none would mean that the ticks ran out first, and two that the end
    // was reported again.
    EXPECT_EQ(lines(first.output, "tick ", " battle ended").size(), 1u) << first.output;
    EXPECT_EQ(lines(first.output, "end tick ").size(), 1u) << first.output;
    EXPECT_EQ(lines(first.output, "end tick "), lines(second.output, "end tick "));
}

}  // namespace
