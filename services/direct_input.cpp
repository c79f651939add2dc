// DirectInputClass: device set-up, the per-tick poll and mouse look.
#include "services/direct_input.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "win/debug.h"

DirectInputClass* TheDirectInput = nullptr;
uint8_t SpaceHeldFlag = 0;
WindowMouseRecord WindowMouse;

namespace {

namespace key = input::key;

constexpr int kEdgeMargin = 4;
constexpr int kMotionJumpLimit = 300;

void Log(std::string_view text) { win::DebugOutput(text); }
void Note(std::string_view text) { win::DebugNote(text); }

// Bit 0x80 marks a key as down in the state array; the same bit marks a press in the data of a
// buffered event.
bool Held(const uint8_t* keys, uint8_t code) { return (keys[code] & 0x80) != 0; }

}  // namespace

// The cursor starts in client pixels while the previous and right-press positions are kept in
// screen pixels. No device is open until Initialize runs.
DirectInputClass::DirectInputClass() : Updateable(-6000, "DirectInput interface") {
    input::Point p = input::GetCursorPos();
    windowRect_ = input::GetWindowRect();
    previousX_ = rightPressX_ = p.x;
    previousY_ = rightPressY_ = p.y;
    cursorX = p.x - windowRect_.left;
    cursorY = p.y - windowRect_.top;
    BuildCharacterTables();
    TheDirectInput = this;
}

// Devices are released before the system that created them. The global is cleared only while it
// still points here, so an instance made later keeps its place.
DirectInputClass::~DirectInputClass() {
    devices_[Keyboard].reset();
    devices_[Mouse].reset();
    devices_[Joystick].reset();
    system_.reset();
    if (TheDirectInput == this) TheDirectInput = nullptr;
}

void DirectInputClass::BuildCharacterTables() {
    auto both = [this](uint8_t code, char plain, char shifted) {
        unshiftedChars[code] = static_cast<uint8_t>(plain);
        shiftedChars[code] = static_cast<uint8_t>(shifted);
    };
    const uint8_t letters[26] = {key::A, key::B, key::C, key::D, key::E, key::F, key::G, key::H, key::I,
                                 key::J, key::K, key::L, key::M, key::N, key::O, key::P, key::Q, key::R,
                                 key::S, key::T, key::U, key::V, key::W, key::X, key::Y, key::Z};
    for (int i = 0; i < 26; ++i) both(letters[i], static_cast<char>('a' + i), static_cast<char>('A' + i));
    const char* digits = "1234567890";
    const char* shiftedDigits = "!@#$%^&*()";
    // Relies on ten consecutive key codes from D1 on, with the 0 key last: i = 9 gives '0' and
    // ')'.
    for (int i = 0; i < 10; ++i) both(static_cast<uint8_t>(key::D1 + i), digits[i], shiftedDigits[i]);
    const uint8_t pad[10] = {key::Numpad0, key::Numpad1, key::Numpad2, key::Numpad3, key::Numpad4,
                             key::Numpad5, key::Numpad6, key::Numpad7, key::Numpad8, key::Numpad9};
    for (int i = 0; i < 10; ++i) both(pad[i], static_cast<char>('0' + i), static_cast<char>('0' + i));
    // Backspace, Return and F2 go into the typed text as characters 8, 10 and 7, so a reader meets
    // them in order among the letters. Codes in none of these lists stay 0.
    const struct {
        uint8_t code;
        char plain, shifted;
    } others[] = {
        {key::Minus, '-', '_'},      {key::Equals, '=', '+'},     {key::LBracket, '[', '{'},
        {key::RBracket, ']', '}'},   {key::Semicolon, ';', ':'},  {key::Apostrophe, '\'', '"'},
        {key::Grave, '`', '~'},      {key::Backslash, '\\', '|'}, {key::Comma, ',', '<'},
        {key::Period, '.', '>'},     {key::Slash, '/', '?'},      {key::Space, ' ', ' '},
        {key::Back, 8, 8},           {key::Return, 10, 10},       {key::Subtract, '-', '-'},
        {key::Add, '+', '+'},        {key::Decimal, '.', '.'},    {key::Multiply, '*', '*'},
        {key::F2, 7, 7},
    };
    for (const auto& o : others) both(o.code, o.plain, o.shifted);
}

bool DirectInputClass::Initialize(uint32_t windowId) {
    system_ = input::System::Create(windowId);
    if (!system_) {
        Log("DirectInputClass::Initialize() - Could not create DirectInput device!\n");
        return false;
    }
    Note("\n--- Input Devices -----------------------------\n");
    for (const input::DeviceInstance& instance : system_->EnumDevices()) EnumInputDevice(instance);
    Note("--- End Input Devices -------------------------\n\n");
    // Stops at the first failure, so the devices after it stay null; the polls check for that.
    return InitKeyboard() && InitMouse() && InitJoystick();
}

void DirectInputClass::EnumInputDevice(const input::DeviceInstance& instance) {
    const char* type = "Other";
    int slot = -1;
    // Only the low byte selects the kind: 0x0112 masks to 18, a mouse. Kinds without a slot are
    // logged and then dropped.
    switch (instance.type & 0xFF) {
        case 18: type = "Mouse", slot = Mouse; break;
        case 19: type = "Keyboard", slot = Keyboard; break;
        case 20: type = "Joystick", slot = Joystick; break;
        default: break;
    }
    Note("Found: " + instance.name + " (Type: " + type + ")\n");
    if (slot < 0) return;
    // A second device of the same kind replaces the first, so the last one listed is the one
    // opened.
    instances_[slot] = instance;
    found_[slot] = true;
}

// Creates and acquires a found keyboard or mouse with its 32-event buffer.
bool DirectInputClass::InitBufferedDevice(int slot, std::string_view failure) {
    // A missing device is no failure; Update skips its poll through the same flag.
    if (!found_[slot]) return true;
    devices_[slot] = system_->CreateDevice(instances_[slot]);
    if (!devices_[slot]) {
        Log(failure);
        return false;
    }
    // The buffer is sized before Acquire because DirectInput refuses that change on an acquired
    // device.
    devices_[slot]->SetBufferSize(input::MaxBufferedEvents);
    // A failed Acquire returns false but keeps the device, and since each poll acquires again it
    // can still come to life later.
    return input::Succeeded(devices_[slot]->Acquire());
}

bool DirectInputClass::InitKeyboard() {
    return InitBufferedDevice(Keyboard, "InitKeyboard() - Error creating device.\n");
}

bool DirectInputClass::InitMouse() {
    return InitBufferedDevice(Mouse, "InitMouse() - Error creating device.\n");
}

bool DirectInputClass::InitJoystick() {
    if (!found_[Joystick]) return true;
    devices_[Joystick] = system_->CreateDevice(instances_[Joystick]);
    return devices_[Joystick] && input::Succeeded(devices_[Joystick]->Acquire());
}

// The mouse goes first because PollMouse notes a left press that PollKeyboard then matches with
// Ctrl in the same tick. Hot keys come last, so they see this tick's state.
void DirectInputClass::Update(float seconds) {
    if (found_[Mouse]) PollMouse();
    if (found_[Keyboard]) PollKeyboard();
    if (found_[Keyboard] || found_[Mouse]) HandleHotKeys(seconds);
}

bool DirectInputClass::IsMouseButtonDown(int button) const {
    return button >= 0 && button < input::MouseButtonCount && (mouseState_.buttons[button] & 0x80);
}

int DirectInputClass::CountMouseClicks(int button) const {
    int clicks = 0;
    for (int i = 0; i < mouseEventCount_; ++i) {
        const input::BufferedEvent& e = mouseEvents_[i];
        // Counts press edges, so down, up, down within one poll gives 2.
        if (e.offset == input::MouseButton0 + static_cast<uint32_t>(button) && (e.data & 0x80)) ++clicks;
    }
    return clicks;
}

int DirectInputClass::CountKeyPresses(uint8_t code) const {
    int presses = 0;
    for (int i = 0; i < keyEventCount_; ++i)
        if (keyEvents_[i].offset == code && (keyEvents_[i].data & 0x80)) ++presses;
    return presses;
}

bool DirectInputClass::ShiftHeld() const { return Held(keyState, key::LShift) || Held(keyState, key::RShift); }

void DirectInputClass::PollMouse() {
    mouseEventCount_ = 0;
    input::Device* mouse = devices_[Mouse].get();
    // Acquire is repeated each poll because DirectInput can take a device away, for example when
    // the window loses focus. On failure the event count is already 0 and the cursor keeps its
    // last client position.
    if (!mouse || !input::Succeeded(mouse->Acquire())) return;
    mouse->ReadMouseState(mouseState_);
    windowRect_ = input::GetWindowRect();
    input::Point p = input::GetCursorPos();
    cursorX = p.x;
    cursorY = p.y;

    // Goes in as the buffer's capacity and comes back as the number of events read.
    int count = input::MaxBufferedEvents;
    if (input::Succeeded(mouse->ReadEvents(mouseEvents_, count))) mouseEventCount_ = count;
    ProcessMouseEvents();

    MouseButtonState* buttons = TheInput ? TheInput->Mouse() : nullptr;
    // Tested after the events are processed, so a right press from this very poll already counts.
    if (buttons && buttons->IsDown(1) && MouseLooks()) {
        const input::Rect& r = windowRect_;
        // cursorX and cursorY are still screen pixels here. With a window from 0 to 800, x = 4 and
        // x = 796 count as the edge, 5 and 795 do not.
        bool atEdge = cursorX - r.left <= kEdgeMargin || r.right - cursorX <= kEdgeMargin ||
                      cursorY - r.top <= kEdgeMargin || r.bottom - cursorY <= kEdgeMargin;
        if (atEdge) {
            // The baseline moves to the centre together with the cursor, so the jump itself is not
            // measured as motion: after centring on 400, a cursor at 407 next poll gives dx = -7.
            previousX_ = (r.left + r.right) / 2;
            previousY_ = (r.top + r.bottom) / 2;
            input::SetCursorPos(previousX_, previousY_);
        } else {
            UpdateMouseMotion();
        }
    }
    // Must stay last: the press, edge and motion steps above need screen pixels, while outside
    // readers expect client pixels.
    cursorX -= windowRect_.left;
    cursorY -= windowRect_.top;
}

void DirectInputClass::ProcessMouseEvents() {
    MouseButtonState* buttons = TheInput ? TheInput->Mouse() : nullptr;
    // Presses are stored in client pixels, as the tables' readers expect.
    int clientX = cursorX - windowRect_.left, clientY = cursorY - windowRect_.top;
    // The last click was read in the poll that saw its release.
    if (leftReleasedLastPoll_) ctrlAtLeftPress_ = false;
    // Set again below when this batch holds a release, so the Ctrl result lasts through the
    // current poll and is dropped at the start of the next one processed.
    leftReleasedLastPoll_ = false;
    for (int i = 0; i < mouseEventCount_; ++i) {
        const input::BufferedEvent& e = mouseEvents_[i];
        bool press = (e.data & 0x80) != 0;
        if (e.offset == input::MouseButton0) {
            if (press) {
                leftPressPending_ = true;
                // With several left presses in one poll the last one wins. The sequence number
                // places it among the keyboard's events.
                leftPressSequence_ = e.sequence;
            } else {
                leftReleasedLastPoll_ = true;
            }
            if (!buttons) continue;
            // Each press in the batch gets the cursor position of this poll, not the place where
            // the cursor was when the event occurred.
            press ? buttons->Press(0, clientX, clientY) : buttons->Release(0);
        } else if (e.offset == input::MouseButton0 + 1) {
            if (buttons) press ? buttons->Press(1, clientX, clientY) : buttons->Release(1);
            if (press) {
                // The press point serves twice: as the baseline for motion and as the place the
                // cursor returns to on release.
                rightPressX_ = previousX_ = cursorX;
                rightPressY_ = previousY_ = cursorY;
            } else {
                input::SetCursorPos(rightPressX_, rightPressY_);
            }
        }
    }
}

// Motion is previous minus current, so moving right or down is negative: from 414 to 400 gives 14
// / 7 = 2.0. A step of 300 pixels or more on an axis counts as 0, but the baseline still follows,
// so the next step is measured from the new place.
void DirectInputClass::UpdateMouseMotion() {
    int dx = previousX_ - cursorX, dy = previousY_ - cursorY;
    mouseMotionX = std::abs(dx) < kMotionJumpLimit ? dx / 7.0f : 0.0f;
    mouseMotionY = std::abs(dy) < kMotionJumpLimit ? dy / 7.0f : 0.0f;
    previousX_ = cursorX;
    previousY_ = cursorY;
}

void DirectInputClass::PollKeyboard() {
    keyEventCount_ = 0;
    // The Control keys as the last poll left them: this poll's key events
    // before a press carry them on to that press.
    bool control[2] = {Held(keyState, key::LControl), Held(keyState, key::RControl)};
    input::Device* keyboard = devices_[Keyboard].get();
    if (!keyboard || !input::Succeeded(keyboard->Acquire()) ||
        !input::Succeeded(keyboard->ReadKeyState(keyState))) {
        // Without a readable keyboard all keys count as up, so none stays stuck down.
        std::memset(keyState, 0, sizeof keyState);
    }
    if (keyboard) {
        int count = input::MaxBufferedEvents;
        if (input::Succeeded(keyboard->ReadEvents(keyEvents_, count))) keyEventCount_ = count;
    }
    if (leftPressPending_) {
        for (int i = 0; i < keyEventCount_; ++i) {
            const input::BufferedEvent& e = keyEvents_[i];
            // Relies on events in ascending sequence. With Ctrl down at 5, left press at 7 and
            // Ctrl up at 9, the loop stops at 9 and Ctrl counts as held, though keyState already
            // shows it up.
            if (e.sequence > leftPressSequence_) break;
            if (e.offset == key::LControl || e.offset == key::RControl)
                control[e.offset == key::RControl] = (e.data & 0x80) != 0;
        }
        ctrlAtLeftPress_ = keyboard && (control[0] || control[1]);
        // Cleared even without a keyboard, so an old press is not matched with the keys of a later
        // poll.
        leftPressPending_ = false;
    }
    if (!keyboard) return;
    ProcessKeyEvents();
}

void DirectInputClass::ProcessKeyEvents() {
    KeyboardState* keys = TheInput ? TheInput->Keyboard() : nullptr;
    for (int i = 0; i < keyEventCount_; ++i) {
        const input::BufferedEvent& e = keyEvents_[i];
        // The tables hold 256 entries; a larger offset would be cut down to some other key's code.
        if (e.offset > 255) continue;
        uint8_t code = static_cast<uint8_t>(e.offset);
        bool press = (e.data & 0x80) != 0;
        if (keys) press ? keys->Press(code) : keys->Release(code);
        if (code == key::LShift || code == key::RShift) {
            // Shift follows the event order rather than keyState, so Shift down, A, Shift up
            // within one poll still types 'A'.
            shiftDown = press;
        } else if (press && keys) {
            keys->AddTypedChar((shiftDown ? shiftedChars : unshiftedChars)[code]);
        }
    }
}

// Polls seeing down, down, up, down return true, false, false, true when mayAct is set. The latch
// is shared per key code, so a second call for the same key in one tick returns false. It reads
// keyState, so a tap that ends between polls goes unseen.
bool DirectInputClass::PressedNow(uint8_t code, bool mayAct) {
    if (!Held(keyState, code)) {
        hotKeyDown_[code] = 0;
        return false;
    }
    if (hotKeyDown_[code]) return false;
    hotKeyDown_[code] = 1;
    return mayAct;
}
