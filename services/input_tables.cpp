// The per-tick key and mouse-button tables and their clear.
#include "services/input_tables.h"

InputClass* TheInput = nullptr;

// Goes by the latch, so a key pressed and let go within the tick is still found. The lowest code
// wins, not the earliest press.
int KeyboardState::FirstPressedKey(bool& found) const {
    for (int key = 0; key < KeyCount; ++key) {
        if (keys_[key].latch) {
            found = true;
            return key;
        }
    }
    found = false;
    return NoKey;
}

void KeyboardState::Clear() {
    for (InputKeyState& key : keys_) key.Clear();
    typed_ = QV_Util::String();
}

bool MouseButtonState::IsDown(int button) const {
    return button >= 0 && button < ButtonCount && !buttons_[button].up;
}

void MouseButtonState::Press(int button, int x, int y) {
    if (button < 0 || button >= ButtonCount) return;
    // A second press in the same tick overwrites the position of the first, while the press count
    // keeps both.
    buttons_[button].pressX = x;
    buttons_[button].pressY = y;
    buttons_[button].Press();
}

void MouseButtonState::Release(int button) {
    if (button >= 0 && button < ButtonCount) buttons_[button].Release();
}

const InputKeyState& MouseButtonState::Button(int button) const {
    // Static, so the returned reference stays valid; its defaults read as a button that is up and
    // unpressed.
    static const InputKeyState none;
    return button >= 0 && button < ButtonCount ? buttons_[button] : none;
}

void MouseButtonState::Clear() {
    for (InputKeyState& button : buttons_) button.Clear();
}

InputClass::InputClass() : Updateable(-4000, "InputController") { TheInput = this; }

InputClass::~InputClass() {
    if (TheInput == this) TheInput = nullptr;
}

bool InputClass::Initialize() {
    // Until this runs Keyboard() and Mouse() return null, which callers have to check even when
    // TheInput is set.
    keyboard_ = std::make_unique<KeyboardState>();
    mouse_ = std::make_unique<MouseButtonState>();
    return true;
}

void InputClass::Update(float) {
    if (keyboard_) keyboard_->Clear();
    if (mouse_) mouse_->Clear();
}
