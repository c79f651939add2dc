#pragma once
// DirectInputClass: the keyboard, mouse and joystick, read once per tick as
// the first entry of the update list (-6000). It keeps the raw key-state
// array and the cursor that screens and the camera read directly, feeds key
// and button edges and typed characters into the input tables (TheInput)
// and measures the mouse motion for mouse look. The game's hot keys and
// whether the right button looks around belong to the shell, which derives
// its input from this device (shell/hot_keys.h).
#include <cstdint>
#include <memory>

#include "input/input.h"
#include "services/input_tables.h"

class DirectInputClass : public Updateable {
public:
    DirectInputClass();  // becomes TheDirectInput
    ~DirectInputClass() override;

    // Opens the devices of the given window (0: any). False when any device
    // failed; the program runs on without it.
    bool Initialize(uint32_t windowId = 0);
    void Update(float seconds) override;

    // Button n (0 left, 1 right, 2 middle, 3-7 extra) held at the last poll.
    bool IsMouseButtonDown(int button) const;
    // Presses of button n among this poll's buffered events.
    int CountMouseClicks(int button) const;
    // Presses of the key among this poll's buffered events: a tap let go
    // again before the poll is not held at it, but was pressed.
    int CountKeyPresses(uint8_t key) const;
    // Either Shift key held at the last poll.
    bool ShiftHeld() const;
    // Either Control key held at the moment the left button last went down,
    // by the order of the buffered events, from that press to the poll that
    // saw its release: a quick Ctrl+click whose Ctrl is let go within the
    // same poll still had Ctrl held.
    bool CtrlHeldAtLeftPress() const { return ctrlAtLeftPress_; }

    // Read directly by screens and the camera.
    uint8_t keyState[256] = {};
    int32_t cursorX = 0, cursorY = 0;  // client pixels after each poll
    float mouseMotionX = 0, mouseMotionY = 0;
    bool shiftDown = false;
    uint8_t unshiftedChars[256] = {};
    uint8_t shiftedChars[256] = {};

protected:
    // True once when the key goes down; the latch re-arms when the key is
    // seen up. A press seen while acting is blocked still uses up the latch,
    // so a key that went down into the chat does not act when the chat closes.
    bool PressedNow(uint8_t key, bool mayAct);
    // Whether the held right button turns the view (the cursor is kept off
    // the window's edge and its motion measured); the bare device never does.
    virtual bool MouseLooks() const { return false; }
    // Runs after each poll that read the keyboard or the mouse.
    virtual void HandleHotKeys(float /*seconds*/) {}

private:
    enum { Keyboard, Mouse, Joystick };

    void EnumInputDevice(const input::DeviceInstance& instance);
    bool InitKeyboard();
    bool InitMouse();
    bool InitJoystick();
    bool InitBufferedDevice(int slot, std::string_view failure);
    void PollMouse();
    void ProcessMouseEvents();
    void UpdateMouseMotion();
    void PollKeyboard();
    void ProcessKeyEvents();
    void BuildCharacterTables();

    std::unique_ptr<input::System> system_;
    std::unique_ptr<input::Device> devices_[3];
    input::DeviceInstance instances_[3];
    bool found_[3] = {false, false, false};
    input::MouseState mouseState_ = {};
    input::Rect windowRect_ = {0, 0, 0, 0};
    int32_t previousX_ = 0, previousY_ = 0;   // screen pixels, for mouse look
    int32_t rightPressX_ = 0, rightPressY_ = 0;  // screen pixels
    input::BufferedEvent mouseEvents_[input::MaxBufferedEvents];
    int mouseEventCount_ = 0;
    input::BufferedEvent keyEvents_[input::MaxBufferedEvents];
    int keyEventCount_ = 0;
    uint8_t hotKeyDown_[256] = {};  // latch: the key was seen down
    bool ctrlAtLeftPress_ = false;
    bool leftPressPending_ = false;    // this poll's press, Ctrl not yet known
    uint32_t leftPressSequence_ = 0;
    bool leftReleasedLastPoll_ = false;
};

extern DirectInputClass* TheDirectInput;

// Space held on the battlefield: the shell's show-all key.
extern uint8_t SpaceHeldFlag;

// The middle button and the wheel as the window's messages report them
// (the shell's main loop writes them); the camera reads them.
struct WindowMouseRecord {
    bool middleHeld = false;
    bool middleClicked = false;    // latch, cleared by its reader
    int16_t wheelDelta = 0;
    int16_t wheelDeltaMiddle = 0;  // wheel turned with the middle button held
};
extern WindowMouseRecord WindowMouse;
