// Unit, weapon, vehicle and group tables: field positions, merge, links,
// type indices, headers and capacity.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "battle/data_bases.h"
#include "battlefield/data_base.h"
#include "battlefield/mini_data.h"
#include "data_base_fixture.h"

namespace {

// Creates the shared tables for one test and frees them at its end, so rows merged by one test are
// not there for the next. Most table tests write small text files into an InstallFolder, read each
// into a private table and check the raw positions there. Merging then copies the rows into the
// shared tables such as Unit_data_base and fills derived positions. Linking comes last, because it
// replaces ids with row indices looked up across the merged tables.
struct FreshTables {
    FreshTables() { create_data_base_tables(); }
    ~FreshTables() { free_data_base_tables(); }
};

// Drops the bool that the read function returns, so a test that cares whether the file opened must
// call the read function itself. The table goes on the heap because it is large: the weapon table
// alone has 500 rows of more than 150 positions.
template <class Table, class Read>
std::unique_ptr<Table> ReadInto(Read read, const char* file) {
    auto table = std::make_unique<Table>();
    read(*table, file);
    return table;
}

// Positions first..last filled from the file fields field, field + 1, ...
// as the record layouts list them.
struct Span {
    // Both ends are inclusive, so a single position is written {8, 8, 1}. In {10, 14, 37},
    // position 12 takes field 37 + 12 - 10 = 39.
    int first, last, field;
};

// A row of fields whose field k holds base + k: every position of `spans`
// holds base + its field, the positions of `elsewhere` are checked by the
// caller, and every other position from 0 up is still 0.
template <class Row>
void ExpectLayout(const Row& r, std::initializer_list<Span> spans, int base,
                  std::initializer_list<std::pair<int, int>> elsewhere) {
    // -1 marks a position that no span covers; 0 could not serve, being a valid field number.
    std::vector<int> field(Row::Size, -1);
    std::vector<bool> skip(Row::Size, false);
    for (const Span& s : spans)
        for (int p = s.first; p <= s.last; ++p) field[p] = s.field + p - s.first;
    for (const auto& [first, last] : elsewhere)
        for (int p = first; p <= last; ++p) skip[p] = true;
    for (int p = 0; p < Row::Size; ++p) {
        // Spans take precedence: a position listed in both a span and `elsewhere` is still
        // compared. A position in neither must be 0, which catches a field written to the wrong
        // place as well as one that is missing.
        if (field[p] >= 0) {
            EXPECT_EQ(r[p], base + field[p]) << "position " << p;
        } else if (!skip[p]) {
            EXPECT_EQ(r[p], 0) << "position " << p;
        }
    }
}

}  // namespace

TEST(DataBaseSplit, SeparatorRunsCountAsOne) {
    DataBaseFields f;
    // An empty cell produces no field, so every later field on that line moves down by one number.
    EXPECT_EQ(split_data_base_row("a\t\tb", f), 2);
    EXPECT_STREQ(f.text(0), "a");
    EXPECT_STREQ(f.text(1), "b");
    // A line of nothing but separators yields 0 fields, and this count is the only sign of it, as
    // the buffers still hold old text.
    EXPECT_EQ(split_data_base_row("\t\r\n", f), 0);
    EXPECT_STREQ(f.text(0), "a");  // buffers keep the previous line's fields
    EXPECT_EQ(split_data_base_row("\tx\r\n", f), 1);
    EXPECT_STREQ(f.text(0), "x");
}

TEST(DataBaseSplit, LongFieldsAndLinesAreCut) {
    DataBaseFields f;
    std::string line(600, 'z');
    // The line now has 201 fields, more than the splitter keeps, and its first field is longer
    // than one field buffer, so both limits are hit in one call.
    for (int i = 0; i < 200; ++i) line += "\t7";
    EXPECT_EQ(split_data_base_row(line.c_str(), f), MaxDataFields);
    EXPECT_EQ(std::string(f.text(0)), std::string(MaxFieldChars, 'z'));
    EXPECT_STREQ(f.text(MaxDataFields - 1), "7");
}

TEST(DataBaseSplit, NumbersFollowTheRunTimeRules) {
    DataBaseFields f;
    // The fields cover, in order, trailing junk after a number, a sign, no number at all, an
    // exponent, an integer too big for int and a real too big for float.
    split_data_base_row(" 12x\t-7\tabc\t2.5e1\t99999999999\t1e99", f);
    EXPECT_EQ(f.as_int(0), 12);
    EXPECT_EQ(f.as_int(1), -7);
    EXPECT_EQ(f.as_int(2), 0);
    EXPECT_FLOAT_EQ(f.as_real(3), 25.0f);
    EXPECT_EQ(f.as_int(4), 2147483647);  // saturates instead of wrapping
    // A real that is too large becomes the largest finite float, not infinity.
    EXPECT_FLOAT_EQ(f.as_real(5), 3.4028235e38f);
    // The category is the id's thousands less one: 12001 gives 12 - 1 = 11, and 999 gives 0 - 1 =
    // -1, which callers must not use as an index.
    EXPECT_EQ(data_base_id_category(12001), 11);
    EXPECT_EQ(data_base_id_category(999), -1);
}

TEST(UnitTable, FieldsLandAtTheirPositions) {
    InstallFolder folder;
    FreshTables tables;
    // Three fields past the last one the layout reads, which land nowhere.
    folder.Write("US_UNITS.TXT", TypeHeader() + NumberedRow("Rifleman", 52, 1000));
    auto t = ReadInto<unit_data_base>(read_unit_data_base, "US_UNITS.TXT");
    ASSERT_EQ(t->count, 1);
    const UnitTypeRecord& r = t->rows[0];
    EXPECT_STREQ(r.text(0), "Rifleman");
    EXPECT_EQ(r[7], 0);  // category of type code 1001
    // The four weapon slots are interleaved in the file but grouped in the row. Slot s has its
    // weapon in field 10 + 6s and five ammunition fields after it; these go to position 17 + s and
    // to the five positions from 21 + 5s. For slot 1, field 16 lands at 18 and fields 17-21 at
    // 26-30.
    ExpectLayout(r,
                 {{8, 8, 1}, {9, 11, 3}, {12, 14, 6}, {15, 15, 9}, {17, 17, 10}, {18, 18, 16}, {19, 19, 22},
                  {20, 20, 28}, {21, 25, 11}, {26, 30, 17}, {31, 35, 23}, {36, 40, 29}, {41, 41, 2}},
                 1000, {{0, 7}});
    const FactsTemplate& f = t->facts[0];
    EXPECT_STREQ(f.text(0), "");
    // Positions 32 and 33 have no file field and start at -1 instead of 0, hence their place in
    // the `elsewhere` list below.
    EXPECT_EQ(f[32], -1);
    EXPECT_EQ(f[33], -1);
    // Field 42 is out of sequence: it lands at position 21, after fields 43-48 at 15-20.
    ExpectLayout(f, {{7, 7, 34}, {8, 9, 35}, {10, 14, 37}, {15, 20, 43}, {21, 21, 42}}, 1000, {{32, 33}});

    merge_unit_data_base(*t);
    // Position 44 was still 0 after the read. The merge fills it with the unit's id, field 2,
    // which the read also stored at position 41.
    EXPECT_EQ(Unit_data_base->rows[0][44], 1002);
    EXPECT_EQ(Unit_data_base->facts[0][21], 1042);
}

TEST(WeaponTable, FieldsLandAtTheirPositions) {
    InstallFolder folder;
    FreshTables tables;
    // Three fields past the last one the layout reads, which land nowhere.
    folder.Write("W.TXT", TypeHeader() + NumberedRow("Rifle", 149, 10000));
    auto t = ReadInto<weapon_data_base>(read_weapon_data_base, "W.TXT");
    ASSERT_EQ(t->count, 1);
    const WeaponRow& r = t->rows[0];
    EXPECT_STREQ(r.text(0), "Rifle");
    // Fields 2 and 3 swap places: the id in field 2 goes to position 9 and field 3 to position 8.
    ExpectLayout(r, {{7, 7, 1}, {8, 8, 3}, {9, 9, 2}, {10, 131, 4}, {132, 151, 126}}, 10000, {{0, 6}});
    merge_weapon_data_base(*t);
    // The merge repeats the id from field 2 at position 157, which the read leaves at 0.
    EXPECT_EQ(Weapon_data_base->rows[0][157], 10002);
}

TEST(WeaponTable, MergeFillsTheLinkedCodeDefault) {
    InstallFolder folder;
    FreshTables tables;
    // Field 1 is the linked code and -1 asks for the default. The merge then picks 1001 or 12001
    // by the row's id (5000 and 12010 here) and also clears position 8, so the 9 in field 3
    // survives only in the row that brings its own code.
    folder.Write("W.TXT", TypeHeader() + "Low\t-1\t5000\t9\n" + "High\t-1\t12010\t9\n" + "Own\t77\t3000\t9\n");
    merge_weapon_data_base(*ReadInto<weapon_data_base>(read_weapon_data_base, "W.TXT"));
    const weapon_data_base& w = *Weapon_data_base;
    ASSERT_EQ(w.count, 3);
    EXPECT_EQ(w.rows[0][7], 1001);
    EXPECT_EQ(w.rows[0][8], 0);
    EXPECT_EQ(w.rows[1][7], 12001);
    EXPECT_EQ(w.rows[1][8], 0);
    EXPECT_EQ(w.rows[2][7], 77);
    EXPECT_EQ(w.rows[2][8], 9);
}

TEST(WeaponTable, RowsPastCapacityWarnOncePerFile) {
    InstallFolder folder;
    FreshTables tables;
    auto rows = [](int count) {
        std::string text = TypeHeader();
        for (int i = 0; i < count; ++i) text += "W\t1\t" + std::to_string(100 + i) + "\n";
        return text;
    };
    // Exactly 500 rows fill the table without a warning; the 501 rows of X.TXT are the smallest
    // overflow.
    folder.Write("FULL.TXT", rows(500));
    folder.Write("W.TXT", rows(2200));
    folder.Write("X.TXT", rows(501));
    EXPECT_EQ(ReadInto<weapon_data_base>(read_weapon_data_base, "FULL.TXT")->count, 500);
    EXPECT_TRUE(folder.Boxes().empty());
    // The 1700 surplus rows of W.TXT are dropped with a single box between them. X.TXT then gets a
    // box of its own, so the warning is not limited to once per run.
    EXPECT_EQ(ReadInto<weapon_data_base>(read_weapon_data_base, "W.TXT")->count, 500);
    EXPECT_EQ(ReadInto<weapon_data_base>(read_weapon_data_base, "X.TXT")->count, 500);
    const std::vector<std::string> expected = {"Data base has more units then game expects data\\base\\W.TXT",
                                               "Data base has more units then game expects data\\base\\X.TXT"};
    EXPECT_EQ(folder.Boxes(), expected);
}

TEST(VehicleTable, FieldsLandAtTheirPositions) {
    InstallFolder folder;
    FreshTables tables;
    // Field k holds 2000 + k, but the texts (0, 4, 5) and the reals (7-13),
    // which hold k.5; fields 143-145 land nowhere.
    std::string row = "Sherman\t2001\t2002\t2003\tFirst text\tSecond text\t2006";
    for (int k = 7; k <= 13; ++k) AddField(row, std::to_string(k) + ".5");
    for (int k = 14; k <= 145; ++k) AddField(row, std::to_string(2000 + k));
    folder.Write("V.TXT", TypeHeader() + row + "\n");
    auto t = ReadInto<vehicle_data_base>(read_vehicle_data_base, "V.TXT");
    ASSERT_EQ(t->count, 1);
    const VehicleTypeRecord& r = t->rows[0];
    EXPECT_STREQ(r.text(0), "Sherman");
    EXPECT_STREQ(r.text(44), "First text");  // position 11
    // text() takes a byte offset, not a position, and a position is 4 bytes wide. The two 26-byte
    // texts fill bytes 44-95, which are positions 11-23, so the second one starts in the middle of
    // position 17.
    EXPECT_STREQ(r.text(70), "Second text");  // 26 bytes on
    const int realField[][2] = {{25, 7}, {26, 8}, {27, 9}, {28, 10}, {29, 11}, {31, 12}, {32, 13}};
    for (const auto& [position, field] : realField) EXPECT_FLOAT_EQ(r.real(position), field + 0.5f) << position;
    // Positions 7 and 30 are left out of both lists on purpose, so both must be 0 here. Position 7
    // gets the category only in the merge, unlike the unit table, where the read already sets it.
    ExpectLayout(r,
                 {{8, 10, 1},    {24, 24, 6},    {33, 39, 14},   {40, 43, 21},   {44, 51, 25},
                  {52, 71, 33},  {72, 75, 53},   {76, 83, 57},   {84, 103, 65},  {104, 107, 85},
                  {108, 108, 89}, {109, 112, 90}, {113, 116, 94}, {117, 117, 98}, {118, 119, 99},
                  {120, 124, 101}, {125, 129, 106}, {130, 130, 111}, {131, 133, 112}, {134, 137, 115},
                  {138, 161, 119}},
                 2000, {{0, 6}, {11, 23}, {25, 29}, {31, 32}});
    merge_vehicle_data_base(*t);
    EXPECT_EQ(Vehicle_data_base->rows[0][7], 1);  // category of type code 2001
    EXPECT_EQ(Vehicle_data_base->rows[0][162], 2002);
}

TEST(GroupTable, FieldsLandAtTheirPositions) {
    InstallFolder folder;
    FreshTables tables;
    // Fields 3-28 hold 100 + k; fields 30 and 31 land nowhere.
    std::string row = "Rifle squad\tSecond\t3500";
    for (int k = 3; k <= 28; ++k) AddField(row, std::to_string(100 + k));
    row += "\tA squad of riflemen.\t130\t131\n";
    folder.Write("G.TXT", TypeHeader() + row);
    auto t = ReadInto<group_data_base>(read_group_data_base, "G.TXT");
    ASSERT_EQ(t->count, 1);
    const GroupTypeRecord& r = t->rows[0];
    EXPECT_STREQ(r.text(0), "Rifle squad");
    EXPECT_STREQ(r.text(26), "Second");
    // Byte 160 is position 40, and the description runs to position 164, which makes 125 positions
    // or 500 bytes.
    EXPECT_STREQ(r.text(160), "A squad of riflemen.");  // position 40
    EXPECT_EQ(r[13], 2);  // category of group code 3500
    EXPECT_EQ(r[179], 3500);
    ExpectLayout(r,
                 {{14, 17, 3}, {18, 19, 7}, {20, 20, 9}, {21, 21, 10}, {22, 22, 11}, {23, 23, 12}, {24, 35, 13},
                  {36, 39, 25}},
                 100, {{0, 13}, {40, 164}, {179, 179}});
    merge_group_data_base(*t);
    // The group's id is field 3, kept at position 177; field 2 is the group code, kept at 179.
    EXPECT_EQ(Group_data_base->rows[0][177], 103);
    // Position 180 counts the members in use. All twelve member fields, 13-24, are nonzero in this
    // row.
    EXPECT_EQ(Group_data_base->rows[0][180], 12);
}

TEST(GroupTable, LongDescriptionIsCutAndTerminated) {
    InstallFolder folder;
    FreshTables tables;
    std::string row = "G\tS\t3500";
    for (int k = 3; k <= 28; ++k) row += "\t0";
    folder.Write("G.TXT", TypeHeader() + row + "\t" + std::string(800, 'd') + "\n");
    auto t = ReadInto<group_data_base>(read_group_data_base, "G.TXT");
    EXPECT_EQ(std::string(t->rows[0].text(GroupDescriptionAt)), std::string(GroupDescriptionChars, 'd'));
    // Position 165 comes right after the description, so a text written too far would leave 'd'
    // bytes here.
    EXPECT_EQ(t->rows[0][165], 0);
}

TEST(DataBaseMerge, FirstRowOfAnIdWins) {
    InstallFolder folder;
    FreshTables tables;
    folder.Write("US_WEAPONS.TXT", TypeHeader() + "US rifle\t1\t300\n");
    folder.Write("GE_WEAPONS.TXT", TypeHeader() + "GE rifle\t1\t300\n" + "GE pistol\t1\t301\n");
    // "Second" repeats id 12 and the line of tabs has no fields, so neither takes up a row:
    // "Other" gets index 1.
    folder.Write("US_UNITS.TXT", TypeHeader() + "First\t1001\t12\n" + "Second\t1001\t12\n" + "\t\t\n" + "Other\t1001\t13\n");
    // The order of the files decides which row is kept. Id 300 is in both, and the US row stays
    // because it is merged first.
    for (const char* f : {"US_WEAPONS.TXT", "GE_WEAPONS.TXT"}) merge_weapon_data_base(*ReadInto<weapon_data_base>(read_weapon_data_base, f));
    merge_unit_data_base(*ReadInto<unit_data_base>(read_unit_data_base, "US_UNITS.TXT"));
    ASSERT_EQ(Weapon_data_base->count, 2);
    EXPECT_STREQ(Weapon_data_base->rows[0].text(0), "US rifle");
    EXPECT_EQ(find_weapon(301), 1);
    ASSERT_EQ(Unit_data_base->count, 2);
    EXPECT_STREQ(Unit_data_base->rows[find_unit_type(12)].text(0), "First");
    EXPECT_EQ(find_unit_type(13), 1);
    EXPECT_EQ(find_unit_type(14), -1);
    EXPECT_EQ(find_weapon(0), -1);
    // Dropping a repeated id is normal and shows no message.
    EXPECT_TRUE(folder.Boxes().empty());
}

TEST(DataBaseHeader, WrongVersionShowsItsMessageAndStillLoads) {
    InstallFolder folder;
    FreshTables tables;
    struct Case {
        const char* file;
        const char* message;
    } cases[] = {{"US_UNITS.TXT", "Wrong version of Unit_data_base data\\base\\US_UNITS.TXT"},
                 {"US_WEAPONS.TXT", "Wrong version of Unit_data_base data\\base\\US_WEAPONS.TXT"},
                 {"US_VEHICLE.TXT", "Wrong version of Vehicle_data_base data\\base\\US_VEHICLE.TXT"},
                 {"US_GROUPS.TXT", "Wrong version of Group_data_base data\\base\\US_GROUPS.TXT"}};
    for (const Case& c : cases) folder.Write(c.file, TypeHeader(1) + "Row\t1001\t55\t66\n");
    EXPECT_EQ(ReadInto<unit_data_base>(read_unit_data_base, "US_UNITS.TXT")->count, 1);
    EXPECT_EQ(ReadInto<weapon_data_base>(read_weapon_data_base, "US_WEAPONS.TXT")->count, 1);
    EXPECT_EQ(ReadInto<vehicle_data_base>(read_vehicle_data_base, "US_VEHICLE.TXT")->count, 1);
    EXPECT_EQ(ReadInto<group_data_base>(read_group_data_base, "US_GROUPS.TXT")->count, 1);
    // Checked with ASSERT because the loop below indexes the boxes; they appear in the order of
    // the reads above, which is also the order of `cases`.
    ASSERT_EQ(folder.Boxes().size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(folder.Boxes()[i], cases[i].message);
}

TEST(DataBaseHeader, MissingFileShowsTheOpenerBoxAndAddsNothing) {
    InstallFolder folder;
    FreshTables tables;
    auto t = std::make_unique<unit_data_base>();
    // Calls the read function directly, since ReadInto would discard the false that reports the
    // failure.
    EXPECT_FALSE(read_unit_data_base(*t, "GE_UNITS.TXT"));
    EXPECT_EQ(t->count, 0);
    ASSERT_EQ(folder.Boxes().size(), 1u);
    EXPECT_EQ(folder.Boxes()[0], "Unable to open data\\base\\GE_UNITS.TXT");
}

TEST(DataBaseLink, IdsBecomeIndices) {
    InstallFolder folder;
    FreshTables tables;
    folder.Write("W.TXT", TypeHeader() + "Rifle\t1\t300\n" + "Gun\t1\t301\n");
    // Unit 12 names weapon 0 in slot 0 and 301 in slot 1; unit 13 names 999.
    std::string u12 = "A\t1001\t12\t0\t0\t0\t0\t0\t0\t0\t0\t5\t5\t5\t5\t5\t301";
    std::string u13 = "B\t1001\t13\t0\t0\t0\t0\t0\t0\t0\t999";
    folder.Write("U.TXT", TypeHeader() + u12 + "\n" + u13 + "\n");
    // The last four values, 301, -1, 999 and 0, are fields 21-24, which the read puts at positions
    // 40-43.
    folder.Write("V.TXT", TypeHeader() + "Tank\t12001\t50\t1\ta\tb\t2\t0\t0\t0\t0\t0\t0\t0" +
                              "\t0\t0\t0\t0\t0\t0\t0\t301\t-1\t999\t0\n");
    // A member code carries more than the unit id: 100012 stands for unit 12 and 200013 for unit
    // 13. With the ten zeros all twelve slots are given.
    std::string members = "\t100012\t200013";
    for (int i = 0; i < 10; ++i) members += "\t0";
    // Both groups have the code 3001 but different ids in field 3, 3001 and 3002, so the merge
    // keeps both.
    folder.Write("G.TXT", TypeHeader() + "Squad\tS\t3001\t3001\t9\t1\t1000\t0\t0\t1\t1\t0\t50" + members + "\n" +
                              "Plain\tS\t3001\t3002\t9\t1\t1000\t0\t0\t1\t1\t0\t0\t100012\t0\n");
    merge_weapon_data_base(*ReadInto<weapon_data_base>(read_weapon_data_base, "W.TXT"));
    merge_unit_data_base(*ReadInto<unit_data_base>(read_unit_data_base, "U.TXT"));
    merge_vehicle_data_base(*ReadInto<vehicle_data_base>(read_vehicle_data_base, "V.TXT"));
    merge_group_data_base(*ReadInto<group_data_base>(read_group_data_base, "G.TXT"));
    // Needs all four tables merged first, because units and vehicles look up weapons, while groups
    // look up units and vehicles.
    link_data_bases();

    const UnitTypeRecord& a = Unit_data_base->rows[0];
    EXPECT_EQ(a[17], -1);
    EXPECT_EQ(a[21], 5);  // ammunition stays with an empty slot
    EXPECT_EQ(a[18], 1);
    EXPECT_EQ(Unit_data_base->rows[1][17], -1);

    const VehicleTypeRecord& v = Vehicle_data_base->rows[0];
    EXPECT_EQ(v[40], 1);
    EXPECT_EQ(v[41], -1);
    EXPECT_EQ(v[42], -1);
    EXPECT_EQ(v[43], -1);  // id 0 resolves to none as well

    const GroupTypeRecord& g = Group_data_base->rows[0];
    // Linking overwrites the member code with the unit's row index and keeps the full code at 165
    // + slot. An empty slot becomes -1 in both places, since 0 is a valid index.
    EXPECT_EQ(g[24], 0);
    EXPECT_EQ(g[25], 1);
    EXPECT_EQ(g[165], 100012);
    EXPECT_EQ(g[166], 200013);
    for (int m = 2; m < 12; ++m) {
        EXPECT_EQ(g[24 + m], -1);
        EXPECT_EQ(g[165 + m], -1);
    }
    // Vehicle id 50 resolves to row 0. The group below has no vehicle and holds 0 at position 23
    // too, so only the id kept at 178 tells the two apart.
    EXPECT_EQ(g[23], 0);
    EXPECT_EQ(g[178], 50);
    const GroupTypeRecord& plain = Group_data_base->rows[1];
    EXPECT_EQ(plain[23], 0);
    EXPECT_EQ(plain[178], 0);
    EXPECT_EQ(plain[180], 1);
}

TEST(GroupTypeIndices, FormationCodes) {
    FreshTables tables;
    struct Case {
        int formation, army, type, role;
        bool ok;
    } cases[] = {
        {12007, 4, 6, 2, true}, {1102, 1, 1, 0, true},  {1302, 3, 3, 0, false}, {1000, 0, 0, 0, true},
        {1100, 1, 1, 3, true},  {1101, 1, 1, 4, true},  {1001, 0, 0, 1, true},  {1002, 0, 0, 3, true},
        {1202, 2, 2, 2, true},  {1003, 0, 0, 4, true},  {12003, 4, 5, 0, true}, {1203, 2, 2, 0, false},
        {1104, 1, 1, 2, true},  {12004, 4, 5, 1, true}, {1004, 0, 0, 0, false}, {12009, 4, 7, 2, true},
        {12006, 4, 6, 0, true}, {12008, 4, 7, 3, true}, {1005, 0, 0, 0, false}, {12000, 4, 4, 0, true},
    };
    Group_data_base->count = 1;
    for (const Case& c : cases) {
        GroupTypeRecord& g = Group_data_base->rows[0];
        // Clears the indices of the previous case; a failed call leaves the role untouched, so an
        // old value would otherwise show up as this case's result.
        g = GroupTypeRecord{};
        g[17] = c.formation;
        EXPECT_EQ(Group_data_base->derive_type_indices(0), c.ok) << c.formation;
        EXPECT_EQ(g[181], c.army) << c.formation;
        EXPECT_EQ(g[182], c.type) << c.formation;
        EXPECT_EQ(g[183], c.role) << c.formation;
    }
    // With one row in the table, 1 is just past the end and -1 is what a failed lookup returns;
    // both are refused.
    EXPECT_FALSE(Group_data_base->derive_type_indices(1));
    EXPECT_FALSE(Group_data_base->derive_type_indices(-1));
}

TEST(GroupTypeIndices, UnknownHundredsKeepArmyAndTypeButSetTheRole) {
    FreshTables tables;
    Group_data_base->count = 1;
    GroupTypeRecord& g = Group_data_base->rows[0];
    g[17] = 12010;  // 120 with a role code past 9: army code 4, nothing else
    // 9 is a marker that none of the known codes produces, so finding it afterwards proves the
    // call did not write there.
    g[182] = 9;
    g[183] = 9;
    EXPECT_FALSE(Group_data_base->derive_type_indices(0));
    EXPECT_EQ(g[181], 4);
    EXPECT_EQ(g[182], 9);
    EXPECT_EQ(g[183], 9);
    // Depends on the call above having left army code 4 in the row. Remainder 8 then gives role 3,
    // as 12008 does, so a false result does not mean that the row is unchanged.
    g[17] = 9908;  // hundreds 99 unknown; role 8 needs army code 4, which stays
    EXPECT_FALSE(Group_data_base->derive_type_indices(0));
    EXPECT_EQ(g[181], 4);
    EXPECT_EQ(g[182], 9);
    EXPECT_EQ(g[183], 3);
}

TEST(LoadDataBases, UsFilesFirstThenLinksAndTuning) {
    InstallFolder folder;
    // Seven zeros fill fields 3-9, which puts weapon id 300 in field 10, slot 0.
    std::string rifle = "\t0\t0\t0\t0\t0\t0\t0\t300";
    folder.Write("US_UNITS.TXT", TypeHeader() + "US soldier\t1001\t12" + rifle + "\n");
    folder.Write("GE_UNITS.TXT", TypeHeader() + "GE soldier\t12001\t12\n" + "GE only\t12001\t13\n");
    // Takes row 0 so that weapon 300 lands at index 1, which cannot be mistaken for a position
    // that was never filled.
    folder.Write("US_WEAPONS.TXT", TypeHeader() + "Pad\t1\t299\n");
    folder.Write("GE_WEAPONS.TXT", TypeHeader() + "Gewehr\t1\t300\n");
    // These files need only a header, but they must exist, as a missing one would show a box and
    // fail the check below.
    for (const char* f : {"US_VEHICLE.TXT", "GE_VEHICLE.TXT", "US_GROUPS.TXT", "GE_GROUPS.TXT", "3d_elements.txt"})
        folder.Write(f, TypeHeader());
    folder.Write("MINI_DATA.TXT", "[WEATHER]\nNIGHT = 7\n");
    // No FreshTables in this test: the tables are freed first so that load_data_bases has to set
    // them up itself.
    free_data_base_tables();
    load_data_bases();
    EXPECT_TRUE(folder.Boxes().empty());
    ASSERT_EQ(Unit_data_base->count, 2);
    EXPECT_STREQ(Unit_data_base->rows[0].text(0), "US soldier");
    // A US unit finds a weapon that is only in the GE file, so linking must wait until the files
    // of both sides are merged.
    EXPECT_EQ(Unit_data_base->rows[0][17], 1);  // the GE weapon, linked by index
    EXPECT_EQ(Unit_data_base->rows[0][44], 12);
    EXPECT_EQ(WeatherSightCosts[4], 7);
    EXPECT_EQ(AnimRowTable[1000], 501);
    free_data_base_tables();
    // The tuning values are globals that outlive the tables, so the 7 read from MINI_DATA.TXT
    // would otherwise carry over into later tests.
    reset_tuning_defaults();
}
