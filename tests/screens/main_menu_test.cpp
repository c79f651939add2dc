// The main menu: its music, its five buttons and where they lead, the
// quit, and the version line.
#include <gtest/gtest.h>

#include <string>

#include "core/data_checksums.h"
#include "editor/editor_screen.h"
#include "screens/game_screen.h"
#include "screens/main_menu_screen.h"
#include "screens/multiplayer_screen.h"
#include "screens/options_screen.h"
#include "tests/screens/menus_fixture.h"

namespace {

using MainMenu = MenusTest;

// Each call gives the same instance, so the cases in a loop share one menu: they close all windows
// before the next pass pushes it again.
MainMenuScreen& Menu() { return MainMenuScreen::Get(); }

// With the option off, a tune already on is stopped. With it on, that tune plays on untouched, and
// only silence makes the menu load and start its own.
TEST_F(MainMenu, OpeningStartsStopsOrKeepsTheMusicByTheOptions) {
    const struct {
        bool musicOption;
        const char* playing;  // the tune already on, or null
        bool started;         // "music0.wav" loaded and played afresh
        bool playingAfter;
    } cases[] = {
        {false, "birds.wav", false, false},
        {false, nullptr, false, false},
        {true, "birds.wav", false, true},
        {true, nullptr, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.musicOption ? "on " : "off ") + (c.playing ? c.playing : "none"));
        // The row before may have left a tune on: the third ends with "birds.wav" playing, while
        // the fourth must begin in silence.
        stop_music();
        if (c.playing) { ASSERT_TRUE(play_music(c.playing)); }
        options.music = c.musicOption ? 1 : 0;
        // Cleared after the test's own play_music, so that what the device records from here on
        // comes from opening the menu.
        device->ClearCalls();
        win::DebugOutputCapture log;
        stack->PushWindow(&Menu(), 0);
        const bool loaded = log.Text().find("Loading segment #0 with " + musicFolder + "\\music0.wav.") !=
                            std::string::npos;
        EXPECT_EQ(loaded, c.started);
        EXPECT_EQ(MusicStarted(), c.started);
        EXPECT_EQ(is_music_playing(), c.playingAfter);
        // The menu's updates keep it so.
        Ticks(3);
        EXPECT_EQ(is_music_playing(), c.playingAfter);
        stack->CloseAllWindows();
    }
}

// The rows stand in the order of the menu's choices, since the index i is compared with
// GetChoice().
TEST_F(MainMenu, EachButtonLeadsToItsScreenAfterTheCountdownAndAClickWhileFadingInDoesNothing) {
    const struct {
        int x, y;  // inside the button
        GameWindowClass* next;
    } buttons[] = {
        {245, 685, &GameScreen::Get()},       {376, 685, &MultiplayerScreen::Get()},
        {509, 685, &EditorScreen::Get()},     {643, 685, &OptionsScreen::Get()},
        {777, 685, &MainMenuScreen::Get()},
    };
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        // The quit flag is global, and the last row sets it to 1.
        AppSettings.quit = 0;
        stack->PushWindow(&Menu(), 0);
        EXPECT_EQ(Menu().GetFlags(), 0x18u);
        // Pushed and clicked within the 0.4 s fade-in.
        Click(buttons[i].x, buttons[i].y);
        EXPECT_TRUE(Menu().IsFading());
        EXPECT_EQ(Menu().GetChoice(), -1);
        // The fade takes about 0.4 * 15 = 6 ticks. The limit of 10 makes a fade that never ends
        // fail the assertion below instead of hanging the test.
        for (int t = 0; t < 10 && Menu().IsFading(); ++t) Tick();
        ASSERT_FALSE(Menu().IsFading());
        EXPECT_EQ(Menu().GetChoice(), -1);

        Lines().clear();
        Click(buttons[i].x, buttons[i].y);
        EXPECT_EQ(Menu().GetChoice(), i);
        EXPECT_TRUE(Menu().IsFading());
        // 0.45 s at 15 ticks a second: gone at the seventh update, the
        // click's own being the first.
        int ticks = 0;
        // For Quit the menu itself is on top again afterwards, so the top window alone would not
        // end the loop; the choice falling back to -1 does. The countdown is 0.45 * 15 = 6.75
        // ticks, rounded up to 7: one inside Click and six here.
        for (; ticks < 20 && Top() == &Menu() && Menu().GetChoice() == i; ++ticks) {
            EXPECT_EQ(AppSettings.quit, 0);
            Tick();
        }
        EXPECT_EQ(ticks, 6);
        EXPECT_EQ(stack->GetWindowCount(), 1);
        EXPECT_EQ(Top(), buttons[i].next);
        EXPECT_TRUE(buttons[i].next->IsOpen());
        if (i == MainMenuScreen::QuitChoice) {
            // Quit: the loop ends after this pass, the menu comes back and
            // fades in meanwhile.
            EXPECT_EQ(AppSettings.quit, 1);
            EXPECT_EQ(Menu().GetChoice(), -1);
            EXPECT_TRUE(Menu().IsFading());
            EXPECT_EQ(Lines(), (std::vector<std::string>{"screen MainMenuScreen -1"}));
        } else {
            EXPECT_EQ(AppSettings.quit, 0);
            EXPECT_FALSE(Menu().IsOpen());
        }
        stack->CloseAllWindows();
    }
}

TEST_F(MainMenu, ButtonsLightOnlyUnderTheMouseAndSoundAsTheyShould) {
    // The cursor must be off the buttons before the menu opens, or Play could start out lit.
    input::test::MoveCursor(10, 10);
    Enter(Menu());
    Sounds().clear();
    const QV_UI::Gadget* play = Menu().GetGadget(MainMenuScreen::PlayChoice);
    ASSERT_NE(play, nullptr);
    // At rest the button has no picture of its own, as the background already shows it. Picture 2
    // is for the mouse over it, picture 1 for the button held down.
    EXPECT_EQ(play->GetImage(0), nullptr);
    ASSERT_NE(play->GetImage(1), nullptr);
    ASSERT_NE(play->GetImage(2), nullptr);
    EXPECT_EQ(play->GetImageIndex(), 0);
    input::test::MoveCursor(245, 685);
    Tick();
    EXPECT_EQ(play->GetImageIndex(), 2);
    input::test::PressButton(0);
    Tick();
    EXPECT_EQ(play->GetImageIndex(), 1);
    input::test::ReleaseButton(0);
    Tick();
    // The whole list is compared, so a sound repeated on a later tick, or one made by the release,
    // would fail here.
    EXPECT_EQ(Sounds(), (std::vector<std::string>{"highbeep.wav", "ClickD.wav"}));
}

TEST_F(MainMenu, DrawsTheVersionLineRightAlignedWithLinearFiltering) {
    Enter(Menu());
    // Cleared after entering, so that only the single Render below is counted.
    Texts().clear();
    stack->Render();
    ASSERT_EQ(Texts().size(), 1u);
    const QV_UI::DrawnText& line = Texts()[0];
    EXPECT_EQ(line.text.ToUtf8(), QV_Util::VersionText().ToUtf8());
    // rfind from position 0 matches only at the start, which makes this a prefix test that holds
    // whatever version follows.
    EXPECT_EQ(line.text.ToUtf8().rfind("QOVA ", 0), 0u);
    EXPECT_EQ(line.x, 1010.0f);
    EXPECT_EQ(line.y, 745.0f);
    EXPECT_FLOAT_EQ(line.scale, 0.4f);
    EXPECT_EQ(line.flags, 2 | 8);
    EXPECT_EQ(line.color, 0xFF000000u);
}

}  // namespace
