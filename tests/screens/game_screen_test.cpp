// The scenario selection over the fake devices and a temporary installation
// whose "game" folder is a fixture: the list and its paging, the mission
// type and saved games, every setting, and the ways out.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ai/player_manager.h"
#include "battle/campaign.h"
#include "battle/custom_battle_file.h"
#include "battle/data_bases.h"
#include "battle/life_cycle.h"
#include "battle/options.h"
#include "battle/scenario.h"
#include "battlefield/data_base.h"
#include "core/archive.h"
#include "core/bitmap.h"
#include "screens/game_screen.h"
#include "screens/message_box_screen.h"
#include "screens/multiplayer_screen.h"
#include "shell/battle_seam.h"
#include "services/audio.h"
#include "shell/console_commands.h"
#include "tests/core/temp_folder.h"
#include "tests/screens/screens_rig.h"
#include "ui/drawing.h"
#include "ui/text_edit.h"
#include "win/debug.h"
#include "win/paths.h"

namespace {

namespace fs = std::filesystem;
namespace inject = input::test;
using G = GameScreen;

std::vector<QV_UI::DrawnText> g_texts;
void RecordText(const QV_UI::DrawnText& drawn) { g_texts.push_back(drawn); }

std::vector<std::string> g_sounds;

std::vector<std::string> g_consoleLines;

// Records the battle's steps and keeps the no-world box off the screen.
class QuietLifeCycle : public BattleLifeCycleSeam {
public:
    void Trace(const std::string& line) override { trace.push_back(line); }
    void ShowErrorMessage(const char*) override {}
    std::vector<std::string> trace;
};

class GameScreenTest : public ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        ASSERT_TRUE(folder_.Ok());
        UseInstallationWithEmptyGameFolders(folder_.Path());
        // Battle files name their groups by type.
        load_data_bases();
        options_.SetDefaults();
        TheOptions = &options_;
        QV_UI::SetTextRecorder(&RecordText);
        ListSounds2DForTest(&g_sounds);
        SetBattleLifeCycleSeam(&lifeCycle_);
        SetBattleLockStep(&steps_);
        g_texts.clear();
        g_sounds.clear();
        g_consoleLines.clear();
    }
    void TearDown() override {
        stack->CloseAllWindows();
        destroy_battle();
        QV_GameSystem::SetCurrentCampaign(nullptr);
        QAI::CPlayerManager::Init();
        QAI::CPlayerManager::Shutdown();
        SetBattleLifeCycleSeam(nullptr);
        SetBattleLockStep(nullptr);
        ListSounds2DForTest(nullptr);
        QV_UI::SetTextRecorder(nullptr);
        TheOptions = nullptr;
        free_data_base_tables();
        ScreensTest::TearDown();
    }

    // A copy of a demo file under a name of the fixture.
    void Copy(const char* demo, const std::string& as) {
        fs::copy_file(GameDir() / "game" / demo, folder_.Path() / "game" / as, fs::copy_options::overwrite_existing);
    }
    void Write(const std::string& as, const std::string& text) {
        std::ofstream(folder_.Path() / "game" / as) << text;
        win::ClearPathCache();
    }
    // Battles "b00", "b01" ..., copies of the demo village.
    void Battles(int count) {
        for (int i = 0; i < count; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "battles/b%02d.btl", i);
            Copy("battles/village.btl", name);
        }
        win::ClearPathCache();
    }

    G& Screen() { return G::Get(); }
    QV_UI::Gadget& Gadget(int id) { return *Screen().GetGadget(id); }
    QV_UI::TextEdit& Field(int id) { return static_cast<QV_UI::TextEdit&>(Gadget(id)); }

    // Pushed and past its fade-in.
    void Open() {
        stack->PushWindow(&Screen(), 0);
        for (int i = 0; i < 8; ++i) Tick();
    }
    void ClickGadget(int id) {
        const QV_UI::Rect& r = Gadget(id).GetRect();
        Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    // Next and Map View each show the corrupt-scenario box (its text ending
    // in the given words), whose OK leaves the screen as it was.
    void ExpectTheCorruptBoxOnNextAndMapView(const std::string& named) {
        for (int button : {G::NextButton, G::MapViewButton}) {
            Lines().clear();
            ClickGadget(button);
            ASSERT_EQ(Lines().size(), 1u);
            EXPECT_EQ(Lines()[0], "message 1 The selected scenario file is corrupt and cannot be used." + named);
            Click(512, 437);  // OK
            for (int i = 0; i < 12; ++i) Tick();
            EXPECT_FALSE(MessageBoxScreen::IsOpen());
            // The screen stays: nothing else was pushed.
            EXPECT_EQ(Lines().size(), 1u);
            EXPECT_TRUE(Screen().IsOnStack());
        }
    }
    void PressKey(uint8_t code) {
        inject::PressKey(code);
        Tick();
        inject::ReleaseKey(code);
        Tick();
    }
    // The names drawn by the list in the last frame, top down.
    std::vector<std::string> DrawnRows() {
        g_texts.clear();
        Tick();
        std::vector<std::string> rows;
        for (const QV_UI::DrawnText& t : g_texts)
            if (t.x == 319.0f && t.y >= 250.0f) rows.emplace_back(t.text.GetNarrow());
        return rows;
    }
    bool Pushed(const std::string& screen) {
        for (const std::string& line : Lines())
            if (line.rfind("screen " + screen, 0) == 0) return true;
        return false;
    }
    std::string CurrentFile() {
        QV_GameSystem::Campaign* c = QV_GameSystem::TheCampaign;
        return c ? c->GetFileName().GetFileName().RemoveExtension().GetNarrow() : "";
    }

    TempFolder folder_;
    QV_AI::AIOptionsC options_;
    QuietLifeCycle lifeCycle_;
    GameBattleLockStep steps_;
};

TEST_F(GameScreenTest, TwelveRowsShowAndPagingMovesByElevenNeverPastTheEnd) {
    Battles(25);
    Open();
    EXPECT_EQ(G::VisibleRows, 12);
    EXPECT_EQ(Screen().GetFileCount(), 25);
    EXPECT_EQ(Screen().GetFileName(0), QV_Util::String("b00"));
    EXPECT_EQ(CurrentFile(), "b00");

    g_texts.clear();
    Tick();
    std::vector<std::string> rows;
    for (const QV_UI::DrawnText& t : g_texts) {
        if (t.x != 319.0f || t.y < 250.0f) continue;
        const int i = static_cast<int>(rows.size());
        rows.emplace_back(t.text.GetNarrow());
        EXPECT_EQ(t.y, 250.0f + 21.0f * i);
        EXPECT_EQ(t.scale, 0.6f);
        EXPECT_EQ(t.flags & 8, 8);
        // The selection in opaque red, the rest in opaque black (ARGB).
        EXPECT_EQ(t.color, i == 0 ? 0xFFFF0000u : 0xFF000000u) << i;
    }
    ASSERT_EQ(rows.size(), 12u);
    EXPECT_EQ(rows.back(), "b11");

    struct Step {
        int gadget, first, selected;
    } steps[] = {
        {G::PageDown, 11, 11},  // the selection was above the first row
        {G::PageDown, 13, 13},  // count - 12
        {G::PageDown, 13, 13},
        {G::PageUp, 2, 13},     // still the last visible row
        {G::PageUp, 0, 0},      // now below the last row
    };
    for (const Step& s : steps) {
        ClickGadget(s.gadget);
        EXPECT_EQ(Screen().GetFirstVisibleRow(), s.first);
        EXPECT_EQ(Screen().GetSelectedRow(), s.selected);
        EXPECT_EQ(CurrentFile(), Screen().GetFileName(s.selected).GetNarrow());
    }
    // The arrow keys: the first row follows the selection out of either end.
    for (int i = 0; i < 12; ++i) PressKey(208);
    EXPECT_EQ(Screen().GetSelectedRow(), 12);
    EXPECT_EQ(Screen().GetFirstVisibleRow(), 1);
    for (int i = 0; i < 2; ++i) PressKey(200);
    EXPECT_EQ(Screen().GetSelectedRow(), 10);
    EXPECT_EQ(Screen().GetFirstVisibleRow(), 1);
    for (int i = 0; i < 12; ++i) PressKey(200);
    EXPECT_EQ(Screen().GetSelectedRow(), 0);
    EXPECT_EQ(Screen().GetFirstVisibleRow(), 0);
    EXPECT_EQ(DrawnRows().front(), "b00");
}

TEST_F(GameScreenTest, AHundredAndOneFilesListTheFirstHundredSortedWithoutRegardToCase) {
    for (int i = 0; i < 101; ++i) Write("battles/" + std::string(i % 2 ? "N" : "n") + std::to_string(1000 + i) + ".x.btl", "");
    Open();
    EXPECT_EQ(Screen().GetFileCount(), 100);
    // Cut before the last dot only.
    EXPECT_EQ(Screen().GetFileName(0), QV_Util::String("n1000.x"));
    EXPECT_EQ(Screen().GetFileName(1), QV_Util::String("N1001.x"));
    EXPECT_EQ(Screen().GetFileName(99), QV_Util::String("N1099.x"));
    // Empty files are no battles.
    EXPECT_EQ(QV_GameSystem::TheCampaign, nullptr);
}

TEST_F(GameScreenTest, AClickBelowTheLastNameSelectsTheLast) {
    Battles(3);
    Open();
    Click(400, 250 + 21 * 8 + 5);
    EXPECT_EQ(Screen().GetSelectedRow(), 2);
    EXPECT_EQ(CurrentFile(), "b02");
    Click(400, 250 + 21 + 5);
    EXPECT_EQ(Screen().GetSelectedRow(), 1);
    EXPECT_EQ(CurrentFile(), "b01");
    EXPECT_EQ(DrawnRows().size(), 3u);
}

TEST_F(GameScreenTest, AnEmptyFolderLeavesNothingToChooseOrShow) {
    Battles(1);
    Open();
    EXPECT_FALSE(Gadget(G::JumpMap).IsHidden());
    ASSERT_NE(Gadget(G::JumpMap).GetImage(0), nullptr);
    EXPECT_EQ(Gadget(G::JumpMap).GetImage(0)->fileName, QV_Util::String("JumpMaps\\village_jump.bmp"));
    EXPECT_TRUE(Gadget(G::JumpMap).GetImage(0)->loaded);
    stack->CloseAllWindows();

    fs::remove(folder_.Path() / "game/battles/b00.btl");
    win::ClearPathCache();
    Open();
    EXPECT_EQ(Screen().GetFileCount(), 0);
    EXPECT_FALSE(Gadget(G::NextButton).IsEnabled());
    EXPECT_FALSE(Gadget(G::MapViewButton).IsEnabled());
    EXPECT_TRUE(Gadget(G::JumpMap).IsHidden());
    EXPECT_EQ(QV_GameSystem::TheCampaign, nullptr);
    EXPECT_TRUE(DrawnRows().empty());
}

TEST_F(GameScreenTest, ACorruptFileGivesTheCorruptMessageOnNextAndMapViewAndNothingElse) {
    Write("battles/bad.btl", "[Environment]\nWORLDFILE = \"..\\..\\x.wld\"\n\x01\x02garbage");
    Open();
    EXPECT_EQ(QV_GameSystem::TheCampaign, nullptr);
    ASSERT_TRUE(Gadget(G::NextButton).IsEnabled());
    ExpectTheCorruptBoxOnNextAndMapView("");
}

// A battle file cut short reads as a valid battle without what it lost:
// listed, but refused when chosen, and Next and Map View name it. The log
// says which sections were incomplete; the file is left as it was.
TEST_F(GameScreenTest, ABattleFileCutShortIsRefusedAndNamed) {
    const std::string head =
        "[Environment]\nWORLDFILE = \"models\\world\\St Clair.wld\"\n[GROUPS_0]\nNUM_GROUPS = 1\nGROUP_ID_0 = 1001\n"
        "[GROUPS_1]\nNUM_GROUPS = 1\nGROUP_ID_0 = 13001\n[CONTROL_0]\nNUM_CONTROL = 1\nLOCATION_0 = <5 0 5>\n"
        "[CONTROL_1]\nNUM_CONTROL = 1\nLOCATION_0 = <20 0 20>\n";
    const std::string locations = "[VICTORY_LOCATIONS]\nNUM_VLOCS = 1\n[VLOC_0]\nCONTROL = 1\nLOCATION = <20 0 20>\n";
    const std::string tail = "POINT_VALUE = 4\n[BRIEFING_TEXT]\nBRIEFING_0 = \"Go.\"\nBRIEFING_1 = \"Stay.\"\n"
                             "[VICTORY_0]\nMAJOR_VICTORY = \"a\"\nMINOR_VICTORY = \"b\"\nDRAW = \"c\"\n"
                             "MINOR_DEFEAT = \"d\"\nMAJOR_DEFEAT = \"e\"\n[VICTORY_1]\nMAJOR_VICTORY = \"a\"\n"
                             "MINOR_VICTORY = \"b\"\nDRAW = \"c\"\nMINOR_DEFEAT = \"d\"\nMAJOR_DEFEAT = \"e\"\n[END_OF_FILE]\n";
    const struct {
        std::string text;
        const char* missing;  // empty: the whole file, taken
    } cases[] = {
        {head + locations + tail, ""},
        {head, "victory locations, briefing text, victory text"},
        {head + locations, "victory locations, briefing text, victory text"},
        {head + locations + tail.substr(0, tail.find("[VICTORY_1]") + 30), "victory text"},
        // Cut before the Germans' territory: no battle at all, named too.
        {head.substr(0, head.find("[CONTROL_1]")), "control, victory locations, briefing text, victory text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.missing);
        Write("battles/cut.btl", c.text);
        win::DebugOutputCapture log;
        Open();
        EXPECT_EQ(Screen().GetFileCount(), 1);
        if (!*c.missing) {
            EXPECT_NE(QV_GameSystem::TheCampaign, nullptr);
            EXPECT_EQ(log.Text().find("damaged"), std::string::npos);
            stack->CloseAllWindows();
            continue;
        }
        EXPECT_EQ(QV_GameSystem::TheCampaign, nullptr);
        EXPECT_NE(log.Text().find(std::string("GS Warning: Battle file \"game\\battles\\cut.btl\" is damaged and refused: "
                                              "incomplete ") + c.missing + "\n"),
                  std::string::npos)
            << log.Text();
        ExpectTheCorruptBoxOnNextAndMapView(" (cut.btl)");
        std::ifstream in(folder_.Path() / "game" / "battles" / "cut.btl", std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.text);
        stack->CloseAllWindows();
    }
}

TEST_F(GameScreenTest, TheCurrentCampaignIsSelectedByNameOrReplacedByRowZero) {
    Battles(14);
    Copy("battles/village.btl", "battles/elsewhere.btl.keep");
    QV_Util::Ref<QV_GameSystem::Campaign> listed(
        QV_GameSystem::Campaign::LoadBattle(QV_Util::String("game\\battles\\b13.btl"), 0));
    ASSERT_TRUE(listed);
    QV_GameSystem::SetCurrentCampaign(listed.Get());
    Open();
    EXPECT_EQ(Screen().GetSelectedRow(), 13);
    EXPECT_EQ(Screen().GetFirstVisibleRow(), 2);
    stack->CloseAllWindows();

    QV_Util::Ref<QV_GameSystem::Campaign> other(
        QV_GameSystem::Campaign::LoadBattle(QV_Util::String("game\\battles\\elsewhere.btl.keep"), 0));
    ASSERT_TRUE(other);
    QV_GameSystem::SetCurrentCampaign(other.Get());
    Open();
    EXPECT_EQ(Screen().GetSelectedRow(), 0);
    EXPECT_EQ(CurrentFile(), "b00");
    EXPECT_NE(QV_GameSystem::TheCampaign, other.Get());
}

TEST_F(GameScreenTest, TheMissionTypeAndTheSavedSwitchRestartTheListAndASaveLocksTheSettings) {
    Battles(3);
    Copy("operations/village.op", "operations/village.op");
    Copy("operations/village.op", "operations/zulu.op");
    Copy("battles/village.btl", "battles/village.btl");
    win::ClearPathCache();
    Open();
    Click(400, 250 + 21 * 2 + 5);
    ASSERT_EQ(Screen().GetSelectedRow(), 2);

    // The caption part does nothing; each third picks its mode.
    Click(350, 215);
    EXPECT_EQ(options_.game_mode, 0);
    EXPECT_EQ(Screen().GetSelectedRow(), 2);
    Click(520, 215);
    EXPECT_EQ(options_.game_mode, 1);
    EXPECT_EQ(Gadget(G::MissionType).GetImageIndex(), 1);
    EXPECT_EQ(Screen().GetFileCount(), 2);
    EXPECT_EQ(Screen().GetSelectedRow(), 0);
    EXPECT_EQ(CurrentFile(), "village");
    EXPECT_EQ(options_.save_name, QV_Util::String("default"));

    // A save game of the operation with a set-up of its own.
    QV_Util::Archive save;
    QV_AI::AIOptionsC setUp;
    setUp.side = 1;
    setUp.fire_modifier_level = 2;
    setUp.game_mode = 1;
    setUp.save_name = QV_Util::String("mine");
    QV_GameSystem::AddToArchive(save, QV_GameSystem::TheCampaign);
    ASSERT_TRUE(setUp.WriteScenarioOptions(save));
    ASSERT_TRUE(save.WriteFile(QV_Util::String("game\\save\\operations\\mine.sav")));
    Write("save/operations/nothing.sav", "not a save");

    ClickGadget(G::SavedSwitch);
    EXPECT_EQ(options_.saved_games, 1);
    EXPECT_EQ(Screen().GetFileCount(), 2);
    EXPECT_EQ(Screen().GetSelectedRow(), 0);
    EXPECT_EQ(CurrentFile(), "village");
    EXPECT_EQ(options_.save_name, QV_Util::String("mine"));
    EXPECT_EQ(options_.side, 1);
    EXPECT_EQ(options_.fire_modifier_level, 2);
    EXPECT_EQ(QAI::CPlayerManager::GetLocalSide(), 1);
    const int settings[] = {0, 1, 2, 3, 4, 5, 6, 7, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 23, 27, 29, 30, 31, 32};
    for (int id : settings) EXPECT_FALSE(Gadget(id).IsEnabled()) << id;

    // A damaged save: no campaign, the settings free again. The log names
    // the save and what failed (it opened: no "Could not open"), and no
    // operation file of its name, which does not exist; Next and Map View
    // name it.
    win::DebugOutputCapture log;
    Click(400, 250 + 21 + 5);
    const size_t named = log.Text().find(
        "GS Warning: Save \"game\\save\\operations\\nothing.sav\" is damaged and refused: no save-game header\n");
    ASSERT_NE(named, std::string::npos) << log.Text();
    EXPECT_EQ(log.Text().find("Could not open file game\\save"), std::string::npos) << log.Text();
    EXPECT_EQ(log.Text().find("nothing.op"), std::string::npos) << log.Text();
    EXPECT_EQ(log.Text().find("cannot be played"), std::string::npos) << log.Text();
    EXPECT_EQ(Screen().GetSelectedRow(), 1);
    EXPECT_EQ(QV_GameSystem::TheCampaign, nullptr);
    EXPECT_TRUE(Gadget(G::FireLevelUp).IsEnabled());
    ExpectTheCorruptBoxOnNextAndMapView(" (nothing.sav)");
    Click(400, 255);
    EXPECT_FALSE(Gadget(G::FireLevelUp).IsEnabled());

    // Saved off: unlocked, the side switches by the side rule.
    ClickGadget(G::SavedSwitch);
    EXPECT_EQ(options_.saved_games, 0);
    EXPECT_EQ(options_.save_name, QV_Util::String("default"));
    for (int id : settings) {
        // The interval buttons wait for auto pause.
        if (id == G::AxisSide || id == G::IntervalUp || id == G::IntervalDown) continue;
        EXPECT_TRUE(Gadget(id).IsEnabled()) << id;
    }
    EXPECT_FALSE(Gadget(G::AxisSide).IsEnabled());
    Tick();
    EXPECT_EQ(Gadget(G::AxisSide).GetImageIndex(), 3);  // on, disabled
    EXPECT_EQ(Gadget(G::AlliedSide).GetImageIndex(), 0);

    // Battle mode with the saved switch on lists custom battles, unlocked.
    ClickGadget(G::SavedSwitch);
    Click(450, 215);
    EXPECT_EQ(options_.game_mode, 0);
    EXPECT_EQ(Screen().GetFileCount(), 0);
    EXPECT_TRUE(Gadget(G::FireLevelUp).IsEnabled());
}

TEST_F(GameScreenTest, SidesAidsFireLevelAndSpeedActAtOnce) {
    Battles(1);
    options_.fire_modifier_level = 9;
    Open();
    EXPECT_EQ(QAI::CPlayerManager::GetPlayerSide(0), 0);
    EXPECT_EQ(QAI::CPlayerManager::GetPlayerSide(1), 1);
    ClickGadget(G::AxisSide);
    EXPECT_EQ(options_.side, 1);
    EXPECT_EQ(QAI::CPlayerManager::GetPlayerSide(0), 1);
    EXPECT_EQ(QAI::CPlayerManager::GetPlayerSide(1), 0);
    EXPECT_FALSE(Gadget(G::AxisSide).IsEnabled());
    EXPECT_TRUE(Gadget(G::AlliedSide).IsEnabled());
    ClickGadget(G::AlliedSide);
    EXPECT_EQ(QAI::CPlayerManager::GetPlayerSide(0), 0);

    EXPECT_EQ(Gadget(G::Realism).GetImageIndex(), 4);
    uint8_t* aids[] = {&options_.fixed_qualities, &options_.no_morale, &options_.enemy_always_visible,
                       &options_.all_locations_win};
    for (int i = 0; i < 4; ++i) {
        ClickGadget(G::NoRandomSpread + i);
        EXPECT_EQ(*aids[i], 1) << i;
        EXPECT_EQ(Gadget(G::Realism).GetImageIndex(), 3 - i);
    }
    ClickGadget(G::NoMoraleChanges);
    EXPECT_EQ(options_.no_morale, 0);
    EXPECT_EQ(Gadget(G::Realism).GetImageIndex(), 1);

    // At 9 the up button starts disabled and silent; at 0 the down button.
    EXPECT_FALSE(Gadget(G::FireLevelUp).IsEnabled());
    EXPECT_TRUE(Gadget(G::FireLevelUp).GetClickSound().Empty());
    EXPECT_EQ(Field(G::FireLevel).GetText(), QV_Util::String("9"));
    ClickGadget(G::FireLevelDown);
    EXPECT_EQ(options_.fire_modifier_level, 8);
    EXPECT_EQ(Field(G::FireLevel).GetText(), QV_Util::String("8"));
    stack->CloseAllWindows();
    options_.fire_modifier_level = 0;
    Open();
    EXPECT_TRUE(Gadget(G::FireLevelUp).IsEnabled());
    EXPECT_FALSE(Gadget(G::FireLevelDown).IsEnabled());
    EXPECT_TRUE(Gadget(G::FireLevelDown).GetClickSound().Empty());
    EXPECT_EQ(Gadget(G::FireLevelUp).GetClickSound(), QV_Util::String("ClickD.wav"));

    // Speed: the turn length follows the radio at once.
    EXPECT_EQ(TheNetManager->GetMsPerTurn(), 67);
    Click(950, 380);
    EXPECT_EQ(options_.game_speed, 2);
    EXPECT_EQ(TheNetManager->GetMsPerTurn(), 100);
    Click(752, 380);
    EXPECT_EQ(options_.game_speed, 0);
    EXPECT_EQ(TheNetManager->GetMsPerTurn(), 67);
}

TEST_F(GameScreenTest, SupportTimesStepThroughTheirStepsAndTypedTimesAreClamped) {
    Battles(1);
    options_.artillery_delay = 10000;
    options_.naval_delay = 45000;  // off the steps
    Open();
    EXPECT_FALSE(Gadget(G::ArtilleryDown).IsEnabled());
    const int ups[] = {30, 60, 120, 360, 360};
    for (int seconds : ups) {
        ClickGadget(G::ArtilleryUp);
        // The last click meets a disabled button.
        EXPECT_EQ(options_.artillery_delay, seconds * 1000u);
        EXPECT_EQ(Field(G::ArtilleryTime).GetText(), QV_Util::String(seconds));
    }
    EXPECT_FALSE(Gadget(G::ArtilleryUp).IsEnabled());
    EXPECT_TRUE(Gadget(G::ArtilleryDown).IsEnabled());
    const int downs[] = {120, 60, 30, 10};
    for (int seconds : downs) {
        ClickGadget(G::ArtilleryDown);
        EXPECT_EQ(options_.artillery_delay, seconds * 1000u);
        EXPECT_TRUE(Gadget(G::ArtilleryUp).IsEnabled());
    }
    EXPECT_FALSE(Gadget(G::ArtilleryDown).IsEnabled());
    // Off the steps: up goes to the top, down to the bottom.
    ClickGadget(G::NavalUp);
    EXPECT_EQ(options_.naval_delay, 360000u);
    options_.naval_delay = 45000;
    ClickGadget(G::NavalDown);
    EXPECT_EQ(options_.naval_delay, 10000u);

    // Typed seconds: the field keeps the digits, the time is clamped.
    constexpr uint8_t kBackspace = 0x0E, k2 = 0x03, k3 = 0x04, k0 = 0x0B;
    ClickGadget(G::AirTime);
    PressKey(kBackspace);
    PressKey(kBackspace);
    PressKey(k3);
    EXPECT_EQ(Field(G::AirTime).GetText(), QV_Util::String("3"));
    EXPECT_EQ(options_.air_delay, 1000u);
    PressKey(kBackspace);
    for (uint8_t key : {k2, k0, k0, k0}) PressKey(key);
    EXPECT_EQ(Field(G::AirTime).GetText(), QV_Util::String("2000"));
    EXPECT_EQ(options_.air_delay, 999000u);
}

TEST_F(GameScreenTest, TimeLimitQuartersAndTheAutoPauseIntervalSetTheirValues) {
    Battles(1);
    Open();
    EXPECT_EQ(TheNetManager->GetBattleTimeLimit(), 900000);
    struct Quarter {
        int x, y, index, ms;
    } quarters[] = {{330, 545, 1, 1800000}, {450, 545, 2, 2700000}, {450, 640, 3, -1}, {330, 640, 0, 900000}};
    for (const Quarter& q : quarters) {
        Click(q.x, q.y);
        EXPECT_EQ(options_.time_limit, q.index);
        EXPECT_EQ(Gadget(G::TimeLimit).GetImageIndex(), q.index);
        EXPECT_EQ(TheNetManager->GetBattleTimeLimit(), q.ms);
    }

    // Auto pause off: the interval buttons stay disabled.
    EXPECT_FALSE(Gadget(G::IntervalUp).IsEnabled());
    EXPECT_FALSE(Gadget(G::IntervalDown).IsEnabled());
    ClickGadget(G::AutoPause);
    EXPECT_EQ(options_.auto_pause, 1);
    EXPECT_FALSE(Gadget(G::IntervalUp).IsEnabled());  // at 60
    EXPECT_TRUE(Gadget(G::IntervalDown).IsEnabled());
    const int downs[] = {45, 30, 15, 15};
    for (int seconds : downs) {
        ClickGadget(G::IntervalDown);
        EXPECT_EQ(options_.auto_pause_interval, seconds);
        EXPECT_EQ(Field(G::AutoPauseInterval).GetText(), QV_Util::String(seconds));
    }
    EXPECT_FALSE(Gadget(G::IntervalDown).IsEnabled());
    const int ups[] = {30, 45, 60};
    for (int seconds : ups) {
        ClickGadget(G::IntervalUp);
        EXPECT_EQ(options_.auto_pause_interval, seconds);
    }
    EXPECT_FALSE(Gadget(G::IntervalUp).IsEnabled());
    ClickGadget(G::AutoPause);
    EXPECT_EQ(options_.auto_pause, 0);
    EXPECT_FALSE(Gadget(G::IntervalDown).IsEnabled());
}

TEST_F(GameScreenTest, BackNextAndMapViewLeaveAfterHalfASecondAndTheOptionsAreSaved) {
    Battles(2);
    Write("battles/default.ext", "[END_STUFF]\nCONSOLE0 = \"zzview one\"\nCONSOLE1 = \"zzview two\"\n");
    ConsoleRegisterCommand(
        {"zzview", [](const char* a) { g_consoleLines.emplace_back(a ? a : ""); }, ConsoleRuns::FromDataFile});
    build_battle_forces();

    // Back: the main menu, no campaign.
    Open();
    ClickGadget(G::BackButton);
    EXPECT_EQ(QV_GameSystem::TheCampaign, nullptr);
    for (int i = 0; i < 10; ++i) Tick();
    EXPECT_TRUE(Pushed("MainMenuScreen"));
    EXPECT_FALSE(Screen().IsOnStack());

    // Next: the local player's side becomes the battle's; input is
    // ignored while leaving; the strategic map after 0.5 s.
    Lines().clear();
    Open();
    options_.fire_modifier_level = 3;
    QAI::CPlayerManager::SetPlayerSide(0, 1);
    ClickGadget(G::NextButton);
    ClickGadget(G::BackButton);  // ignored
    EXPECT_NE(QV_GameSystem::TheCampaign, nullptr);
    // 0.5 s is 7.5 ticks; four have run since the click.
    for (int i = 0; i < 2; ++i) Tick();
    EXPECT_FALSE(Pushed("StrategicScreen"));
    for (int i = 0; i < 4; ++i) Tick();
    EXPECT_TRUE(Pushed("StrategicScreen 11"));
    EXPECT_FALSE(Pushed("MainMenuScreen"));
    EXPECT_EQ(options_.side, 1);
    QV_AI::AIOptionsC saved;
    saved.Load();
    EXPECT_EQ(saved.fire_modifier_level, 3);
    EXPECT_EQ(saved.side, 1);

    // Map View: the preview, the set-up's console lines, the map screen.
    stack->CloseAllWindows();
    Lines().clear();
    Open();
    lifeCycle_.trace.clear();
    ClickGadget(G::MapViewButton);
    for (int i = 0; i < 10; ++i) Tick();
    EXPECT_TRUE(Pushed("MapScreen 10"));
    EXPECT_NE(TheScenario, nullptr);
    ASSERT_FALSE(lifeCycle_.trace.empty());
    EXPECT_EQ(lifeCycle_.trace.front().rfind("create_map_preview", 0), 0u) << lifeCycle_.trace.front();
    EXPECT_EQ(g_consoleLines, (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(CurrentFile(), "b00");

    // The next opening tears the preview's battle down.
    stack->CloseAllWindows();
    Open();
    EXPECT_EQ(TheScenario, nullptr);
}

TEST_F(GameScreenTest, ALostSessionLeadsToTheMultiplayerScreen) {
    Battles(1);
    Open();
    HandleLostSession();
    EXPECT_TRUE(stack->LeavesWithSession(&Screen()));
    for (int i = 0; i < 4; ++i) Tick();
    EXPECT_FALSE(MultiplayerScreen::Get().IsOnStack());
    for (int i = 0; i < 6; ++i) Tick();
    EXPECT_TRUE(MultiplayerScreen::Get().IsOnStack());
    EXPECT_FALSE(Screen().IsOnStack());
}

// Next clicked, then the session ends before the 0.5 s have run: the box
// that says so holds the screen, and its OK leads to the multiplayer
// screen, not on to the strategic map.
TEST_F(GameScreenTest, ASessionEndedWhileNextLeavesLeadsToTheMultiplayerScreen) {
    Battles(1);
    Open();
    ClickGadget(G::NextButton);
    MessageBoxScreen::Show("Data files do not match.  The game will abort.", MessageBoxScreen::OkButton,
                           HandleLostSession, nullptr);
    for (int i = 0; i < 12; ++i) Tick();
    EXPECT_TRUE(Screen().IsOnStack());
    Click(512, 437);
    for (int i = 0; i < 10; ++i) Tick();
    EXPECT_TRUE(MultiplayerScreen::Get().IsOnStack());
    EXPECT_FALSE(Pushed("StrategicScreen"));
}

}  // namespace
