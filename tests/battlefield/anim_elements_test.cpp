// Animation records, the id-to-record table, terrain elements and soldier
// names.
#include <gtest/gtest.h>

#include <filesystem>

#include "battlefield/data_base.h"
#include "core/random.h"
#include "win/paths.h"
#include "data_base_fixture.h"

namespace {

// Creates the tables on construction and frees them on destruction, so they are released even when
// an ASSERT leaves the test early. Tests declare it after the InstallFolder, so the tables go
// before the folder does.
struct FreshTables {
    FreshTables() { create_data_base_tables(); }
    ~FreshTables() { free_data_base_tables(); }
};

// An ".azz" line: id, then fields 1-9.
std::string AnimLine(int id, int next, int first = 10) {
    // Fields 1-9; field 3 is the real.
    const std::string fields[] = {std::to_string(first + 1), std::to_string(first + 2), "1.25",
                                  std::to_string(first + 4), std::to_string(next),      std::to_string(first + 6),
                                  std::to_string(first + 7), std::to_string(first + 8), std::to_string(first + 9)};
    // Field k holds first + k, except field 3, the fixed real 1.25, and field 5, which holds next.
    // With first = 200, field 1 reads 201, which lets a test tell which file a record came from.
    std::string line = std::to_string(id);
    for (const std::string& f : fields) {
        line += '\t';
        line += f;
    }
    line += '\n';
    return line;
}

}  // namespace

// Checks the rows that ids get before any record is loaded. Ids on both sides of block edges are
// probed: 499 keeps row 499, while 500 moves on to 501, and 7999 gives 999 while 8000 gives 0.
TEST(AnimRowTable, BlockDefaults) {
    init_anim_row_table();
    struct Case {
        int id, row;
    } cases[] = {{0, 1},        {1, 1},         {2, 2},         {499, 499},    {500, 501},   {1000, 501},
                 {1001, 501},   {1002, 502},    {1500, 1501},   {1600, 1600},  {4000, 4001}, {4100, 4100},
                 {5499, 499},   {7999, 999},    {8000, 0},      {15999, 0},    {16000, 501}, {16500, 501},
                 {20000, 1},    {20499, 499},   {20500, 0},     {24999, 0}};
    // The id is streamed into the message because a failure inside the loop would otherwise not
    // tell which case broke.
    for (const Case& c : cases) EXPECT_EQ(AnimRowTable[c.id], c.row) << c.id;
}

// Loads one file that mixes good lines, a heading, a blank line and odd ids, then checks where
// each field lands and how the next animation is folded into a row.
TEST(AnimRecords, FieldsAndFolding) {
    InstallFolder folder;
    FreshTables tables;
    init_anim_row_table();
    // The heading starts with letters and must not become a record. Ids -5 and 25000 lie just
    // outside the range 0 to 24999, and the load must still return true with them present.
    folder.Write("rifle.azz", "ID\tfire\tflash\tstride\n" + AnimLine(3, 7) + AnimLine(200, 1000) + AnimLine(201, 1023) +
                                  AnimLine(8500, 1023) + AnimLine(8501, 8010) + AnimLine(202, -1) + AnimLine(203, -7) +
                                  AnimLine(-5, 3) + AnimLine(25000, 3) + "\n" + "+204\t1\n");
    ASSERT_TRUE(read_anim_data_base("rifle.azz"));
    // Positions do not follow the order of the fields in the file: 4, 6, 7 and 8 land at 5, 4, 8
    // and 6, and field 5, the next animation, at 7.
    const AnimRecord& r = Anim_data_base[3];
    EXPECT_EQ(r[0], 3);
    EXPECT_EQ(r[1], 11);
    EXPECT_EQ(r[2], 12);
    EXPECT_FLOAT_EQ(r.real(3), 1.25f);
    EXPECT_EQ(r[5], 14);  // field 4
    EXPECT_EQ(r[7], 7);
    EXPECT_EQ(r[4], 16);  // field 6
    EXPECT_EQ(r[8], 17);  // field 7
    EXPECT_EQ(r[6], 18);  // field 8
    EXPECT_EQ(r[9], 19);
    EXPECT_EQ(AnimRowTable[3], 3);
    EXPECT_EQ(Anim_data_base[200][7], 1);     // 1000 % 500 is 0, which becomes 1
    // 1023 % 500 is 23; only a remainder of 0 is raised to 1.
    EXPECT_EQ(Anim_data_base[201][7], 23);
    EXPECT_EQ(Anim_data_base[8500][7], -17);  // (1023 - 8000) % 30, sign of the dividend
    EXPECT_EQ(anim_next_animation(Anim_data_base[8500]), -1);
    // Ids from the 8500 range fold by 30 after taking off 8000: (8010 - 8000) % 30 is 10.
    EXPECT_EQ(Anim_data_base[8501][7], 10);
    EXPECT_EQ(Anim_data_base[202][7], -1);
    // A negative next animation is stored as written, without folding. anim_next_animation turns
    // it into -1, so callers compare with one value while the record keeps -7.
    EXPECT_EQ(Anim_data_base[203][7], -7);
    EXPECT_EQ(anim_next_animation(Anim_data_base[203]), -1);
    EXPECT_EQ(anim_next_animation(Anim_data_base[200]), 1);
    EXPECT_TRUE(AnimRecordRead[204]);  // a sign is not a letter: a data line
    EXPECT_EQ(AnimRowTable[204], 204);
    // No line gave id 0, so it stays unread and keeps its default row 1.
    EXPECT_FALSE(AnimRecordRead[0]);
    EXPECT_EQ(AnimRowTable[0], 1);
}

// The files are written in the reverse of their sorted order, so an order taken from creation
// would fail. Id 1000 is in both .azz files and must come from b_second; 1001 is only in A_first
// and must survive the second load.
TEST(AnimRecords, FilesLoadInSortedOrderAndLaterOnesWin) {
    InstallFolder folder;
    FreshTables tables;
    init_anim_row_table();
    folder.Write("b_second.AZZ", AnimLine(1000, 5, 200));
    folder.Write("A_first.azz", AnimLine(1000, 5, 100) + AnimLine(1001, 5, 100));
    // Another extension must be passed over, while .AZZ in capitals counts as .azz.
    folder.Write("c_other.txt", AnimLine(1002, 5, 300));
    load_anim_data_bases();
    EXPECT_EQ(Anim_data_base[1000][1], 201);
    EXPECT_EQ(Anim_data_base[1001][1], 101);
    EXPECT_FALSE(AnimRecordRead[1002]);
    // Loading a record points its id at its own row: 1000 had the default 501. Id 1002, which was
    // never loaded, keeps its default 502.
    EXPECT_EQ(AnimRowTable[1000], 1000);
    EXPECT_EQ(AnimRowTable[1002], 502);
}

// Follows one long row through the loader: the name is cut, plain fields move to new positions,
// and the flag fields are packed into the single value at position 34.
TEST(ElementTable, RowsFieldsAndFlags) {
    InstallFolder folder;
    FreshTables tables;
    // The first line carries the version, 0 here, and three more heading lines come before the
    // first element.
    std::string text = "0\tversion\nh2\nh3\nh4\n";
    for (int e = 0; e < 60; ++e) { text += "Elem"; text += std::to_string(e); text += "\t1\n"; }
    // Element 60: field k holds 100 + k; flag fields hold 3 (bit 0 counts) or 2.
    std::string row = "A_very_long_element_name_indeed";
    for (int k = 1; k <= 51; ++k) {
        int value = 100 + k;
        if (k == 15) value = 3;
        if (k == 16) value = 2;
        // Odd fields from 30 to 46 hold 1 and even ones 4. As 4 is nonzero with bit 0 clear, a
        // loader that tested for nonzero would set too many flags.
        if (k >= 30 && k <= 46) value = (k % 2) ? 1 : 4;
        AddField(row, std::to_string(value));
    }
    // The blank line at the end must not count as an element, so the count stays 61.
    text += row + "\n\n";
    folder.Write("3d_elements.txt", text);
    ASSERT_TRUE(load_elements_table());
    EXPECT_EQ(ElementCount, 61);
    EXPECT_STREQ(elements_data_base[59].text(0), "Elem59");
    const ElementRecord& r = elements_data_base[60];
    EXPECT_EQ(std::string(r.text(0)), "A_very_long_element_name");  // 24 bytes, position 6 ends it
    EXPECT_EQ(r[6], 0);
    // Fields 1-14 land at positions 7-20. Fields 15 and 16 are flags, so from position 21 on the
    // shift changes and fields 17-29 follow at 21-33.
    for (int p = 7; p <= 20; ++p) EXPECT_EQ(r[p], 100 + p - 6) << p;
    for (int p = 21; p <= 33; ++p) EXPECT_EQ(r[p], 100 + p - 4) << p;
    int flags = 1;  // field 15 = 3, field 16 = 2
    // Bit k comes from field k + 28, so bits 2-18 cover fields 30-46. Field 31, for example, holds
    // 1 and sets bit 3.
    for (int k = 2; k <= 18; ++k)
        if ((k + 28) % 2) flags |= 1 << k;
    EXPECT_EQ(r[34], flags);
    for (int p = 35; p <= 39; ++p) EXPECT_EQ(r[p], 100 + p + 12) << p;
    // The last field, 51, lands at position 39; position 40 reads -1000 though the row has no
    // field for it.
    EXPECT_FLOAT_EQ(r.real(40), -1000.0f);
    EXPECT_TRUE(folder.Boxes().empty());
}

// A wrong version shows one message box but the load still succeeds, and lines beyond the table's
// capacity are dropped.
TEST(ElementTable, VersionAndCapacity) {
    InstallFolder folder;
    FreshTables tables;
    std::string text = "2\nh2\nh3\nh4\n";
    for (int e = 0; e < MaxElements + 5; ++e) { text += "E\t"; text += std::to_string(e); text += "\n"; }
    folder.Write("3d_elements.txt", text);
    ASSERT_TRUE(load_elements_table());
    EXPECT_EQ(ElementCount, MaxElements);
    // Field 1 of each line is its own number, so the last row proves that the five extra lines did
    // not overwrite it.
    EXPECT_EQ(elements_data_base[MaxElements - 1][7], MaxElements - 1);
    ASSERT_EQ(folder.Boxes().size(), 1u);
    EXPECT_EQ(folder.Boxes()[0], "Wrong version of elements_data_base data\\base\\3d_elements.txt");
}

TEST(SoldierNames, LinesHandedOutAndRedrawnOnce) {
    InstallFolder folder;
    // The first line says how many names count, so the fourth, Never, must not come up. Baker ends
    // in a carriage return and Carter in a tab with more text; neither may reach the name.
    folder.Write("usnames.txt", "3\nAdams\nBaker\r\nCarter\tx\nNever\n");
    reset_used_soldier_names();
    SeedKitRand(11);
    char name[26];
    std::vector<std::string> picked;
    for (int i = 0; i < 12; ++i) {
        pick_soldier_name(0, name);
        picked.emplace_back(name);
        EXPECT_TRUE(picked.back() == "Adams" || picked.back() == "Baker" || picked.back() == "Carter") << name;
    }
    // Twelve picks: at most one redraw each, and at least one repeat drew twice.
    EXPECT_GT(KitRandomDrawCount, 12u);
    EXPECT_LE(KitRandomDrawCount, 24u);

    // The same draws reproduce the same names.
    reset_used_soldier_names();
    // The seed alone is not enough to repeat the names: marks left from the first round would
    // cause other redraws, so they are reset as well.
    SeedKitRand(11);
    for (int i = 0; i < 12; ++i) {
        pick_soldier_name(0, name);
        EXPECT_EQ(picked[i], name);
    }
}

// A names file is read once while it stays as it was, and again once it is
// rewritten (beside and renamed over, as files are written) or gone.
TEST(SoldierNames, ARewrittenOrRemovedFileIsReadAgain) {
    InstallFolder folder;
    folder.Write("usnames.txt", "1\nAdams\n");
    char name[26];
    pick_soldier_name(0, name);
    EXPECT_STREQ(name, "Adams");
    pick_soldier_name(0, name);
    EXPECT_STREQ(name, "Adams");
    // Both lines hold the same name, so the result does not depend on the draw.
    folder.Write("usnames.new", "2\nZeller\nZeller\n");
    std::filesystem::rename("data/base/usnames.new", "data/base/usnames.txt");
    // The files were changed through std::filesystem, so cached path lookups are dropped before
    // the next pick.
    win::ClearPathCache();
    pick_soldier_name(0, name);
    EXPECT_STREQ(name, "Zeller");
    std::filesystem::remove("data/base/usnames.txt");
    win::ClearPathCache();
    pick_soldier_name(0, name);
    EXPECT_STREQ(name, "Unknown");
    EXPECT_EQ(folder.Boxes().size(), 1u) << "the opener says the file is missing";
}

// Counts the random draws: an unmarked line costs one, a marked one costs a second. With a single
// line in the file the redraw gives the same name, which is accepted.
TEST(SoldierNames, SecondPickOfALineDrawsOnceMore) {
    InstallFolder folder;
    folder.Write("usnames.txt", "1\nAdams\n");
    folder.Write("genames.txt", "1\nBauer\n");
    reset_used_soldier_names();
    SeedKitRand(1);
    char name[26];
    pick_soldier_name(0, name);
    EXPECT_STREQ(name, "Adams");
    EXPECT_EQ(KitRandomDrawCount, 1u);
    pick_soldier_name(0, name);  // line 1 is marked for nationality 0
    EXPECT_STREQ(name, "Adams");
    EXPECT_EQ(KitRandomDrawCount, 3u);
    pick_soldier_name(4, name);  // another nationality has its own bit
    EXPECT_EQ(KitRandomDrawCount, 4u);
    // Codes of 8 and more, and below 0, have no bit: never marked, and
    // every code past 3 names from the German file.
    for (int code : {9, 40, -1}) {
        SCOPED_TRACE(code);
        // Two picks in a row cost just two draws, since without a mark there is no redraw. The
        // three codes together bring the count from 4 to 10.
        const uint64_t before = KitRandomDrawCount;
        pick_soldier_name(code, name);
        pick_soldier_name(code, name);
        EXPECT_STREQ(name, "Bauer");
        EXPECT_EQ(KitRandomDrawCount, before + 2);
    }
    reset_used_soldier_names();
    pick_soldier_name(0, name);
    EXPECT_EQ(KitRandomDrawCount, 11u);
}

TEST(SoldierNames, UnknownWhenNothingCanBePicked) {
    InstallFolder folder;
    folder.Write("genames.txt", "0\nMeier\n");
    folder.Write("frnames.txt", "2000000000\nDupont\n");
    folder.Write("brnames.txt", "5\nSmith\n\nJones\n");
    SeedKitRand(3);
    char name[26];
    pick_soldier_name(4, name);  // n below 1
    EXPECT_STREQ(name, "Unknown");
    EXPECT_EQ(KitRandomDrawCount, 0u);
    pick_soldier_name(2, name);  // cdnames.txt is missing
    EXPECT_STREQ(name, "Unknown");
    ASSERT_EQ(folder.Boxes().size(), 1u);
    EXPECT_EQ(folder.Boxes()[0], "Unable to open data\\base\\cdnames.txt");
    pick_soldier_name(3, name);  // a line far past the end: no name, and quickly
    EXPECT_TRUE(std::string(name) == "Unknown" || std::string(name) == "Dupont");
    // The line is drawn at random from five, so ten tries are made. Jones stands after the empty
    // line and must not be returned.
    for (int i = 0; i < 10; ++i) {
        pick_soldier_name(1, name);  // an empty line stops the reading
        EXPECT_TRUE(std::string(name) == "Smith" || std::string(name) == "Unknown") << name;
    }
}

// The buffer has 26 bytes, so 25 characters and the terminator fit.
TEST(SoldierNames, LongNamesAreCut) {
    InstallFolder folder;
    folder.Write("genames.txt", "1\n" + std::string(40, 'N') + "\n");
    char name[26];
    pick_soldier_name(9, name);
    EXPECT_EQ(std::string(name), std::string(25, 'N'));
}
