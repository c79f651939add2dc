#pragma once
// The main loop: one fixed tick, one network update and one frame per due
// step, the frame time, and the window procedure that takes the shell's
// messages (shell/shell_messages.h).
#include <cstdint>

struct ShellMessage;

int RunMainLoop();
int MainWindowProc(const ShellMessage& message);
int UpdateFrameTime();

// Real milliseconds not yet consumed by ticks; never clamped.
extern int32_t FrameAccumulator;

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
