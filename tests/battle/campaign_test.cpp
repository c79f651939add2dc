// Operations and campaigns: their files, progress through results, world
// results, file lists, checksums and stored forms.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "battle/campaign.h"
#include "battle_file_fixtures.h"
#include "core/archive.h"
#include "core/counted_ref.h"
#include "core/temp_folder.h"
#include "group_types_fixture.h"
#include "network/packet_bytes.h"
#include "win/debug.h"
#include "win/file_writer.h"
#include "win/paths.h"

namespace {

using QV_GameSystem::Battle;
using QV_GameSystem::Campaign;
using QV_GameSystem::ControlLocation;
using QV_GameSystem::LocationValue;
using QV_GameSystem::Operation;
using QV_Util::Archive;
using QV_Util::Ref;
using QV_Util::String;
using packet_bytes::Bytes;
namespace fx = battle_fixtures;

// Turns the engine's string into a std::string, so that gtest compares text and prints it readably
// when a check fails.
std::string Narrow(const String& s) { return s.GetNarrow(); }

// The complete fixture battle on another world.
std::string BattleOn(const std::string& world) {
    // The whole Environment section is replaced by this one setting. The world name decides what
    // GetWorldIndex answers later: "Hill 108" gives 9, for example, which lets tests tell battles
    // apart by number.
    return fx::Changed({{"Environment", "WORLDFILE = \"models\\world\\" + world + ".wld\"\n"}});
}

// An operation file of these BATTLE_ sections (FILENAME and links).
std::string OperationText(int count, const std::vector<std::string>& sections) {
    // The count is written as given and not taken from the sections, so a case can claim too many
    // battles, such as 10001 with one section, or none at all.
    std::string text = "[BATTLES]\r\nNUMBER_OF_BATTLES = " + std::to_string(count) + "\r\n";
    for (const std::string& s : sections) text += s;
    return text;
}

// Without links the section has no LINK_ keys, and a link left out reads as -1: whatever the
// outcome, the operation ends after that battle.
std::string Entry(int n, const std::string& file, const std::string& links = "") {
    return "[BATTLE_" + std::to_string(n) + "]\r\nFILENAME = \"" + file + "\"\r\n" + links;
}

// An empty name leaves its OPERATION_ key out while later ones keep their numbers: {one, "", two}
// writes OPERATION_0 and OPERATION_2, a gap at 1. The count is again independent of the list.
std::string CampaignText(int count, const std::vector<std::string>& files) {
    std::string text = "[OPERATIONS]\r\nNUMBER_OF_OPERATIONS = " + std::to_string(count) + "\r\n";
    for (size_t i = 0; i < files.size(); ++i)
        if (!files[i].empty()) text += "OPERATION_" + std::to_string(i) + " = \"" + files[i] + "\"\r\n";
    return text;
}

// The tests' own model of the checksum: the XOR of the text's bytes. The order of bytes does not
// matter, and the same text taken twice cancels to 0, which is why counting a file twice would
// hide it.
uint8_t XorOf(const std::string& text) {
    uint8_t x = 0;
    for (char c : text) x ^= static_cast<uint8_t>(c);
    return x;
}

// The stream of an archive holding just this object. The check is an EXPECT because gtest's ASSERT
// macros cannot return from a function that gives back a value; after a failure the caller still
// gets whatever bytes there are.
Bytes Written(QV_Util::Object* object) {
    Archive archive;
    archive.Add(object);
    Bytes bytes;
    EXPECT_TRUE(archive.ToBytes(bytes));
    return bytes;
}

// The campaign the bytes hold, read as a save game is; null when they fail.
Ref<Campaign> ReadCampaign(const Bytes& bytes) {
    // The archive is local, so the Ref has to take hold of the campaign before this function
    // returns and the archive goes away. Naming Campaign alone in the kinds is enough here: the
    // operations and battles nested in it read as well.
    Archive archive;
    const QV_Util::ClassKinds saved{&Campaign::StaticClassInfo()};
    if (!archive.FromBytes(bytes.data(), static_cast<int32_t>(bytes.size()), 0, saved)) return Ref<Campaign>();
    return Ref<Campaign>(QV_GameSystem::FindCampaignInArchive(archive));
}

// The fixture group types and an installation folder that the game's
// relative paths ("game\\battles\\a.btl") resolve into.
class Campaigns : public GroupTypes {
protected:
    // The base fixture comes first because the battle files refer to its group types. The folder
    // must exist before the environment variable names it, and the path cache is cleared after
    // that change so that no lookup from an earlier folder is used again.
    void SetUp() override {
        GroupTypes::SetUp();
        UseBattleFixtureTypes();
        ASSERT_TRUE(install_.Ok());
        ::setenv("QOVA_INSTALL_PATH", install_.Path().c_str(), 1);
        win::ClearPathCache();
        // Three battles on worlds 5, 9 and 7.
        Put("game\\battles\\a.btl", BattleOn("Carentan"));
        Put("game\\battles\\b.btl", BattleOn("Hill 108"));
        Put("game\\battles\\c.btl", BattleOn("Colleville"));
    }
    // Undoes SetUp in reverse. A campaign that a test left current is let go first, while the
    // group types and the installation path are still in place.
    void TearDown() override {
        QV_GameSystem::SetCurrentCampaign(nullptr);
        ::unsetenv("QOVA_INSTALL_PATH");
        win::ClearPathCache();
        GroupTypes::TearDown();
    }
    // Writes or replaces one file below the installation folder, making its parent folders. Paths
    // come in the game's backslash form and are turned to slashes for the host's file system.
    // Clearing the cache each time lets a test rewrite the same name and load the new text. A
    // failed ASSERT here leaves only Put, not the test that called it.
    void Put(const std::string& path, const std::string& text) {
        std::string real = path;
        for (char& c : real) c = c == '\\' ? '/' : c;
        std::filesystem::create_directories(install_.Path() / std::filesystem::path(real).parent_path());
        ASSERT_TRUE(win::WriteFileSafely(install_.File(real), text.data(), text.size()));
        win::ClearPathCache();
    }
    // Operation one: Colleville (7), played again on a draw, then Hill 108
    // (9); operation two: Carentan (5); the campaign of both.
    void PutTwoOperations() {
    // From entry 0, outcome 2 leads back to entry 0 and outcome 0 on to entry 1. Outcomes 1, 3 and
    // 4 have no link there and end the operation, as does any outcome at entry 1.
    Put("game\\operations\\one.op",
        OperationText(2, {Entry(0, "game\\battles\\c.btl", "LINK_0 = 1\r\nLINK_2 = 0\r\n"),
                          Entry(1, "game\\battles\\b.btl")}));
    Put("game\\operations\\two.op", OperationText(1, {Entry(0, "game\\battles\\a.btl")}));
    Put("game\\campaigns\\t.cpn", CampaignText(2, {"game\\operations\\one.op", "game\\operations\\two.op"}));
    }
    // Each call overwrites the same t.op and reads it anew, so operations from earlier calls share
    // no progress with it. The result is null when the file is refused; callers assert on it
    // before use.
    Ref<Operation> Op(const std::string& text) {
        Put("game\\operations\\t.op", text);
        win::DebugOutputCapture quiet;
        return Ref<Operation>(Operation::ReadFile(String("game\\operations\\t.op"), 1));
    }
    TempFolder install_;
};

// --- Operations ------------------------------------------------------------

TEST_F(Campaigns, OperationFilesGiveTheirEntriesInOrderOrAreRefusedWithTheReason) {
    const std::string a = "game\\battles\\a.btl", b = "game\\battles\\b.btl", c = "game\\battles\\c.btl";
    // a.btl again, by its absolute path.
    std::string absolute = install_.File("game/battles/a.btl");
    // With backslashes the path has the form the game's files use, and it still names a file that
    // exists, so the refusal can come only from the path being absolute.
    for (char& ch : absolute) ch = ch == '/' ? '\\' : ch;
    // Both link sets cover the five outcomes and leave no way out. Given to entry 0, the first
    // replays it for ever; the second sends each outcome to entry 1, and given to entry 1 it loops
    // there.
    const std::string all = "LINK_0 = 0\r\nLINK_1 = 0\r\nLINK_2 = 0\r\nLINK_3 = 0\r\nLINK_4 = 0\r\n";
    const std::string allToOne = "LINK_0 = 1\r\nLINK_1 = 1\r\nLINK_2 = 1\r\nLINK_3 = 1\r\nLINK_4 = 1\r\n";
    // One file text and what reading it must give: the world index of each entry in file order, or
    // no worlds and the exact reason for the refusal.
    struct Case {
        const char* what;
        std::string text;
        std::vector<int> worlds;  // empty: refused
        std::string fault;
    };
    // The loop cases turn on whether play from entry 0 can always still reach -1. In the loop with
    // a way out, entry 1 has no LINK_4, so outcome 4 ends it. In the trap, entry 0 can end on
    // outcome 0, but a draw goes to 1, then 2, then 1 again, so the fault names BATTLE_1, not
    // BATTLE_0. A loop that entry 0 never leads to is accepted.
    const Case cases[] = {
        {"no battles", OperationText(0, {Entry(0, a)}), {}, "NUMBER_OF_BATTLES is missing or below 1"},
        {"no count", "[BATTLES]\r\n" + Entry(0, a), {}, "NUMBER_OF_BATTLES is missing or below 1"},
        {"no BATTLES section", Entry(0, a), {}, "the BATTLES section is missing"},
        {"one", OperationText(1, {Entry(0, a)}), {5}, ""},
        {"three in order", OperationText(3, {Entry(0, a, "LINK_0 = 1\r\n"), Entry(1, b, "LINK_0 = 2\r\n"), Entry(2, c)}),
         {5, 9, 7}, ""},
        // Leaving an entry out would move every link past it to another
        // battle.
        {"a missing section", OperationText(3, {Entry(0, a), Entry(2, b)}), {}, "BATTLE_1: the section is missing"},
        {"an unreadable battle", OperationText(2, {Entry(0, "game\\battles\\none.btl"), Entry(1, c)}), {},
         "BATTLE_0: the battle file \"game\\battles\\none.btl\" cannot be read or is invalid"},
        {"an empty FILENAME", OperationText(2, {Entry(0, a), Entry(1, "")}), {}, "BATTLE_1: FILENAME is missing or empty"},
        // It names a.btl, but a path that climbs is not opened.
        {"a climbing path", OperationText(2, {Entry(0, a), Entry(1, "game\\..\\game\\battles\\a.btl")}), {},
         "BATTLE_1: FILENAME \"game\\..\\game\\battles\\a.btl\" is not a path inside the installation"},
        {"an absolute path", OperationText(1, {Entry(0, absolute)}), {},
         "BATTLE_0: FILENAME \"" + absolute + "\" is not a path inside the installation"},
        {"a link past the entries", OperationText(2, {Entry(0, a, "LINK_3 = 7\r\n"), Entry(1, b)}), {},
         "BATTLE_0: LINK_3 7 names no battle (0 to 1, or -1 for the end)"},
        // A count past the sections ends at the first one missing.
        {"more battles than sections", OperationText(10001, {Entry(0, a)}), {}, "BATTLE_1: the section is missing"},
        // Links may lead back, so long as a way out remains.
        {"a loop with a way out",
         OperationText(2, {Entry(0, a, allToOne), Entry(1, b, "LINK_0 = 0\r\nLINK_1 = 0\r\nLINK_2 = 0\r\nLINK_3 = 0\r\n")}),
         {5, 9}, ""},
        {"a battle that replays for ever", OperationText(1, {Entry(0, a, all)}), {},
         "BATTLE_0: its links loop and never reach the end (-1)"},
        {"two battles that lead to each other", OperationText(2, {Entry(0, a, allToOne), Entry(1, b, all)}), {},
         "BATTLE_0: its links loop and never reach the end (-1)"},
        // Entry 0 can end, but a draw leads into a loop that cannot.
        {"a trap behind a draw",
         OperationText(3, {Entry(0, a, "LINK_2 = 1\r\n"), Entry(1, b, "LINK_0 = 2\r\nLINK_1 = 2\r\nLINK_2 = 2\r\nLINK_3 = 2\r\nLINK_4 = 2\r\n"),
                           Entry(2, c, allToOne)}),
         {}, "BATTLE_1: its links loop and never reach the end (-1)"},
        // No play reaches entry 1.
        {"a loop nothing leads to", OperationText(2, {Entry(0, a), Entry(1, b, allToOne)}), {5, 9}, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Put("game\\operations\\t.op", k.text);
        // A marker value: the reader must overwrite it with the reason on a refusal and leave it
        // alone on success, which is checked further down.
        std::string fault = "untouched";
        // Declared inside the loop so that each case searches only its own log. A capture shared
        // by the cases could find the message of an earlier one.
        win::DebugOutputCapture log;
        Ref<Operation> op(Operation::ReadFile(String("game\\operations\\t.op"), 1, &fault));
        if (k.worlds.empty()) {
            EXPECT_FALSE(op);
            EXPECT_EQ(fault, k.fault);
            // The game refuses it whole, with the reason in its log.
            EXPECT_FALSE(Ref<Campaign>(Campaign::LoadOperation(String("game\\operations\\t.op"), 1)));
            // Searches for the line instead of comparing the whole log, since the direct read
            // above runs under the same capture and may write lines of its own.
            EXPECT_NE(log.Text().find("GS Warning: File \"game\\operations\\t.op\" cannot be played: " + k.fault + "\n"),
                      std::string::npos)
                << log.Text();
            continue;
        }
        ASSERT_TRUE(op);
        EXPECT_EQ(fault, "untouched");
        // This has to be an ASSERT: the loop below indexes the expected worlds by entry, and a
        // longer operation would run past their end.
        ASSERT_EQ(op->GetBattleCount(), static_cast<int>(k.worlds.size()));
        for (int i = 0; i < op->GetBattleCount(); ++i) EXPECT_EQ(op->GetBattle(i)->GetWorldIndex(), k.worlds[size_t(i)]);
        // A freshly read operation stands on entry 0 with nothing played, and carries the path and
        // the mode it was read with.
        EXPECT_EQ(op->GetCurrentEntry(), 0);
        EXPECT_TRUE(op->IsAtStart());
        EXPECT_EQ(Narrow(op->GetFileName()), "game\\operations\\t.op");
        EXPECT_EQ(op->GetGameMode(), 1);
    }
}

// Plays lists of outcomes through a two-battle operation and checks where it stands. Entry 0 links
// to 1, -1, 1, -1 and 0 for outcomes 0 to 4, and entry 1 links nowhere. So {4, 4, 0} goes 0, 0, 0,
// 1, and {0, 2} goes 0, 1, end.
TEST_F(Campaigns, OutcomesFollowTheLinks) {
    const std::string two = OperationText(
        2, {Entry(0, "game\\battles\\a.btl", "LINK_0 = 1\r\nLINK_2 = 1\r\nLINK_3 = -5\r\nLINK_4 = 0\r\n"),
            Entry(1, "game\\battles\\b.btl")});
    struct Case {
        std::vector<int> outcomes;
        int entry;  // after them
        int world;
    };
    const Case cases[] = {
        {{}, 0, 5},
        {{0}, 1, 9},
        {{4}, 0, 5},        // played again
        {{4, 4, 0}, 1, 9},
        {{1}, -1, -1},      // no LINK_1: the operation ends
        {{3}, -1, -1},      // LINK_3 below -1 reads as -1
        {{0, 2}, -1, -1},
    };
    for (const Case& c : cases) {
        // Read again for each case because ApplyResult changes the operation itself.
        Ref<Operation> op = Op(two);
        ASSERT_TRUE(op);
        for (int outcome : c.outcomes) op->ApplyResult(outcome);
        SCOPED_TRACE(testing::PrintToString(c.outcomes));
        EXPECT_EQ(op->GetCurrentEntry(), c.entry);
        EXPECT_EQ(op->IsFinished(), c.entry == -1);
        // Being at the start means that no result has been applied, not that play stands on entry
        // 0: after {4} the entry is 0 again, yet this is false.
        EXPECT_EQ(op->IsAtStart(), c.outcomes.empty());
        EXPECT_EQ(op->GetWorldIndex(), c.world);
        EXPECT_EQ(Narrow(op->GetBattleFileName()),
                  c.entry == 0 ? "game\\battles\\a.btl" : c.entry == 1 ? "game\\battles\\b.btl" : "");
    }

    // A one-battle operation ends on any outcome.
    for (int outcome = 0; outcome < 5; ++outcome) {
        Ref<Operation> one = Op(OperationText(1, {Entry(0, "game\\battles\\c.btl")}));
        ASSERT_TRUE(one);
        one->ApplyResult(outcome);
        EXPECT_TRUE(one->IsFinished()) << outcome;
    }
    // WrapBattle makes an operation straight from a battle file, with no operation file. Its one
    // entry has no links, so even a draw ends it, and a battle that cannot be read gives null.
    Ref<Operation> wrapped(Operation::WrapBattle(String("game\\battles\\c.btl"), 0));
    ASSERT_TRUE(wrapped);
    EXPECT_EQ(wrapped->GetBattleCount(), 1);
    wrapped->ApplyResult(2);
    EXPECT_TRUE(wrapped->IsFinished());
    EXPECT_EQ(Operation::WrapBattle(String("game\\battles\\none.btl"), 0), nullptr);
}

// Once the current entry is -1 there is no battle to ask, so the queries about it must answer
// fixed defaults rather than reach for an entry. The entries themselves stay, and the battle count
// is still 1.
TEST_F(Campaigns, AFinishedOperationOnlyClearsItsFlagAndAnswersTheDefaults) {
    Ref<Operation> op(Operation::WrapBattle(String("game\\battles\\a.btl"), 0));
    ASSERT_TRUE(op);
    // Checked before the end so that the zeros further down are known to come from finishing and
    // not from a battle that had no points or controls to begin with.
    EXPECT_EQ(op->GetPurchasePoints(1), 150);
    EXPECT_EQ(op->GetControlCount(), 3);
    op->ApplyResult(0);
    ASSERT_TRUE(op->IsFinished());
    // A stored finished operation keeps its flag cleared by the result.
    Ref<Operation> again(Operation::WrapBattle(String("game\\battles\\a.btl"), 0));
    again->ApplyResult(0);
    // A result after the end must follow no link: there is no entry to read one from, and the
    // operation stays finished.
    again->ApplyResult(3);
    EXPECT_TRUE(again->IsFinished());
    EXPECT_FALSE(again->IsAtStart());
    EXPECT_EQ(again->GetBattleCount(), 1);

    EXPECT_EQ(op->GetWorldIndex(), -1);
    EXPECT_EQ(Narrow(op->GetWorldName()), "");
    EXPECT_EQ(Narrow(op->GetWorldFile()), "");
    EXPECT_EQ(Narrow(op->GetBattleFileName()), "");
    EXPECT_EQ(op->GetGroupList(0).GetTotalCount(), 0);
    EXPECT_EQ(op->GetPurchasePoints(1), 0);
    EXPECT_EQ(op->GetControlCount(), 0);
    // Index 0 is asked for although the counts are 0, so these calls must check it themselves. The
    // two defaults differ: a control location has -1 in its last field, a victory location in its
    // first two.
    EXPECT_EQ(op->GetControl(0), (ControlLocation{0, 0, 0, -1}));
    EXPECT_EQ(op->GetVictoryLocationCount(), 0);
    EXPECT_EQ(op->GetVictoryLocationValue(0), (LocationValue{-1, -1, 0}));
    EXPECT_EQ(Narrow(op->GetBriefingText(0)), "");
    EXPECT_EQ(Narrow(op->GetVictoryText(0, 0)), "");
}

// --- Campaigns --------------------------------------------------------------

TEST_F(Campaigns, CampaignFilesGiveTheirOperationsOrAreRefusedWithTheReason) {
    Put("game\\operations\\one.op", OperationText(1, {Entry(0, "game\\battles\\a.btl")}));
    Put("game\\operations\\two.op", OperationText(1, {Entry(0, "game\\battles\\b.btl")}));
    // Readable, but refused by the operation reader, which sets it apart from none.op, which does
    // not exist. The two must give different reasons.
    Put("game\\operations\\bad.op", OperationText(0, {}));
    struct Case {
        const char* what;
        std::string text;
        int operations;  // -1: no campaign
        std::string fault;
    };
    const std::string one = "game\\operations\\one.op", two = "game\\operations\\two.op";
    // One bad operation refuses the whole campaign, even with good ones on both sides of it. For
    // an operation that was opened but is invalid, the reason is the campaign's prefix with the
    // number and path, followed by the operation's own reason.
    const Case cases[] = {
        {"none", CampaignText(0, {one}), -1, "NUMBER_OF_OPERATIONS is missing or below 1"},
        {"one", CampaignText(1, {one}), 1, ""},
        {"two", CampaignText(2, {one, two}), 2, ""},
        {"OPERATION_1 unreadable", CampaignText(3, {one, "game\\operations\\none.op", two}), -1,
         "OPERATION_1 \"game\\operations\\none.op\": the file cannot be read"},
        {"OPERATION_1 invalid", CampaignText(3, {one, "game\\operations\\bad.op", two}), -1,
         "OPERATION_1 \"game\\operations\\bad.op\": NUMBER_OF_BATTLES is missing or below 1"},
        {"OPERATION_1 missing", CampaignText(3, {one, "", two}), -1, "OPERATION_1 is missing or empty"},
        {"a climbing path", CampaignText(2, {one, "game\\..\\game\\operations\\one.op"}), -1,
         "OPERATION_1 \"game\\..\\game\\operations\\one.op\" is not a path inside the installation"},
        {"no section", "NUMBER_OF_OPERATIONS = 1\r\n", -1, "the OPERATIONS section is missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Put("game\\campaigns\\t.cpn", c.text);
        win::DebugOutputCapture quiet;
        // Starts empty and is compared in both outcomes: a campaign that loads must leave it
        // empty, and one that is refused must give exactly the expected reason.
        std::string fault;
        Ref<Campaign> campaign(Campaign::LoadCampaign(String("game\\campaigns\\t.cpn"), 2, &fault));
        EXPECT_EQ(fault, c.fault);
        if (c.operations < 0) {
            EXPECT_FALSE(campaign);
            continue;
        }
        ASSERT_TRUE(campaign);
        EXPECT_EQ(campaign->GetOperationCount(), c.operations);
        EXPECT_EQ(campaign->GetCurrentOperation(), 0);
        EXPECT_TRUE(campaign->IsAtStart());
        // The campaigns that load here all begin with one.op, whose battle is a.btl on world 5.
        EXPECT_EQ(campaign->GetWorldIndex(), 5);
    }
    // The fault pointer may be left out; a file that is not there still gives null.
    EXPECT_EQ(Campaign::LoadCampaign(String("game\\campaigns\\none.cpn"), 2), nullptr);
}

// LoadBattle wraps the file in an operation and that in a campaign, and all three levels carry the
// same file name, hence the three equal entries in the list. The queries about a battle pass
// through both levels to it.
TEST_F(Campaigns, ABattleFileIsACampaignOfOneBattleListedThreeTimes) {
    Ref<Campaign> campaign(Campaign::LoadBattle(String("game\\battles\\c.btl"), 0));
    ASSERT_TRUE(campaign);
    EXPECT_EQ(campaign->GetOperationCount(), 1);
    EXPECT_EQ(campaign->GetOperation(0)->GetBattleCount(), 1);
    EXPECT_TRUE(campaign->IsSingleBattle());
    EXPECT_EQ(campaign->GetFileList(), (std::vector<String>(3, String("game\\battles\\c.btl"))));
    EXPECT_EQ(Narrow(campaign->GetBattleFileName()), "game\\battles\\c.btl");
    EXPECT_EQ(campaign->GetWorldFileLower(), "colleville.wld");
    EXPECT_EQ(Narrow(campaign->GetBriefingText(1)), "Hold the bridge.");
    EXPECT_EQ(Narrow(campaign->GetVictoryText(1, 0)), "B1 major defeat");
    // The result is kept under the world just played, 7, before play moves on. The one battle has
    // no link, so operation and campaign end together.
    campaign->ApplyResult(3);
    EXPECT_TRUE(campaign->IsFinished());
    EXPECT_EQ(campaign->GetWorldResult(7), 3);
    EXPECT_EQ(Narrow(campaign->GetBattleFileName()), "");
    EXPECT_EQ(campaign->GetWorldIndex(), -1);

    // The reason is not asked for here, just that nothing loads: a battle file has no BATTLES
    // section to read entries from.
    Ref<Campaign> op(Campaign::LoadOperation(String("game\\battles\\c.btl"), 1));
    EXPECT_FALSE(op) << "a battle file is no operation file";
    EXPECT_EQ(Campaign::LoadBattle(String("game\\battles\\none.btl"), 0), nullptr);
}

// Plays the campaign of two operations to its end and follows three things at once: the position,
// the two start flags and the result kept for each world.
TEST_F(Campaigns, ResultsMoveThroughOperationsAndAreKeptPerWorld) {
    PutTwoOperations();
    Ref<Campaign> campaign(Campaign::LoadCampaign(String("game\\campaigns\\t.cpn"), 2));
    ASSERT_TRUE(campaign);
    // The list runs in depth: the campaign file, then each operation's file followed by the files
    // of its battles in entry order.
    EXPECT_EQ(campaign->GetFileList(),
              (std::vector<String>{String("game\\campaigns\\t.cpn"), String("game\\operations\\one.op"),
                                   String("game\\battles\\c.btl"), String("game\\battles\\b.btl"),
                                   String("game\\operations\\two.op"), String("game\\battles\\a.btl")}));
    EXPECT_TRUE(campaign->IsOperationAtStart());
    EXPECT_EQ(campaign->GetWorldResult(7), -1);
    // A draw follows LINK_2 back to the same battle. The position is unchanged, but both start
    // flags are now cleared.
    campaign->ApplyResult(2);
    EXPECT_EQ(campaign->GetWorldResult(7), 2);
    EXPECT_EQ(campaign->GetWorldIndex(), 7);
    EXPECT_FALSE(campaign->IsAtStart());
    EXPECT_FALSE(campaign->IsOperationAtStart());
    campaign->ApplyResult(0);  // Colleville again, won: on to Hill 108
    EXPECT_EQ(campaign->GetWorldResult(7), 0);
    EXPECT_EQ(campaign->GetWorldIndex(), 9);
    // Operation one's last battle ends: the next query is operation two's.
    campaign->ApplyResult(4);
    EXPECT_EQ(campaign->GetCurrentOperation(), 1);
    EXPECT_EQ(campaign->GetWorldIndex(), 5);
    EXPECT_EQ(Narrow(campaign->GetBattleFileName()), "game\\battles\\a.btl");
    EXPECT_EQ(Narrow(campaign->GetOperationFileName()), "game\\operations\\two.op");
    // This flag belongs to the operation now current, and operation two has had no result yet. It
    // is true again although the campaign itself is long past its start.
    EXPECT_TRUE(campaign->IsOperationAtStart());
    EXPECT_EQ(campaign->GetWorldResult(9), 4);
    EXPECT_EQ(campaign->GetWorldResult(5), -1) << "never played";
    campaign->ApplyResult(1);
    EXPECT_TRUE(campaign->IsFinished());
    // A finished campaign has no current operation, so the answer is false and not that of the
    // last one played.
    EXPECT_FALSE(campaign->IsOperationAtStart());
    EXPECT_EQ(campaign->GetWorldResult(5), 1);
    // Finished: recorded under -1, nothing else moves.
    campaign->ApplyResult(3);
    // World 7 shows 0 and not 2, because the win replaced the draw. The 3 lands under -1, which is
    // what GetWorldIndex answers once nothing is left to play.
    EXPECT_EQ(campaign->GetWorldResults(),
              (std::map<int32_t, int32_t>{{-1, 3}, {5, 1}, {7, 0}, {9, 4}}));
    EXPECT_TRUE(campaign->IsFinished());

    // A later outcome on the same world replaces the earlier one.
    Ref<Campaign> again(Campaign::LoadOperation(String("game\\operations\\one.op"), 1));
    ASSERT_TRUE(again);
    // A campaign made from an operation file takes that file's name too, so the list is one.op,
    // one.op and the two battles.
    EXPECT_EQ(again->GetFileList().size(), 4u) << "the operation file twice";
    again->ApplyResult(2);
    again->ApplyResult(4);
    EXPECT_EQ(again->GetWorldResult(7), 4);
    EXPECT_TRUE(again->IsFinished());
}

TEST_F(Campaigns, TheCurrentCampaignHoldsItsOwnReference) {
    // Both come back without a reference held for the caller: the count of the first is 1 once it
    // is current, and that one belongs to the current campaign.
    Campaign* first = Campaign::LoadBattle(String("game\\battles\\a.btl"), 0);
    Campaign* second = Campaign::LoadBattle(String("game\\battles\\b.btl"), 0);
    ASSERT_TRUE(first && second);
    // The test's own reference. It keeps the second campaign alive when the current one is set to
    // null below, so its count can still be read.
    second->AddRef();
    QV_GameSystem::SetCurrentCampaign(first);
    EXPECT_EQ(first->GetRefCount(), 1);
    // Setting the same campaign again must not release its last reference before taking a new one,
    // or the object would be gone in between.
    QV_GameSystem::SetCurrentCampaign(first);
    EXPECT_EQ(first->GetRefCount(), 1);
    // The first campaign loses its only reference here, so its pointer must not be used from this
    // line on. The second then counts two: the test's and the current campaign's.
    QV_GameSystem::SetCurrentCampaign(second);
    EXPECT_EQ(QV_GameSystem::TheCampaign, second);
    EXPECT_EQ(second->GetRefCount(), 2);
    QV_GameSystem::SetCurrentCampaign(nullptr);
    EXPECT_EQ(second->GetRefCount(), 1);
    second->Release();
}

// --- Checksums ---------------------------------------------------------------

TEST_F(Campaigns, EveryFileCountsOnceSoASharedBattleFileIsNotCancelledOut) {
    const std::string op1 = OperationText(1, {Entry(0, "game\\battles\\a.btl")});
    // The extra line keeps the two operation texts apart. Were they equal, their XORs would cancel
    // and the expected value could not show that both files count; with it they differ by 0x4D.
    const std::string op2 = OperationText(1, {Entry(0, "game\\battles\\a.btl")}) + "# the second\r\n";
    const std::string cpn = CampaignText(2, {"game\\operations\\one.op", "game\\operations\\two.op"});
    Put("game\\operations\\one.op", op1);
    Put("game\\operations\\two.op", op2);
    Put("game\\campaigns\\t.cpn", cpn);
    const std::string battle = BattleOn("Carentan");
    bool loaded = false;
    // Both operations use a.btl, yet its XOR appears once in the expected value. Counted once per
    // operation it would cancel out.
    EXPECT_EQ(QV_GameSystem::ChecksumCampaignFile(String("game\\campaigns\\t.cpn"), &loaded),
              XorOf(cpn) ^ XorOf(op1) ^ XorOf(op2) ^ XorOf(battle));
    EXPECT_TRUE(loaded);
    const uint8_t before = QV_GameSystem::ChecksumCampaignFile(String("game\\campaigns\\t.cpn"));
    std::string changed = battle;
    // A change of one letter's case flips bit 0x20 of one byte, so the battle's XOR must change by
    // 0x20, and the campaign's checksum with it. The fixture text has to contain this phrase, as
    // the position found is used directly.
    changed[changed.find("Take the bridge")] = 't';
    Put("game\\battles\\a.btl", changed);
    EXPECT_NE(QV_GameSystem::ChecksumCampaignFile(String("game\\campaigns\\t.cpn")), before);

    // An operation file counts itself and its battles; a battle file itself.
    EXPECT_EQ(QV_GameSystem::ChecksumOperationFile(String("game\\operations\\one.op")), XorOf(op1) ^ XorOf(changed));
    EXPECT_EQ(QV_GameSystem::ChecksumBattleFile(String("game\\battles\\a.btl")), XorOf(changed));
    // Two spellings of one file are one file.
    Put("game\\operations\\two.op", OperationText(2, {Entry(0, "game\\battles\\a.btl"), Entry(1, "GAME\\Battles\\A.btl")}));
    // The two entries differ only in upper and lower case and name one file. Counted as two, its
    // bytes would cancel and leave the operation file's XOR alone.
    EXPECT_EQ(QV_GameSystem::ChecksumOperationFile(String("game\\operations\\two.op")),
              XorOf(OperationText(2, {Entry(0, "game\\battles\\a.btl"), Entry(1, "GAME\\Battles\\A.btl")})) ^
                  XorOf(changed));
}

// A checksum of 0 is also what a file that cannot be loaded gives, so the returned number cannot
// tell the two apart; the loaded flag does.
TEST_F(Campaigns, AFileWhoseBytesCancelOutLoadsAndSaysSo) {
    std::string text = BattleOn("Carentan") + "#";
    // Picks the byte that brings the whole text to 0 once "\r\n" follows. '\r' ^ '\n' is 0x07, so
    // a text with XOR 0x52 needs 0x55: 0x52 ^ 0x55 ^ 0x07 is 0.
    char last = static_cast<char>(XorOf(text) ^ '\r' ^ '\n');
    // A line break here would end the "#" line early, and a zero byte has no place in the text.
    // Adding 'a' shifts the candidate by 0x61, so '\n' becomes 0x6B, '\r' 0x6C and 0 becomes 0x61;
    // one round is therefore enough.
    while (last == '\n' || last == '\r' || last == 0) {
        text += 'a';
        last = static_cast<char>(XorOf(text) ^ '\r' ^ '\n');
    }
    text += std::string(1, last) + "\r\n";
    ASSERT_EQ(XorOf(text), 0);
    Put("game\\battles\\zero.btl", text);
    bool loaded = false;
    EXPECT_EQ(QV_GameSystem::ChecksumBattleFile(String("game\\battles\\zero.btl"), &loaded), 0);
    EXPECT_TRUE(loaded);
    // The flag is still true from the call before, so it reads false afterwards only if the
    // failing call writes it.
    EXPECT_EQ(QV_GameSystem::ChecksumBattleFile(String("game\\battles\\none.btl"), &loaded), 0);
    EXPECT_FALSE(loaded);
    EXPECT_EQ(QV_GameSystem::ChecksumOperationFile(String("game\\battles\\none.op"), &loaded), 0);
    EXPECT_FALSE(loaded);
    EXPECT_EQ(QV_GameSystem::ChecksumCampaignFile(String("game\\battles\\none.cpn"), &loaded), 0);
    EXPECT_FALSE(loaded);
}

// --- Stored forms -------------------------------------------------------------

TEST_F(Campaigns, AStoredCampaignReadsBackWithItsProgressResultsAndFileList) {
    PutTwoOperations();
    Ref<Campaign> campaign(Campaign::LoadCampaign(String("game\\campaigns\\t.cpn"), 2));
    ASSERT_TRUE(campaign);
    // A draw and then a win leave the campaign midway: operation one on entry 1, world 7 with
    // result 0, operation two untouched.
    campaign->ApplyResult(2);
    campaign->ApplyResult(0);
    const Bytes bytes = Written(campaign.Get());
    // The size the campaign reports must match what is written to the byte; an archive of this one
    // object adds nothing of its own.
    EXPECT_EQ(campaign->GetStreamSize(), static_cast<int32_t>(bytes.size()));
    Ref<Campaign> back = ReadCampaign(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(Narrow(back->GetFileName()), "game\\campaigns\\t.cpn");
    EXPECT_EQ(back->GetGameMode(), 2);
    EXPECT_EQ(back->GetCurrentOperation(), 0);
    EXPECT_EQ(back->GetOperation(0)->GetCurrentEntry(), 1);
    EXPECT_FALSE(back->IsAtStart());
    EXPECT_FALSE(back->IsOperationAtStart());
    // The start flag is stored for each operation: the first has been played, the second has not.
    EXPECT_TRUE(back->GetOperation(1)->IsAtStart());
    EXPECT_EQ(back->GetWorldResults(), campaign->GetWorldResults());
    EXPECT_EQ(back->GetFileList(), campaign->GetFileList());
    EXPECT_EQ(back->GetWorldIndex(), 9);
    EXPECT_EQ(Narrow(back->GetBattleFileName()), "game\\battles\\b.btl");
    EXPECT_EQ(back->GetControlCount(), campaign->GetControlCount());
    EXPECT_EQ(back->GetVictoryLocationValue(0), campaign->GetVictoryLocationValue(0));
    EXPECT_EQ(Narrow(back->GetVictoryText(0, 3)), "A0 minor defeat");
    EXPECT_EQ(Written(back.Get()), bytes);
    // It plays on the same way.
    back->ApplyResult(3);
    // Entry 1 has no links, so outcome 3 ends operation one and both campaigns move to operation
    // two on world 5. Comparing the bytes afterwards also covers the results and flags.
    campaign->ApplyResult(3);
    EXPECT_EQ(back->GetWorldIndex(), campaign->GetWorldIndex());
    EXPECT_EQ(Written(back.Get()), Written(campaign.Get()));

    // The first campaign of a save game; AddToArchive takes no null.
    Archive save;
    EXPECT_FALSE(QV_GameSystem::AddToArchive(save, nullptr));
    // An object that is no campaign is put in first, so the search has to pass over it: it finds
    // null while the battle is alone, and afterwards the campaign added earlier of the two.
    Ref<Battle> battle(new Battle());
    EXPECT_TRUE(QV_GameSystem::AddToArchive(save, battle.Get()));
    EXPECT_EQ(QV_GameSystem::FindCampaignInArchive(save), nullptr);
    EXPECT_TRUE(QV_GameSystem::AddToArchive(save, campaign.Get()));
    EXPECT_TRUE(QV_GameSystem::AddToArchive(save, back.Get()));
    EXPECT_EQ(QV_GameSystem::FindCampaignInArchive(save), campaign.Get());
}

// A campaign of one operation with no entries, both written by hand.
Bytes HandStoredCampaign(int32_t current = 0, const std::string& nested = "Operation", int32_t entry = -1) {
    // Writes the fields in stream order. The arguments replace the current operation, the class
    // name of the nested object and its current entry, which is how the damaged cases are made;
    // with the defaults the bytes read back.
    Bytes b;
    packet_bytes::Text(b, "Campaign");
    packet_bytes::Text(b, "");
    packet_bytes::Text(b, "c.cpn");
    packet_bytes::Int32(b, 2);
    packet_bytes::Int32(b, 1);  // operations
    packet_bytes::Text(b, nested);
    packet_bytes::Text(b, "");
    packet_bytes::Text(b, "o.op");
    packet_bytes::Int32(b, 1);
    packet_bytes::Int32(b, 0);  // entries
    // With no entries, -1 is the one value accepted here: the operation counts as finished.
    packet_bytes::Int32(b, entry);
    // The operation's start flag, cleared. The campaign has a flag of its own, set to 1 after the
    // current operation below.
    b.push_back(0);
    packet_bytes::Int32(b, current);
    b.push_back(1);
    // Two pairs of world and result follow: world 3 with 1 and world 7 with 4. They ascend by
    // world, the order in which a std::map is walked, so that writing the campaign again gives the
    // same bytes.
    packet_bytes::Int32(b, 2);  // world results
    packet_bytes::Int32(b, 3);
    packet_bytes::Int32(b, 1);
    packet_bytes::Int32(b, 7);
    packet_bytes::Int32(b, 4);
    return b;
}

TEST_F(Campaigns, AStoredCampaignWrittenByHandReads) {
    // These bytes do not come from the game's writer. A change of format made to reader and writer
    // alike would still pass a round trip, but not this test.
    const Bytes bytes = HandStoredCampaign();
    Ref<Campaign> campaign = ReadCampaign(bytes);
    ASSERT_TRUE(campaign);
    EXPECT_EQ(Narrow(campaign->GetFileName()), "c.cpn");
    EXPECT_EQ(campaign->GetOperationCount(), 1);
    EXPECT_EQ(Narrow(campaign->GetOperation(0)->GetFileName()), "o.op");
    EXPECT_TRUE(campaign->GetOperation(0)->IsFinished());
    EXPECT_TRUE(campaign->IsAtStart());
    EXPECT_EQ(campaign->GetWorldResult(3), 1);
    EXPECT_EQ(campaign->GetWorldResult(7), 4);
    EXPECT_EQ(campaign->GetWorldIndex(), -1);
    EXPECT_EQ(campaign->GetFileList(), (std::vector<String>{String("c.cpn"), String("o.op")}));
    EXPECT_EQ(campaign->GetStreamSize(), static_cast<int32_t>(bytes.size()));
    EXPECT_EQ(Written(campaign.Get()), bytes);
}

TEST_F(Campaigns, DamagedStoredCampaignsFailToRead) {
    // A current operation of -1 is valid and stands for a finished campaign, so the nearest bad
    // value below is -2.
    EXPECT_TRUE(ReadCampaign(HandStoredCampaign(-1)));
    struct Case {
        const char* what;
        Bytes bytes;
    };
    // Each case changes a single value of the bytes that read: an index out of range, a class name
    // that is unknown, or one that is known but is not an operation.
    const Case cases[] = {
        {"current operation 5 of 1", HandStoredCampaign(5)},
        {"current operation -2", HandStoredCampaign(-2)},
        {"an operation named otherwise", HandStoredCampaign(0, "Operatio")},
        {"a battle where an operation belongs", HandStoredCampaign(0, "Battle")},
        {"current entry 0 of none", HandStoredCampaign(0, "Operation", 0)},
    };
    for (const Case& c : cases) EXPECT_FALSE(ReadCampaign(c.bytes)) << c.what;

    // An operation whose link or nested battle is wrong, and every prefix of
    // a real save.
    Ref<Campaign> campaign(Campaign::LoadBattle(String("game\\battles\\a.btl"), 0));
    ASSERT_TRUE(campaign);
    const Bytes whole = Written(campaign.Get());
    // Stops one short of the full length, since the whole stream is valid. The empty prefix holds
    // no campaign and so gives null too.
    for (size_t n = 0; n < whole.size(); ++n)
        EXPECT_FALSE(ReadCampaign(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n)))) << n;
    const std::string stored(whole.begin(), whole.end());
    // The first link follows the battle; the battle's name follows "Battle".
    Bytes badName = whole;
    // Position 5 is the last letter, making the name "BattlX". The search minds upper and lower
    // case, so it passes over "battles" in the stored file names and lands on the class name.
    badName[stored.find("Battle") + 5] = 'X';
    EXPECT_FALSE(ReadCampaign(badName));
    Ref<Operation> op(Operation::WrapBattle(String("game\\battles\\a.btl"), 0));
    const Bytes opBytes = Written(op.Get());
    // Links start 25 bytes from the end: five links, current entry, flag.
    for (int32_t link : {1, -2}) {
        Bytes bad = opBytes;
        // Five links of 4 bytes, the current entry of 4 and a flag of 1 make 25, so this is the
        // position of the first link.
        const size_t at = bad.size() - 25;
        std::memcpy(&bad[at], &link, 4);
        Archive archive;
        EXPECT_FALSE(archive.FromBytes(bad.data(), static_cast<int32_t>(bad.size()), 0)) << link;
    }
}

// A save names its files; one that is there but is a device or a folder
// is opened by no reader, and the save is refused at once, as is one whose
// operation would loop for ever.
TEST_F(Campaigns, ASaveNamingADeviceAFolderOrAnEndlessLoopIsRefused) {
    std::filesystem::create_directories(install_.Path() / "game" / "operations" / "folder.op");
    // What the operation claims as its file, the link used for each outcome, and the fault
    // expected. gone.op does not exist, and a missing file is no fault; a link of 0 replays the
    // one battle for ever.
    struct Case {
        const char* operation;
        int32_t link;  // every link of the one entry
        std::string fault;
    };
    const Case cases[] = {
        {"game\\operations\\gone.op", -1, ""},
        {"/dev/zero", -1, "names \"/dev/zero\", which is not a regular file"},
        {"game\\operations\\folder.op", -1, "names \"game\\operations\\folder.op\", which is not a regular file"},
        {"game\\operations\\gone.op", 0,
         "OPERATION_0 \"game\\operations\\gone.op\": BATTLE_0: its links loop and never reach the end (-1)"},
    };
    Ref<Battle> battle(Battle::ReadFile(String("game\\battles\\a.btl"), 1));
    ASSERT_TRUE(battle);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        // Put together by hand, because the file loaders would refuse these names and this loop.
        // At both levels the parts are appended before Start is called.
        Ref<Operation> op(new Operation(String(c.operation), 1));
        op->AppendEntry(battle.Get(), {c.link, c.link, c.link, c.link, c.link});
        op->Start();
        Ref<Campaign> campaign(new Campaign(String("game\\operations\\gone.op"), 1));
        campaign->AppendOperation(op.Get());
        campaign->Start();
        Ref<Campaign> back = ReadCampaign(Written(campaign.Get()));
        // Reading succeeds in the refused cases as well: a link of 0 is in range and a file name
        // is just text. The fault comes from SavedCampaignFault, so whoever reads a save has to
        // ask it too.
        ASSERT_TRUE(back);
        EXPECT_EQ(QV_GameSystem::SavedCampaignFault(*back), c.fault);
        // Reading every file it names ends: a device gives nothing.
        EXPECT_EQ(back->GetChecksum(), battle->GetChecksum());
    }
}

// Operations and campaigns travel in save games only.
TEST_F(Campaigns, TheClassesAreSaveGameClasses) {
    // The reader makes objects from the class names in the stream, so both names must be
    // registered, and both classes must count as kinds of Scenario.
    for (const char* name : {"Operation", "Campaign"}) {
        ASSERT_NE(QV_Util::ClassFactory::Find(name), nullptr) << name;
        EXPECT_TRUE(QV_Util::ClassFactory::IsKindOf(name, &QV_GameSystem::Scenario::StaticClassInfo())) << name;
    }
    Ref<Campaign> campaign(Campaign::LoadBattle(String("game\\battles\\a.btl"), 0));
    EXPECT_EQ(Narrow(campaign->GetClassInfo()->GetParent()->GetClassName()), "Scenario");
}

}  // namespace
