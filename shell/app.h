#pragma once
// The application shell: process entry, the one window and its messages,
// start-up and shutdown of every singleton in a fixed order, and the main
// loop that runs one fixed tick, one network update and one frame per due
// step. Everything runs on the game thread.
//
// Window messages come from the drawing layer's window events, translated
// into ShellMessage records and taken from one queue, so tests can post
// the same messages the window would.
#include <cstdint>
#include <string>
#include <vector>

// One global record of the program's window settings.
struct AppSettingsRecord {
    std::string title = "QOVA";
    int32_t width = 1024;
    int32_t height = 768;
    int32_t quit = 0;  // non-zero ends the main loop at its next test
};
extern AppSettingsRecord AppSettings;

// The window-side state the main loop reads.
struct ShellStateRecord {
    bool fullScreen = false;
    bool windowActive = true;
    bool loopActive = true;
    bool minimised = false;
    bool skipNextActivateApp = true;
    int previousPassTime = 0;
    int passDelta = 0;
};
extern ShellStateRecord ShellState;

// Milliseconds shown in battle, advanced only on the in-battle screen while
// the net manager is not paused; battle set-up resets it.
extern int BattleClock;
// Real milliseconds not yet consumed by ticks; never clamped.
extern int32_t FrameAccumulator;

enum class ShellMessageKind {
    Quit,           // param1: the loop's result
    Destroy,
    Activate,       // param1: 0 inactive, else active; param2: minimised
    ActivateApp,    // param1: 0 deactivated, else activated
    CloseCommand,
    MiddleButtonDown,
    MiddleButtonUp,
    MouseWheel,     // param1: delta; param2: middle button held
};

struct ShellMessage {
    ShellMessageKind kind;
    int param1 = 0;
    int param2 = 0;
};

// The queue RunMainLoop takes messages from.
void PostShellMessage(const ShellMessage& message);
void PostQuitMessage(int result);
void ClearShellMessages();
// Removes the oldest waiting message; false when none waits.
bool TakeShellMessage(ShellMessage* message);
// Tests drive the loop: called at the start of every pass in place of
// the window's event pump (null restores the pump).
void SetMessagePumpForTest(void (*pump)());
// Tests see the loop's waits for a window event (timeout in milliseconds)
// in place of the real wait (null restores it).
void SetEventWaitForTest(void (*wait)(int timeoutMs));
// Ticks the running loop has run; the test switches count them.
int TicksRunForTest();
// The frames the main loop has drawn in this run (QOVA_FAST leaves some out).
int FramesDrawnForTest();

int QovaMain(const std::vector<std::string>& args);  // the process entry; 1 when start-up fails
bool AppCreate(const std::vector<std::string>& args);
int RunMainLoop();
void AppShutdown();
int MainWindowProc(const ShellMessage& message);
int UpdateFrameTime();

// The two application message boxes; each empties its shared text buffer
// once the box has been shown.
void ShowErrorMessage(const char* text);
void ShowWarningMessage(const char* text);
extern char ErrorMessageText[1024];
extern char WarningMessageText[1024];

void SetCursorToClientPoint(float x, float y);
