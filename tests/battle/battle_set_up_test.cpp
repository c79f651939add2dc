// A battle's set-up from its files: the battle file's own sections, the
// key/value writer, the forces built from the players' lists (with the
// survivors of an operation's earlier battle) and "default.ext".
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "battle/campaign.h"
#include "battle/custom_battle_file.h"
#include "battle/group_list.h"
#include "battle/life_cycle.h"
#include "battle/options.h"
#include "battle/scenario.h"
#include "battle/text_writer.h"
#include "battlefield/line_of_sight.h"
#include "battlefield/mini_data.h"
#include "core/archive.h"
#include "environment/parser.h"
#include "shell/battle_seam.h"
#include "simulation/group_fixture.h"
#include "simulation/unit_behaviour_tables.h"
#include "win/paths.h"

namespace fs = std::filesystem;

namespace {

// Two players on the sides given, with the force lists given.
class PlayersSeam : public GameBattleLockStep {
public:
    int32_t PlayerCount() override { return 2; }
    // A number outside the two players gives -1 instead of reading past the array.
    int32_t PlayerSide(int32_t player) override { return player == 0 || player == 1 ? sides[player] : -1; }
    // The pointer leads into this object, so it holds as long as the seam does and sees later
    // additions to the list; an unknown player gets null.
    const QAI::GroupList* PlayerForceList(int32_t player) override {
        return player == 0 || player == 1 ? &forces[player] : nullptr;
    }
    // Equal to the player numbers by default. Tests swap them to tell code that goes by side from
    // code that goes by player.
    int32_t sides[2] = {0, 1};
    // Tests fill these by entry number: 0 stands for type 3001, 1 for 3002 and 3 for 3004.
    QAI::GroupList forces[2];
};

// Binary, so that line ends compare byte for byte. A file that cannot be opened gives an empty
// string.
std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Fixture for a battle set up from files in a temporary installation. SetUp writes two battle
// files and an operation joining them, and points the global options and lock step at its own
// members; TearDown takes those pointers back. A test fills the seam's force lists, makes the
// operation current where it needs one and calls Build, or feeds single sections to the battle
// through ReadSections.
class BattleSetUp : public GroupFixture {
protected:
    void SetUp() override {
        GroupFixture::SetUp();
        // The variable has to be set by now, since a std::string cannot be assigned from a null
        // pointer.
        install_ = std::getenv("QOVA_INSTALL_PATH");
        SetBattleLockStep(&seam_);
        set_battle_forces({});
        // Gives a fire modifier of 5 - 6 = -1, which the start line test expects.
        options_.fire_modifier_level = 5;
        options_.game_mode = 1;
        // The survivors test depends on this name: it later deletes game/save/operations/ops.sav.
        options_.save_name = QV_Util::String("ops");
        TheOptions = &options_;
        // Tests overwrite this global, so its value is kept here and put back in TearDown.
        kept_sight_cost_ = SightCostPerCell;
        // A battle of its own file: groups 3001 and 3002 on both sides, a
        // control location each.
        const std::string battle =
            "[Environment]\r\nWORLDFILE = \"models\\world\\field.wld\"\r\n"
            "[GROUPS_0]\r\nNUM_GROUPS = 1\r\nGROUP_ID_0 = 3001\r\n"
            "[GROUPS_1]\r\nNUM_GROUPS = 1\r\nGROUP_ID_0 = 3002\r\n"
            "[CONTROL_0]\r\nNUM_CONTROL = 1\r\nLOCATION_0 = <1 0 1>\r\n"
            "[CONTROL_1]\r\nNUM_CONTROL = 1\r\nLOCATION_0 = <9 0 9>\r\n";
        // Both battles have the same contents; what tells them apart is their place in the
        // operation.
        Write("game/battles/first.btl", battle);
        Write("game/battles/second.btl", battle);
        // Each link of the first battle leads to battle 1, so whichever link a result picks, the
        // operation moves on to the second battle.
        Write("game/operations/two.op",
              "[BATTLES]\r\nNUMBER_OF_BATTLES = 2\r\n"
              "[BATTLE_0]\r\nFILENAME = \"game\\battles\\first.btl\"\r\n"
              "LINK_0 = 1\r\nLINK_1 = 1\r\nLINK_2 = 1\r\nLINK_3 = 1\r\nLINK_4 = 1\r\n"
              "[BATTLE_1]\r\nFILENAME = \"game\\battles\\second.btl\"\r\n"
              "LINK_0 = -1\r\nLINK_1 = -1\r\nLINK_2 = -1\r\nLINK_3 = -1\r\nLINK_4 = -1\r\n");
    }
    void TearDown() override {
        // The globals are cleared while the members they point to still exist, and the base
        // fixture comes down last because it was set up first.
        QV_GameSystem::SetCurrentCampaign(nullptr);
        SetBattleLockStep(nullptr);
        TheOptions = nullptr;
        SightCostPerCell = kept_sight_cost_;
        reset_tuning_defaults();
        GroupFixture::TearDown();
    }
    fs::path Path(const std::string& relative) const { return fs::path(install_) / relative; }
    // Creates the folders on the way, and clears the path cache once the file is closed, so that a
    // lookup made earlier does not hide the new file.
    void Write(const std::string& relative, const std::string& bytes) {
        fs::create_directories(Path(relative).parent_path());
        std::ofstream(Path(relative), std::ios::binary) << bytes;
        win::ClearPathCache();
    }
    // The operation of two battles, current; moved on to its second
    // battle unless `at_start`.
    void MakeOperationCurrent(bool at_start) {
        // A failed ASSERT in this helper ends the helper alone, not the test that called it.
        QV_Util::Ref<QV_GameSystem::Campaign> campaign(
            QV_GameSystem::Campaign::LoadOperation(QV_Util::String("game\\operations\\two.op"), 1));
        ASSERT_TRUE(campaign);
        if (!at_start) campaign->ApplyResult(0);
        // Confirms that the operation stands where the test wants it, as the building of forces
        // differs between its first battle and a later one.
        ASSERT_EQ(campaign->IsOperationAtStart(), at_start);
        QV_GameSystem::SetCurrentCampaign(campaign.Get());
    }
    // The battle's start up to its forces, as scenario::start_battle has it.
    void Build() {
        // Settings are reset before the forces are built. The two calls together also set the fire
        // modifier, the sight cost, the enemy table and the console lines that tests look at
        // afterwards.
        reset_battle_settings();
        build_battle_forces();
    }
    // The battle file's sections read into the fixture's battle.
    void ReadSections(const std::string& bytes, bool* misc = nullptr) {
        // Written at the top of the installation and parsed by its full path; each call replaces
        // the file of the one before.
        Write("sections.btl", bytes);
        ParserClass parser;
        ASSERT_TRUE(parser.ParseFile(QV_Util::String(Path("sections.btl").c_str())));
        EXPECT_TRUE(battle->read_support_section(parser));
        // Handed out rather than checked here, because the result is itself under test. The
        // support and links readers must return true even for a file without their sections.
        const bool read = battle->read_misc_section(parser);
        if (misc) *misc = read;
        EXPECT_TRUE(battle->read_links_section(parser));
    }
    // The group's men in list order, vehicles left out. The order matters: the survivors test
    // expects saved men at the front.
    static std::vector<const soldier*> Men(const full_group* g) {
        std::vector<const soldier*> men;
        for (const soldier* m = g->first_unit; m; m = m->next_in_group)
            if (!m->is_vehicle_unit()) men.push_back(m);
        return men;
    }

    std::string install_;
    PlayersSeam seam_;
    QV_AI::AIOptionsC options_;
    int32_t kept_sight_cost_ = 0;
};

// Each row one battle file: what it sets of support, supply, weather and
// links, over values preset to show what is written.
TEST_F(BattleSetUp, TheBattleFilesSectionsSetSupportSupplyWeatherAndLinks) {
    // Six different costs, so that the cost found afterwards tells which weather was picked:
    // weather 5 is SNOW, the sixth, and gives 16.
    Write("data/base/MINI_DATA.TXT",
          "[WEATHER]\r\nCLEAR = 11\r\nRAIN = 12\r\nLIGHTFOG = 13\r\nHEAVYFOG = 14\r\nNIGHT = 15\r\nSNOW = 16\r\n");
    // Has to follow the write, or the costs above would not be the ones loaded.
    load_damage_triggers_and_weather();
    struct Case {
        const char* name;
        const char* file;
        // Counts not named in the file become 0, not the preset 7, and the -4 is kept as read.
        int32_t support[2][9];
        // Without a line both players get 1. SUPPLY_STATUS sets both, and a numbered line then
        // overrides one: 2 for all and 0 for player 1 gives {2, 0}.
        int32_t supply[2];
        // Stays at the preset -1 when the file names no weather; the 7 is stored although it has
        // no cost of its own.
        int32_t weather;
        // 99 is the preset, so it marks rows where the sight cost must not be touched, weather 7
        // among them.
        int32_t sight_cost;
        // A file without [LINKS] empties the names; "old" must not survive.
        const char* links[5];
    } cases[] = {
        {"support of side 0", "[SUPPORT_LIST_0]\r\nSUPPORT_1 = 2\r\n",
         {{0, 2, 0, 0, 0, 0, 0, 0, 0}, {}}, {1, 1}, -1, 99, {"", "", "", "", ""}},
        {"support of side 1, one below 0", "[SUPPORT_LIST_1]\r\nSUPPORT_2 = 3\r\nSUPPORT_8 = -4\r\n",
         {{}, {0, 0, 3, 0, 0, 0, 0, 0, -4}}, {1, 1}, -1, 99, {"", "", "", "", ""}},
        {"no sections", "[Environment]\r\n", {{}, {}}, {1, 1}, -1, 99, {"", "", "", "", ""}},
        {"supply for all, then player 1", "[MISCELLANEOUS]\r\nSUPPLY_STATUS = 2\r\nSUPPLY_STATUS_1 = 0\r\n",
         {{}, {}}, {2, 0}, -1, 99, {"", "", "", "", ""}},
        {"snow", "[MISCELLANEOUS]\r\nWEATHER = 5\r\n", {{}, {}}, {1, 1}, 5, 16, {"", "", "", "", ""}},
        {"weather 7", "[MISCELLANEOUS]\r\nWEATHER = 7\r\n", {{}, {}}, {1, 1}, 7, 99, {"", "", "", "", ""}},
        {"links", "[LINKS]\nSCENARIO_0 = \"a.btl\"\nSCENARIO_1 = \"\"\nSCENARIO_2 = \"c.btl\"\n"
                  "SCENARIO_3 = \"d.btl\"\nSCENARIO_4 = \"e.btl\"\n",
         {{}, {}}, {1, 1}, -1, 99, {"a.btl", "", "c.btl", "d.btl", "e.btl"}},
    };
    for (const Case& c : cases) {
        // The presets are values the rows do not expect, except for the weather and the sight
        // cost, where finding the preset again means that nothing was written.
        for (auto& player : battle->support_counts)
            for (int32_t& count : player) count = 7;
        battle->supply_status[0] = battle->supply_status[1] = 9;
        battle->weather = -1;
        SightCostPerCell = 99;
        for (QV_Util::String& link : battle->link_names) link = QV_Util::String("old");
        bool misc = false;
        ReadSections(c.file, &misc);
        EXPECT_TRUE(misc) << c.name;
        for (int p = 0; p < 2; ++p)
            for (int k = 0; k < 9; ++k) EXPECT_EQ(battle->support_counts[p][k], c.support[p][k]) << c.name << " " << p << k;
        EXPECT_EQ(battle->supply_status[0], c.supply[0]) << c.name;
        EXPECT_EQ(battle->supply_status[1], c.supply[1]) << c.name;
        EXPECT_EQ(battle->weather, c.weather) << c.name;
        EXPECT_EQ(SightCostPerCell, c.sight_cost) << c.name;
        for (int k = 0; k < 5; ++k) EXPECT_STREQ(battle->link_names[k].GetNarrow(), c.links[k]) << c.name << k;
    }
}

// Support goes by the player's side, and the counts by the player.
TEST_F(BattleSetUp, SupportFollowsThePlayersSideAndWithoutAFileSupplyIsOne) {
    // The sides are crossed, so player 0 must receive list 1 and player 1 list 0. With the default
    // sides a mix-up of player and side would go unseen.
    seam_.sides[0] = 1;
    seam_.sides[1] = 0;
    ReadSections("[SUPPORT_LIST_0]\r\nSUPPORT_0 = 4\r\n[SUPPORT_LIST_1]\r\nSUPPORT_5 = 1\r\n");
    EXPECT_EQ(battle->support_counts[0][5], 1);
    EXPECT_EQ(battle->support_counts[0][0], 0);
    EXPECT_EQ(battle->support_counts[1][0], 4);

    // A parser that has read no file. The reader returns false, unlike for a file that lacks the
    // section, yet still sets both supplies to 1, which the preset 0 makes visible.
    ParserClass none;
    battle->supply_status[0] = battle->supply_status[1] = 0;
    EXPECT_FALSE(battle->read_misc_section(none));
    EXPECT_EQ(battle->supply_status[0], 1);
    EXPECT_EQ(battle->supply_status[1], 1);
}

TEST_F(BattleSetUp, TheWriterWritesEachLineKindWithACarriageReturnAndLineFeed) {
    TextWriterClass writer(QV_Util::String("game\\out.btl"));
    ASSERT_TRUE(writer.Open());
    writer.WriteComment("made by hand");
    writer.WriteSection("General");
    writer.WriteInt("NUMGROUPS", -10);
    writer.WriteIntPair("PAIR", 3, -4);
    // One third as a float, written with ten significant digits. The vector below shows that
    // trailing zeros are dropped: 1.5, 0 and 250.
    writer.WriteFloat("THIRD", 1.0f / 3.0f);
    writer.WriteVector("POS", 1.5f, 0.0f, 250.0f);
    writer.WriteBlankLine();
    // Double quotes would end the value early, so they become single ones. The carriage return and
    // the line feed each turn into a space, which is why two spaces stand before "at".
    writer.WriteString("BRIEFING_0", "Hold \"the\" bridge\r\nat dawn");
    writer.WriteSection("END");
    // The file has to be closed before it is read: the next test shows that nothing appears under
    // its name until then.
    ASSERT_TRUE(writer.Close());
    EXPECT_EQ(Read(Path("game/out.btl")),
              "# made by hand\r\n[General]\r\nNUMGROUPS = -10\r\nPAIR = <3 -4>\r\nTHIRD = 0.3333333433\r\n"
              "POS = <1.5 0 250>\r\n\r\nBRIEFING_0 = \"Hold 'the' bridge  at dawn\"\r\n[END]\r\n");

    // The text reads back whole, and no key came of its line break.
    ParserClass parser;
    ASSERT_TRUE(parser.ParseFile(QV_Util::String("game\\out.btl")));
    // Picks the section that the GetValue calls below search.
    ASSERT_TRUE(parser.SetKey(QV_Util::String("General")));
    ASSERT_NE(parser.GetValue(QV_Util::String("BRIEFING_0")), nullptr);
    EXPECT_STREQ(parser.GetValue(QV_Util::String("BRIEFING_0"))->text.GetNarrow(), "Hold 'the' bridge  at dawn");
    // Had the line break gone out as it was, "at dawn" would have stood at the start of a line.
    EXPECT_EQ(parser.GetValue(QV_Util::String("at dawn")), nullptr);
    // The two sections written, General and END.
    EXPECT_EQ(parser.KeyCount(), 2);
    const ParserValue* pos = parser.GetValue(QV_Util::String("POS"));
    ASSERT_NE(pos, nullptr);
    EXPECT_EQ(pos->vector[2], 250.0f);
}

TEST_F(BattleSetUp, AFailedOrUnfinishedWriteLeavesTheEarlierFileAndNoFolderMeansNoOpen) {
    // The folder does not exist, so Open fails, and Close on a writer that never opened must
    // report failure too.
    TextWriterClass lost(QV_Util::String("no such folder\\x.btl"));
    EXPECT_FALSE(lost.Open());
    EXPECT_FALSE(lost.Close());

    const std::string earlier = "[General]\r\nVERSION = 1\r\n";
    Write("game/kept.btl", earlier);
    {
        // Cut short: never closed.
        TextWriterClass writer(QV_Util::String("game\\kept.btl"));
        // The writer goes out of scope after one section without a Close, and the earlier contents
        // must still be there.
        ASSERT_TRUE(writer.Open());
        writer.WriteSection("Other");
    }
    EXPECT_EQ(Read(Path("game/kept.btl")), earlier);

    // A write the file system refuses: files may not grow past 64 bytes.
    TextWriterClass writer(QV_Util::String("game\\kept.btl"));
    // Opened before the limit is lowered, so that it is a write that fails and not the opening.
    ASSERT_TRUE(writer.Open());
    rlimit kept{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &kept), 0);
    // By default this signal ends the process; ignored, the write over the limit simply returns an
    // error that the writer can notice.
    auto* previous = signal(SIGXFSZ, SIG_IGN);
    // Just the soft limit is lowered. The hard limit stays, so the old value can be set again
    // without special rights.
    rlimit small = kept;
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // 100 characters go past the 64 allowed. The section after it checks that a further call does
    // not make the writer forget the failure.
    writer.WriteComment(std::string(100, 'x'));
    writer.WriteSection("After");
    // The result is kept and checked later: the limit holds for the whole process, so it is lifted
    // before anything else, such as test output, has to be written.
    const bool closed = writer.Close();
    setrlimit(RLIMIT_FSIZE, &kept);
    signal(SIGXFSZ, previous);
    EXPECT_FALSE(closed);
    EXPECT_EQ(Read(Path("game/kept.btl")), earlier);
}

// Player 0 on side 1 with three groups, player 1 on side 0 with two: one
// group per counted entry in player and entry order, on the start line.
TEST_F(BattleSetUp, EachPlayersForceListGivesItsGroupsInOrderOnTheStartLine) {
    MakeOperationCurrent(true);
    seam_.sides[0] = 1;
    seam_.sides[1] = 0;
    // Entry 0 is added twice with entry 3 between. Equal entries are counted together, so the
    // groups come out as 3001, 3001, 3004 and not in the order of the calls.
    seam_.forces[0].Add(0);  // 3001
    seam_.forces[0].Add(3);  // 3004
    seam_.forces[0].Add(0);
    seam_.forces[1].Add(1);  // 3002
    seam_.forces[1].Add(1);
    Build();
    ASSERT_EQ(battle->group_count, 5);
    const int32_t owners[] = {0, 0, 0, 1, 1}, sides[] = {1, 1, 1, 0, 0};
    const int32_t codes[] = {3001, 3001, 3004, 3002, 3002};
    // Steps of 6 along the line, 56 + 6 * n, running on from player 0's groups to player 1's. The
    // same number is expected in x and y, while z is 100 throughout.
    const float line[] = {56, 62, 68, 74, 80};
    for (int n = 0; n < 5; ++n) {
        const full_group* g = group_table[n];
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->owning_player, owners[n]) << n;
        EXPECT_EQ(g->side, sides[n]) << n;
        EXPECT_EQ(g->type_code, codes[n]) << n;
        EXPECT_EQ(g->start_position.x, line[n]) << n;
        EXPECT_EQ(g->start_position.y, line[n]) << n;
        EXPECT_EQ(g->start_position.z, 100.0f) << n;
        // The men must carry the side of their group, not the number of the player who owns it.
        for (const soldier* m : Men(g)) EXPECT_EQ(m->side, sides[n]) << n;
    }
    EXPECT_EQ(FireModifier, -1.0f);
}

// A snowy battle's sight cost does not reach the next battle, whose file
// names no weather.
TEST_F(BattleSetUp, ABattleWithoutWeatherSeesAsInAFreshGameWhateverCameBefore) {
    MakeOperationCurrent(true);
    // The cost that snow leaves behind in the sections test; Build has to bring it back to 0.
    SightCostPerCell = 16;
    Build();
    EXPECT_EQ(SightCostPerCell, 0);
}

TEST_F(BattleSetUp, TheFireModifierIsTheOptionsLevelLessSix) {
    // The two levels give 0 - 6 = -6 and 9 - 6 = 3.
    for (const auto& [level, modifier] : {std::pair{0, -6.0f}, std::pair{9, 3.0f}}) {
        options_.fire_modifier_level = level;
        Build();
        EXPECT_EQ(FireModifier, modifier) << level;
    }
}

// An operation's second battle builds the men its first battle's survivors
// file holds into the first groups of their type; at the operation's start,
// or without the file, every man is new.
TEST_F(BattleSetUp, AnOperationThatGoesOnBringsItsSurvivorsIntoTheFirstGroupsOfTheirType) {
    {
        // Makes by hand the group that the first battle leaves: two living riflemen of type 3001
        // with names, ranks and results that can be recognised later.
        full_group* g = group_table[battle->new_group()];
        g->side = 0;
        g->type_row = 0;
        g->type_code = 3001;
        g->status = GroupInPlay;
        const char* names[] = {"Able", "Baker"};
        // Points at the pointer to fill next, first the group's head and then each man's
        // next_in_group, so the men are chained in the order Able, Baker.
        soldier** link = &g->first_unit;
        for (int i = 0; i < 2; ++i) {
            soldier& u = NewUnit(kRifleman, false, 0);
            u.health = 1;
            u.group = g->index;
            // The copy fills the rest of the field with zeros, so these short names end properly.
            std::strncpy(u.facts.name, names[i], sizeof u.facts.name - 1);
            u.facts.rank = 4 + i;
            u.facts.statistics[4] = 5 + i;
            // Never 0 for these two men. A result of 0 is how saved_men below tells a new man from
            // a saved one.
            u.facts.results[1] = 1 + i;
            *link = &u;
            link = &u.next_in_group;
            // Kept in step with the chain by hand, since the units are linked in directly.
            ++g->strength_count;
        }
        QAI::GroupList* forces[2] = {nullptr, nullptr};
        // The groups are copied into the task forces first, and write_survivors then fills the
        // archive that goes to the save path.
        battle->copy_groups_to_task_forces(forces);
        QV_Util::Archive archive;
        ASSERT_TRUE(battle->write_survivors(archive));
        fs::create_directories(Path("game/save/operations"));
        win::ClearPathCache();
        ASSERT_TRUE(archive.WriteFile(options_.GetSavePath()));
    }
    // Takes the first battle down completely before an empty one starts, so the men can come back
    // through the saved file alone.
    battle->delete_all_units();
    battle->delete_all_weapon_slots();
    battle->delete_all_vehicles();
    release_battle_scenario();
    battle = StartEmptyBattle();
    // Gives group 0 type 3002 and groups 1 and 2 type 3001. The saved men must therefore skip
    // group 0 and all go into group 1.
    seam_.forces[0].Add(1);  // 3002: no saved group of its type
    seam_.forces[0].Add(0);  // 3001
    seam_.forces[0].Add(0);

    // Names of the men in group n who came from the saved file.
    auto saved_men = [](int n) {
        std::vector<std::string> names;
        for (const soldier* m : Men(group_table[n]))
            if (m->facts.results[1] != 0) names.push_back(m->facts.name);
        return names;
    };
    MakeOperationCurrent(false);
    Build();
    ASSERT_EQ(battle->group_count, 3);
    EXPECT_EQ(saved_men(0), std::vector<std::string>{});
    EXPECT_EQ(saved_men(2), std::vector<std::string>{});
    const std::vector<const soldier*> men = Men(group_table[1]);
    // At least two, as the group may hold more men than were saved.
    ASSERT_GE(men.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        // The saved men stand at the front of the group and in the order in which they were saved.
        EXPECT_STREQ(men[size_t(i)]->facts.name, i ? "Baker" : "Able");
        EXPECT_EQ(men[size_t(i)]->facts.rank, 4 + i);
        EXPECT_EQ(men[size_t(i)]->facts.statistics[4], 5 + i);
        EXPECT_EQ(men[size_t(i)]->facts.results[1], 1 + i);
    }

    // Two ways to get new men: first the operation's start with the survivors file still in place,
    // then its second battle with the file deleted. The force lists are unchanged, so three groups
    // are expected each time.
    for (const bool at_start : {true, false}) {
        if (!at_start) fs::remove(Path("game/save/operations/ops.sav"));
        win::ClearPathCache();
        battle->delete_all_units();
        battle->delete_all_weapon_slots();
        battle->delete_all_vehicles();
        release_battle_scenario();
        battle = StartEmptyBattle();
        MakeOperationCurrent(at_start);
        Build();
        ASSERT_EQ(battle->group_count, 3) << at_start;
        for (int n = 0; n < 3; ++n) EXPECT_EQ(saved_men(n), std::vector<std::string>{}) << at_start << n;
    }
}

// "default.ext": the two pairs of the enemy table and the console lines.
TEST_F(BattleSetUp, DefaultExtSetsTheEnemyTableAndItsConsoleLines) {
    const std::string pairs =
        "WHICH_SIDE_0 = 0\r\nFIRST_ENEMY_SLOT_0 = 0\r\nTHE_ENEMY_0 = 0\r\n"
        "WHICH_SIDE_1 = 1\r\nFIRST_ENEMY_SLOT_1 = 2\r\nTHE_ENEMY_1 = 1\r\n";
    struct Case {
        const char* name;
        std::string file;  // empty: no file
        // 9 marks a slot nobody wrote. Without a usable pair, slot 0 of each side names the other
        // side: 1 for side 0 and 0 for side 1. The pairs are laid over that, so in the first row
        // side 0's slot 0 turns from 1 to 0 and side 1 gains a 1 in slot 2. A side or slot outside
        // the 2 by 4 table, or a pair without its enemy key, changes nothing.
        int32_t table[2][4];
    } cases[] = {
        {"both pairs", "[END_STUFF]\r\nNUM_ENEMY_ARRAY_LOOPS = 2\r\n" + pairs, {{0, 9, 9, 9}, {0, 9, 1, 9}}},
        {"side 3 and slot 7",
         "[END_STUFF]\r\nWHICH_SIDE_0 = 3\r\nFIRST_ENEMY_SLOT_0 = 0\r\nTHE_ENEMY_0 = 0\r\n"
         "WHICH_SIDE_1 = 1\r\nFIRST_ENEMY_SLOT_1 = 7\r\nTHE_ENEMY_1 = 1\r\n",
         {{1, 9, 9, 9}, {0, 9, 9, 9}}},
        {"no enemy key", "[END_STUFF]\r\nWHICH_SIDE_0 = 0\r\nFIRST_ENEMY_SLOT_0 = 1\r\n", {{1, 9, 9, 9}, {0, 9, 9, 9}}},
        {"no pairs", "[General]\r\nOWANLOAD = 1\r\n[END]\r\nFILECHECK = 0\r\n", {{1, 9, 9, 9}, {0, 9, 9, 9}}},
        {"no file", "", {{1, 9, 9, 9}, {0, 9, 9, 9}}},
    };
    for (const Case& c : cases) {
        // Removes the file of the row before, so that the "no file" row really has none; removing
        // a file that is not there is no error.
        fs::remove(Path("game/battles/default.ext"));
        if (!c.file.empty()) Write("game/battles/default.ext", c.file);
        win::ClearPathCache();
        for (auto& side : EnemyTable)
            for (int32_t& slot : side) slot = 9;
        Build();
        for (int s = 0; s < 2; ++s)
            for (int j = 0; j < 4; ++j) EXPECT_EQ(EnemyTable[s][j], c.table[s][j]) << c.name << " " << s << j;
        EXPECT_EQ(console_line_count(), 0) << c.name;
    }

    // 30 lines keep 23; a long line is cut to 79 characters; CONSOLE3 is
    // not read after a missing CONSOLE2.
    std::string many = "[END_STUFF]\r\n";
    for (int k = 0; k < 30; ++k) many += "CONSOLE" + std::to_string(k) + " = \"gsize " + std::to_string(k) + "\"\r\n";
    Write("game/battles/default.ext", many);
    Build();
    ASSERT_EQ(console_line_count(), 23);
    EXPECT_STREQ(console_line(0), "gsize 0");
    EXPECT_STREQ(console_line(22), "gsize 22");
    // An index equal to the count gives an empty text.
    EXPECT_STREQ(console_line(23), "");
    // Building again from the same file must start the list over, not add another 23 lines or keep
    // counting from the last.
    Build();
    EXPECT_EQ(console_line_count(), 23);

    Write("game/battles/default.ext", "[END_STUFF]\r\nCONSOLE0 = \"" + std::string(200, 'g') +
                                          "\"\r\nCONSOLE1 = \"skirt\"\r\nCONSOLE3 = \"gactive on\"\r\n");
    Build();
    ASSERT_EQ(console_line_count(), 2);
    EXPECT_EQ(std::string(console_line(0)), std::string(79, 'g'));
    EXPECT_STREQ(console_line(1), "skirt");
}

}  // namespace
