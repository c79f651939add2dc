// Worlds, battle files and the stored battle: the world table, the battle
// file's section readers and their warnings, the queries with their shared
// defaults, the stored form and the file checksum.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "battle/battle_file.h"
#include "battle/world.h"
#include "battle_file_fixtures.h"
#include "core/archive.h"
#include "core/counted_ref.h"
#include "core/temp_folder.h"
#include "environment/parser.h"
#include "group_types_fixture.h"
#include "network/packet.h"
#include "network/packet_bytes.h"
#include "win/debug.h"
#include "win/file_writer.h"

namespace {

using QV_GameSystem::Battle;
using QV_GameSystem::ControlLocation;
using QV_GameSystem::LocationPosition;
using QV_GameSystem::LocationValue;
using QV_GameSystem::World;
using QV_Util::Archive;
using QV_Util::Ref;
using QV_Util::String;
using packet_bytes::Bytes;
namespace fx = battle_fixtures;

// Converts to bytes so that EXPECT_EQ compares with plain literals and prints both sides on a
// failure. A character outside ASCII comes out as its code-page byte, which is why a table row
// below expects "\x92" in a display name.
std::string Narrow(const String& s) { return s.GetNarrow(); }

// --- World table ---------------------------------------------------------

TEST(World, TheTableFindsTheFirstSpellingInTheFileNameWithoutCase) {
    // One path and the answers expected of a World made from it. The two FileName members are the
    // last path component alone; worldFile and coverFile keep the folders exactly as given,
    // forward slashes included.
    struct Case {
        const char* path;
        int32_t index;
        const char* name;
        const char* worldFileName;
        const char* worldFile;
        const char* coverFileName;
        const char* coverFile;
    };
    // Index -1 stands for no match, and the display name is then the file name without its
    // extension. A path without an extension gains ".wld", so "noon" gives "noon.wld" and
    // "noon.cov". The spellings searched for are not the display names: "st mere eglise" has no
    // full stop yet answers "St. Mere Eglise", and a plain apostrophe finds the name that is shown
    // with a curly one.
    const Case cases[] = {
        {"models\\world\\Carentan.wld", 5, "Carentan", "Carentan.wld", "models\\world\\Carentan.wld", "Carentan.cov",
         "models\\world\\Carentan.cov"},
        {"models\\world\\fox green beach.wld", 8, "Fox Green Beach", "fox green beach.wld",
         "models\\world\\fox green beach.wld", "fox green beach.cov", "models\\world\\fox green beach.cov"},
        {"noon", -1, "noon", "noon.wld", "noon.wld", "noon.cov", "noon.cov"},
        // A substring: extra words around the spelling still name the world.
        {"models/world/HILL 108 east.wld", 9, "Hill 108", "HILL 108 east.wld", "models/world/HILL 108 east.wld",
         "HILL 108 east.cov", "models/world/HILL 108 east.cov"},
        // Two spellings: the earlier entry of the table wins.
        {"Putot near Carentan.wld", 5, "Carentan", "Putot near Carentan.wld", "Putot near Carentan.wld",
         "Putot near Carentan.cov", "Putot near Carentan.cov"},
        // Only the file-name part counts, not the folders.
        {"Carentan\\maps\\noon.wld", -1, "noon", "noon.wld", "Carentan\\maps\\noon.wld", "noon.cov",
         "Carentan\\maps\\noon.cov"},
        {"maps\\L' abbaye blanche", 0, "l\x92 Abbaye Blanche", "L' abbaye blanche.wld", "maps\\L' abbaye blanche.wld",
         "L' abbaye blanche.cov", "maps\\L' abbaye blanche.cov"},
        {"st mere eglise.wld", 18, "St. Mere Eglise", "st mere eglise.wld", "st mere eglise.wld", "st mere eglise.cov",
         "st mere eglise.cov"},
        {"merderet", 40, "Merderet", "merderet.wld", "merderet.wld", "merderet.cov", "merderet.cov"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Ref<World> world(new World(String(c.path)));
        EXPECT_EQ(world->GetIndex(), c.index);
        // The static look-up must agree with the constructor, so a caller can learn the index
        // without making a World.
        EXPECT_EQ(World::FindIndex(String(c.path)), c.index);
        EXPECT_EQ(Narrow(world->GetName()), c.name);
        EXPECT_EQ(Narrow(world->GetWorldFileName()), c.worldFileName);
        EXPECT_EQ(Narrow(world->GetWorldFile()), c.worldFile);
        EXPECT_EQ(Narrow(world->GetCoverFileName()), c.coverFileName);
        EXPECT_EQ(Narrow(world->GetCoverFile()), c.coverFile);
    }
    // The display name holds the right single quotation mark itself.
    EXPECT_EQ(World(String("Abbaye")).GetIndex(), -1);
    // Position 1 is the character after the "l". The table above sees it only as the narrow byte
    // 0x92; this looks at the 16-bit unit itself, so a name stored with the raw byte value would
    // fail here.
    EXPECT_EQ(World(String("l' Abbaye Blanche")).GetName()[1], u'\u2019');
    EXPECT_EQ(Narrow(QV_GameSystem::GSDebugLogName()), "GSDebug.txt");
}

// The stored form of a World, built without the class under test: class name, object name, index.
// Each text is a four-byte length followed by its characters. The index is written as given, in
// range or not, so that the tests can also make streams that must be refused.
Bytes WorldBytes(const std::string& className, const std::string& name, int32_t index) {
    Bytes b;
    packet_bytes::Text(b, className);
    packet_bytes::Text(b, name);
    packet_bytes::Int32(b, index);
    return b;
}

// Objects read from bytes by the class factory; null when the stream fails.
template <class T>
Ref<T> ReadOne(const Bytes& bytes, bool* read = nullptr) {
    Archive archive;
    const bool ok = archive.FromBytes(bytes.data(), static_cast<int32_t>(bytes.size()), 0);
    // Reported before the checks below, so a caller can tell a stream that was refused from one
    // that was read but held something else. Both give a null Ref.
    if (read) *read = ok;
    // Exactly one object is wanted. An empty stream, or one with a second object after the first,
    // gives null even if the archive accepted it.
    if (!ok || archive.GetCount() != 1) return Ref<T>();
    QV_Util::Object* object = archive.GetObject(0);
    // The class comes from the name in the stream, not from T, so the kind is checked before the
    // static_cast; casting an object of another class would be undefined.
    if (!object->IsKindOf(&T::StaticClassInfo())) return Ref<T>();
    // The Ref is made while the archive is still alive, so the object has a holder of its own when
    // the local archive goes out of scope.
    return Ref<T>(static_cast<T*>(object));
}

// The opposite of ReadOne: stores one object and returns the stream. A failed write marks the test
// as failed but does not stop it, so the bytes returned may then be incomplete. Callers keep their
// own Ref to the object during the call.
Bytes Written(QV_Util::Object* object) {
    Archive archive;
    archive.Add(object);
    Bytes bytes;
    EXPECT_TRUE(archive.ToBytes(bytes));
    return bytes;
}

TEST(World, StoredWorldsKeepNameAndIndexAndRefuseIndicesOutsideTheTable) {
    Ref<World> world(new World(String("models\\world\\Carentan.wld")));
    const Bytes bytes = Written(world.Get());
    // "World", the name without its extension, the index.
    EXPECT_EQ(bytes, WorldBytes("World", "models\\world\\Carentan", 5));
    // A length and the 5 characters of "World", a length and the 21 of "models\world\Carentan",
    // then the index: 38 bytes. The class name counts towards the size.
    EXPECT_EQ(world->GetStreamSize(), 4 + 5 + 4 + 21 + 4);
    Ref<World> back = ReadOne<World>(bytes);
    ASSERT_TRUE(back);
    // World has a GetName of its own that hides the base one. The qualified call gives the stored
    // object name, a path without extension; the plain call two lines down gives the display name
    // from the table.
    EXPECT_EQ(Narrow(back->QV_Util::Object::GetName()), "models\\world\\Carentan");
    EXPECT_EQ(back->GetIndex(), 5);
    EXPECT_EQ(Narrow(back->GetName()), "Carentan");

    // A stored index names a display name; only -1 to 40 are read.
    for (int32_t index : {-1, 0, 40}) EXPECT_TRUE(ReadOne<World>(WorldBytes("World", "w", index))) << index;
    // -2 and 41 lie one step outside each end of the accepted range, and the largest int32 catches
    // a bound that is only checked after arithmetic.
    for (int32_t index : {-2, 41, 0x7fffffff}) EXPECT_FALSE(ReadOne<World>(WorldBytes("World", "w", index))) << index;
    // The stored index is what counts, not the name.
    Ref<World> putot = ReadOne<World>(WorldBytes("World", "models\\world\\noon", 39));
    // "noon" matches no spelling, so a reader that searched again by name would answer -1 here.
    // The index picks the display name, while the file names still come from the stored path:
    // "Putot" beside "noon.wld".
    ASSERT_TRUE(putot);
    EXPECT_EQ(Narrow(putot->GetName()), "Putot");
    EXPECT_EQ(Narrow(putot->GetWorldFileName()), "noon.wld");
}

// --- Battle files ----------------------------------------------------------

// A three-type group table (ids 1001, 1002, 13001 at 0, 1, 2) and a folder
// for the files.
class BattleFiles : public GroupTypes {
protected:
    // The base sets up the group table first and the battle types are put in after it. A failed
    // ASSERT in SetUp keeps the test body from running, so no test works without its folder.
    void SetUp() override {
        GroupTypes::SetUp();
        UseBattleFixtureTypes();
        ASSERT_TRUE(folder_.Ok());
    }

    // Writes the text to a new file and returns its path.
    std::string File(const std::string& text) {
        // The counter gives each text its own file, so a second Load in one test leaves the first
        // battle's file alone. That matters because GetChecksum goes back to the file long after
        // the battle was read. The size is passed on with the text, so a zero byte inside it
        // reaches the file.
        const std::string path = folder_.File("battle" + std::to_string(files_++) + ".btl");
        EXPECT_TRUE(win::WriteFileSafely(path, text.data(), text.size()));
        return path;
    }

    // The battle a text gives, with the warnings its reading left (the
    // parser's own notes on missing keys left out).
    Ref<Battle> Load(const std::string& text, std::string* warnings = nullptr, std::string* path = nullptr) {
        const std::string file = File(text);
        // Set before the read, since rows that expect a refusal still need the path to build the
        // warning they compare with.
        if (path) *path = file;
        // The capture has to be open before ReadFile runs, as it holds only what is put out during
        // its lifetime. It closes when Load returns, so captures of successive loads do not mix.
        win::DebugOutputCapture capture;
        // ReadFile hands the battle over with a reference count of 0, and this Ref takes the first
        // count. For a refused file it holds null.
        Ref<Battle> battle(Battle::ReadFile(String(file.c_str()), 0));
        if (warnings) *warnings = WarningLines(capture.Text());
        return battle;
    }

    // Copies from each "GS Warning" up to and including its newline, in the order put out.
    // Whatever stands before those words or on other lines is dropped, so the result can be
    // compared whole with strings joined from Warning and Invalid.
    static std::string WarningLines(const std::string& text) {
        std::string lines;
        for (size_t at = text.find("GS Warning"); at != std::string::npos; at = text.find("GS Warning", at + 1))
            lines += text.substr(at, text.find('\n', at) + 1 - at);
        return lines;
    }

    // The exact line a section reader leaves, with quotes and newline. The name passed in is also
    // the one Battle::Damage reports, which lets ReaderTable check both from one list.
    static std::string Warning(const char* what, const std::string& path) {
        return std::string("GS Warning: Failed to load ") + what + " in file \"" + path + "\"\n";
    }
    // The line for a battle whose sections were read but which as a whole cannot be played. It
    // follows the lines of the readers.
    static std::string Invalid(const std::string& path) { return "GS Warning: File \"" + path + "\" is invalid.\n"; }

    TempFolder folder_;
    // googletest makes a new fixture object for each test, so numbering starts again at 0 with
    // each one.
    int files_ = 0;
};

using Entries = std::vector<QAI::GroupListEntry>;

// Copies a list into a vector so that one EXPECT_EQ checks the number of entries, their order and
// their fields together. An entry starts with the type, as a position in the group table and not
// as an id, and then the count: {1, 2, 0} is two groups of id 1002.
Entries EntriesOf(const QAI::GroupList& list) {
    Entries out;
    for (int32_t i = 0; i < list.GetNumEntries(); ++i) out.push_back(list.GetEntry(i));
    return out;
}

TEST_F(BattleFiles, TheCompleteBattleAnswersFromEverySection) {
    std::string path;
    std::string warnings;
    Ref<Battle> battle = Load(fx::Changed({}), &warnings, &path);
    ASSERT_TRUE(battle);
    EXPECT_EQ(warnings, "");
    // One count means that the Ref in Load and its move or copy out are the only holders; a battle
    // handed over at count 1 would show 2 here and never be freed.
    EXPECT_EQ(battle->GetRefCount(), 1) << "handed over at count 0";
    EXPECT_EQ(Narrow(battle->GetFileName()), path);
    EXPECT_EQ(battle->GetGameMode(), 0);
    EXPECT_EQ(battle->GetWorldIndex(), 5);
    EXPECT_EQ(Narrow(battle->GetWorldName()), "Carentan");
    EXPECT_EQ(Narrow(battle->GetWorldFileName()), "Carentan.wld");
    EXPECT_EQ(Narrow(battle->GetWorldFile()), "models\\world\\Carentan.wld");
    EXPECT_EQ(Narrow(battle->GetCoverFileName()), "Carentan.cov");
    EXPECT_EQ(Narrow(battle->GetCoverFile()), "models\\world\\Carentan.cov");
    EXPECT_EQ(EntriesOf(battle->GetGroupList(0)), (Entries{{0, 1, 0}}));
    EXPECT_EQ(EntriesOf(battle->GetReserveList(0)), (Entries{{1, 2, 0}}));
    EXPECT_EQ(EntriesOf(battle->GetGroupList(1)), (Entries{{2, 1, 0}}));
    EXPECT_EQ(EntriesOf(battle->GetReserveList(1)), Entries{});
    EXPECT_EQ(battle->GetPurchasePoints(0), 100);
    EXPECT_EQ(battle->GetPurchasePoints(1), 150);
    // Grid cells: x and z truncated toward zero.
    ASSERT_EQ(battle->GetControlCount(), 3);
    // The fields are x, y, value and side, where y is the file's third coordinate. Locations of
    // side 0 come first and those of side 1 follow in the same array, so the index alone does not
    // tell the side.
    EXPECT_EQ(battle->GetControl(0), (ControlLocation{10, -3, 1, 0}));
    EXPECT_EQ(battle->GetControl(1), (ControlLocation{1, 2, 1, 0}));
    EXPECT_EQ(battle->GetControl(2), (ControlLocation{30, 31, 1, 1}));
    ASSERT_EQ(battle->GetVictoryLocationCount(), 1);
    EXPECT_EQ(battle->GetVictoryLocation(0), (LocationPosition{20, 21}));
    // Controller, control and points. The first two both start from the file's single CONTROL
    // value, here 2.
    EXPECT_EQ(battle->GetVictoryLocationValue(0), (LocationValue{2, 2, 50}));
    EXPECT_EQ(Narrow(battle->GetBriefingText(0)), "Take the bridge.");
    EXPECT_EQ(Narrow(battle->GetBriefingText(1)), "Hold the bridge.");
    // Outcomes on side 0's scale; side 1 reads its own texts the other way.
    const char* expected[2][5] = {
        {"A0 major victory", "A0 minor victory", "A0 draw", "A0 minor defeat", "A0 major defeat"},
        {"B1 major defeat", "B1 minor defeat", "B1 draw", "B1 minor victory", "B1 major victory"}};
    // The outcome number means the same for both sides: 0 is side 0's major victory and therefore
    // side 1's major defeat. Looking up side 1 with a reversed number would give "B1 major
    // victory" at outcome 0.
    for (int side = 0; side < 2; ++side)
        for (int outcome = 0; outcome < 5; ++outcome)
            EXPECT_EQ(Narrow(battle->GetVictoryText(side, outcome)), expected[side][outcome]) << side << outcome;
    // The vector starts with an entry so that a call which clears or overwrites it, instead of
    // appending, is caught.
    std::vector<String> names{String("before")};
    battle->AppendFileNames(names);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(Narrow(names[1]), path);
}

// One row per reader rule: what the file gives and the warnings it leaves.
TEST_F(BattleFiles, ReaderTable) {
    // Keys 9999 and 10000 both name id 1002. A reader that went one key too far would count that
    // type twice and give {1, 2, 0} in place of the expected {1, 1, 0}.
    const std::string giant = "NUM_GROUPS = 2000000000\nGROUP_ID_0 = 1001\nGROUP_ID_9999 = 1002\nGROUP_ID_10000 = 1002\n";
    // One changed file and what must come of it. The check is a plain function pointer, which the
    // lambdas convert to because they capture nothing; it is null where loading and warnings say
    // enough.
    struct Row {
        const char* what;
        std::string text;
        bool loads;
        std::vector<const char*> warnings;  // readers that warn, in order; "invalid" the battle
        void (*check)(const Battle&);
    };
    // Each change names a section and its new body; a third value of true leaves the section out
    // altogether. That differs from an empty body, which keeps the heading: compare "no NUM_VLOCS"
    // with the last rows. A bad WORLDFILE refuses the battle without a single warning, not even
    // the one for an invalid battle.
    const Row rows[] = {
        {"no Environment", fx::Changed({{"Environment", "", true}}), false, {}, nullptr},
        {"an empty WORLDFILE", fx::Changed({{"Environment", "WORLDFILE = \"\"\n"}}), false, {}, nullptr},
        {"WORLDFILE not a string", fx::Changed({{"Environment", "WORLDFILE = 5\n"}}), false, {}, nullptr},
        {"WORLDFILE above the installation", fx::Changed({{"Environment", "WORLDFILE = \"..\\x.wld\"\n"}}), false, {},
         nullptr},
        {"WORLDFILE climbing out midway",
         fx::Changed({{"Environment", "WORLDFILE = \"models\\..\\..\\x.wld\"\n"}}), false, {}, nullptr},
        {"WORLDFILE from the root", fx::Changed({{"Environment", "WORLDFILE = \"/x.wld\"\n"}}), false, {}, nullptr},
        {"WORLDFILE on a drive", fx::Changed({{"Environment", "WORLDFILE = \"C:\\x.wld\"\n"}}), false, {}, nullptr},
        {"WORLDFILE with an empty component",
         fx::Changed({{"Environment", "WORLDFILE = \"models\\\\x.wld\"\n"}}), false, {}, nullptr},
        {"WORLDFILE climbing out after a zero byte",
         fx::Changed({{"Environment", std::string("WORLDFILE = \"models") + '\0' + "\\..\\..\\x.wld\"\n"}}), false,
         {}, nullptr},
        {"WORLDFILE naming a folder", fx::Changed({{"Environment", "WORLDFILE = \"models\\world\\\"\n"}}), false, {},
         nullptr},
        {"a gap in the group ids",
         fx::Changed({{"GROUPS_0", "NUM_GROUPS = 3\nGROUP_ID_0 = 1001\nGROUP_ID_2 = 1002\n"}}), true, {},
         [](const Battle& b) {
             // NUM_GROUPS says how many keys are looked up, not how many are found. With 3, the
             // reader tries GROUP_ID_0 to GROUP_ID_2, passes over the missing 1 and still takes 2.
             EXPECT_EQ(EntriesOf(b.GetGroupList(0)), (Entries{{0, 1, 0}, {1, 1, 0}}));
             EXPECT_EQ(b.GetReserveList(0).GetTotalCount(), 0);
         }},
        {"one id twice", fx::Changed({{"GROUPS_0", "NUM_GROUPS = 2\nGROUP_ID_0 = 1002\nGROUP_ID_1 = 1002\n"}}), true,
         {}, [](const Battle& b) { EXPECT_EQ(EntriesOf(b.GetGroupList(0)), (Entries{{1, 2, 0}})); }},
        // In number order, whatever the file's order; the last of a name
        // counts; "01" and "1x" are not numbers the reader asks for.
        {"ids out of order",
         fx::Changed({{"GROUPS_0", "NUM_GROUPS = 3\nGROUP_ID_2 = 1002\nGROUP_ID_01 = 13001\nGROUP_ID_0 = 1002\n"
                                   "GROUP_ID_1x = 13001\nGROUP_ID_0 = 1001\n"}}),
         true, {}, [](const Battle& b) { EXPECT_EQ(EntriesOf(b.GetGroupList(0)), (Entries{{0, 1, 0}, {1, 1, 0}})); }},
        {"an unknown id", fx::Changed({{"GROUPS_0", "NUM_GROUPS = 2\nGROUP_ID_0 = 9999\nGROUP_ID_1 = 1001\n"}}), true,
         {}, [](const Battle& b) { EXPECT_EQ(EntriesOf(b.GetGroupList(0)), (Entries{{0, 1, 0}})); }},
        {"no GROUPS_1", fx::Changed({{"GROUPS_1", "", true}}), false, {"group lists", "invalid"}, nullptr},
        {"reserves but no groups", fx::Changed({{"GROUPS_1", "NUM_RESERVE = 1\nRESERVE_ID_0 = 13001\n"}}), true, {},
         [](const Battle& b) {
             // Reserves alone are enough for a side. In the next row neither list of side 1 gets
             // an entry, as its one id is unknown, and the battle is invalid although no reader
             // warned.
             EXPECT_EQ(b.GetGroupList(1).GetTotalCount(), 0);
             EXPECT_EQ(EntriesOf(b.GetReserveList(1)), (Entries{{2, 1, 0}}));
         }},
        {"only unknown ids on a side", fx::Changed({{"GROUPS_1", "NUM_GROUPS = 1\nGROUP_ID_0 = 9999\n"}}), false, {"invalid"},
         nullptr},
        {"no MISCELLANEOUS", fx::Changed({{"MISCELLANEOUS", "", true}}), true, {},
         [](const Battle& b) {
             // Purchase points are optional and fall back to 0 for both sides. This is the one
             // optional section whose absence leaves no warning.
             EXPECT_EQ(b.GetPurchasePoints(0), 0);
             EXPECT_EQ(b.GetPurchasePoints(1), 0);
         }},
        {"no CONTROL_1", fx::Changed({{"CONTROL_1", "", true}}), false, {"control", "invalid"}, nullptr},
        {"CONTROL_1 without a count", fx::Changed({{"CONTROL_1", "LOCATION_0 = <1 1 1>\n"}}), false, {"invalid"},
         nullptr},
        {"locations that cannot be cells",
         fx::Changed({{"CONTROL_0",
                       "NUM_CONTROL = 6\nLOCATION_0 = <1000001 0 5>\nLOCATION_1 = <5 0 -1e30>\nLOCATION_2 = <nan 0 5>\n"
                       "LOCATION_3 = <5 0 inf>\nLOCATION_4 = <1000000 1e30 -1000000>\nLOCATION_5 = \"<1 2 3>\"\n"}}),
         true, {},
         [](const Battle& b) {
             // The string reads as (0, 0, 0), a form its key does not take.
             ASSERT_EQ(b.GetControlCount(), 3);
             // The limit is 1000000 either way and is included: LOCATION_4 sits exactly on it
             // while 1000001 is dropped. The middle coordinate takes no part, so its 1e30 does no
             // harm. Of the six, only 4 and 5 remain, and the unchanged location of side 1 makes
             // the count 3.
             EXPECT_EQ(b.GetControl(0), (ControlLocation{1000000, -1000000, 1, 0}));
             EXPECT_EQ(b.GetControl(1), (ControlLocation{0, 0, 1, 0}));
         }},
        {"NUM_VLOCS 0", fx::Changed({{"VICTORY_LOCATIONS", "NUM_VLOCS = 0\n"}}), true, {},
         [](const Battle& b) { EXPECT_EQ(b.GetVictoryLocationCount(), 0); }},
        {"no NUM_VLOCS", fx::Changed({{"VICTORY_LOCATIONS", ""}}), true, {"victory locations"},
         [](const Battle& b) { EXPECT_EQ(b.GetVictoryLocationCount(), 0); }},
        {"VLOC_1 missing of three",
         fx::Changed({{"VICTORY_LOCATIONS", "NUM_VLOCS = 3\n"}, {"VLOC_2", "CONTROL = 1\nPOINT_VALUE = 5\n"}}), true,
         {"victory locations"},
         [](const Battle& b) {
             // Reading stops at the first missing VLOC. VLOC_0 stays, VLOC_2 is not taken although
             // it is there, and the reader warns.
             ASSERT_EQ(b.GetVictoryLocationCount(), 1);
             EXPECT_EQ(b.GetVictoryLocationValue(0), (LocationValue{2, 2, 50}));
         }},
        {"CONTROL 3", fx::Changed({{"VLOC_0", "CONTROL = 3\nLOCATION = <1 0 1>\nPOINT_VALUE = 5\n"}}), true,
         {"victory locations"}, [](const Battle& b) { EXPECT_EQ(b.GetVictoryLocationCount(), 0); }},
        {"a victory location without LOCATION", fx::Changed({{"VLOC_0", "CONTROL = 0\nPOINT_VALUE = -7\n"}}), true, {},
         [](const Battle& b) {
             // A missing LOCATION is not an error; it gives cell (0, 0) without a warning.
             // Negative points are kept as they are.
             EXPECT_EQ(b.GetVictoryLocation(0), (LocationPosition{0, 0}));
             EXPECT_EQ(b.GetVictoryLocationValue(0), (LocationValue{0, 0, -7}));
         }},
        {"a later section of the same name",
         fx::Changed({{"MISCELLANEOUS", "PURCHASE_POINTS_0 = 1\n"}}) + "[MISCELLANEOUS]\nPURCHASE_POINTS_1 = 7\n", true,
         {},
         [](const Battle& b) {
             // The later section replaces the earlier one as a whole and is not merged with it:
             // the 1 given for side 0 is gone and reads as the default 0.
             EXPECT_EQ(b.GetPurchasePoints(0), 0);
             EXPECT_EQ(b.GetPurchasePoints(1), 7);
         }},
        {"no VICTORY_1", fx::Changed({{"VICTORY_1", "", true}}), true, {"victory text"},
         [](const Battle& b) {
             // The texts of side 0 survive the failure on side 1, whose five texts are then empty
             // and not missing.
             EXPECT_EQ(Narrow(b.GetVictoryText(0, 0)), "A0 major victory");
             for (int outcome = 0; outcome < 5; ++outcome) EXPECT_EQ(b.GetVictoryText(1, outcome).Length(), 0);
         }},
        {"a missing briefing", fx::Changed({{"BRIEFING_TEXT", "BRIEFING_0 = \"Go.\"\n"}}), true, {"briefing text"},
         [](const Battle& b) { EXPECT_EQ(Narrow(b.GetBriefingText(0)), "Go."); }},
        {"every optional section missing",
         fx::Changed({{"VICTORY_LOCATIONS", "", true},
                      {"BRIEFING_TEXT", "", true},
                      {"VICTORY_0", "", true},
                      {"MISCELLANEOUS", "", true}}),
         true, {"victory locations", "briefing text", "victory text"}, nullptr},
        // Ten thousand look-ups, not two billion; key 10000 lies past them.
        {"NUM_GROUPS 2,000,000,000", fx::Changed({{"GROUPS_0", giant}}), true, {},
         [](const Battle& b) { EXPECT_EQ(EntriesOf(b.GetGroupList(0)), (Entries{{0, 1, 0}, {1, 1, 0}})); }},
    };
    for (const Row& row : rows) {
        // Adds the row's name to any failure below, since all rows share the same lines.
        SCOPED_TRACE(row.what);
        std::string warnings;
        std::string path;
        Ref<Battle> battle = Load(row.text, &warnings, &path);
        EXPECT_EQ(static_cast<bool>(battle), row.loads);
        std::string expected;
        // The loop variable is a std::string made from each const char*, so the comparison with
        // "invalid" looks at the text and not at pointers.
        for (const std::string reader : row.warnings) expected += reader == "invalid" ? Invalid(path) : Warning(reader.c_str(), path);
        // The whole output is compared, so a warning too many, one too few or two in the wrong
        // order each fail the row.
        EXPECT_EQ(warnings, expected);
        if (battle && row.check) row.check(*battle);
        // Every reader that warned is named as the damage, in order.
        std::string damage;
        // "invalid" is a verdict on the whole battle and no reader's name, so it is left out. For
        // the row without its optional sections this builds "victory locations, briefing text,
        // victory text".
        for (const std::string reader : row.warnings)
            if (reader != "invalid") damage += (damage.empty() ? "" : ", ") + reader;
        // Rows that refuse the file have no battle to ask.
        if (battle) {
            EXPECT_EQ(battle->Damage(), damage);
        }
    }
}

TEST_F(BattleFiles, AnInvalidBattleSaysSoAndAnUnreadableFileSaysNothingOfItsOwn) {
    std::string warnings;
    std::string path;
    // The CONTROL_1 section is there and reads well, but leaves side 1 without a location. No
    // reader warns, so the invalid line must stand alone.
    EXPECT_FALSE(Load(fx::Changed({{"CONTROL_1", "NUM_CONTROL = 0\n"}}), &warnings, &path));
    EXPECT_EQ(warnings, Invalid(path));

    win::DebugOutputCapture capture;
    const std::string missing = folder_.File("missing.btl");
    EXPECT_EQ(Battle::ReadFile(String(missing.c_str()), 0), nullptr);
    // Only the battle code's own warnings are ruled out; other debug output about the missing file
    // is allowed.
    EXPECT_EQ(capture.Text().find("GS Warning"), std::string::npos);
}

// The readers alone: a missing GROUPS_1 keeps side 0's reserves and runs no
// group pass; every reader refuses a parser that holds no file.
TEST_F(BattleFiles, SectionReadersKeepWhatTheyStoredBeforeAFailure) {
    // No file has been parsed into it yet, and each reader must report that by returning false.
    ParserClass parser;
    Battle empty;
    EXPECT_FALSE(empty.ReadGroupLists(parser));
    EXPECT_FALSE(empty.ReadPurchasePoints(parser));
    EXPECT_FALSE(empty.ReadControl(parser));
    EXPECT_FALSE(empty.ReadVictoryLocations(parser));
    EXPECT_FALSE(empty.ReadBriefing(parser));
    EXPECT_FALSE(empty.ReadVictoryTexts(parser));
    EXPECT_FALSE(empty.IsValid());

    ASSERT_TRUE(parser.ParseFile(String(File(fx::Changed({{"GROUPS_1", "", true}})).c_str())));
    // The readers are called directly here, without ReadFile, so the battle can be looked at after
    // a failure that would otherwise throw it away. The mode 1 passed in must come back untouched.
    Battle battle(String("b.btl"), 1);
    EXPECT_FALSE(battle.ReadGroupLists(parser));
    EXPECT_EQ(EntriesOf(battle.GetReserveList(0)), (Entries{{1, 2, 0}}));
    EXPECT_EQ(battle.GetGroupList(0).GetTotalCount(), 0);
    EXPECT_EQ(battle.GetGameMode(), 1);

    // A briefing longer than the limit keeps its first 1024 characters (a
    // file's lines are shorter, so the value is put in by hand).
    ParserKey* key = parser.AddKey();
    // The parsed file already has a BRIEFING_TEXT section. The one added here comes later, so it
    // is the one the reader finds.
    key->name = String("BRIEFING_TEXT");
    const std::string longText(2000, 'x');
    // The quotation marks belong to the value's source text and make it a string; they do not
    // count towards the 1024 characters kept. Cutting the text is no failure, and the short
    // briefing after it is still read whole.
    key->AddValue()->SetFromText(String("BRIEFING_0"), String(("\"" + longText + "\"").c_str()));
    key->AddValue()->SetFromText(String("BRIEFING_1"), String("\"short\""));
    EXPECT_TRUE(battle.ReadBriefing(parser));
    EXPECT_EQ(battle.GetBriefingText(0).Length(), 1024);
    EXPECT_EQ(Narrow(battle.GetBriefingText(1)), "short");
}

TEST_F(BattleFiles, QueriesOutOfRangeGiveTheSharedDefaults) {
    Ref<Battle> battle = Load(fx::Changed({}));
    ASSERT_TRUE(battle);
    // Holds no world and no locations, so even index 0 is out of range for it. The comparisons of
    // addresses below rely on that.
    Battle other;
    EXPECT_EQ(battle->GetControl(-1), (ControlLocation{0, 0, 0, -1}));
    // The count itself is the first index past the end. The default location has side -1, which no
    // real one has, so a caller can tell it from a location at (0, 0).
    EXPECT_EQ(battle->GetControl(battle->GetControlCount()), (ControlLocation{0, 0, 0, -1}));
    EXPECT_EQ(battle->GetVictoryLocation(1), (LocationPosition{0, 0}));
    EXPECT_EQ(battle->GetVictoryLocationValue(-1), (LocationValue{-1, -1, 0}));
    EXPECT_EQ(battle->GetReserveList(2).GetNumEntries(), 0);
    EXPECT_EQ(battle->GetGroupList(-1).GetNumEntries(), 0);
    EXPECT_EQ(battle->GetPurchasePoints(2), 0);
    EXPECT_EQ(battle->GetVictoryText(0, 5).Length(), 0);
    EXPECT_EQ(battle->GetVictoryText(2, 0).Length(), 0);
    EXPECT_EQ(battle->GetVictoryText(0, -1).Length(), 0);
    EXPECT_EQ(battle->GetBriefingText(2).Length(), 0);
    // The same objects on every call and from every battle.
    EXPECT_EQ(&battle->GetControl(-1), &other.GetControl(7));
    // The getters return references, so an out-of-range call needs an object that outlives the
    // call. Group and reserve lists share one such default, and so do victory and briefing texts.
    // Writing to one through a cast would change the answer for every battle.
    EXPECT_EQ(&battle->GetReserveList(2), &other.GetGroupList(5));
    EXPECT_EQ(&battle->GetVictoryText(0, 5), &other.GetVictoryText(2, 0));
    EXPECT_EQ(&battle->GetVictoryText(0, 5), &other.GetBriefingText(-1));
    EXPECT_EQ(&battle->GetVictoryLocation(9), &other.GetVictoryLocation(0));
    EXPECT_EQ(&battle->GetVictoryLocationValue(9), &other.GetVictoryLocationValue(0));
    // Without a world the world queries are empty.
    EXPECT_EQ(other.GetWorldIndex(), -1);
    EXPECT_EQ(other.GetWorldName().Length(), 0);
    EXPECT_EQ(other.GetWorldFile().Length(), 0);
    EXPECT_EQ(other.GetCoverFileName().Length(), 0);
    EXPECT_EQ(other.GetGameMode(), -1);
}

TEST_F(BattleFiles, TheChecksumIsTheXorOfTheFileAndZeroOnceItIsGone) {
    const std::string text = fx::Changed({});
    // The checksum is a single byte: each byte of the file is folded in with XOR. The cast keeps a
    // negative char from being widened with its sign.
    uint8_t xorOfText = 0;
    for (char c : text) xorOfText ^= static_cast<uint8_t>(c);
    std::string path;
    Ref<Battle> battle = Load(text, nullptr, &path);
    ASSERT_TRUE(battle);
    EXPECT_EQ(battle->GetChecksum(), xorOfText);
    // "ABC" is 0x41 ^ 0x42 ^ 0x43.
    const std::string small = folder_.File("abc.btl");
    ASSERT_TRUE(win::WriteFileSafely(small, "ABC", 3));
    // 0x41 ^ 0x42 is 0x03, and 0x03 ^ 0x43 is 0x40. The battle here has only a file name and was
    // never read, so the sum depends on the file's bytes and not on parsed sections.
    EXPECT_EQ(Battle(String(small.c_str()), 0).GetChecksum(), 0x40);
    ASSERT_TRUE(std::filesystem::remove(path));
    // The same battle gave the right sum a moment ago, so the file is read again on each call and
    // no earlier result is kept.
    EXPECT_EQ(battle->GetChecksum(), 0);
}

// --- Stored form -------------------------------------------------------------

// Every answer of a battle as text, to compare two battles whole.
std::string Answers(const Battle& b) {
    // The separators keep neighbouring values apart, so that 1 and 12 cannot be mistaken for 11
    // and 2. The text is only ever compared with another from this function, so its layout may
    // change freely.
    std::string s = Narrow(b.GetFileName()) + "|" + std::to_string(b.GetGameMode()) + "|" +
                    std::to_string(b.GetWorldIndex()) + "|" + Narrow(b.GetWorldName()) + "|" +
                    Narrow(b.GetWorldFile()) + "|" + Narrow(b.GetCoverFileName()) + "\n";
    for (int side = 0; side < 2; ++side) {
        for (const QAI::GroupList* list : {&b.GetGroupList(side), &b.GetReserveList(side)}) {
            for (const QAI::GroupListEntry& e : EntriesOf(*list))
                s += std::to_string(e.type) + "x" + std::to_string(e.count) + " ";
            s += "|";
        }
        s += std::to_string(b.GetPurchasePoints(side)) + "|" + Narrow(b.GetBriefingText(side)) + "\n";
        for (int outcome = 0; outcome < 5; ++outcome) s += Narrow(b.GetVictoryText(side, outcome)) + "|";
    }
    for (int i = 0; i < b.GetControlCount(); ++i) {
        const ControlLocation& c = b.GetControl(i);
        // Appended on its own line because 'c' + std::string pieces would otherwise start a new
        // temporary; the letter marks control locations, as 'v' below marks victory locations.
        s += 'c';
        s += std::to_string(c.x) + "," + std::to_string(c.y) + "," + std::to_string(c.value) + "," +
             std::to_string(c.side) + " ";
    }
    for (int i = 0; i < b.GetVictoryLocationCount(); ++i) {
        const LocationPosition& p = b.GetVictoryLocation(i);
        const LocationValue& v = b.GetVictoryLocationValue(i);
        s += 'v';
        s += std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(v.controller) + "," +
             std::to_string(v.control) + "," + std::to_string(v.points) + " ";
    }
    return s;
}

TEST_F(BattleFiles, AStoredBattleReadsBackAnsweringEveryQueryAsBefore) {
    // Two control locations (one a side), one victory location, two
    // briefings and ten texts.
    Ref<Battle> battle = Load(fx::Changed({{"CONTROL_0", "NUM_CONTROL = 1\nLOCATION_0 = <-4.5 0 8>\n"}}));
    ASSERT_TRUE(battle);
    // The object name is separate from the file name and is stored beside it. Answers does not
    // include it, so it is checked on its own after reading back.
    battle->SetName(String("stored"));
    ASSERT_EQ(battle->GetControlCount(), 2);
    const Bytes bytes = Written(battle.Get());
    // GetStreamSize is worked out without writing, and must match the bytes really written.
    EXPECT_EQ(static_cast<int32_t>(bytes.size()), battle->GetStreamSize());
    Ref<Battle> back = ReadOne<Battle>(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(Answers(*back), Answers(*battle));
    EXPECT_EQ(Narrow(back->QV_Util::Object::GetName()), "stored");
    EXPECT_EQ(Written(back.Get()), bytes);
    // The battle read back has the same file name, and the file is still in the folder, so both
    // calls sum the same bytes.
    EXPECT_EQ(back->GetChecksum(), battle->GetChecksum());
}

// A stored battle written by hand: "b.btl", mode 2, world 39, one reserve
// entry on side 0, one group entry on side 1, points, one control location,
// one victory location, briefings and two of the ten texts.
Bytes HandStoredBattle(const std::string& worldClass = "World", int32_t worldIndex = 39, int32_t controlCount = 1) {
    using packet_bytes::Int32;
    using packet_bytes::Text;
    Bytes b;
    Text(b, "Battle");
    Text(b, "");
    Text(b, "b.btl");
    Int32(b, 2);
    Text(b, worldClass);
    Text(b, "models\\world\\Putot");
    Int32(b, worldIndex);
    // The numbers of entries in the four lists, which are stored with a side's reserves before its
    // groups. A reader that took them the other way round would put side 0's entry in its group
    // list.
    const int32_t entries[4] = {1, 0, 0, 1};  // side 0 reserves, groups, side 1 reserves, groups
    for (int32_t n : entries) {
        Text(b, "GroupList");
        Text(b, "");
        Int32(b, n);
        if (n) {
            // Position 2 in the three-type table, the type with id 13001.
            Int32(b, 2);  // type
            Int32(b, 3);  // count
            Int32(b, 0);
        }
    }
    Int32(b, 11);
    Int32(b, 22);
    // Only one location follows whatever this says, so a larger count claims bytes that are not
    // there.
    Int32(b, controlCount);
    for (int32_t v : {4, 5, 1, 1}) Int32(b, v);
    Int32(b, 1);
    // The position comes first, then controller, control and points.
    for (int32_t v : {6, 7, 0, 0, 40}) Int32(b, v);
    Text(b, "north");
    Text(b, "south");
    // No count goes before the texts, as there are always ten. Text i belongs to side i / 5 and
    // outcome i % 5, so 0 is side 0's first and 9 is side 1's last.
    for (int i = 0; i < 10; ++i) Text(b, i == 0 ? "won" : i == 9 ? "lost at last" : "");
    return b;
}

TEST_F(BattleFiles, AStoredBattleWrittenByHandReads) {
    const Bytes bytes = HandStoredBattle();
    Ref<Battle> battle = ReadOne<Battle>(bytes);
    ASSERT_TRUE(battle);
    EXPECT_EQ(Narrow(battle->GetFileName()), "b.btl");
    EXPECT_EQ(battle->GetGameMode(), 2);
    EXPECT_EQ(battle->GetWorldIndex(), 39);
    EXPECT_EQ(Narrow(battle->GetWorldName()), "Putot");
    EXPECT_EQ(Narrow(battle->GetCoverFile()), "models\\world\\Putot.cov");
    EXPECT_EQ(EntriesOf(battle->GetReserveList(0)), (Entries{{2, 3, 0}}));
    EXPECT_EQ(battle->GetGroupList(0).GetNumEntries(), 0);
    EXPECT_EQ(EntriesOf(battle->GetGroupList(1)), (Entries{{2, 3, 0}}));
    EXPECT_EQ(battle->GetPurchasePoints(0), 11);
    EXPECT_EQ(battle->GetPurchasePoints(1), 22);
    EXPECT_EQ(battle->GetControl(0), (ControlLocation{4, 5, 1, 1}));
    EXPECT_EQ(battle->GetVictoryLocation(0), (LocationPosition{6, 7}));
    EXPECT_EQ(battle->GetVictoryLocationValue(0), (LocationValue{0, 0, 40}));
    EXPECT_EQ(Narrow(battle->GetBriefingText(1)), "south");
    // Stored in lookup order: side 0 outcome 0 first, side 1 outcome 4 last.
    EXPECT_EQ(Narrow(battle->GetVictoryText(0, 0)), "won");
    EXPECT_EQ(Narrow(battle->GetVictoryText(1, 4)), "lost at last");
    // Writing back must give the bytes made by hand, so the layout is pinned from both directions;
    // a change made alike in reader and writer would pass a plain round trip but not this.
    EXPECT_EQ(battle->GetStreamSize(), static_cast<int32_t>(bytes.size()));
    EXPECT_EQ(Written(battle.Get()), bytes);
}

TEST_F(BattleFiles, DamagedStoredBattlesFailToRead) {
    bool read = true;
    // A class name the factory does not know, inside the battle. The failure of the nested world
    // has to fail the whole stream.
    EXPECT_FALSE(ReadOne<Battle>(HandStoredBattle("Wor1d"), &read));
    EXPECT_FALSE(read);
    EXPECT_FALSE(ReadOne<Battle>(HandStoredBattle("World", 41), &read));
    EXPECT_FALSE(read);
    // Counts larger than the bytes left.
    for (int32_t count : {100, 0x7fffffff}) {
        // After the count 113 bytes are left, while 100 locations of four int32 values need 1600.
        // For 0x7fffffff the product no longer fits in 32 bits, so a size check done in that width
        // could wrap and pass.
        EXPECT_FALSE(ReadOne<Battle>(HandStoredBattle("World", 39, count), &read)) << count;
        EXPECT_FALSE(read);
    }
    // Every prefix of a real stream.
    Ref<Battle> battle = Load(fx::Changed({}));
    ASSERT_TRUE(battle);
    const Bytes whole = Written(battle.Get());
    // Each cut falls in a different place: within a length, a text, a number or between two
    // fields. Length 0 belongs here too, because ReadOne gives null for a stream without an
    // object.
    for (size_t n = 0; n < whole.size(); ++n) {
        const Bytes prefix(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_FALSE(ReadOne<Battle>(prefix)) << n;
    }
}

// Battles travel in save games only: the class factory knows them, but a
// packet from the other machine builds none.
TEST_F(BattleFiles, TheClassesAreSaveGameClassesThatNoPacketBuilds) {
    ASSERT_NE(QV_Util::ClassFactory::Find("Scenario"), nullptr);
    // The factory knows the class by name, which IsKindOf needs, but its make function returns
    // null: a stream cannot create a bare Scenario.
    EXPECT_EQ(QV_Util::ClassFactory::FindMake("Scenario")(), nullptr);
    EXPECT_TRUE(QV_Util::ClassFactory::IsKindOf("Battle", &QV_GameSystem::Scenario::StaticClassInfo()));
    EXPECT_NE(QV_Util::ClassFactory::Find("World"), nullptr);
    Battle battle;
    EXPECT_EQ(Narrow(battle.GetClassInfo()->GetParent()->GetClassName()), "Scenario");

    // Both streams are well formed and an archive reads them, so the null object must come from
    // the packet's own choice of classes and not from damaged bytes.
    for (const Bytes& bytes : {HandStoredBattle(), WorldBytes("World", "w", 1)}) {
        // Keeps what the refusal puts out from cluttering the test output; the text is not looked
        // at.
        win::DebugOutputCapture quiet;
        QV_Net::Packet packet(bytes.data(), static_cast<int32_t>(bytes.size()));
        EXPECT_EQ(packet.GetObject(), nullptr);
    }
}

}  // namespace
