#pragma once
// The per-tick input tables: what each key and mouse button did since the
// last clear, and the text typed in that time. DirectInputClass fills them
// (update priority -6000), the input controller and the windows read them,
// and InputClass clears them at -4000, once per tick. The held state (the
// up flag) outlives the clear, so a key held over many ticks stays down but
// is latched only in the tick it went down.
#include <cstdint>
#include <memory>

#include "core/string.h"
#include "environment/update_list.h"

struct InputKeyState {
    int32_t presses = 0;
    int32_t releases = 0;
    uint8_t up = 1;
    uint8_t latch = 0;
    int32_t pressX = -1;  // client pixels of the last press (mouse buttons)
    int32_t pressY = -1;

    void Press() { latch = 1, ++presses, up = 0; }
    void Release() { up = 1, ++releases; }
    void Clear() { presses = releases = 0, latch = 0, pressX = pressY = -1; }
};

class KeyboardState {
public:
    static constexpr int KeyCount = 256;
    static constexpr int NoKey = 256;

    // The key went down since the last clear.
    bool WasPressed(uint8_t key) const { return keys_[key].latch != 0; }
    // The lowest latched key code, NoKey when none.
    int FirstPressedKey(bool& found) const;
    const QV_Util::String& GetTypedText() const { return typed_; }
    const InputKeyState& Key(uint8_t key) const { return keys_[key]; }

    void AddTypedChar(char16_t character) { typed_ += character; }
    void Press(uint8_t key) { keys_[key].Press(); }
    void Release(uint8_t key) { keys_[key].Release(); }
    void Clear();

private:
    InputKeyState keys_[KeyCount];
    QV_Util::String typed_;
};

// Button 0 left, 1 right; 2 and 3 are never fed. Out-of-range buttons read
// as up and take nothing.
class MouseButtonState {
public:
    static constexpr int ButtonCount = 4;

    bool IsDown(int button) const;
    void Press(int button, int x, int y);
    void Release(int button);
    const InputKeyState& Button(int button) const;
    void Clear();

private:
    InputKeyState buttons_[ButtonCount];
};

class InputClass : public Updateable {
public:
    InputClass();  // becomes TheInput
    ~InputClass() override;

    bool Initialize();  // creates both tables; always true
    // The per-tick clear.
    void Update(float seconds) override;

    KeyboardState* Keyboard() { return keyboard_.get(); }
    MouseButtonState* Mouse() { return mouse_.get(); }

private:
    std::unique_ptr<KeyboardState> keyboard_;
    std::unique_ptr<MouseButtonState> mouse_;
};

// The one instance, null before start-up created it and after shutdown.
extern InputClass* TheInput;
