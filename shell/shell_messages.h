#pragma once
// Window messages come from the drawing layer's window events, translated
// into ShellMessage records and taken from one queue, so tests can post
// the same messages the window would.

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
