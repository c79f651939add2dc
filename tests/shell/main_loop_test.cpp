/*
 * Runs the shell's main loop on a fake clock and a test pump, so that long runs need no real
 * waiting and each tick can be traced to its pass. In each pass the pump moves the clock and may
 * post messages, and two objects on the update list note the pass and the time of each tick in
 * globals. One fixture scripts its messages at 10 ms a pass. The fixture derived from it normally
 * spends 1 ms a pass and also moves the clock by the loop's own waits.
 */
#include <gtest/gtest.h>

#include <vector>

#include "environment/update_list.h"
#include "network/net_manager.h"
#include "services/direct_input.h"
#include "shell/app_settings.h"
#include "shell/battle_clock.h"
#include "shell/main_loop.h"
#include "shell/shell_messages.h"
#include "shell/test_switches.h"
#include "ui/current_screen.h"
#include "win/clock.h"

namespace {

// Passes are driven by the test pump: each pass moves the fake clock by
// 10 ms and may post the messages the script names for it.
int g_pass = 0;
int64_t g_now = 0;
std::vector<int> g_tick_passes;
struct Scripted {
    int pass;
    ShellMessage message;
};
std::vector<Scripted> g_script;

int64_t FakeNow() { return g_now; }

// The time is worked out from the pass number, not added up, so pass 100 is at 1000 ms whatever
// ran before it.
void ScriptedPump() {
    ++g_pass;
    g_now = int64_t(g_pass) * 10;
    for (const Scripted& s : g_script)
        if (s.pass == g_pass) PostShellMessage(s.message);
}

// Only phase 1 is noted, so an update call in another phase of the same tick adds no second entry.
// The checks for two ticks in one pass rest on this.
class TickRecorder : public Updateable {
public:
    TickRecorder() : Updateable(-7000, "TickRecorder") {}
    void Update(float) override {
        if (Updateable::CurrentPhase == 1) g_tick_passes.push_back(g_pass);
    }
};

class MainLoop : public ::testing::Test {
protected:
    void SetUp() override {
        g_pass = 0;
        g_now = 0;
        g_tick_passes.clear();
        g_script.clear();
        AppSettings = AppSettingsRecord{};
        ShellState = ShellStateRecord{};
        WindowMouse = WindowMouseRecord{};
        FrameAccumulator = 0;
        ClearShellMessages();
        // The fake clock and pump are in place before the network starts, and TearDown stops the
        // network before it removes them.
        win::SetTimeSourceForTest(FakeNow);
        SetMessagePumpForTest(ScriptedPump);
        QV_Net::Init();
    }
    void TearDown() override {
        QV_Net::Shutdown();
        SetMessagePumpForTest(nullptr);
        win::SetTimeSourceForTest(nullptr);
    }
    TickRecorder recorder;
};

// Both ends count, so (100, 400) takes in the pass that loses focus and the one that regains it.
int TicksBetween(int firstPass, int lastPass) {
    int n = 0;
    for (int p : g_tick_passes) n += p >= firstPass && p <= lastPass;
    return n;
}

// Focus is lost at pass 100 (inactive, or minimised) and comes back at 400.
void RunLostFocusScript(int minimised) {
    // The numbers after Activate are active and minimised. The first one after Quit is the exit
    // code, which RunMainLoop has to return.
    g_script = {{100, {ShellMessageKind::Activate, 0, minimised}},
                {400, {ShellMessageKind::Activate, 1, 0}},
                {700, {ShellMessageKind::Quit, 7, 0}}};
    EXPECT_EQ(RunMainLoop(), 7);

    EXPECT_GT(TicksBetween(1, 99), 10);
    EXPECT_EQ(TicksBetween(100, 400), 0);
    // The 3 s missed are worked off one tick per pass, with no clamp.
    int run = 0;
    while (TicksBetween(401 + run, 401 + run) == 1) ++run;
    // Each pass works off 67 ms and adds 10, so the debt falls by 57. That makes 3000 / 57 = 52
    // passes at least and, with up to 100 ms more owed, 3100 / 57 + 1 = 55 at most.
    EXPECT_GE(run, 3000 / 57);
    EXPECT_LE(run, 3100 / 57 + 1);
    for (size_t i = 1; i < g_tick_passes.size(); ++i)
        EXPECT_LT(g_tick_passes[i - 1], g_tick_passes[i]) << "two ticks in one pass";
}

TEST_F(MainLoop, InactiveWindowStopsTicksAndMissedTimeIsWorkedOffOnePerPass) {
    RunLostFocusScript(0);
}

TEST_F(MainLoop, MinimisedWindowStopsTicksAndMissedTimeIsWorkedOffOnePerPass) {
    RunLostFocusScript(1);
}

TEST_F(MainLoop, FocusLostWhileWorkingOffMissedTimeStopsTicksAtOnce) {
    g_script = {{100, {ShellMessageKind::Activate, 0, 0}},
                {400, {ShellMessageKind::Activate, 1, 0}},
                {420, {ShellMessageKind::Activate, 0, 0}},
                {500, {ShellMessageKind::Activate, 1, 0}},
                {900, {ShellMessageKind::Quit, 0, 0}}};
    RunMainLoop();
    // These 19 passes work off 19 * 57 = 1083 ms of about 3000, so time is still owed when focus
    // goes again. The zero that follows therefore shows a stop and not a debt run dry.
    EXPECT_EQ(TicksBetween(401, 419), 19) << "working off the missed time";
    EXPECT_EQ(TicksBetween(420, 500), 0) << "an inactive window ticks no owed time";
    // About 1900 ms were left over, and 30 passes need only 30 * 57 = 1710, so there is a tick in
    // every one of them.
    EXPECT_EQ(TicksBetween(501, 530), 30) << "the rest is worked off once active again";
}

TEST_F(MainLoop, SteadyClockTicksOncePerStep) {
    g_script = {{1000, {ShellMessageKind::Quit, 0, 0}}};
    EXPECT_EQ(RunMainLoop(), 0);
    // 9.99 s of 10 ms passes at 67 ms a tick, the first pass adding nothing.
    EXPECT_EQ(g_tick_passes.size(), size_t((999 - 1) * 10 / 67));
}

// The loop's waits for a window event: each moves the fake clock by its
// timeout, as a wait that no event cuts short would.
std::vector<int> g_waits;
std::vector<int> g_wait_passes;
std::vector<int64_t> g_tick_times;

// The clock has to move here, or only the pump's 1 ms a pass would bring the next tick nearer and
// the loop would seem to spin.
void RecordWait(int timeoutMs) {
    g_waits.push_back(timeoutMs);
    g_wait_passes.push_back(g_pass);
    g_now += timeoutMs;
}

// Each pass costs 1 ms; the script may stall it or end the loop.
int g_stall_pass = -1;
int g_quit_pass = 0;
void WorkingPump() {
    ++g_pass;
    // Added to the clock, not derived from the pass as in ScriptedPump, because the waits move it
    // too and their time must be kept.
    g_now += g_pass == g_stall_pass ? 1000 : 1;
    if (g_pass == g_quit_pass) PostQuitMessage(0);
}

class TickTimes : public Updateable {
public:
    TickTimes() : Updateable(-6999, "TickTimes") {}
    void Update(float) override {
        if (Updateable::CurrentPhase == 1) g_tick_times.push_back(g_now);
    }
};

class IdleLoop : public MainLoop {
protected:
    void SetUp() override {
        // The base goes first, as it installs ScriptedPump, which would otherwise replace
        // WorkingPump. g_quit_pass is not reset here, so each test sets it before running the
        // loop.
        MainLoop::SetUp();
        g_waits.clear();
        g_wait_passes.clear();
        g_tick_times.clear();
        g_stall_pass = -1;
        SetMessagePumpForTest(WorkingPump);
        SetEventWaitForTest(RecordWait);
    }
    void TearDown() override {
        SetEventWaitForTest(nullptr);
        MainLoop::TearDown();
    }
    TickTimes times;
};

TEST_F(IdleLoop, WaitsForTheNextTickInsteadOfSpinning) {
    g_quit_pass = 600;
    RunMainLoop();
    // About two passes a tick: one runs it, the next sleeps to the next.
    ASSERT_GT(g_tick_times.size(), 250u);
    // For 600 passes this asks for at least 298 ticks.
    EXPECT_LE(g_pass, int(g_tick_times.size()) * 2 + 4);
    // Ticks come every 67 ms, never later than the pass that finds them due.
    for (size_t i = 1; i < g_tick_times.size(); ++i)
        EXPECT_EQ(g_tick_times[i] - g_tick_times[i - 1], 67) << i;
    // A wait of 0 would be spinning, and one longer than a step would make the next tick late.
    for (int w : g_waits) {
        EXPECT_GT(w, 0);
        EXPECT_LE(w, 67);
    }
}

TEST_F(IdleLoop, CatchUpAfterAStallRunsOneTickAPassWithoutWaiting) {
    g_stall_pass = 100;
    g_quit_pass = 300;
    RunMainLoop();
    // The stall's second is owed: 14 ticks in the passes right after it,
    // one each, none of them waiting.
    EXPECT_EQ(TicksBetween(g_stall_pass + 1, g_stall_pass + 14), 14);
    // Passes 101 to 113 must not wait. Pass 114 runs the last of the 14 ticks and is left out, as
    // the loop may sleep again after it.
    for (int p : g_wait_passes) EXPECT_FALSE(p > g_stall_pass && p < g_stall_pass + 14) << p;
    for (size_t i = 1; i < g_tick_passes.size(); ++i)
        EXPECT_LT(g_tick_passes[i - 1], g_tick_passes[i]) << "two ticks in one pass";
}

TEST_F(IdleLoop, InactiveOrMinimisedWindowSleepsBetweenPasses) {
    for (int minimised : {0, 1}) {
        SCOPED_TRACE(minimised);
        // SetUp runs once for the test, not for each round, so the state is reset by hand. Without
        // this line the count would go on from 50, never equal g_quit_pass again, and the loop
        // would not end.
        g_pass = 0;
        g_waits.clear();
        ShellState = ShellStateRecord{};
        WindowMouse = WindowMouseRecord{};
        MainWindowProc({ShellMessageKind::Activate, 0, minimised});
        g_quit_pass = 50;
        RunMainLoop();
        EXPECT_EQ(g_waits.size(), 49u) << "every pass but the quitting one waits";
        EXPECT_TRUE(g_tick_passes.empty());
    }
}

// QOVA_FAST: with the clock all but standing (1 ms a pass) every pass runs
// a tick and none waits; a frame is drawn after every third tick and after
// the screen-shot's; the tick bound ends the run as ever.
TEST_F(IdleLoop, FastSwitchRunsTicksBackToBackAndDrawsOneFrameInN) {
    TestSwitches fast = ParseTestSwitches(nullptr, "30", ("7:" + ::testing::TempDir() + "fast_7.png").c_str());
    fast.fast = 3;
    SetTestSwitchesForTest(fast);
    // Only a backstop: the bound of 30 ticks should end the run long before pass 1000.
    g_quit_pass = 1000;
    RunMainLoop();
    SetTestSwitchesForTest(TestSwitches{});
    EXPECT_EQ(TicksRunForTest(), 30);
    EXPECT_EQ(g_tick_times.size(), 30u);
    EXPECT_TRUE(g_waits.empty());
    EXPECT_LE(g_pass, 31) << "one tick a pass";
    // Every third of 30 ticks gives 10 frames, and the shot at tick 7, no multiple of 3, adds one.
    EXPECT_EQ(FramesDrawnForTest(), 11) << "ticks 3, 6, 7, 9 ... 30";
    for (size_t i = 1; i < g_tick_passes.size(); ++i)
        EXPECT_LT(g_tick_passes[i - 1], g_tick_passes[i]) << "two ticks in one pass";
}

TEST_F(IdleLoop, WithoutTheFastSwitchEveryTickDrawsItsFrame) {
    TestSwitches plain = ParseTestSwitches(nullptr, "12", nullptr);
    SetTestSwitchesForTest(plain);
    g_quit_pass = 5000;
    RunMainLoop();
    SetTestSwitchesForTest(TestSwitches{});
    EXPECT_EQ(TicksRunForTest(), 12);
    EXPECT_EQ(FramesDrawnForTest(), 12);
    EXPECT_FALSE(g_waits.empty()) << "real time is waited for";
}

// Text that is not wholly a number above 0 reads as 0, so "3x" is not taken for 3.
TEST(FastSwitch, ReadsAFrameEveryNTicksOrNothing) {
    const struct {
        const char* text;
        int every;
    } cases[] = {{"4", 4}, {"1", 1}, {"25", 25}, {"0", 0}, {"-2", 0}, {"x", 0}, {"3x", 0}, {"", 0}, {nullptr, 0}};
    for (const auto& c : cases) EXPECT_EQ(ParseFast(c.text), c.every) << (c.text ? c.text : "(unset)");
}

TEST_F(MainLoop, QuitFlagEndsTheLoop) {
    // Set before the loop starts, so the pass count of 0 shows that the flag is looked at before
    // the first pump.
    AppSettings.quit = 1;
    EXPECT_EQ(RunMainLoop(), 0);
    EXPECT_EQ(g_pass, 0);
}

TEST(WindowProc, HandlesTheShellMessages) {
    ShellState = ShellStateRecord{};
    WindowMouse = WindowMouseRecord{};
    ClearShellMessages();

    MainWindowProc({ShellMessageKind::MiddleButtonUp});
    EXPECT_FALSE(WindowMouse.middleClicked) << "a release without a press is no click";
    MainWindowProc({ShellMessageKind::MiddleButtonDown});
    EXPECT_TRUE(WindowMouse.middleHeld);
    MainWindowProc({ShellMessageKind::MiddleButtonUp});
    EXPECT_TRUE(WindowMouse.middleClicked);
    EXPECT_FALSE(WindowMouse.middleHeld);

    MainWindowProc({ShellMessageKind::MouseWheel, -120, 0});
    EXPECT_EQ(WindowMouse.wheelDelta, -120);
    EXPECT_EQ(WindowMouse.wheelDeltaMiddle, 0);
    // The new delta replaces the old one: a sum with the -120 before it would give 120. The middle
    // delta is filled only when the message's second number is 1.
    MainWindowProc({ShellMessageKind::MouseWheel, 240, 1});
    EXPECT_EQ(WindowMouse.wheelDelta, 240);
    EXPECT_EQ(WindowMouse.wheelDeltaMiddle, 240);

    MainWindowProc({ShellMessageKind::Activate, 0, 1});
    EXPECT_FALSE(ShellState.windowActive);
    EXPECT_TRUE(ShellState.minimised);
    EXPECT_FALSE(ShellState.loopActive);
    MainWindowProc({ShellMessageKind::Activate, 1, 0});
    EXPECT_TRUE(ShellState.windowActive);
    EXPECT_FALSE(ShellState.minimised);
    EXPECT_TRUE(ShellState.loopActive);

    // One ActivateApp message uses the flag up.
    EXPECT_TRUE(ShellState.skipNextActivateApp);
    MainWindowProc({ShellMessageKind::ActivateApp, 1, 0});
    EXPECT_FALSE(ShellState.skipNextActivateApp);

    ShellMessage m;
    // Closing does not end anything by itself but posts a Quit. The last check, on an empty queue,
    // shows that CloseCommand and Destroy posted one each.
    MainWindowProc({ShellMessageKind::CloseCommand});
    ASSERT_TRUE(TakeShellMessage(&m));
    EXPECT_EQ(m.kind, ShellMessageKind::Quit);
    MainWindowProc({ShellMessageKind::Destroy});
    ASSERT_TRUE(TakeShellMessage(&m));
    EXPECT_EQ(m.kind, ShellMessageKind::Quit);
    EXPECT_FALSE(TakeShellMessage(&m));
}

}  // namespace

namespace {

TEST_F(MainLoop, BattleClockRunsOnlyOnTheBattleScreenUnpausedAndActive) {
    struct Case {
        int screen;
        bool paused, active;
        int grows;
    } cases[] = {{13, false, true, 40}, {10, false, true, 0}, {13, true, true, 0}, {13, false, false, 0}};
    for (const Case& c : cases) {
        CurrentScreenId = c.screen;
        TheNetManager->SetPaused(c.paused);
        ShellState.windowActive = c.active;
        // The first update only sets the starting time. The battle clock is zeroed after it, so
        // just the 40 ms up to the second update are measured.
        g_now = 1000;
        UpdateFrameTime();
        BattleClock = 0;
        g_now = 1040;
        UpdateFrameTime();
        EXPECT_EQ(BattleClock, c.grows) << c.screen << c.paused << c.active;
        // The pass time stops only for an inactive window. Pausing or another screen holds the
        // battle clock alone.
        EXPECT_EQ(ShellState.passDelta, c.active ? 40 : 0);
    }
    // The fixture does not reset the screen, so it is put back here for the tests that follow.
    CurrentScreenId = 0;
}

}  // namespace
