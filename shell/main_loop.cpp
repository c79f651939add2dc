// The main loop, its frame time and the window procedure.
#include "shell/main_loop.h"

#include "battle/options.h"
#include "core/texture.h"
#include "network/net_manager.h"
#include "services/direct_input.h"
#include "shell/app_settings.h"
#include "shell/battle_clock.h"
#include "shell/game_tick.h"
#include "shell/main_window.h"
#include "shell/shell_messages.h"
#include "shell/sound_facade.h"
#include "shell/test_switches.h"
#include "ui/current_screen.h"
#include "view/camera.h"
#include "win/clock.h"

int32_t FrameAccumulator = 0;

namespace {

void (*g_test_pump)() = nullptr;
void (*g_test_wait)(int) = nullptr;
int g_ticks_run = 0;
int g_frames_drawn = 0;

void Pump() {
    if (g_test_pump) g_test_pump();
    else PumpWindowEvents();
}

// Sleeps until a window event arrives or the time passes.
void WaitForEvent(int timeoutMs) {
    if (g_test_wait) g_test_wait(timeoutMs);
    else WaitWindowEvent(timeoutMs);
}

// One tick, one network update, one frame, and what the test switches ask.
void RunDueStep() {
    const TestSwitches& switches = CurrentTestSwitches();
    ++g_ticks_run;
    Trace("tick " + std::to_string(g_ticks_run));
    BeforeTestTick(g_ticks_run);
    GameTick(TheNetManager->GetMsPerTurn());
    FrameAccumulator -= TheNetManager->GetMsPerTurn();
    Trace("QV_Net::Update");
    QV_Net::Update();
    AfterTestTick();
    for (const auto& [tick, file] : switches.screenshots)
        if (g_ticks_run == tick) RequestFrameScreenshot(file);
    if (FrameWantedAfterTick(g_ticks_run)) {
        Trace("Render");
        Render(KitCamera());
        ++g_frames_drawn;
    }
    // Ends the loop at its next pass the way closing the window does.
    if (g_ticks_run == switches.quitAfterTicks) PostQuitMessage(0);
}

void ActivateApp(bool active) {
    if (active) {
        QV_Util::Texture::EvictManagedTextures();
        CameraRestoreEye();
        SoundFacade::OnActivate();
        return;
    }
    // One frame that shows no world while the game is in the background.
    CameraSaveEyeAndLookFromOrigin();
    CameraSetClipPlanes(0.1f, 0.05f);
    Render(KitCamera());
    CameraSetClipPlanes(1200.0f, 0.5f);
    if (ShellState.loopActive) SoundFacade::OnDeactivate();
}

}  // namespace

void SetMessagePumpForTest(void (*pump)()) { g_test_pump = pump; }
void SetEventWaitForTest(void (*wait)(int timeoutMs)) { g_test_wait = wait; }
int TicksRunForTest() { return g_ticks_run; }
int FramesDrawnForTest() { return g_frames_drawn; }

int UpdateFrameTime() {
    int now = win::GetTimeMs();
    // Unsigned difference: the 32-bit timer may wrap.
    int delta = static_cast<int>(static_cast<uint32_t>(now) -
                                 static_cast<uint32_t>(ShellState.previousPassTime));
    int sincePrevious = delta;
    ShellState.previousPassTime = now;
    if (ShellState.minimised || !ShellState.windowActive) delta = 0;
    else if (!(TheNetManager && TheNetManager->IsPaused()) && CurrentScreenId == 13) BattleClock += delta;
    ShellState.passDelta = delta;
    return sincePrevious;
}

int RunMainLoop() {
    int result = 0;
    // The switches count from this run's start, also for a second game in
    // one process.
    g_ticks_run = 0;
    g_frames_drawn = 0;
    while (!AppSettings.quit) {
        Pump();
        ShellMessage message;
        if (TakeShellMessage(&message)) {
            result = message.param1;
            if (message.kind == ShellMessageKind::Quit) return result;
            MainWindowProc(message);
            continue;
        }
        if (!ShellState.loopActive) {
            WaitForEvent(100);
            continue;
        }
        UpdateFrameTime();
        int step = TheNetManager->GetMsPerTurn();
        // An inactive window runs nothing, not even a tick already owed.
        if (!ShellState.windowActive) {
            WaitForEvent(step);
            continue;
        }
        if (CurrentTestSwitches().fast > 0) {
            // Fast: the tick is due at once; the real time that passed is
            // never owed. The keep-alive reads real time as ever.
            QV_Net::TakeElapsedTime();
            FrameAccumulator = step;
            RunDueStep();
            continue;
        }
        if (ShellState.passDelta != 0) {
            FrameAccumulator += QV_Net::TakeElapsedTime();
            if (FrameAccumulator >= step) {
                RunDueStep();
                continue;
            }
        }
        // Nothing due: sleep until the next window event or the tick's
        // time. Owed ticks (a catch-up) never wait.
        if (FrameAccumulator < step) WaitForEvent(step - FrameAccumulator);
    }
    return result;
}

int MainWindowProc(const ShellMessage& message) {
    switch (message.kind) {
    case ShellMessageKind::Destroy:
        ReleaseCursorClip();
        PostQuitMessage(0);
        return 0;
    case ShellMessageKind::Activate:
        ShellState.windowActive = message.param1 != 0;
        ShellState.minimised = message.param2 != 0;
        ShellState.loopActive = !ShellState.minimised;
        return 0;
    case ShellMessageKind::ActivateApp:
        if (ShellState.skipNextActivateApp) {
            ShellState.skipNextActivateApp = false;
            return 0;
        }
        if (!AppSettings.quit) ActivateApp(message.param1 != 0);
        return 0;
    case ShellMessageKind::CloseCommand:
        PostQuitMessage(0);
        return 0;
    case ShellMessageKind::MiddleButtonDown:
        WindowMouse.middleHeld = true;
        return 0;
    case ShellMessageKind::MiddleButtonUp:
        if (WindowMouse.middleHeld) WindowMouse.middleClicked = true;
        WindowMouse.middleHeld = false;
        return 0;
    case ShellMessageKind::MouseWheel:
        WindowMouse.wheelDelta = static_cast<int16_t>(message.param1);
        WindowMouse.middleHeld = message.param2 != 0;
        if (WindowMouse.middleHeld) WindowMouse.wheelDeltaMiddle = WindowMouse.wheelDelta;
        return 0;
    case ShellMessageKind::Quit:
        return 0;
    }
    return 0;
}
