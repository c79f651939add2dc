// The debriefing over a small finished battle (two squads, the players'
// result levels fixed): its results by side and level, the losses and
// scores it shows, the one application of the outcome to the campaign,
// its buttons, the lost session while it waits, and the result video.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "audio/audio.h"
#include "battle/operation.h"
#include "core/bitmap.h"
#include "core/video.h"
#include "screens/debriefing_screen.h"
#include "screens/main_menu_screen.h"
#include "screens/message_box_screen.h"
#include "screens/lobby.h"
#include "screens/save_popup_screen.h"
#include "screens/soldier_detail_screen.h"
#include "screens/strategic_screen.h"
#include "screens/victory_video_screen.h"
#include "services/audio.h"
#include "tests/battleui/in_game_screen_fixture.h"
#include "tests/core/temp_folder.h"
#include "tests/shell/audio_fixture.h"
#include "tests/support/run_tool.h"
#include "ui/text_edit.h"
#include "win/clock.h"
#include "win/file_writer.h"

namespace {

namespace inject = input::test;
using QV_GameSystem::Battle;
using QV_GameSystem::Campaign;
using QV_GameSystem::Operation;

constexpr uint8_t kEnter = 0x1C;

// The audio fixture's wave writer, for a music folder of this test's own.
class Waves : public AudioFixture {
public:
    using AudioFixture::WriteWave;
};

// Each side's five texts, named after the side and the key they stand under.
const char kVictoryTexts[] =
    "[VICTORY_0]\nMAJOR_VICTORY = \"US MAJOR_VICTORY\"\nMINOR_VICTORY = \"US MINOR_VICTORY\"\nDRAW = \"US DRAW\"\n"
    "MINOR_DEFEAT = \"US MINOR_DEFEAT\"\nMAJOR_DEFEAT = \"US MAJOR_DEFEAT\"\n"
    "[VICTORY_1]\nMAJOR_VICTORY = \"GE MAJOR_VICTORY\"\nMINOR_VICTORY = \"GE MINOR_VICTORY\"\nDRAW = \"GE DRAW\"\n"
    "MINOR_DEFEAT = \"GE MINOR_DEFEAT\"\nMAJOR_DEFEAT = \"GE MAJOR_DEFEAT\"\n";

QV_Util::Ref<Battle> MakeBattle(const std::string& fileName, bool withTexts) {
    TempFolder folder;
    const std::string path = folder.File("battle.btl");
    std::ofstream(path) << "[Environment]\nWORLDFILE = \"models\\world\\one.wld\"\n" << (withTexts ? kVictoryTexts : "");
    ParserClass parser;
    EXPECT_TRUE(parser.ParseFile(QV_Util::String(path.c_str())));
    return QV_Util::Ref<Battle>(Battle::FromParsed(parser, QV_Util::String(fileName.c_str()), 1));
}

// An operation whose first battle leads, by the outcome applied, to the
// battle "after<outcome>"; each of those leads on to "later".
void MakeGoingOnCampaign() {
    QV_Util::Ref<Operation> operation(new Operation(QV_Util::String("op"), 1));
    operation->AppendEntry(MakeBattle("fought", true).Get(), {1, 2, 3, 4, 5});
    for (int outcome = 0; outcome < 5; ++outcome)
        operation->AppendEntry(MakeBattle("after" + std::to_string(outcome), false).Get(), {6, 6, 6, 6, 6});
    operation->AppendEntry(MakeBattle("later", false).Get(), {-1, -1, -1, -1, -1});
    operation->Start();
    QV_Util::Ref<Campaign> campaign(new Campaign(QV_Util::String("op"), 1));
    campaign->AppendOperation(operation.Get());
    campaign->Start();
    QV_GameSystem::SetCurrentCampaign(campaign.Get());
}

// A single battle: a campaign of one battle, finished once it is fought.
void MakeSingleBattle() {
    QV_Util::Ref<Campaign> campaign(Campaign::WrapBattleObject(MakeBattle("single", true).Get()));
    QV_GameSystem::SetCurrentCampaign(campaign.Get());
}

std::string NextBattle() {
    const Campaign* c = QV_GameSystem::TheCampaign;
    return !c ? "none" : c->IsFinished() ? "finished" : c->GetBattleFileName().ToUtf8();
}

class DebriefingTest : public InGameScreenTest {
protected:
    void SetUp() override {
        InGameScreenTest::SetUp();
        // The page's teardown of the battle frees the sector map.
        TheSectorMap = new sector_map(sectors);
        TheNetManager->StartTurnClock();
        EnterBattlePhase();
        options.music = 1;
        options.save_name = QV_Util::String("mysave");
        MakeGoingOnCampaign();
        AudioFixture::now = 100000;
        win::SetTimeSourceForTest(&AudioFixture::Now);
        SetAudioDeviceFactoryForTest(&AudioFixture::MakeDevice);
        const std::filesystem::path music = sounds.Path() / "Music", effects = sounds.Path() / "Effects";
        std::filesystem::create_directories(music);
        std::filesystem::create_directories(effects);
        Waves::WriteWave((music / "music0.wav").string(), 1000);
        ASSERT_TRUE(open_audio(0, 24, music.c_str(), effects.c_str(), nullptr, true));
        QV_Util::Video::SetFolder((films.Path().string() + "/").c_str());
    }
    void TearDown() override {
        stack->CloseAllWindows();
        QAI::CPlayerManager::SetBattleResultsForTest({});
        QV_Util::Video::SetFolder("");
        close_audio();
        SetAudioDeviceFactoryForTest(nullptr);
        win::SetTimeSourceForTest(nullptr);
        if (TheSectorMap) {
            TheSectorMap->free_cells();
            delete TheSectorMap;
        }
        InGameScreenTest::TearDown();
    }
    void Tick() override {
        AudioFixture::now += 67;
        InGameScreenTest::Tick();
    }

    // The battle is on and its books are open: phase 4, nothing asked.
    static void EnterBattlePhase() {
        TheNetManager->SetPhase(4);
        TheNetManager->SetRequestedPhase(4);
    }
    // The levels the scoring gives each side.
    static void SetLevels(int allied, int axis) {
        std::vector<int> levels(2, -1);
        levels[size_t(QAI::CPlayerManager::FindPlayerBySide(0))] = allied;
        levels[size_t(QAI::CPlayerManager::FindPlayerBySide(1))] = axis;
        QAI::CPlayerManager::SetBattleResultsForTest(levels);
    }
    DebriefingScreen& Page() { return DebriefingScreen::Get(); }
    void Open() {
        stack->CloseAllWindows();
        stack->PushWindow(&Page());
        ASSERT_TRUE(TickUntil([this] { return !Page().IsFading(); }));
    }
    // The page opened again in the battle phase, over a battle built anew
    // where an earlier leave tore it down.
    void OpenAgain(int allied, int axis) {
        SetLevels(allied, axis);
        EnterBattlePhase();
        if (!TheScenario) {
            battle = StartEmptyBattle();
            own = Build(3001, 0);
            enemy = Build(3001, 1);
        }
        if (!TheSectorMap) TheSectorMap = new sector_map(sectors);
        Open();
    }
    // A two-player campaign battle drawn at level 2 a side.
    void OpenTwoPlayerPage() {
        MakeGoingOnCampaign();
        QAI::CPlayerManager::SetFlags(true, true);
        OpenAgain(2, 2);
    }
    std::string Picture(int id) {
        const QV_UI::Gadget* g = Page().GetGadget(id);
        const QV_Util::Bitmap* b = g ? g->GetImage(0) : nullptr;
        return b ? b->fileName.ToUtf8() : "";
    }
    std::string Text(int id) {
        const auto* field = dynamic_cast<const QV_UI::TextEdit*>(Page().GetGadget(id));
        return field ? field->GetText().ToUtf8() : "?";
    }
    // What the page shows: both pictures, then the texts of gadgets 2 to 10.
    std::vector<std::string> Shown() {
        std::vector<std::string> shown{Picture(0), Picture(1)};
        for (int id = 2; id <= 10; ++id) shown.push_back(Text(id));
        return shown;
    }
    void ClickGadget(int id) {
        const QV_UI::Rect r = Page().GetGadget(id)->GetRect();
        Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    static bool MusicStarted() { return AudioFixture::Called("Play 0 0 looped"); }
    void WriteFilm(const char* name) {
        std::string out;
        ASSERT_EQ(RunBuiltTool(BuiltTool("qova-video"),
                               "--size 64x48 --frames 30 --plain 90,40,40 " + (films.Path() / name).string(), out),
                  0)
            << out;
    }

    TempFolder sounds;
    TempFolder films;
};

TEST_F(DebriefingTest, ResultsByLocalSideAndLevelGivePicturesTextAndTheOutcomeApplied) {
    const struct {
        int local, allied, axis;
        const char *alliedPicture, *axisPicture, *text;
        int applied;  // counted from the Allied side
    } cases[] = {
        {0, 0, 4, "Debriefing\\Allied_Major_Defeat.bmp", "Debriefing\\Axis_Major_Victory.bmp", "US MAJOR_DEFEAT", 4},
        {0, 1, 3, "Debriefing\\Allied_Minor_Defeat.bmp", "Debriefing\\Axis_Minor_Victory.bmp", "US MINOR_DEFEAT", 3},
        {0, 2, 2, "Debriefing\\Allied_Draw.bmp", "Debriefing\\Axis_Draw.bmp", "US DRAW", 2},
        {0, 3, 1, "Debriefing\\Allied_Minor_Victory.bmp", "Debriefing\\Axis_Minor_Defeat.bmp", "US MINOR_VICTORY", 1},
        {0, 4, 0, "Debriefing\\Allied_Major_Victory.bmp", "Debriefing\\Axis_Major_Defeat.bmp", "US MAJOR_VICTORY", 0},
        {0, 7, 2, "", "Debriefing\\Axis_Draw.bmp", "", 2},
        {0, 7, 7, "", "", "", 2},
        {1, 4, 0, "Debriefing\\Allied_Major_Victory.bmp", "Debriefing\\Axis_Major_Defeat.bmp", "GE MAJOR_DEFEAT", 0},
        {1, 3, 1, "Debriefing\\Allied_Minor_Victory.bmp", "Debriefing\\Axis_Minor_Defeat.bmp", "GE MINOR_DEFEAT", 1},
        {1, 2, 2, "Debriefing\\Allied_Draw.bmp", "Debriefing\\Axis_Draw.bmp", "GE DRAW", 2},
        {1, 1, 3, "Debriefing\\Allied_Minor_Defeat.bmp", "Debriefing\\Axis_Minor_Victory.bmp", "GE MINOR_VICTORY", 3},
        {1, 0, 4, "Debriefing\\Allied_Major_Defeat.bmp", "Debriefing\\Axis_Major_Victory.bmp", "GE MAJOR_VICTORY", 4},
        {1, 2, 7, "Debriefing\\Allied_Draw.bmp", "", "", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.local) + " " + std::to_string(c.allied) + " " + std::to_string(c.axis));
        SinglePlayers::SetLocalSide(c.local);
        SetLevels(c.allied, c.axis);
        MakeGoingOnCampaign();
        EnterBattlePhase();
        Open();
        EXPECT_EQ(Picture(0), c.alliedPicture);
        EXPECT_EQ(Picture(1), c.axisPicture);
        EXPECT_EQ(Text(10), c.text);
        EXPECT_EQ(NextBattle(), "after" + std::to_string(c.applied));
        EXPECT_EQ(DebriefingScreen::GetAlliedResultLevel(), c.allied);
        EXPECT_EQ(DebriefingScreen::GetAxisResultLevel(), c.axis);
        EXPECT_EQ(CurrentScreenId, 14);
        EXPECT_EQ(TheNetManager->GetRequestedPhase(), 5);
    }
    EXPECT_EQ(Page().GetFlags(), 0x18u);
}

TEST_F(DebriefingTest, LossesCountDeadAndCapturedMenAndLostVehiclesByClassAndScoresStopAt9999) {
    // Axis: one man dead, one captured, one wounded; a gun (class 1) and a
    // lorry (class 2) destroyed. Allied: one man dead.
    soldier* axisMen = enemy->first_unit;
    axisMen->health = 4;
    axisMen->next_in_group->surrendered = 1;
    axisMen->next_in_group->next_in_group->health = 2;
    own->first_unit->health = 4;
    for (int code : {3003, 3004}) Build(code, 1);
    int armourClass = 1;
    for (vehicle* v : vehicle_table)
        if (v && v->side == 1) {
            v->armour_class = armourClass++;
            v->destroyed = 1;
        }
    ASSERT_EQ(armourClass, 3);
    QAI::CMapManager::SetVictoryLocation(1, 1, {0, 2, 247});
    SetLevels(4, 0);
    Open();
    // Axis men, class 2, class 1, Allied score; Allied men, class 2,
    // class 1, Axis score.
    const std::vector<std::string> numbers{Text(2), Text(3), Text(4), Text(5), Text(6), Text(7), Text(8), Text(9)};
    EXPECT_EQ(numbers, (std::vector<std::string>{"2", "1", "1", "9999", "1", "0", "0", "0"}));
    // Black at 0.7, whole: four digits are not wrapped.
    g_texts.clear();
    stack->Render();
    for (const char* number : {"2", "9999"}) {
        const std::vector<QV_UI::DrawnText> drawn = TextsOf(number);
        ASSERT_FALSE(drawn.empty()) << number;
        EXPECT_FLOAT_EQ(drawn.back().scale, 0.7f);
        EXPECT_EQ(drawn.back().color, 0xFF000000u);
    }
    for (int id = 2; id <= 10; ++id) EXPECT_FALSE(Page().GetGadget(id)->IsEnabled()) << id;
}

TEST_F(DebriefingTest, ReturningFromSoldierDetailOrTheFilmShowsTheSameAndAppliesTheOutcomeOnce) {
    SetLevels(3, 1);
    enemy->first_unit->health = 4;
    // The phase-change event does not execute: the phase stays 4.
    runNet = false;
    Open();
    const std::vector<std::string> first = Shown();
    ASSERT_EQ(first[0], "Debriefing\\Allied_Minor_Victory.bmp");
    ASSERT_EQ(NextBattle(), "after1");
    // The scoring would now give other levels: the page keeps its own.
    SetLevels(0, 4);
    for (int button : {DebriefingScreen::SoldierDetail, DebriefingScreen::ResultVideo}) {
        SCOPED_TRACE(button);
        ClickGadget(button);
        if (button == DebriefingScreen::SoldierDetail) {
            ASSERT_TRUE(TickUntil([] { return SoldierDetailScreen::Get().IsOnStack(); }));
            // The soldier detail page goes back.
            stack->CloseAllWindows();
            stack->PushWindow(&Page());
        } else {
            // No film: straight back.
            ASSERT_TRUE(TickUntil([] { return VictoryVideoScreen::Get().IsOnStack(); }));
            ASSERT_TRUE(TickUntil([this] { return Page().IsOnStack(); }));
        }
        ASSERT_TRUE(TickUntil([this] { return !Page().IsFading(); }));
        EXPECT_EQ(TheNetManager->GetPhase(), 4);
        EXPECT_EQ(Shown(), first);
        EXPECT_EQ(NextBattle(), "after1");
        EXPECT_FALSE(QV_GameSystem::TheCampaign->IsAtStart());
    }
}

TEST_F(DebriefingTest, ButtonsLeaveOrGoOnAndSaveOnlyWhileTheCampaignGoesOn) {
    const struct {
        bool single;  // a single battle: the campaign is finished once fought
        int button;
        int saves;
        GameWindowClass* next;
        // Next battle clicked once the page is in the after-battle phase;
        // else as soon as it takes input, while the switch is under way.
        bool afterSwitch = true;
    } cases[] = {
        {true, DebriefingScreen::Leave, 0, &MainMenuScreen::Get()},
        {false, DebriefingScreen::Leave, 1, &MainMenuScreen::Get()},
        {false, DebriefingScreen::NextBattle, 1, &StrategicScreen::Get(), false},
        {false, DebriefingScreen::NextBattle, 1, &StrategicScreen::Get(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.single) + " " + std::to_string(c.button) + " " + std::to_string(c.afterSwitch));
        if (c.single) MakeSingleBattle();
        else MakeGoingOnCampaign();
        OpenAgain(4, 0);
        EXPECT_EQ(Page().GetGadget(DebriefingScreen::Plate)->IsHidden(), c.single);
        EXPECT_FALSE(Page().GetGadget(DebriefingScreen::Plate)->IsEnabled());
        EXPECT_EQ(Page().GetGadget(DebriefingScreen::NextBattle)->IsEnabled(), !c.single);
        EXPECT_EQ(Page().GetGadget(DebriefingScreen::SaveGame)->IsEnabled(), !c.single);
        const int saves = SaveCampaignCallsForTest();
        if (c.afterSwitch) { ASSERT_TRUE(TickUntil([] { return TheNetManager->GetPhase() == 5; })); }
        ClickGadget(c.button);
        int fadeTicks = 0;
        while (fadeTicks < 40 && !(Page().IsFading() && Page().GetFadeAlpha() > 0.0f)) ++fadeTicks, Tick();
        // The continue event goes with the next frame filled: the one
        // after the frame already waiting for its turn, so the fade starts
        // within two frame intervals (10 turns each), also when clicked
        // while the phase switch is under way.
        EXPECT_LE(fadeTicks, 21);
        ASSERT_TRUE(TickUntil([&c] { return c.next->IsOnStack(); }));
        EXPECT_FALSE(Page().IsOnStack());
        EXPECT_EQ(SaveCampaignCallsForTest() - saves, c.saves);
        EXPECT_EQ(TheScenario, nullptr);
        if (c.button == DebriefingScreen::Leave) {
            EXPECT_EQ(QV_GameSystem::TheCampaign, nullptr);
        } else {
            EXPECT_EQ(NextBattle(), "after0");
        }
    }
}

// The save that going on makes cannot be written (its folder is missing;
// the fixture's game mode saves in the installation folder itself):
// the box says so over the page, which waits for its OK and only then goes
// on, unsaved; nothing is made in the saves' folder.
TEST_F(DebriefingTest, ASaveThatFailsOnTheWayOnIsSaidAndThePageGoesOnOnlyAfterItsOk) {
    const struct {
        int button;
        GameWindowClass* next;
    } cases[] = {{DebriefingScreen::NextBattle, &StrategicScreen::Get()}, {DebriefingScreen::Leave, &MainMenuScreen::Get()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        MakeGoingOnCampaign();
        options.save_name = QV_Util::String("no folder\\mysave");
        OpenAgain(2, 2);
        ASSERT_TRUE(TickUntil([] { return TheNetManager->GetPhase() == 5; }));
        const int saves = SaveCampaignCallsForTest();
        ClickGadget(c.button);
        ASSERT_TRUE(TickUntil([] { return MessageBoxScreen::IsOpen(); }));
        EXPECT_EQ(MessageBoxScreen::GetText(),
                  "Unable to save no folder\\mysave.sav: No such file or directory.");
        EXPECT_EQ(MessageBoxScreen::GetMode(), MessageBoxScreen::OkButton);
        Ticks(40);
        EXPECT_TRUE(Page().IsOnStack());
        EXPECT_FALSE(c.next->IsOnStack());
        // The box's OK.
        Click(512, 437);
        ASSERT_TRUE(TickUntil([&c] { return c.next->IsOnStack(); }));
        EXPECT_FALSE(Page().IsOnStack());
        EXPECT_EQ(SaveCampaignCallsForTest() - saves, 1) << "tried once, not again after the OK";
        EXPECT_FALSE(std::filesystem::exists(GameDir() / "no folder"));
    }
    options.save_name = QV_Util::String("mysave");
}

TEST_F(DebriefingTest, SaveGameOpensThePopupOverThePageUnderTheSaveName) {
    SetLevels(2, 2);
    Open();
    ClickGadget(DebriefingScreen::SaveGame);
    Tick();
    ASSERT_TRUE(SavePopupScreen::Get().IsOnStack());
    EXPECT_TRUE(Page().IsOnStack());
    EXPECT_EQ(SavePopupScreen::Get().GetName(), "mysave");
    EXPECT_EQ(Page().GetChosenAction(), -1);
}

TEST_F(DebriefingTest, TheBattleMusicStopsAndTheMenuMusicFollowsTheSwitch) {
    SetLevels(2, 2);
    for (bool music : {false, true}) {
        SCOPED_TRACE(music);
        options.music = music ? 1 : 0;
        ASSERT_TRUE(play_music("music0.wav"));
        AudioFixture::device->ClearCalls();
        EnterBattlePhase();
        Open();
        EXPECT_EQ(MusicStarted(), music);
        EXPECT_EQ(is_music_playing(), music);
        EXPECT_FALSE(TheNetManager->IsPingEnabled());
    }
}

TEST_F(DebriefingTest, ALostSessionEndsTheWaitForTheOtherPlayerInTheMultiplayerScreen) {
    SetLevels(2, 2);
    QAI::CPlayerManager::SetFlags(true, true);
    Open();
    ClickGadget(DebriefingScreen::NextBattle);
    ASSERT_TRUE(TickUntil([] { return MessageBoxScreen::IsOpen(); }));
    EXPECT_EQ(MessageBoxScreen::GetText(), "Waiting for other player.  Pressing cancel will terminate your game.");
    EXPECT_EQ(MessageBoxScreen::GetMode(), 2);
    EXPECT_EQ(MessageBoxScreen::GetOnCancel(), HandleLostSession);
    Ticks(30);
    EXPECT_TRUE(Page().IsWaitingBoxUp());
    EXPECT_FALSE(Page().IsFading());
    // The lost session, with the box still up.
    HandleLostSession();
    int ticks = 0;
    while (ticks < 30 && !MultiplayerScreen::Get().IsOnStack()) ++ticks, Tick();
    EXPECT_FALSE(MessageBoxScreen::IsOpen());
    // 0.5 s at 15 ticks a second.
    EXPECT_NEAR(ticks, 8, 1);
}

TEST_F(DebriefingTest, NextBattleWaitsBehindTheBoxUntilTheOtherPlayersEventThenFadesOrCancelLeaves) {
    for (bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancel" : "the other player follows");
        OpenTwoPlayerPage();
        // The other machine's switch to the after-battle phase.
        QV_Util::Ref<QV_Net::Event> phase(new QV_Net::EventPhaseChange(0, -1, 1));
        TheNetManager->Enqueue(phase.Get());
        ASSERT_TRUE(TickUntil([] { return TheNetManager->GetPhase() == 5; }));
        ClickGadget(DebriefingScreen::NextBattle);
        ASSERT_TRUE(TickUntil([] { return MessageBoxScreen::IsOpen(); }));
        EXPECT_EQ(MessageBoxScreen::GetText(), "Waiting for other player.  Pressing cancel will terminate your game.");
        EXPECT_EQ(MessageBoxScreen::GetMode(), 2);
        Ticks(30);
        EXPECT_TRUE(MessageBoxScreen::IsOpen());
        EXPECT_FALSE(Page().IsFading());
        if (cancel) {
            // The box's Cancel: the lost-session state, which leaves for the
            // multiplayer screen.
            MessageBoxScreen::Close();
            HandleLostSession();
            ASSERT_TRUE(TickUntil([] { return MultiplayerScreen::Get().IsOnStack(); }));
            EXPECT_FALSE(QAI::CPlayerManager::IsMultiplayer());
            EXPECT_FALSE(StrategicScreen::Get().IsOnStack());
            continue;
        }
        // The other player's Next battle executes here too.
        QV_Util::Ref<QV_Net::Event> other(
            new QV_Net::EventContinueOp(TheNetManager->GetPhase(), TheNetManager->GetNextFrameTurn(), 1));
        TheNetManager->Enqueue(other.Get());
        ASSERT_TRUE(TickUntil([this] { return Page().IsFading(); }));
        EXPECT_FALSE(MessageBoxScreen::IsOpen());
        ASSERT_TRUE(TickUntil([] { return StrategicScreen::Get().IsOnStack(); }));
        QAI::CPlayerManager::SetupSinglePlayer();
    }
}

// Next battle clicked while this machine's switch to the after-battle phase
// still waits in a frame: the event must belong to that phase, or it stays
// in the battle's queue and the two never go on.
TEST_F(DebriefingTest, NextBattleClickedBeforeTheAfterBattlePhaseRunsStillGoesOn) {
    OpenTwoPlayerPage();
    ASSERT_EQ(TheNetManager->GetPhase(), 4);
    ClickGadget(DebriefingScreen::NextBattle);
    Ticks(5);
    EXPECT_EQ(TheNetManager->GetPhase(), 4);
    QV_Util::Ref<QV_Net::Event> phase(new QV_Net::EventPhaseChange(0, -1, 1));
    TheNetManager->Enqueue(phase.Get());
    ASSERT_TRUE(TickUntil([] { return TheNetManager->GetPhase() == 5; }));
    QV_Util::Ref<QV_Net::Event> other(new QV_Net::EventContinueOp(5, TheNetManager->GetNextFrameTurn(), 1));
    TheNetManager->Enqueue(other.Get());
    ASSERT_TRUE(TickUntil([this] { return Page().IsFading(); }));
    ASSERT_TRUE(TickUntil([] { return StrategicScreen::Get().IsOnStack(); }));
    QAI::CPlayerManager::SetupSinglePlayer();
}

// Leave clicked in a two-player game before the other machine's half of
// the after-battle switch has run: the lobby's phase is asked for only once
// this machine is after the battle, or the two would part for ever.
TEST_F(DebriefingTest, LeaveInATwoPlayerGameWaitsForTheAfterBattlePhaseBeforeAskingForTheLobby) {
    OpenTwoPlayerPage();
    ClickGadget(DebriefingScreen::Leave);
    Ticks(60);
    EXPECT_TRUE(Page().IsOnStack());
    EXPECT_EQ(TheNetManager->GetPhase(), 4);
    EXPECT_EQ(TheNetManager->GetRequestedPhase(), 5);
    // The other machine's switch runs here too; then the page leaves.
    QV_Util::Ref<QV_Net::Event> phase(new QV_Net::EventPhaseChange(0, -1, 1));
    TheNetManager->Enqueue(phase.Get());
    ASSERT_TRUE(TickUntil([] { return TheNetManager->GetPhase() == 5; }));
    ASSERT_TRUE(TickUntil([this] { return !Page().IsOnStack(); }));
    EXPECT_TRUE(MPHostScreen::Get().IsOnStack());
    EXPECT_EQ(TheNetManager->GetRequestedPhase(), 1);
    QAI::CPlayerManager::SetupSinglePlayer();
}

TEST_F(DebriefingTest, TheFilmIsChosenBySideAndLevel) {
    const struct {
        int local, allied, axis;
        const char* film;
    } cases[] = {{0, 4, 0, "AMMVictory.avi"}, {1, 3, 1, "GEDefeat.avi"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.film);
        // The folder holds that film alone.
        std::filesystem::remove_all(films.Path());
        std::filesystem::create_directories(films.Path());
        WriteFilm(c.film);
        SinglePlayers::SetLocalSide(c.local);
        SetLevels(c.allied, c.axis);
        stack->CloseAllWindows();
        CurrentScreenId = 14;
        stack->PushWindow(&VictoryVideoScreen::Get());
        EXPECT_TRUE(VictoryVideoScreen::Get().HasVideo());
        Tick();
        EXPECT_TRUE(VictoryVideoScreen::Get().IsOnStack());
        EXPECT_TRUE(VictoryVideoScreen::Get().IsPlaying());
    }
    EXPECT_EQ(VictoryVideoScreen::Get().GetFlags(), 0x08u);
}

TEST_F(DebriefingTest, WithoutAFilmOrWithEnterHeldTheDebriefingReturns) {
    SetLevels(4, 0);
    Open();
    // No film: the first update goes back.
    stack->CloseAllWindows();
    stack->PushWindow(&VictoryVideoScreen::Get());
    EXPECT_FALSE(VictoryVideoScreen::Get().HasVideo());
    Tick();
    EXPECT_TRUE(Page().IsOnStack());

    WriteFilm("AMMVictory.avi");
    inject::PressKey(kEnter);
    stack->CloseAllWindows();
    stack->PushWindow(&VictoryVideoScreen::Get());
    ASSERT_TRUE(VictoryVideoScreen::Get().HasVideo());
    Tick();
    EXPECT_FALSE(VictoryVideoScreen::Get().IsPlaying());
    inject::ReleaseKey(kEnter);
    int ticks = 1;
    while (ticks < 100 && !Page().IsOnStack()) ++ticks, Tick();
    // Four seconds at 15 ticks a second.
    EXPECT_NEAR(ticks, 60, 1);
}

// A tap shorter than a tick, down and up between two polls, skips the film
// as a key held at the poll does: Space, Esc, Enter, the keypad's Enter and
// the left button.
TEST_F(DebriefingTest, ATapBetweenTwoTicksSkipsTheFilm) {
    SetLevels(4, 0);
    Open();
    WriteFilm("AMMVictory.avi");
    for (int what : {0x39, 0x01, 0x1C, 0x9C, -1}) {
        SCOPED_TRACE(what);
        stack->CloseAllWindows();
        stack->PushWindow(&VictoryVideoScreen::Get());
        ASSERT_TRUE(VictoryVideoScreen::Get().HasVideo());
        Tick();
        ASSERT_TRUE(VictoryVideoScreen::Get().IsPlaying());
        if (what < 0) {
            inject::PressButton(0);
            inject::ReleaseButton(0);
        } else {
            inject::PressKey(static_cast<uint8_t>(what));
            inject::ReleaseKey(static_cast<uint8_t>(what));
        }
        Tick();
        EXPECT_FALSE(VictoryVideoScreen::Get().IsPlaying());
    }
}

}  // namespace
