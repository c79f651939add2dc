// The task-force selection over the fake devices and the text seam, with
// the players prepared as the strategic map prepares them: buying and
// putting back, Next's limits, paging and rows, the side view, the loading
// of the battle, and the road from a demo battle file into the battle.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ai/player_manager.h"
#include "battle/battle_world.h"
#include "battle/campaign.h"
#include "battle/data_bases.h"
#include "battle/group_list.h"
#include "battle/life_cycle.h"
#include "battle/options.h"
#include "battle/scenario.h"
#include "battlefield/data_base.h"
#include "battleui/in_game_screen.h"
#include "network/net_manager.h"
#include "screens/message_box_screen.h"
#include "screens/multiplayer_screen.h"
#include "screens/task_force_screen.h"
#include "shell/battle_seam.h"
#include "shell/console_commands.h"
#include "simulation/battle_tables.h"
#include "simulation/display_seam.h"
#include "simulation/full_group.h"
#include "support/current_campaign.h"
#include "support/single_players.h"
#include "tests/core/demo_installation.h"
#include "tests/core/temp_folder.h"
#include "tests/screens/screens_rig.h"
#include "ui/drawing.h"
#include "ui/text_edit.h"
#include "win/paths.h"

namespace {

namespace fs = std::filesystem;
namespace inject = input::test;
using QAI::CPlayerManager;
using QAI::GroupList;
using T = TaskForceScreen;

// RecordText appends here and DrawnAt reads it. The recorder is a free function with no fixture to
// write into, so the store is global; it outlives a test and SetUp has to clear it.
std::vector<QV_UI::DrawnText> g_texts;
void RecordText(const QV_UI::DrawnText& drawn) { g_texts.push_back(drawn); }

// Arguments of the zztaskforce console command in the order it ran, an absent argument kept as an
// empty string. The loading test reads it to see that the lines of default.ext ran, and ran once.
std::vector<std::string> g_consoleLines;

// The battle's steps recorded, the no-world box kept off the screen, and
// the players' forces and the computer's purchases as the game's seam
// hands them to the battle set-up.
class PlayersLifeCycle : public BattleLifeCycleSeam, public GameBattleLockStep {
public:
    void Trace(const std::string& line) override { trace.push_back(line); }
    void ShowErrorMessage(const char*) override {}
    // Counts whole-line matches, each comparison adding 1 or 0. A step traced with any other
    // wording or number counts as 0, so a check for 0 is only as good as the spelling of the step.
    int Count(const std::string& step) const {
        int n = 0;
        for (const std::string& line : trace) n += line == step;
        return n;
    }
    // Public because WorldLoads appends to this same vector. One shared list keeps the order
    // between world loading and battle steps, which two separate lists would lose.
    std::vector<std::string> trace;
};

// The battle's world load begins with the water drawn on it: into the
// same trace.
class WorldLoads : public DisplaySeam {
public:
    // Keeps a reference, not a copy, so the vector handed in must outlive this object.
    explicit WorldLoads(std::vector<std::string>& trace) : trace_(trace) {}
    void CreateWorldWater() override { trace_.push_back("CreateWorldWater"); }

private:
    std::vector<std::string>& trace_;
};

// Five group types of two armies, by table index.
struct FixtureType {
    // Battle files name a group by code, while the lists on the screen hold the table index: 1003
    // in kBattle shows up as type 2. The army number doubles as the image index expected on the
    // nation flag.
    int code, army, cost, units;
    const char* name;
    const char* description;
};
// The order is part of the tests: an expected entry "2 1 0" means index 2, Bazooka Team, and the
// point sums rest on its cost of 40. Moving or repricing a row changes the expected values below.
const FixtureType kTypes[5] = {
    {1001, 0, 10, 9, "Rifle Squad", "Nine riflemen under a sergeant."},
    {1002, 0, 25, 3, "MG Team", "A light machine gun and its crew."},
    {1003, 0, 40, 2, "Bazooka Team", "Two men with a rocket launcher against armour."},
    {14001, 4, 15, 8, "Grenadiers", "Eight grenadiers."},
    {14002, 4, 45, 2, "Panzerschreck", "A rocket launcher team."},
};

// Player 0 (Allies, local) holds Rifle Squad and MG Team with MG Team and
// two Bazooka Teams in reserve and 100 points; the computer holds
// Grenadiers with a Panzerschreck in reserve and 60 points.
const char kBattle[] =
    "[Environment]\nWORLDFILE = \"models\\world\\village.wld\"\n"
    "[GROUPS_0]\nNUM_GROUPS = 2\nGROUP_ID_0 = 1001\nGROUP_ID_1 = 1002\n"
    "NUM_RESERVE = 3\nRESERVE_ID_0 = 1002\nRESERVE_ID_1 = 1003\nRESERVE_ID_2 = 1003\n"
    "[GROUPS_1]\nNUM_GROUPS = 1\nGROUP_ID_0 = 14001\nNUM_RESERVE = 1\nRESERVE_ID_0 = 14002\n"
    "[MISCELLANEOUS]\nPURCHASE_POINTS_0 = 100\nPURCHASE_POINTS_1 = 60\n";

// Puts the screen on a private installation with recorders in the game's seams, then drives it by
// clicks at pixel positions. A test first sets up types and players, then calls Open, then
// compares the screen's own lists with those in CPlayerManager, which change only when the battle
// loads.
class TaskForceTest : public ScreensTest {
protected:
    // A failed assertion here keeps gtest from running the test body, but TearDown still runs, so
    // TearDown has to cope with players_ being empty.
    void SetUp() override {
        ScreensTest::SetUp();
        ASSERT_TRUE(folder_.Ok());
        // The built installation but for its battles folder: the village
        // and a default file with console lines.
        LinkDemoInstallation(folder_.Path());
        // The path is removed and made anew as a real folder, so that default.ext is written into
        // the temporary installation. Written through a link, it would land in the demo
        // installation that other tests share.
        const fs::path game = folder_.Path() / "game";
        fs::remove(game);
        fs::create_directories(game / "battles");
        fs::copy_file(DemoGameDir() / "game" / "battles" / "village.btl", game / "battles" / "village.btl");
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before anything can read it. The first word of each line is the command;
        // "one" and "two" are what reach g_consoleLines.
        std::ofstream(game / "battles" / "default.ext")
            << "[END_STUFF]\nCONSOLE0 = \"zztaskforce one\"\nCONSOLE1 = \"zztaskforce two\"\n";
        // The cache is cleared after the variable is set; paths resolved earlier in the process
        // would otherwise go on pointing at another installation.
        setenv("QOVA_INSTALL_PATH", folder_.Path().c_str(), 1);
        win::ClearPathCache();
        ConsoleRegisterCommand({"zztaskforce", [](const char* a) { g_consoleLines.emplace_back(a ? a : ""); },
                                ConsoleRuns::FromDataFile});
        // Defaults are filled in before the global pointer is set, so no reader sees unset
        // options. The pointer leads to a fixture member and must be cleared in TearDown before
        // that member dies.
        options_.SetDefaults();
        TheOptions = &options_;
        QV_UI::SetTextRecorder(&RecordText);
        // One object takes both roles, so the steps of the life cycle and of the lock step come
        // together in a single recorder.
        SetBattleLifeCycleSeam(&lifeCycle_);
        SetBattleLockStep(&lifeCycle_);
        SetDisplaySeam(&worldLoads_);
        g_texts.clear();
        g_consoleLines.clear();
        players_ = std::make_unique<SinglePlayers>(0);
    }
    // Windows close first and the battle goes next, while the seams are still in place to receive
    // its steps. The seams, the recorder and TheOptions are cleared before the fixture's members
    // are destroyed, since each would otherwise dangle into the next test. The group tables go
    // after the battle and the players.
    void TearDown() override {
        stack->CloseAllWindows();
        InGameScreen::Get().Close();
        destroy_battle();
        QV_GameSystem::SetCurrentCampaign(nullptr);
        players_.reset();
        SetBattleLifeCycleSeam(nullptr);
        SetBattleLockStep(nullptr);
        SetDisplaySeam(nullptr);
        QV_UI::SetTextRecorder(nullptr);
        TheOptions = nullptr;
        free_data_base_tables();
        ScreensTest::TearDown();
    }

    // The fixture's group types, then more of type 0's kind up to count.
    static void UseFixtureTypes(int count = 5) {
        create_data_base_tables();
        Group_data_base->count = count;
        for (int t = 0; t < count; ++t) {
            // Types from 5 up borrow the units, army and description of type 0 but get their own
            // name, code and cost. Index 7 becomes "Extra 7" with code 2007, cost 1, 9 units and
            // army 0.
            const FixtureType& f = kTypes[t < 5 ? t : 0];
            GroupTypeRecord& r = Group_data_base->rows[t];
            // The row is reset first so that columns not set below hold no leftovers from an
            // earlier table.
            r = GroupTypeRecord{};
            const std::string name = t < 5 ? f.name : "Extra " + std::to_string(t);
            r.set_text(0, name, NameChars);
            r.set_text(GroupSecondNameAt, name, NameChars);
            r.set_text(GroupDescriptionAt, f.description, GroupDescriptionChars);
            r[14] = t < 5 ? f.code : 2000 + t;
            r[36] = t < 5 ? f.cost : 1;
            r[180] = f.units;
            r[181] = f.army;
        }
    }

    // What the strategic map does before this screen: the battle's groups,
    // reserves and points added to freshly cleared players.
    static void PreparePlayers() {
        // Lists and points are emptied before the battle's are added. Without the zeroing, points
        // a player already held would stay on top of the battle's 100 or 60.
        CPlayerManager::ClearGroupLists();
        for (int i = 0; i < CPlayerManager::GetNumPlayers(); ++i) CPlayerManager::SetPlayerPoints(i, 0);
        CPlayerManager::LoadBattleGroupLists();
        CPlayerManager::AddBattlePurchasePoints();
    }

    // The types come before the campaign and the players because the battle names its groups by
    // code, and a code can become a list index only once the table holds it: 14001 turns into type
    // 3.
    void PrepareFixtureBattle() {
        UseFixtureTypes();
        ASSERT_TRUE(test_campaign::MakeCurrent(kBattle));
        PreparePlayers();
    }

    // Every update also runs the net manager, as the game's loop does.
    void Tick() override {
        // With runNet_ off, as in every test here but the last, the net manager is not updated
        // from this place, so the loading test can still look into its queues after the battle has
        // loaded.
        ScreensTest::Tick();
        if (runNet_ && TheNetManager) TheNetManager->Update();
    }

    // The screen is one shared object, not made anew for each test; what a test sees depends on
    // the players set before Open.
    T& Screen() { return T::Get(); }
    // The pointer is dereferenced unchecked, so the id has to be one the screen has.
    QV_UI::Gadget& Gadget(int id) { return *Screen().GetGadget(id); }
    // The cast is unchecked too: pass only ids of text fields, such as GroupName, UnitCount or
    // Description.
    std::string Field(int id) { return static_cast<QV_UI::TextEdit&>(Gadget(id)).GetText().GetNarrow(); }

    // Players, lists and points must be in place before this call, as the screen takes its
    // starting state from them. The eight ticks let the opening finish before the first click.
    void Open() {
        stack->PushWindow(&Screen(), 0);
        for (int i = 0; i < 8; ++i) Tick();
    }
    void ClickGadget(int id) {
        const QV_UI::Rect& r = Gadget(id).GetRect();
        Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    // Middle of a row: the list starts at y 234, rows are 17 high and 8 is about half a row. Row 0
    // gives 242, row 2 gives 276. The row is counted on the screen, not in the list: scrolled to
    // position 1, row 0 is entry 1.
    static int RowY(int row) { return 234 + 17 * row + 8; }
    void ClickReserve(int row) { Click(400, RowY(row)); }
    void ClickForce(int row) { Click(720, RowY(row)); }
    void RightClick(int x, int y) {
        // A tick after each input gives the move, the press and the release an update of their
        // own. Button 1 is the right one.
        inject::MoveCursor(x, y);
        Tick();
        inject::PressButton(1);
        Tick();
        inject::ReleaseButton(1);
        Tick();
    }

    // "type count second" per entry, in order.
    static std::vector<std::string> Entries(const GroupList& list) {
        // The first number after the type counts groups that cost points, the second those that
        // come free. "0 0 1" is a Rifle Squad put back by its owner: none for sale, one to be had
        // again for nothing.
        std::vector<std::string> out;
        for (int i = 0; i < list.GetNumEntries(); ++i) {
            const QAI::GroupListEntry& e = list.GetEntry(i);
            out.push_back(std::to_string(e.type) + " " + std::to_string(e.count) + " " + std::to_string(e.second_count));
        }
        return out;
    }
    // The texts drawn in the next frame at x, top down.
    std::vector<std::string> DrawnAt(float x) {
        // The record is emptied first, so it holds just this one tick's drawing. Exact comparison
        // of x works because each column is drawn at a fixed whole position: 361 and 606 in the
        // reserve list, 686 in the force list. The order is that of drawing.
        g_texts.clear();
        Tick();
        std::vector<std::string> out;
        for (const QV_UI::DrawnText& t : g_texts)
            if (t.x == x) out.emplace_back(t.text.GetNarrow());
        return out;
    }
    // Anything but exactly one text at the points' place gives "?", so a missing or doubled number
    // fails the comparison instead of reading past an empty vector.
    std::string DrawnPoints() {
        const std::vector<std::string> points = DrawnAt(225.0f);
        return points.size() == 1 ? points[0] : "?";
    }

    // Order matters: worldLoads_ holds a reference to lifeCycle_.trace, so lifeCycle_ is declared
    // before it and destroyed after it.
    TempFolder folder_;
    QV_AI::AIOptionsC options_;
    PlayersLifeCycle lifeCycle_;
    WorldLoads worldLoads_{lifeCycle_.trace};
    std::unique_ptr<SinglePlayers> players_;
    bool runNet_ = false;
};

using V = std::vector<std::string>;

TEST_F(TaskForceTest, BuyingAndPuttingBackMoveGroupsAndPointsAndRevertUndoesIt) {
    PrepareFixtureBattle();
    Open();
    ASSERT_EQ(Screen().GetShownPlayer(), 0);
    EXPECT_EQ(Entries(Screen().GetForceList(0)), (V{"0 1 0", "1 1 0"}));
    EXPECT_EQ(Entries(Screen().GetReserveList(0)), (V{"1 1 0", "2 2 0"}));
    EXPECT_EQ(Screen().GetPoints(0), 100);
    EXPECT_EQ(DrawnPoints(), "100");

    // Each step starts from the result of the one before. The points go 100 - 40 = 60, 60 - 40 =
    // 20, then 25 is refused against 20, then 20 + 40 = 60, and the free moves leave 60. An
    // emptied entry closes up and a new one joins at the end, which is why the Rifle Squad put
    // back from force row 0 is found in reserve row 2.
    struct Step {
        const char* what;
        bool reserve;
        int row;
        V force, reserve_after;
        int points;
    } steps[] = {
        {"buy a Bazooka Team", true, 1, {"0 1 0", "1 1 0", "2 1 0"}, {"1 1 0", "2 1 0"}, 60},
        {"buy the last one: the entry goes", true, 1, {"0 1 0", "1 1 0", "2 2 0"}, {"1 1 0"}, 20},
        {"an MG Team costs more than is left", true, 0, {"0 1 0", "1 1 0", "2 2 0"}, {"1 1 0"}, 20},
        {"a bought group goes back for its price", false, 2, {"0 1 0", "1 1 0", "2 1 0"}, {"1 1 0", "2 1 0"}, 60},
        {"an own group goes back free", false, 0, {"1 1 0", "2 1 0"}, {"1 1 0", "2 1 0", "0 0 1"}, 60},
        {"and comes again free", true, 2, {"1 1 0", "2 1 0", "0 1 0"}, {"1 1 0", "2 1 0"}, 60},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.reserve) ClickReserve(s.row);
        else ClickForce(s.row);
        EXPECT_EQ(Entries(Screen().GetForceList(0)), s.force);
        EXPECT_EQ(Entries(Screen().GetReserveList(0)), s.reserve_after);
        EXPECT_EQ(Screen().GetPoints(0), s.points);
    }
    EXPECT_EQ(DrawnPoints(), "60");

    // A group put back from the force shows its free count.
    ClickForce(2);
    // Force row 2 is the Rifle Squad that came back last. A single text in the column also shows
    // that entries with a free count of 0 draw nothing there.
    EXPECT_EQ(DrawnAt(606.0f), (V{"(1)"}));
    // Nothing reached the players.
    EXPECT_EQ(Entries(CPlayerManager::GetPlayerForceList(0)), (V{"0 1 0", "1 1 0"}));
    // The purchases live in the screen's own copies until the battle loads, which is what lets
    // Revert and Back drop them.
    EXPECT_EQ(CPlayerManager::GetPlayerPoints(0), 100);

    ClickGadget(T::RevertButton);
    EXPECT_EQ(Entries(Screen().GetForceList(0)), (V{"0 1 0", "1 1 0"}));
    EXPECT_EQ(Entries(Screen().GetReserveList(0)), (V{"1 1 0", "2 2 0"}));
    EXPECT_EQ(Screen().GetPoints(0), 100);
    EXPECT_EQ(DrawnPoints(), "100");
}

TEST_F(TaskForceTest, NextNeedsOneToTwentyGroups) {
    UseFixtureTypes();
    GroupList reserve;
    // All 21 are of one type and share one entry, so row 0 stays the right row for every purchase.
    // At 10 points each they cost 210 of the 1000, so the points never stop a purchase.
    for (int i = 0; i < 21; ++i) reserve.Add(0);
    CPlayerManager::SetPlayerReserveList(0, reserve);
    CPlayerManager::SetPlayerPoints(0, 1000);
    Open();
    EXPECT_FALSE(Gadget(T::NextButton).IsEnabled()) << "an empty force";
    struct Case {
        int force;
        bool enabled;
    } cases[] = {{1, true}, {2, true}, {20, true}, {21, false}};
    // Carried across the cases, so each case only tops up the force: 1, then 1, 18 and 1 more. The
    // total is asserted before the button, which tells a missed click from a wrong limit.
    int bought = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.force);
        while (bought < c.force) {
            ClickReserve(0);
            ++bought;
        }
        ASSERT_EQ(Screen().GetForceList(0).GetTotalCount(), c.force);
        EXPECT_EQ(Gadget(T::NextButton).IsEnabled(), c.enabled);
    }
    // Putting one back makes it 20 again.
    ClickForce(0);
    EXPECT_TRUE(Gadget(T::NextButton).IsEnabled());
}

TEST_F(TaskForceTest, ListsPageByTwentyOneRowsOutsideTheListDoNothingAndARightClickShowsDetails) {
    UseFixtureTypes(28);
    GroupList reserve, force;
    // Types 5 to 27 make 23 entries, one more than the 22 rows on view, so the furthest scroll
    // position is 23 - 22 = 1. The second page down therefore stays at 1 and the second page up at
    // 0.
    for (int t = 5; t < 28; ++t) reserve.Add(t);
    // Grenadiers belong to army 4 and the extra types to army 0, so the later right click has to
    // change the flag as well as the texts.
    force.Add(3);
    CPlayerManager::SetPlayerReserveList(0, reserve);
    CPlayerManager::SetPlayerForceList(0, force);
    CPlayerManager::SetPlayerPoints(0, 50);
    Open();
    // The first force entry's details show at opening.
    EXPECT_EQ(Field(T::GroupName), "Grenadiers");
    EXPECT_EQ(Field(T::UnitCount), "8");
    EXPECT_EQ(Field(T::Description), "Eight grenadiers.");
    EXPECT_FALSE(Gadget(T::NationFlag).IsHidden());
    EXPECT_EQ(Gadget(T::NationFlag).GetImageIndex(), 4);

    std::vector<std::string> rows = DrawnAt(361.0f);
    ASSERT_EQ(rows.size(), 22u);
    EXPECT_EQ(rows.front(), "Extra 5");
    struct Page {
        int gadget, position;
    } pages[] = {{T::ReservePageDown, 1}, {T::ReservePageDown, 1}, {T::ReservePageUp, 0}, {T::ReservePageUp, 0},
                 {T::ReservePageDown, 1}};
    for (const Page& p : pages) {
        ClickGadget(p.gadget);
        EXPECT_EQ(Screen().GetReserveScroll(), p.position);
    }
    rows = DrawnAt(361.0f);
    ASSERT_EQ(rows.size(), 22u);
    EXPECT_EQ(rows.front(), "Extra 6");
    // A force of one entry does not page.
    ClickGadget(T::ForcePageDown);
    EXPECT_EQ(Screen().GetForceScroll(), 0);

    // Row 0 is entry 1 at position 1; buying it empties the entry, the
    // list closes up and the position falls back to 0.
    ClickReserve(0);
    // Row 0 at position 1 is type 6, "Extra 6", at a cost of 1: 50 - 1 = 49 points. The 22 entries
    // left fit the 22 rows, so no position but 0 remains.
    EXPECT_EQ(Screen().GetReserveList(0).GetNumEntries(), 22);
    EXPECT_EQ(Screen().GetReserveList(0).GetCount(6), 0);
    EXPECT_EQ(Screen().GetForceList(0).GetCount(6), 1);
    EXPECT_EQ(Screen().GetPoints(0), 49);
    EXPECT_EQ(Screen().GetReserveScroll(), 0);

    // Below the force's one entry and below the 22 rows: nothing.
    ClickForce(2);
    ClickForce(5);
    Click(720, 234 + 17 * 22 + 2);
    EXPECT_EQ(Entries(Screen().GetForceList(0)), (V{"3 1 0", "6 1 0"}));
    EXPECT_EQ(Screen().GetPoints(0), 49);

    // A right click shows the clicked type; the other army's flag.
    RightClick(400, RowY(0));
    EXPECT_EQ(Field(T::GroupName), "Extra 5");
    EXPECT_EQ(Field(T::UnitCount), "9");
    EXPECT_EQ(Field(T::Description), "Nine riflemen under a sergeant.");
    EXPECT_EQ(Gadget(T::NationFlag).GetImageIndex(), 0);
    EXPECT_EQ(Screen().GetReserveList(0).GetNumEntries(), 22) << "a right click buys nothing";

    // No type, or one outside the table: nothing shown.
    for (int type : {-1, 28}) {
        // Valid details are shown first, so the empty fields must come from the second call and
        // not from an earlier state. Type 28 is the first index past a table of 28.
        Screen().ShowGroupDetails(0);
        Screen().ShowGroupDetails(type);
        EXPECT_EQ(Field(T::GroupName) + Field(T::UnitCount) + Field(T::Description), "") << type;
        EXPECT_TRUE(Gadget(T::NationFlag).IsHidden()) << type;
    }
}

TEST_F(TaskForceTest, TheDescriptionScrollsLineByLineWithinItsText) {
    UseFixtureTypes();
    std::string longText;
    // The pieces add up to 650 characters, enough to overflow the field; set_text is given the
    // column's limit for what it stores.
    for (int i = 0; i < 30; ++i) longText += "word" + std::to_string(i) + " and more words ";
    Group_data_base->rows[0].set_text(GroupDescriptionAt, longText, GroupDescriptionChars);
    GroupList force;
    force.Add(0);
    CPlayerManager::SetPlayerForceList(0, force);
    Open();
    auto& field = static_cast<QV_UI::TextEdit&>(Gadget(T::Description));
    // The last first-visible line is worked out from the field itself, so the test does not depend
    // on how the text wraps. The assertion below makes sure there is something to scroll.
    const int last = field.GetLineCount() - field.GetVisibleLineCount();
    ASSERT_GT(last, 0);
    ClickGadget(T::DescriptionUp);
    EXPECT_EQ(field.GetFirstVisibleLine(), 0);
    // Two clicks more than needed show that scrolling stops at the last full view instead of
    // running past the text.
    for (int i = 0; i < last + 2; ++i) ClickGadget(T::DescriptionDown);
    EXPECT_EQ(field.GetFirstVisibleLine(), last);
    ClickGadget(T::DescriptionUp);
    EXPECT_EQ(field.GetFirstVisibleLine(), last - 1);
}

TEST_F(TaskForceTest, TheSideViewShowsTheComputersListsForLookingOnly) {
    PrepareFixtureBattle();
    Open();
    // Image 3: on and disabled; 0: off.
    EXPECT_EQ(Gadget(T::AlliedView).GetImageIndex(), 3);
    EXPECT_EQ(Gadget(T::AxisView).GetImageIndex(), 0);
    EXPECT_TRUE(Gadget(T::AxisView).IsEnabled());

    ClickGadget(T::AxisView);
    EXPECT_EQ(Screen().GetShownPlayer(), 1);
    EXPECT_EQ(Gadget(T::AxisView).GetImageIndex(), 3);
    EXPECT_EQ(Gadget(T::AlliedView).GetImageIndex(), 0);
    EXPECT_TRUE(Gadget(T::AlliedView).IsEnabled());
    EXPECT_EQ(DrawnPoints(), "60");
    EXPECT_EQ(DrawnAt(361.0f), (V{"Panzerschreck"}));
    EXPECT_EQ(DrawnAt(686.0f), (V{"Grenadiers"}));
    EXPECT_EQ(Field(T::GroupName), "Grenadiers");

    // The Panzerschreck costs 45 and the computer has 60 points, so a refusal here comes from the
    // view being for looking only, not from the price.
    ClickReserve(0);
    ClickForce(0);
    EXPECT_EQ(Entries(Screen().GetReserveList(1)), (V{"4 1 0"}));
    EXPECT_EQ(Entries(Screen().GetForceList(1)), (V{"3 1 0"}));
    EXPECT_EQ(Screen().GetPoints(1), 60);
    RightClick(400, RowY(0));
    EXPECT_EQ(Field(T::GroupName), "Panzerschreck");
    EXPECT_EQ(Field(T::UnitCount), "2");

    ClickGadget(T::AlliedView);
    EXPECT_EQ(Screen().GetShownPlayer(), 0);
    EXPECT_EQ(DrawnPoints(), "100");
    stack->CloseAllWindows();

    // Two-player play: no side view.
    CPlayerManager::SetFlags(true, true);
    Open();
    for (int view : {T::AlliedView, T::AxisView}) EXPECT_FALSE(Gadget(view).IsEnabled()) << view;
    ClickGadget(T::AxisView);
    EXPECT_EQ(Screen().GetShownPlayer(), 0);
    CPlayerManager::SetFlags(false, true);
}

TEST_F(TaskForceTest, NextLoadsTheBattleOnceAndOpensTheInBattleScreenInDeployment) {
    PrepareFixtureBattle();
    Open();
    ClickReserve(1);
    // A copy, taken before Next, to show that the click alone does not yet hand the purchase over.
    const GroupList before = CPlayerManager::GetPlayerForceList(0);
    // Cleared so that the first line of the trace is the first step of this load and nothing from
    // the set-up.
    lifeCycle_.trace.clear();
    ClickGadget(T::NextButton);
    // The message first; nothing loaded yet.
    EXPECT_TRUE(MessageBoxScreen::IsOpen());
    EXPECT_EQ(MessageBoxScreen::GetText(), "Loading Battlefield...");
    EXPECT_EQ(MessageBoxScreen::GetMode(), 0);
    EXPECT_EQ(Entries(CPlayerManager::GetPlayerForceList(0)), Entries(before));
    EXPECT_EQ(lifeCycle_.Count("create_battle 10 BattleScene"), 0);

    // This one tick does the whole load: the screen's lists and points go to the players, then the
    // battle is made from them. The Bazooka Team bought above leaves 100 - 40 = 60 points.
    Tick();
    EXPECT_EQ(Entries(CPlayerManager::GetPlayerForceList(0)), (V{"0 1 0", "1 1 0", "2 1 0"}));
    EXPECT_EQ(Entries(CPlayerManager::GetPlayerReserveList(0)), (V{"1 1 0", "2 1 0"}));
    EXPECT_EQ(CPlayerManager::GetPlayerPoints(0), 60);
    EXPECT_EQ(lifeCycle_.Count("create_battle 10 BattleScene"), 1);
    // The battle's world first.
    ASSERT_FALSE(lifeCycle_.trace.empty());
    EXPECT_EQ(lifeCycle_.trace.front(), "CreateWorldWater");
    EXPECT_EQ(WorldPath(), "models\\world\\village");
    EXPECT_FALSE(TheNetManager->IsPingEnabled()) << "off while the battle loads";
    // Every phase queue is searched by class name, so an event sent twice or filed under another
    // phase is caught too. The one expected carries the present phase, the next frame's turn and
    // the local player 0.
    int loaded = 0;
    for (int phase = 0; phase < QV_Net::kPhaseQueueCount; ++phase) {
        const QV_Net::EventQueue& q = TheNetManager->GetQueue(phase);
        for (int i = 0; i < q.Count(); ++i) {
            if (q.Get(i)->GetClassInfo()->GetClassName().GetNarrow() != std::string("EventDataLoaded")) continue;
            ++loaded;
            EXPECT_EQ(q.Get(i)->GetPhase(), TheNetManager->GetPhase());
            EXPECT_EQ(q.Get(i)->GetTurn(), TheNetManager->GetNextFrameTurn());
            EXPECT_EQ(q.Get(i)->GetPlayer(), 0);
        }
    }
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(g_consoleLines, (V{"one", "two"}));

    Tick();
    EXPECT_TRUE(TheNetManager->IsPingEnabled());
    EXPECT_TRUE(Screen().IsFading());
    // The loop ends as soon as the in-battle screen is up, and after 12 ticks at the latest, so a
    // change of screens that never comes fails the test instead of hanging it.
    for (int i = 0; i < 12 && !InGameScreen::Get().IsOnStack(); ++i) Tick();
    EXPECT_TRUE(InGameScreen::Get().IsOnStack());
    EXPECT_FALSE(Screen().IsOnStack());
    EXPECT_FALSE(MessageBoxScreen::IsOpen());
    EXPECT_EQ(TheNetManager->GetRequestedPhase(), 3);
    // Counted again after the extra ticks: the load must not repeat while the screen fades out.
    EXPECT_EQ(lifeCycle_.Count("create_battle 10 BattleScene"), 1);
    EXPECT_EQ(g_consoleLines.size(), 2u);
}

TEST_F(TaskForceTest, BackLeavesThePlayersAsTheyWereAndALostSessionLeadsToTheMultiplayerScreen) {
    PrepareFixtureBattle();
    Open();
    // Buys an MG Team for 25, so that Back has a change to drop; the players must still have 100
    // points and not 75.
    ClickReserve(0);
    ClickGadget(T::BackButton);
    for (int i = 0; i < 10; ++i) Tick();
    EXPECT_FALSE(Screen().IsOnStack());
    EXPECT_EQ(Entries(CPlayerManager::GetPlayerForceList(0)), (V{"0 1 0", "1 1 0"}));
    EXPECT_EQ(CPlayerManager::GetPlayerPoints(0), 100);
    EXPECT_EQ(TheScenario, nullptr);

    Open();
    HandleLostSession();
    for (int i = 0; i < 10; ++i) Tick();
    EXPECT_FALSE(Screen().IsOnStack());
    bool multiplayer = false;
    // rfind from position 0 compared with 0 is a prefix test, so whatever follows the screen's
    // name on the line does not matter.
    for (const std::string& line : Lines()) multiplayer = multiplayer || line.rfind("screen MultiplayerScreen", 0) == 0;
    EXPECT_TRUE(multiplayer);
}

// The session ends while the battle is to load: the box that says so
// replaces "Loading Battlefield...", as the lost connection's does. No
// battle is made or entered behind it, nor after its OK, which leads to
// the multiplayer screen.
TEST_F(TaskForceTest, ABoxThatEndsTheSessionWhileTheBattleLoadsLeadsIntoNoBattle) {
    PrepareFixtureBattle();
    Open();
    ClickGadget(T::NextButton);
    ASSERT_EQ(MessageBoxScreen::GetText(), "Loading Battlefield...");
    // Closing and showing in the same tick leaves no update between the two boxes, so the pending
    // load meets the new box at its next tick.
    MessageBoxScreen::Close();
    MessageBoxScreen::Show("Connection lost. Press OK to abort.", MessageBoxScreen::OkButton, HandleLostSession,
                           nullptr);
    // An undisturbed load takes the very next tick, so twelve are ample to show that none happens
    // behind the box.
    for (int i = 0; i < 12; ++i) Tick();
    EXPECT_TRUE(Screen().IsOnStack());
    EXPECT_EQ(MessageBoxScreen::GetText(), "Connection lost. Press OK to abort.");
    // The place of the box's OK button; HandleLostSession runs from this click and not before.
    Click(512, 437);
    for (int i = 0; i < 12; ++i) Tick();
    EXPECT_TRUE(MultiplayerScreen::Get().IsOnStack());
    EXPECT_FALSE(InGameScreen::Get().IsOnStack());
    EXPECT_EQ(lifeCycle_.Count("create_battle 10 BattleScene"), 0);
}

// The road from a demo battle file: the strategic map's preparation, one
// purchase, Next; the battle holds both forces, the computer's with its
// purchase.
TEST_F(TaskForceTest, ADemoBattleGoesIntoTheBattleWithThePurchases) {
    // The real tables are loaded here in place of the fixture's, since the demo battle names its
    // groups by the codes of the installed data.
    load_data_bases();
    QV_Util::Ref<QV_GameSystem::Campaign> village(
        QV_GameSystem::Campaign::LoadBattle(QV_Util::String("game\\battles\\village.btl"), 0));
    ASSERT_TRUE(village);
    QV_GameSystem::SetCurrentCampaign(village.Get());
    PreparePlayers();
    Open();
    EXPECT_EQ(DrawnAt(576.0f), (V{"1"}));
    ClickReserve(0);
    ClickGadget(T::NextButton);
    // From here each tick also updates the net manager, so the events of the loading are worked
    // through as in the game's loop.
    runNet_ = true;
    for (int i = 0; i < 20 && !InGameScreen::Get().IsOnStack(); ++i) Tick();
    ASSERT_TRUE(InGameScreen::Get().IsOnStack());
    ASSERT_NE(TheScenario, nullptr);

    std::vector<std::pair<int, int>> groups;
    // Slots of the group table may be empty and are skipped. The pairs of owner and type code keep
    // the table's order, and the comparison of vectors checks that order too: all of player 0's
    // groups, then player 1's.
    for (int g = 0; g < TheScenario->group_count; ++g)
        if (const full_group* group = group_table[g]) groups.emplace_back(group->owning_player, group->type_code);
    const std::vector<std::pair<int, int>> expected = {
        {0, 1001},  {0, 1002},  {0, 1005},  {0, 1006},  {0, 1003}, {0, 1003},
        {1, 13001}, {1, 13002}, {1, 13005}, {1, 21001}, {1, 13003}};
    EXPECT_EQ(groups, expected);
}

}  // namespace
