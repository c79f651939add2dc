// The save game and its popup over the fake devices and a temporary
// installation whose "game" folder is the test's own: the file's bytes
// composed by hand, its shapes, what its readers take from it, the popup's
// name field and buttons, and a save that cannot be written.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ai/player.h"
#include "ai/player_manager.h"
#include "battle/campaign.h"
#include "battle/data_bases.h"
#include "battle/life_cycle.h"
#include "battle/options.h"
#include "battle/save_game.h"
#include "battle/scenario.h"
#include "battlefield/data_base.h"
#include "core/archive.h"
#include "core/bitmap.h"
#include "screens/game_screen.h"
#include "screens/message_box_screen.h"
#include "screens/save_popup_screen.h"
#include "shell/battle_seam.h"
#include "simulation/full_group.h"
#include "simulation/soldier.h"
#include "tests/core/temp_folder.h"
#include "tests/network/packet_bytes.h"
#include "tests/screens/screens_rig.h"
#include "ui/text_edit.h"
#include "win/debug.h"
#include "win/message_box.h"
#include "win/paths.h"

namespace {

namespace fs = std::filesystem;
namespace inject = input::test;
using packet_bytes::Bytes;
using packet_bytes::Int32;
using packet_bytes::Text;
using QV_Util::String;

// Appends one raw byte, for the fields the layout keeps in a single byte, such as the four aids;
// writing them with Int32 would shift all that follows.
void Byte(Bytes& b, uint8_t value) { b.push_back(value); }
// The two arguments must be different vectors, since inserting a vector's own range into itself is
// undefined.
void Append(Bytes& to, const Bytes& from) { to.insert(to.end(), from.begin(), from.end()); }

// A group list record: its entries (type, count, second count).
Bytes ListRecord(const std::vector<std::array<int32_t, 3>>& entries) {
    // A list has the same head as a record, class name then object name, followed by its entry
    // count and three numbers an entry. ListRecord({{2, 1, 0}}) ends in 1, 2, 1, 0, and an empty
    // list still writes its head and a count of 0.
    Bytes b;
    Text(b, "GroupList");
    Text(b, "");
    Int32(b, static_cast<int32_t>(entries.size()));
    for (const auto& e : entries)
        for (int32_t v : e) Int32(b, v);
    return b;
}

// The campaign of one operation of one battle on world 3: every field of
// its layout, with lists on both sides, a control a side and a victory location,
// briefings, victory texts and one world result.
Bytes CampaignRecord() {
    // The records nest: each operation, battle and world is written in place after the count or
    // fields of its parent, with its own class and object name. The fields carry no tags, so one
    // value added or left out moves everything behind it.
    Bytes b;
    Text(b, "Campaign");
    Text(b, "");
    Text(b, "game\\operations\\one.op");
    Int32(b, 1);  // mode
    Int32(b, 1);  // operations
    Text(b, "Operation");
    Text(b, "");
    Text(b, "game\\operations\\one.op");
    Int32(b, 1);
    Int32(b, 1);  // battles
    Text(b, "Battle");
    Text(b, "");
    Text(b, "game\\battles\\one.btl");
    Int32(b, 1);
    Text(b, "World");
    Text(b, "");
    Int32(b, 3);
    // Reserve before force, side 0 then side 1.
    Append(b, ListRecord({{2, 1, 0}}));
    // Two of type 0 and one of type 1. The first test reads these counts back through
    // GetGroupList(0), which would fail if force and reserve were swapped.
    Append(b, ListRecord({{0, 2, 0}, {1, 1, 0}}));
    Append(b, ListRecord({}));
    Append(b, ListRecord({{2, 3, 0}}));
    Int32(b, 300);  // purchase points
    Int32(b, 250);
    Int32(b, 2);  // controls: x, z, value, side; one a side, as a playable battle has
    for (int32_t v : {12, 20, 1, 0, 40, 44, 1, 1}) Int32(b, v);
    Int32(b, 1);  // victory locations: x, z, then control and points
    for (int32_t v : {15, 18, 1, 1, 50}) Int32(b, v);
    Text(b, "Take the bridge");
    Text(b, "Hold the bridge");
    // The ten texts all differ, so two written in the wrong order show up in the byte comparison.
    for (const char* text : {"A major", "A minor", "A draw", "A lost", "A rout", "G major", "G minor", "G draw",
                             "G lost", "G rout"})
        Text(b, text);
    for (int32_t link : {-1, -1, 0, -1, -1}) Int32(b, link);
    Int32(b, 0);  // current battle
    Byte(b, 0);   // at start
    Int32(b, 0);  // current operation
    Byte(b, 0);
    Int32(b, 1);  // results: world 3, result 2
    Int32(b, 3);
    Int32(b, 2);
    return b;
}

// The set-up as the options below hold it.
Bytes SetUpRecord(int32_t mode = 1, const std::string& saveName = "Day1") {
    // These bytes mirror the values UseSetUp puts in the options, so the two must be changed
    // together. Mode and save name are parameters because the popup test saves in mode 2 and under
    // a typed name.
    Bytes b;
    Text(b, "_ScenarioOptionsStreamer");
    Text(b, "");
    for (int32_t v : {1, 0, 2, 2}) Int32(b, v);  // side, handicaps, time limit
    // In order no_morale, fixed_qualities, enemy_always_visible and all_locations_win; alternating
    // values let a swap of neighbours be noticed.
    for (uint8_t v : {1, 0, 1, 0}) Byte(b, v);   // the four aids
    for (int32_t v : {mode, 7, 2}) Int32(b, v);  // mode, fire level, speed
    Text(b, "one");
    Text(b, "second");
    Text(b, saveName);
    for (int32_t v : {1000, 2000, 3000}) Int32(b, v);  // air, artillery, naval
    return b;
}

Bytes PlayerRecord(int32_t index, const std::string& object, const std::string& name, int32_t side, int32_t army,
                   const Bytes& force, const Bytes& reserve, int32_t points) {
    // The object name and the player's name are separate fields, which is why the tests give them
    // different texts, "P0" and "Miller".
    Bytes b;
    Text(b, "CPlayer");
    Text(b, object);
    Int32(b, index);
    Text(b, name);
    Int32(b, side);
    Int32(b, army);
    // Force comes before reserve here, the reverse of the order in the campaign's world record.
    Append(b, force);
    Append(b, reserve);
    Int32(b, points);
    return b;
}

// Holds only the number of groups. The groups and their men follow as records of their own, so a
// caller that passes 1 has to append them itself.
Bytes BattleRecord(int32_t groups) {
    Bytes b;
    Text(b, "scenario");
    Text(b, "");
    Int32(b, 0);
    Int32(b, groups);
    return b;
}

// One table serves both sides of the comparison: SoldierRecord writes these values as bytes and
// BattleWithSurvivors puts them into live soldiers. The further value ends up in facts.skill.
struct Man {
    const char* name;
    int32_t code, rank, further;
    int32_t attributes[6];
    int32_t statistics[5];
    int32_t awards[6];
};
// The attribute values differ within a man and between the two, so a misplaced one can be told:
// Baker's fifth, 540, must come back as close_combat_skill.
const Man kMen[2] = {
    {"Able", 101, 2, 77, {500, 410, 420, 430, 440, 450}, {1, 2, 3, 4, 5}, {0, 1, 0, 0, 2, 1}},
    {"Baker", 102, 5, 78, {600, 510, 520, 530, 540, 550}, {6, 7, 8, 9, 10}, {1, 0, 0, 3, 0, 0}},
};

// The name is written twice, first as the record's object name and later as the soldier's own
// name. The group number ties the man to the group record with the same index.
Bytes SoldierRecord(const Man& m, int32_t group) {
    Bytes b;
    Text(b, "soldier");
    Text(b, m.name);
    Int32(b, 0);
    Int32(b, m.code);
    Int32(b, group);
    Text(b, m.name);
    Int32(b, m.rank);
    Int32(b, m.further);
    for (int32_t v : m.attributes) Int32(b, v);
    for (int32_t v : m.statistics) Int32(b, v);
    for (int32_t v : m.awards) Int32(b, v);
    return b;
}

// Two leading numbers, 1 and 0, and then the records back to back with no count of them. An
// element may therefore hold several records already joined, as PlayerRecords and SurvivorRecords
// do.
Bytes FileOf(const std::vector<Bytes>& records) {
    Bytes b;
    Int32(b, 1);
    Int32(b, 0);
    for (const Bytes& r : records) Append(b, r);
    return b;
}

// A file that cannot be opened gives an empty vector, so a missing save fails the comparison
// instead of stopping the run. Binary mode keeps line-end bytes as they are.
Bytes ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Adds one group for each number, so a repeated type raises its count: {0, 0, 1} becomes the saved
// entries {0, 2, 0} and {1, 1, 0}.
QAI::GroupList ListOf(std::initializer_list<int32_t> types) {
    QAI::GroupList list;
    for (int32_t type : types) list.Add(type);
    return list;
}

// Keeps the no-world box of a battle set-up off the screen.
class QuietLifeCycle : public BattleLifeCycleSeam {
public:
    void ShowErrorMessage(const char*) override {}
};

// Counts how often the popup ran its completion; a global because a plain function raises it.
// SetUp resets it, so counts do not carry over between tests.
int g_completions = 0;
void CountCompletion() { ++g_completions; }

// Points the game's globals at the fixture's own options, seams and battle, so that a save runs
// through the real code into a temporary folder. TearDown has to clear each of those pointers
// before the members they refer to are destroyed.
class SaveGameTest : public ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        ASSERT_TRUE(folder_.Ok());
        UseInstallationWithEmptyGameFolders(folder_.Path());
        load_data_bases();
        // The lists in these tests name group types 0, 1 and 2, so the table needs at least three.
        ASSERT_GE(GroupTypeTable::Count(), 3);
        options_.SetDefaults();
        TheOptions = &options_;
        SetBattleLifeCycleSeam(&quiet_);
        SetBattleLockStep(&steps_);
        QAI::CPlayerManager::CreatePlayers();
        g_completions = 0;
    }
    // Windows close first, while the options, campaign and players they may use still exist; the
    // data tables and the base fixture go last.
    void TearDown() override {
        stack->CloseAllWindows();
        SetBattle(nullptr);
        destroy_battle();
        QV_GameSystem::SetCurrentCampaign(nullptr);
        QAI::CPlayerManager::Init();
        QAI::CPlayerManager::Shutdown();
        SetBattleLifeCycleSeam(nullptr);
        SetBattleLockStep(nullptr);
        TheOptions = nullptr;
        free_data_base_tables();
        ScreensTest::TearDown();
    }
    // The running battle the save takes its survivors from.
    void SetBattle(scenario* battle) {
        // The new battle is referenced before the old one is released, so setting the same battle
        // again cannot destroy it. The old one is released only if TheScenario is still the battle
        // set here; a battle put there by other code is not this fixture's to release.
        if (battle) battle->AddRef();
        if (TheScenario && TheScenario == held_) TheScenario->Release();
        use_scenario(held_ = battle);
    }
    // The campaign the bytes hold, read as a save game is, made current.
    void UseCampaign(const Bytes& record) {
        // The bytes are bare records, without the two leading numbers FileOf adds. The archive
        // ends with this function, so the current campaign has to outlive it.
        QV_Util::Archive archive;
        ASSERT_TRUE(archive.FromBytes(record.data(), static_cast<int32_t>(record.size()), 0, SaveGameKinds()));
        QV_GameSystem::SetCurrentCampaign(QV_GameSystem::FindCampaignInArchive(archive));
        // A failed assertion returns from this helper only; the calling test goes on.
        ASSERT_NE(QV_GameSystem::TheCampaign, nullptr);
    }
    // The live counterpart of SetUpRecord: a value changed here has to be changed there too.
    void UseSetUp() {
        options_.side = 1;
        options_.handicap[0] = 0;
        options_.handicap[1] = 2;
        options_.time_limit = 2;
        options_.no_morale = 1;
        options_.fixed_qualities = 0;
        options_.enemy_always_visible = 1;
        options_.all_locations_win = 0;
        options_.game_mode = 1;
        options_.fire_modifier_level = 7;
        options_.game_speed = 2;
        options_.scenario_name = String("one");
        options_.chosen_entry = String("second");
        options_.save_name = String("Day1");
        options_.air_delay = 1000;
        options_.artillery_delay = 2000;
        options_.naval_delay = 3000;
    }
    // Both players named, on their sides, with lists and points.
    void UsePlayers() {
        using M = QAI::CPlayerManager;
        // Set through the Object base, these become the object names of the player records, apart
        // from the player names set below.
        const char* objects[] = {"P0", "P1"};
        for (int i = 0; i < 2; ++i) static_cast<QV_Util::Object*>(M::GetPlayer(i))->SetName(String(objects[i]));
        M::SetPlayerName(0, "Miller");
        M::SetPlayerName(1, "HAL2000");
        M::SetPlayerForceList(0, ListOf({0, 0, 1}));
        M::SetPlayerReserveList(0, ListOf({2}));
        M::SetPlayerForceList(1, ListOf({2}));
        M::SetPlayerReserveList(1, QAI::GroupList());
        M::SetPlayerPoints(0, 120);
        M::SetPlayerPoints(1, 80);
    }
    // The bytes expected for the players UsePlayers sets up, both in one vector in index order;
    // the lists and points of the two functions must agree.
    Bytes PlayerRecords() {
        // Armies as a player without lists takes them: 0 on side 0, 4 on 1.
        Bytes b = PlayerRecord(0, "P0", "Miller", 0, 0, ListRecord({{0, 2, 0}, {1, 1, 0}}), ListRecord({{2, 1, 0}}),
                               120);
        Append(b, PlayerRecord(1, "P1", "HAL2000", 1, 4, ListRecord({{2, 1, 0}}), ListRecord({}), 80));
        return b;
    }
    // A battle whose after-battle list holds a group of two men and a
    // vehicle unit, in play, and a group that surrendered.
    scenario* BattleWithSurvivors() {
        // The battle comes back without a reference of its own; SetBattle takes one. The list runs
        // from the surrendered group to the group in play, so a save has to pass over its first
        // entry to reach the survivors.
        auto* battle = new scenario();
        auto* gone = new full_group();
        gone->SetName(String("gone"));
        gone->status = 2;
        gone->index = 4;
        gone->type_code = 3001;
        auto* group = new full_group();
        group->SetName(String("Dog"));
        group->index = 7;
        group->type_code = 3004;
        // Counts the two men and not the vehicle, which makes the record agree with the men saved
        // after it.
        group->strength_count = 2;
        group->status = GroupInPlay;
        // The vehicle heads the unit chain, yet the expected file has no record for it: the save
        // must skip it and still reach the men behind it.
        auto* lorry = new soldier();
        lorry->SetName(String("lorry"));
        lorry->vehicle_kind = 2;
        lorry->group = 7;
        lorry->health = 1;
        // Points at the link to fill next. Each unit is stored through it and it then moves on to
        // that unit's own link, giving lorry, Able, Baker without a special case for the first.
        soldier** tail = &group->first_unit;
        *tail = lorry;
        lorry->AddRef();
        tail = &lorry->next_in_group;
        for (const Man& m : kMen) {
            auto* u = new soldier();
            u->SetName(String(m.name));
            std::snprintf(u->facts.name, sizeof u->facts.name, "%s", m.name);
            u->facts.unit_code = m.code;
            u->group = 7;
            u->health = 1;
            u->facts.rank = m.rank;
            u->facts.skill = m.further;
            // Pairs the table's six attributes with the soldier's fields in the order the save
            // writes them; reordering this array breaks the byte comparison.
            int32_t* attributes[6] = {&u->facts.experience, &u->facts.marksmanship, &u->facts.skill_11,
                                      &u->facts.skill_12, &u->facts.close_combat_skill, &u->facts.weapon_handling};
            for (int k = 0; k < 6; ++k) *attributes[k] = m.attributes[k];
            std::copy(std::begin(m.statistics), std::end(m.statistics), u->facts.statistics);
            std::copy(std::begin(m.awards), std::end(m.awards), u->facts.results);
            u->AddRef();
            *tail = u;
            tail = &u->next_in_group;
        }
        // One reference for each link that holds a group: the battle's first_saved_group and the
        // first group's next_group.
        gone->AddRef();
        group->AddRef();
        battle->first_saved_group = gone;
        gone->next_group = group;
        return battle;
    }
    fs::path SavePath(const std::string& folder, const std::string& name) {
        return folder_.Path() / "game" / "save" / folder / (name + ".sav");
    }

    // The popup pushed with a name and a completion, past its first update.
    SavePopupScreen& Popup(const std::string& name, SavePopupScreen::Completion completion) {
        SavePopupScreen& popup = SavePopupScreen::Get();
        // The popup is one shared object, so both are set before it is pushed, lest it open with
        // what an earlier use left.
        popup.SetName(name);
        popup.SetCompletion(completion);
        stack->PushWindow(&popup, 0);
        Tick();
        return popup;
    }
    QV_UI::TextEdit& NameField() {
        // The cast is unchecked and holds only while the gadget with this id is a TextEdit.
        return static_cast<QV_UI::TextEdit&>(*SavePopupScreen::Get().GetGadget(SavePopupScreen::NameField));
    }
    void PressKey(uint8_t code) {
        // An update after the press and another after the release let each be seen separately, so
        // the same key can be struck many times in a row, as Backspace does.
        inject::PressKey(code);
        Tick();
        inject::ReleaseKey(code);
        Tick();
    }
    void Backspace(int times) {
        for (int i = 0; i < times; ++i) PressKey(0x0E);
    }
    // The middle of the OK button, which spans 572 to 590 across and 412 to 431 down; Cancel's 410
    // is likewise the middle of 401 to 419. Both must move with the layout.
    void ClickOk() { Click(581, 421); }
    void ClickCancel() { Click(410, 421); }
    bool PopupOnStack() { return SavePopupScreen::Get().IsOnStack(); }

    TempFolder folder_;
    QV_AI::AIOptionsC options_;
    QuietLifeCycle quiet_;
    GameBattleLockStep steps_;
    // The battle SetBattle last installed, kept so that it can tell its own battle from another in
    // TheScenario.
    scenario* held_ = nullptr;
};

}  // namespace

namespace {

Bytes GroupRecord() {
    Bytes b;
    Text(b, "full_group");
    Text(b, "Dog");
    for (int32_t v : {0, 3004, 7, 2}) Int32(b, v);  // id word, type, index, men
    return b;
}

// The survivors as saved: one group and its two men, with neither the surrendered group nor the
// lorry.
Bytes SurvivorRecords() {
    Bytes b = BattleRecord(1);
    Append(b, GroupRecord());
    for (const Man& m : kMen) Append(b, SoldierRecord(m, 7));
    return b;
}

TEST_F(SaveGameTest, TheFileHoldsTheCampaignTheSetUpThePlayersAndTheSurvivorsAsLaidOut) {
    UseCampaign(CampaignRecord());
    // The composed lists mean what the layout says: reserve before force.
    QV_GameSystem::Campaign& campaign = *QV_GameSystem::TheCampaign;
    EXPECT_EQ(campaign.GetWorldIndex(), 3);
    EXPECT_EQ(campaign.GetGroupList(0).GetCount(0), 2);
    EXPECT_EQ(campaign.GetReserveList(0).GetCount(2), 1);
    EXPECT_EQ(campaign.GetGroupList(1).GetCount(2), 3);
    UseSetUp();
    UsePlayers();
    SetBattle(BattleWithSurvivors());
    // The counter runs on across tests, so only its growth is compared.
    const int calls = SaveCampaignCallsForTest();

    EXPECT_TRUE(SaveCampaign());
    EXPECT_EQ(SaveCampaignCallsForTest(), calls + 1);
    Bytes records = PlayerRecords();
    Append(records, SurvivorRecords());
    const Bytes expected = FileOf({CampaignRecord(), SetUpRecord(), records});
    const Bytes written = ReadBytes(SavePath("operations", "Day1"));
    // The size is checked first, so a missing or extra field is reported as a length before the
    // contents are compared.
    ASSERT_EQ(written.size(), expected.size());
    EXPECT_EQ(written, expected);
}

// The three cases save under the same name, so each must replace the file of the one before.
// Without survivors, or without any battle, the battle record is still written, with 0 groups.
TEST_F(SaveGameTest, WithoutACampaignOrSurvivorsTheFileIsShorter) {
    UseSetUp();
    UsePlayers();
    struct Case {
        const char* what;
        bool campaign;
        int battle;  // 0 none, 1 survivors, 2 every group lost
        int32_t groups;
    } cases[] = {
        {"no campaign", false, 1, 1},
        {"every group lost", true, 2, 0},
        {"no battle", true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.campaign)
            UseCampaign(CampaignRecord());
        else
            QV_GameSystem::SetCurrentCampaign(nullptr);
        scenario* battle = c.battle ? BattleWithSurvivors() : nullptr;
        // The first group has already surrendered, so changing the second one's status leaves
        // nobody to save.
        if (c.battle == 2) battle->first_saved_group->next_group->status = 5;
        SetBattle(battle);
        ASSERT_TRUE(SaveCampaign());
        std::vector<Bytes> records;
        if (c.campaign) records.push_back(CampaignRecord());
        records.push_back(SetUpRecord());
        records.push_back(PlayerRecords());
        records.push_back(c.groups ? SurvivorRecords() : BattleRecord(0));
        EXPECT_EQ(ReadBytes(SavePath("operations", "Day1")), FileOf(records));
    }
}

TEST_F(SaveGameTest, AWoundedSurvivorOrAMissingManIsSavedAsItStandsAndLoggedOnce) {
    UseCampaign(CampaignRecord());
    UseSetUp();
    UsePlayers();
    SetBattle(BattleWithSurvivors());
    full_group* dog = held_->first_saved_group->next_group;
    struct Case {
        const char* what;
        int health;
        int32_t recorded;
    } cases[] = {{"wounded", 2, 2}, {"one man more recorded", 1, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The first unit is the lorry, so this is Able. The second case sets his health back to 1,
        // leaving the count as its only mismatch.
        dog->first_unit->next_in_group->health = c.health;
        dog->strength_count = c.recorded;
        win::DebugOutputCapture log;
        EXPECT_TRUE(SaveCampaign());
        EXPECT_EQ(log.Text(),
                  "Survivors: group 7 holds a man down or captured, or not its recorded number of men.\n");
        Bytes records = PlayerRecords();
        Bytes group;
        Text(group, "full_group");
        Text(group, "Dog");
        // The recorded count is saved uncorrected: in the second case the group says 3 while two
        // soldier records follow.
        for (int32_t v : {0, 3004, 7, c.recorded}) Int32(group, v);
        Append(records, BattleRecord(1));
        Append(records, group);
        for (const Man& m : kMen) Append(records, SoldierRecord(m, 7));
        EXPECT_EQ(ReadBytes(SavePath("operations", "Day1")), FileOf({CampaignRecord(), SetUpRecord(), records}));
    }
}

TEST_F(SaveGameTest, TheSavesReadersTakeItsCampaignSetUpPlayersAndSurvivorsAndRefuseAForeignClass) {
    UseCampaign(CampaignRecord());
    UseSetUp();
    UsePlayers();
    SetBattle(BattleWithSurvivors());
    ASSERT_TRUE(SaveCampaign());

    // The scenario selection's loading of the saved operation.
    options_.SetDefaults();
    options_.game_mode = 1;
    options_.saved_games = 1;
    QV_GameSystem::SetCurrentCampaign(nullptr);
    stack->PushWindow(&GameScreen::Get(), 0);
    // Gives the selection screen several updates to find and load the save by itself; nothing here
    // picks it.
    for (int i = 0; i < 8; ++i) Tick();
    ASSERT_NE(QV_GameSystem::TheCampaign, nullptr);
    QV_GameSystem::Campaign& campaign = *QV_GameSystem::TheCampaign;
    EXPECT_EQ(campaign.GetWorldIndex(), 3);
    EXPECT_EQ(campaign.GetWorldResult(3), 2);
    EXPECT_EQ(campaign.GetPurchasePoints(1), 250);
    EXPECT_EQ(std::string(campaign.GetBriefingText(1).GetNarrow()), "Hold the bridge");
    EXPECT_EQ(options_.save_name, String("Day1"));
    EXPECT_EQ(options_.side, 1);
    EXPECT_EQ(options_.fire_modifier_level, 7);
    EXPECT_EQ(options_.naval_delay, 3000u);
    stack->CloseAllWindows();

    // The players' restore and the battle set-up's survivors.
    using M = QAI::CPlayerManager;
    const std::string path = SavePath("operations", "Day1").string();
    // Fresh players start without points, so what is read afterwards was loaded and not left from
    // the save.
    M::CreatePlayers();
    ASSERT_EQ(M::LoadPlayers(path), 2);
    EXPECT_EQ(M::GetPlayerName(0), "Miller");
    EXPECT_EQ(M::GetPlayerPoints(1), 80);
    EXPECT_EQ(M::GetPlayerForceList(0).GetCount(0), 2);
    EXPECT_EQ(M::GetPlayerReserveList(0).GetCount(2), 1);
    full_group* saved = read_survivors_file(String("game\\save\\operations\\Day1.sav"));
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->type_code, 3004);
    EXPECT_EQ(saved->next_group, nullptr);
    ASSERT_NE(saved->first_unit, nullptr);
    // Able comes first, since the lorry ahead of him was not saved.
    EXPECT_STREQ(saved->first_unit->facts.name, "Able");
    ASSERT_NE(saved->first_unit->next_in_group, nullptr);
    EXPECT_EQ(saved->first_unit->next_in_group->facts.close_combat_skill, 540);
    // The list read from the file belongs to the caller, who has to release it.
    release_saved_groups(saved);

    // A class no save holds, between the players and the battle record:
    // nothing of the file is taken.
    struct Foreign {
        const char* what;
        Bytes record;
    } foreign[] = {{"an event", packet_bytes::Ping(5)}, {"the options record", [] {
                        Bytes b;
                        Text(b, "AIOptionsC");
                        return b;
                    }()}};
    // Good set-up and player records stand before the foreign one, so a reader that stopped at the
    // first bad record would already have two players. The expected 0 shows that the whole file is
    // refused.
    for (const Foreign& f : foreign) {
        SCOPED_TRACE(f.what);
        Bytes records = PlayerRecords();
        Append(records, f.record);
        Append(records, SurvivorRecords());
        const Bytes file = FileOf({SetUpRecord(), records});
        // The stream is a temporary, closed at the end of the statement, so the bytes are in the
        // file before the readers open it.
        std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(file.data()),
                                                                        std::streamsize(file.size()));
        M::CreatePlayers();
        EXPECT_EQ(M::LoadPlayers(path), 0);
        EXPECT_EQ(M::GetPlayerPoints(0), 0) << "the players held stay";
        EXPECT_EQ(read_survivors_file(String("game\\save\\operations\\Day1.sav")), nullptr);
    }
}

// GroupList is refused although its name occurs inside world and player records: it is not
// accepted as the class of a record.
TEST_F(SaveGameTest, TheSaveGameKindIsTheSavesOwnClasses) {
    struct Case {
        const char* name;
        bool accepted;
    } cases[] = {{"Campaign", true},   {"Operation", true},  {"Battle", true},     {"World", true},
                 {"_ScenarioOptionsStreamer", true},       {"CPlayer", true},    {"scenario", true},
                 {"full_group", true}, {"soldier", true},    {"AIOptionsC", false}, {"Ping", false},
                 {"GroupList", false}, {"Nothing", false}};
    for (const Case& c : cases) EXPECT_EQ(SaveGameKinds().Accepts(String(c.name)), c.accepted) << c.name;
}

}  // namespace

namespace {

// Key codes of the fake keyboard.
constexpr uint8_t kA = 0x1E, kB = 0x30, kS = 0x1F, kT = 0x14, k1 = 0x02, kComma = 0x33, kPeriod = 0x34,
                  kMinus = 0x0C;

TEST_F(SaveGameTest, ThePopupShowsItsPictureAndGadgetsOverTheWindowBelow) {
    SavePopupScreen& popup = Popup("Day1", CountCompletion);
    EXPECT_EQ(popup.GetFlags(), 0x11u);
    EXPECT_FALSE(popup.IsFading());
    QV_Util::Bitmap* panel = popup.GetBitmap(0);
    // Fatal, because the lines below read through the pointer.
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->loaded) << "the installation has the picture";
    EXPECT_EQ(panel->fileName, String("Common\\Savegame_Window_QOVA.bmp"));
    EXPECT_EQ(panel->destRect.left, 337);
    EXPECT_EQ(panel->destRect.top, 319);
    struct Place {
        int id;
        int left, top, right, bottom;
    } places[] = {{0, 401, 412, 419, 431}, {1, 572, 412, 590, 431}, {2, 369, 370, 652, 387}};
    for (const Place& p : places) {
        const QV_UI::Rect& r = popup.GetGadget(p.id)->GetRect();
        EXPECT_EQ(r.left, p.left) << p.id;
        EXPECT_EQ(r.top, p.top) << p.id;
        EXPECT_EQ(r.right, p.right) << p.id;
        EXPECT_EQ(r.bottom, p.bottom) << p.id;
    }
    EXPECT_EQ(NameField().GetText(), String("Day1"));
    // The caret stands behind the last of the four characters, ready for more typing.
    EXPECT_EQ(NameField().GetCaret(), 4);
    EXPECT_EQ(popup.GetFocus(), &NameField());
}

TEST_F(SaveGameTest, OkWritesTheTypedNamesFileInTheModesFolderAndLaterSavesFollowIt) {
    UseSetUp();
    UsePlayers();
    struct Case {
        int32_t mode;
        const char* folder;
    } cases[] = {{2, "campaigns"}, {1, "operations"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        options_.game_mode = c.mode;
        // The previous round left "ab1" in the options; putting another name back proves that OK
        // sets it anew.
        options_.save_name = String("Day1");
        const int calls = SaveCampaignCallsForTest();
        Popup("", SaveCampaignAs);
        for (uint8_t key : {kA, kB, k1}) PressKey(key);
        EXPECT_EQ(NameField().GetText(), String("ab1"));
        ClickOk();
        EXPECT_FALSE(PopupOnStack()) << "it leaves at the update after OK";
        EXPECT_EQ(SaveCampaignCallsForTest(), calls + 1);
        EXPECT_EQ(options_.save_name, String("ab1"));
        const fs::path file = SavePath(c.folder, "ab1");
        ASSERT_TRUE(fs::is_regular_file(file));
        // No campaign or battle is set in this test, so the file starts with the set-up and ends
        // in a battle record of 0 groups.
        EXPECT_EQ(ReadBytes(file), FileOf({SetUpRecord(c.mode, "ab1"), PlayerRecords(), BattleRecord(0)}));
        EXPECT_FALSE(fs::exists(SavePath(c.folder, "Day1")));

        // The debriefing's next automatic save replaces the same file.
        QAI::CPlayerManager::SetPlayerPoints(0, 999);
        ASSERT_TRUE(SaveCampaign());
        const Bytes later = ReadBytes(file);
        Bytes points;
        Int32(points, 999);
        // Only the four bytes of 999 are looked for, which is enough to show that the same file
        // was written again with the new points.
        EXPECT_NE(std::search(later.begin(), later.end(), points.begin(), points.end()), later.end());
        // The next round compares against PlayerRecords, which expects 120.
        QAI::CPlayerManager::SetPlayerPoints(0, 120);

        // Opened again by the debriefing with the options' name.
        Popup(options_.save_name.GetNarrow(), SaveCampaignAs);
        EXPECT_EQ(NameField().GetText(), String("ab1"));
        EXPECT_EQ(NameField().GetCaret(), 3);
        ClickCancel();
        EXPECT_FALSE(PopupOnStack());
    }
}

TEST_F(SaveGameTest, TheFieldTakesLettersDigitsAndSpaceUpToNineteenAndOkNeedsAName) {
    UseSetUp();
    // Eighteen characters, so the S typed below makes nineteen and the T after it would be the
    // twentieth.
    SavePopupScreen& popup = Popup("abcdefghijklmnopqr", CountCompletion);
    for (uint8_t key : {kComma, kPeriod, kMinus}) PressKey(key);
    EXPECT_EQ(NameField().GetText(), String("abcdefghijklmnopqr")) << "punctuation is not taken";
    PressKey(kS);
    PressKey(kT);
    EXPECT_EQ(NameField().GetText(), String("abcdefghijklmnopqrs")) << "a twentieth character is refused";
    EXPECT_TRUE(popup.GetGadget(SavePopupScreen::OkButton)->IsEnabled());

    // Nineteen strokes take back the eighteen given and the one typed, leaving the field empty.
    Backspace(19);
    EXPECT_TRUE(NameField().GetText().Empty());
    EXPECT_FALSE(popup.GetGadget(SavePopupScreen::OkButton)->IsEnabled());
    // OK is disabled now, so the click must neither run the completion nor close the popup, and
    // the chosen action stays at -1.
    ClickOk();
    EXPECT_EQ(g_completions, 0);
    EXPECT_TRUE(PopupOnStack());
    EXPECT_EQ(popup.GetChosenAction(), -1);

    // Cancel: nothing is saved, nothing is named.
    PressKey(kA);
    EXPECT_TRUE(popup.GetGadget(SavePopupScreen::OkButton)->IsEnabled());
    const int calls = SaveCampaignCallsForTest();
    ClickCancel();
    EXPECT_FALSE(PopupOnStack());
    EXPECT_EQ(g_completions, 0);
    EXPECT_EQ(SaveCampaignCallsForTest(), calls);
    EXPECT_EQ(options_.save_name, String("Day1"));
    // This test made no save, so a single file here would mean that Cancel or the disabled OK had
    // written one.
    EXPECT_TRUE(fs::is_empty(folder_.Path() / "game" / "save" / "operations"));
    EXPECT_EQ(popup.GetCompletion(), nullptr) << "cleared at close";
}

TEST_F(SaveGameTest, ASaveThatCannotBeMadeSaysSoAndLeavesTheEarlierSaveWhole) {
    UseCampaign(CampaignRecord());
    UseSetUp();
    UsePlayers();
    ASSERT_TRUE(SaveCampaign());
    const fs::path earlier = SavePath("operations", "Day1");
    const Bytes before = ReadBytes(earlier);
    // A folder where the file would go: no file can be made there, even by
    // a process that may write anywhere.
    fs::create_directory(SavePath("operations", "Day2"));

    // Said in the game's own box over the screen that saved, with the reason;
    // no box of the system's.
    win::MessageBoxCapture boxes;
    Popup("Day2", SaveCampaignAs);
    ClickOk();
    EXPECT_TRUE(boxes.Boxes().empty());
    ASSERT_TRUE(MessageBoxScreen::IsOpen());
    EXPECT_EQ(MessageBoxScreen::GetText(), "Unable to save game\\save\\operations\\Day2.sav: Is a directory.");
    EXPECT_EQ(MessageBoxScreen::GetMode(), MessageBoxScreen::OkButton);
    // The failed save was for another name, so Day1 must still hold the same bytes as before.
    EXPECT_EQ(ReadBytes(earlier), before);
    EXPECT_TRUE(fs::is_directory(SavePath("operations", "Day2")));
    EXPECT_FALSE(PopupOnStack());
    EXPECT_TRUE(MessageBoxScreen::IsOpen()) << "the popup goes, the box stays";
    int files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(earlier.parent_path())) ++files;
    // The two are the file Day1.sav and the folder Day2.sav; a half-written or temporary file left
    // by the failed save would make three.
    EXPECT_EQ(files, 2) << "nothing is left beside them";
    // Closed so that the text checked next belongs to the second failure.
    MessageBoxScreen::Close();
    // A folder that is not there: its own reason.
    options_.save_name = String("gone\\Day3");
    EXPECT_FALSE(SaveCampaign());
    EXPECT_EQ(MessageBoxScreen::GetText(),
              "Unable to save game\\save\\operations\\gone\\Day3.sav: No such file or directory.");
}

}  // namespace
