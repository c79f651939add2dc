// The start-up sequence over a video folder of one-second clips made with
// qova-video (the splash picture is the installation's Splash1), the
// common life of the menu screens, and the first screen the command line
// chooses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/video.h"
#include "screens/lobby.h"
#include "screens/main_menu_screen.h"
#include "screens/video_screen.h"
#include "shell/command_line.h"
#include "tests/core/temp_folder.h"
#include "tests/screens/screens_rig.h"
#include "tests/support/run_tool.h"

namespace {

namespace inject = input::test;

constexpr uint8_t kSpace = 0x39;

class StartUpTest : public ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        ASSERT_TRUE(folder.Ok());
        QV_Util::Video::SetFolder((folder.Path().string() + "/").c_str());
        FirstScreen = &MainMenuScreen::Get();
    }
    void TearDown() override {
        QV_Util::Video::SetFolder("");
        FirstScreen = nullptr;
        ScreensTest::TearDown();
    }
    // One second at 30 frames a second, one flat colour.
    void WriteClip(const char* name) {
        std::string out;
        ASSERT_EQ(RunBuiltTool(BuiltTool("qova-video"),
                               "--size 64x48 --frames 30 --plain 40,90,200 " + (folder.Path() / name).string(), out),
                  0)
            << out;
    }
    void Start() { stack->ShowFirstScreen(&IntroVideoScreen::Get()); }
    IntroVideoScreen& Intro() { return IntroVideoScreen::Get(); }
    bool FirstScreenUp() { return stack->GetWindow(0) == FirstScreen; }

    TempFolder folder;
};

// What the screen shows at one tick: the item kind and the next item's
// number, or -2 once the first screen is up.
struct Shown {
    int kind, counter;
    bool operator==(const Shown&) const = default;
};

TEST_F(StartUpTest, VideoZeroPictureOneAndVideoTwoThenTheFirstScreen) {
    WriteClip("Video0.avi");
    WriteClip("Video2.avi");
    Start();
    EXPECT_EQ(Lines(), (std::vector<std::string>{"screen IntroVideoScreen -1"}));
    EXPECT_EQ(Intro().GetFlags(), 0x08u);
    // Runs of ticks per thing shown, in order.
    std::vector<std::pair<Shown, int>> runs;
    for (int tick = 0; tick < 200 && !FirstScreenUp(); ++tick) {
        Shown now{Intro().GetItemKind(), Intro().GetItemCounter()};
        if (runs.empty() || !(runs.back().first == now)) runs.push_back({now, 0});
        ++runs.back().second;
        Tick();
    }
    ASSERT_TRUE(FirstScreenUp());
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ(runs[0].first, (Shown{0, 1}));
    EXPECT_EQ(runs[1].first, (Shown{1, 2}));
    EXPECT_EQ(runs[2].first, (Shown{0, 3}));
    // No item 3: the counter stays.
    EXPECT_EQ(runs[3].first, (Shown{-1, 3}));
    // A second at 15 ticks a second, four seconds, a second, 0.2 s.
    EXPECT_NEAR(runs[0].second, 15, 2);
    EXPECT_NEAR(runs[1].second, 60, 1);
    EXPECT_NEAR(runs[2].second, 15, 2);
    EXPECT_NEAR(runs[3].second, 3, 1);
    EXPECT_FALSE(Intro().IsOpen());
    EXPECT_EQ(Lines(), (std::vector<std::string>{"screen IntroVideoScreen -1", "screen MainMenuScreen -1"}));
}

TEST_F(StartUpTest, HoldingSpaceSkipsOneItemAnUpdateAndASkippedPictureGoesAfterAFifthOfASecond) {
    WriteClip("Video0.avi");
    WriteClip("Video2.avi");
    Start();
    inject::PressKey(kSpace);
    std::vector<int> counters{Intro().GetItemCounter()};
    float pictureCountdown = -1;
    for (int tick = 0; tick < 10 && !Intro().IsDone(); ++tick) {
        Tick();
        if (Intro().GetItemKind() == 1 && pictureCountdown < 0) {
            // Tick after the picture came: the skip's short fade.
            Tick();
            pictureCountdown = Intro().GetPictureCountdown();
            EXPECT_TRUE(Intro().IsFading());
        }
        counters.push_back(Intro().GetItemCounter());
    }
    EXPECT_TRUE(Intro().IsDone());
    for (size_t i = 1; i < counters.size(); ++i) EXPECT_LE(counters[i] - counters[i - 1], 1) << i;
    EXPECT_LE(counters.size(), 6u);
    // 0.2 s less the update after the skip.
    EXPECT_NEAR(pictureCountdown, 0.2f - kTick, 1e-4);
    inject::ReleaseKey(kSpace);
    int ticks = 0;
    for (; ticks < 10 && !FirstScreenUp(); ++ticks) Tick();
    EXPECT_NEAR(ticks, 3, 1);

    // Once, with the key let go: the picture goes 0.2 s after the skip.
    stack->CloseAllWindows();
    Start();
    inject::PressKey(kSpace);
    Tick();
    inject::ReleaseKey(kSpace);
    Tick();
    ASSERT_EQ(Intro().GetItemKind(), 1);
    Tick();
    inject::PressKey(kSpace);
    Tick();
    inject::ReleaseKey(kSpace);
    ASSERT_EQ(Intro().GetItemKind(), 1);
    ticks = 1;
    for (; ticks < 10 && Intro().GetItemKind() == 1; ++ticks) Tick();
    EXPECT_EQ(Intro().GetItemKind(), 0);
    EXPECT_NEAR(ticks, 3, 1);
}

TEST_F(StartUpTest, AnEmptyFolderGivesTheFirstScreenAFifthOfASecondAfterThePush) {
    Start();
    EXPECT_TRUE(Intro().IsDone());
    int ticks = 0;
    for (; ticks < 10 && !FirstScreenUp(); ++ticks) Tick();
    EXPECT_TRUE(FirstScreenUp());
    EXPECT_NEAR(ticks, 4, 1);
}

TEST_F(StartUpTest, TheSequenceTakesNoInputSoTheFirstScreenGetsAHeldClickOnce) {
    WriteClip("Video0.avi");
    Start();
    // A probe first screen with one button over the whole screen.
    struct Probe : GameWindowClass {
        Probe() : GameWindowClass(false) {}
        void Open() override {
            GameWindowClass::Open();
            auto* button = new QV_UI::Button;
            button->SetRectLTRB(0, 0, 1023, 767);
            SetGadget(button, 0);
            SetOpen(true);
        }
        bool HandleInput(float seconds) override {
            GameWindowClass::HandleInput(seconds);
            clicks += GetGadget(0)->WasLeftClicked() ? 1 : 0;
            return true;
        }
        int clicks = 0;
    } probe;
    FirstScreen = &probe;
    inject::MoveCursor(500, 400);
    inject::PressButton(0);
    devices->Update(kTick);
    EXPECT_FALSE(stack->HandleInput(kTick));
    stack->Update(kTick);
    tables->Update(kTick);
    for (int tick = 0; tick < 10 && !FirstScreenUp(); ++tick) Tick();
    ASSERT_TRUE(FirstScreenUp());
    inject::ReleaseButton(0);
    for (int tick = 0; tick < 3; ++tick) Tick();
    EXPECT_LE(probe.clicks, 1);
    stack->CloseAllWindows();
}

// A screen of the id table leading to the main menu.
class ChoosingScreen : public MenuScreen {
public:
    ChoosingScreen() : MenuScreen("ChoosingScreen", 11, false, InSession) {}
    void Choose() { MakeChoice(0, 0.45f); }

protected:
    GameWindowClass* NextScreen() override { return &MainMenuScreen::Get(); }
};

TEST_F(StartUpTest, AMenuScreenFadesInIgnoresInputWhileFadingAndLeavesAfterItsCountdown) {
    ChoosingScreen screen;
    stack->PushWindow(&screen);
    EXPECT_EQ(CurrentScreenId, 11);
    EXPECT_EQ(screen.GetFlags(), 0x18u);
    EXPECT_TRUE(screen.IsFading());
    devices->Update(kTick);
    EXPECT_FALSE(screen.HandleInput(kTick));
    stack->Update(kTick);
    // Not lowered in the first update after the push.
    EXPECT_EQ(screen.GetExitCountdown(), 1.0f);
    stack->Update(kTick);
    EXPECT_NEAR(screen.GetExitCountdown(), 1.0f - kTick, 1e-5);
    for (int i = 0; i < 6; ++i) Tick();
    EXPECT_FALSE(screen.IsFading());

    screen.Choose();
    EXPECT_TRUE(screen.IsFading());
    int ticks = 0;
    for (; ticks < 20 && screen.IsOnStack(); ++ticks) Tick();
    EXPECT_NEAR(ticks, 7, 1);  // 0.45 s
    EXPECT_FALSE(screen.IsOpen());
    EXPECT_EQ(stack->GetWindowCount(), 1);
    EXPECT_EQ(stack->GetWindow(0), &MainMenuScreen::Get());
    EXPECT_EQ(MainMenuScreen::Get().GetTag(), 0);
    // The main menu has no id: the last one stays.
    EXPECT_EQ(CurrentScreenId, 11);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"screen ChoosingScreen 11", "screen MainMenuScreen -1"}));
}

TEST_F(StartUpTest, TheCommandLineChoosesTheScreenAfterTheSequence) {
    struct Case {
        std::vector<std::string> args;
        GameWindowClass* screen;
        const char* line;
        int id;
    } cases[] = {
        {{"qova", "host-x-anna"}, &MPHostScreen::Get(), "screen MPHostScreen 6", 6},
        {{"qova", "client-127.0.0.1-ben"}, &MPJoinScreen::Get(), "screen MPJoinScreen 7", 7},
        {{"qova", "client", "host-ann"}, &MPHostScreen::Get(), "screen MPHostScreen 6", 6},
        {{"qova", "-window"}, &MainMenuScreen::Get(), "screen MainMenuScreen -1", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        CurrentScreenId = 5;
        Lines().clear();
        ApplyCommandLine(ParseCommandLine(c.args));
        EXPECT_EQ(FirstScreen, c.screen);
        Start();
        for (int tick = 0; tick < 10 && !FirstScreenUp(); ++tick) Tick();
        EXPECT_EQ(stack->GetWindow(0), c.screen);
        EXPECT_EQ(stack->GetWindowCount(), 1);
        EXPECT_EQ(Lines().back(), c.line);
        EXPECT_EQ(CurrentScreenId, c.id);
        stack->CloseAllWindows();
    }
    EXPECT_EQ(MPHostScreen::AutoPlayerName(), "ann");
    EXPECT_EQ(MPJoinScreen::AutoPlayerName(), "ben");
}

}  // namespace
