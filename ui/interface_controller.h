#pragma once
// The window stack and the mouse cursor.
//
// InterfaceControllerClass is the single stack of open windows. It draws
// them after the 3D scene from the bottom up (render priority 10000),
// updates them from the top down and offers the tick's input to them from
// the top down before the game sees it. Screens push themselves and each
// other and remove themselves; there is no other way onto the screen.
//
// Windows with flag 0x20 stay above every window pushed later without it.
// A modal window (0x08) ends the update pass after itself, so the windows
// below it are drawn but frozen; it and flag 0x01 end the input pass.
//
// Any window may push or remove any window, itself included, while a pass
// runs: the pass keeps its place by the node it will visit next, which a
// removal of that node moves on to the node below.
//
// An ended session is the stack's to carry out, whatever screen is up: told
// once (EndSession), it asks each window what it undoes and how it leaves,
// fades out those that fade, and once they are due closes every window and
// pushes the screen the end leads to. Until then the leaving windows get
// no input and only the base update (gadgets, fade), so no choice, fade or
// countdown of theirs made before the end carries them anywhere else.
//
// MouseCursorClass draws the bitmap cursor at the input cursor position
// above everything else (render priority 10001); windows show and hide it.
#include <cstdint>
#include <vector>

#include "environment/render_list.h"
#include "environment/update_list.h"
#include "ui/counted_ref.h"

class GameWindowClass;

class InterfaceControllerClass : public Renderable, public Updateable {
public:
    InterfaceControllerClass();   // becomes TheInterfaceController
    ~InterfaceControllerClass() override;  // pops every window

    // Onto the stack (below the on-top run unless the window has 0x20);
    // opens it unless it is open, then resets it and calls OnPush. Null is
    // ignored; the stack does not check that the window is not on it yet.
    void PushWindow(GameWindowClass* window, int32_t tag = 0);
    // Removes the top window; nothing on an empty stack.
    void PopWindow();
    // Removes the topmost entry of that window; false when not found.
    bool RemoveWindow(GameWindowClass* window);
    void CloseAllWindows();
    // Loads the shared fade bitmap and pushes the first screen (the start-up
    // video screen; null pushes nothing).
    void ShowFirstScreen(GameWindowClass* firstScreen = nullptr);
    // Closes every window and releases the fade bitmap.
    void Shutdown();

    // Offers the tick's input from the top down; true when a window took it.
    bool HandleInput(float seconds);
    void Render() override;
    // True when a window on the stack hides the whole frame drawn before
    // the windows.
    bool HidesFrame();
    // The rows of the frame (top to bottom - 1) that the windows' opaque
    // bands along its top and bottom edges leave to be seen; the drawing
    // before the windows is cut to them, and the windows lift the cut.
    void OpenRows(int32_t& top, int32_t& bottom);
    int Query() override { return 0; }
    void Update(float seconds) override;

    // The session has ended: see above. Nothing when no window on the stack
    // leaves with it; an end told again before the first has led anywhere
    // is the same end.
    void EndSession(GameWindowClass* next);
    // The window is on its way out with an ended session.
    bool LeavesWithSession(const GameWindowClass* window) const;

    // While set, a window's RequestClose removes it at once.
    bool InDirectRemovalMode() const { return directRemoval_ != 0; }

    // The stack from the top down (tests and diagnostics).
    int32_t GetWindowCount() const;
    GameWindowClass* GetWindow(int32_t fromTop) const;

private:
    struct Node {
        GameWindowClass* window;
        Node* above;
        Node* below;
    };
    struct PassCursor;
    // Tells the node's window, then unlinks and frees the node.
    void RemoveNode(Node* node);
    // Calls fn(window) from a node up or down the stack; fn returns false
    // to stop. The window called may change the stack in any way.
    template <class Fn>
    void Walk(Node* from, bool upward, Fn fn);

    // Closes every window and pushes the screen the ended session leads to.
    void LeaveEndedSession();

    Node* top_ = nullptr;
    PassCursor* passes_ = nullptr;
    uint8_t directRemoval_ = 0;
    // The ended session's windows on their way out, the screen that
    // follows them (null when no session is ending) and the time left.
    std::vector<const GameWindowClass*> sessionLeavers_;
    GameWindowClass* sessionNext_ = nullptr;
    float sessionCountdown_ = 0.0f;
};

extern InterfaceControllerClass* TheInterfaceController;

class MouseCursorClass : public Renderable, public Updateable {
public:
    MouseCursorClass();   // loads "bayonet_cursor.bmp"; becomes TheMouseCursor
    ~MouseCursorClass() override;

    // Follows the input cursor; the image's top-left corner is the hot spot.
    void Update(float seconds) override;
    void Render() override;
    int Query() override { return 0; }

    QV_Util::Bitmap* GetBitmap() const { return bitmap_.Get(); }
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }

    uint8_t hidden = 1;  // written by windows and screens

private:
    QV_UI::BitmapRef bitmap_;
    int32_t width_ = 0;
    int32_t height_ = 0;
};

extern MouseCursorClass* TheMouseCursor;
