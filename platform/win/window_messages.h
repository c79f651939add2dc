#pragma once
// The window messages of the game's one window, in Win32 terms, taken from
// the system's event queue. Pumping the queue also feeds every event watch
// (the input devices see their events that way), so the main loop's pump is
// the only one the program needs.
namespace win {

enum class WindowMessageKind {
    Close,        // the system close command (window close button, quit)
    FocusGained,  // application and window activated
    FocusLost,
    Minimised,
    Restored,
    MiddleButtonDown,
    MiddleButtonUp,
    MouseWheel,
};

struct WindowMessage {
    WindowMessageKind kind;
    int wheelDelta = 0;        // 120 per notch, positive away from the user
    bool middleHeld = false;   // middle button down during the wheel turn
};

// Removes the next window message; false when none is waiting. Other
// events are pumped and dropped here (their watchers have seen them).
bool PeekWindowMessage(WindowMessage* message);
// Sleeps until an event arrives or the timeout passes (at once when no
// window system runs).
void WaitWindowEvent(int timeoutMs);
// A middle button press or release as the window would deliver it (an
// input script's button 2): the shell takes middle clicks from the window.
void PostMiddleButton(bool down);

}  // namespace win
