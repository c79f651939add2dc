#pragma once
// Keyboard, mouse and joystick in the terms the game was written for:
// DirectInput key codes, a device per kind, buffered events read once per
// tick, foreground non-exclusive access. This header is the layer's whole
// surface; it knows nothing of the game.
//
// Events come from SDL (an event watch, so whoever pumps the SDL queue feeds
// us) or, for tests, from the injection seam at the end of this header.
// Devices see input only while the window has the focus; losing it
// unacquires every device, and a device reacquires on the next Acquire.
// Key repeats never arrive: a press of a key that is already down is no event.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace input {

// DirectInput key codes (US layout): indices into the 256-byte key state.
namespace key {
constexpr uint8_t Escape = 0x01;
constexpr uint8_t D1 = 0x02, D2 = 0x03, D3 = 0x04, D4 = 0x05, D5 = 0x06;
constexpr uint8_t D6 = 0x07, D7 = 0x08, D8 = 0x09, D9 = 0x0A, D0 = 0x0B;
constexpr uint8_t Minus = 0x0C, Equals = 0x0D, Back = 0x0E, Tab = 0x0F;
constexpr uint8_t Q = 0x10, W = 0x11, E = 0x12, R = 0x13, T = 0x14;
constexpr uint8_t Y = 0x15, U = 0x16, I = 0x17, O = 0x18, P = 0x19;
constexpr uint8_t LBracket = 0x1A, RBracket = 0x1B, Return = 0x1C, LControl = 0x1D;
constexpr uint8_t A = 0x1E, S = 0x1F, D = 0x20, F = 0x21, G = 0x22;
constexpr uint8_t H = 0x23, J = 0x24, K = 0x25, L = 0x26;
constexpr uint8_t Semicolon = 0x27, Apostrophe = 0x28, Grave = 0x29;
constexpr uint8_t LShift = 0x2A, Backslash = 0x2B;
constexpr uint8_t Z = 0x2C, X = 0x2D, C = 0x2E, V = 0x2F, B = 0x30, N = 0x31, M = 0x32;
constexpr uint8_t Comma = 0x33, Period = 0x34, Slash = 0x35, RShift = 0x36;
constexpr uint8_t Multiply = 0x37, LMenu = 0x38, Space = 0x39, Capital = 0x3A;
constexpr uint8_t F1 = 0x3B, F2 = 0x3C, F3 = 0x3D, F4 = 0x3E, F5 = 0x3F;
constexpr uint8_t F6 = 0x40, F7 = 0x41, F8 = 0x42, F9 = 0x43, F10 = 0x44;
constexpr uint8_t NumLock = 0x45, Scroll = 0x46;
constexpr uint8_t Numpad7 = 0x47, Numpad8 = 0x48, Numpad9 = 0x49, Subtract = 0x4A;
constexpr uint8_t Numpad4 = 0x4B, Numpad5 = 0x4C, Numpad6 = 0x4D, Add = 0x4E;
constexpr uint8_t Numpad1 = 0x4F, Numpad2 = 0x50, Numpad3 = 0x51;
constexpr uint8_t Numpad0 = 0x52, Decimal = 0x53, Oem102 = 0x56;
constexpr uint8_t F11 = 0x57, F12 = 0x58, F13 = 0x64, F14 = 0x65, F15 = 0x66;
constexpr uint8_t NumpadEquals = 0x8D, NumpadEnter = 0x9C, RControl = 0x9D;
constexpr uint8_t Divide = 0xB5, SysRq = 0xB7, RMenu = 0xB8, Pause = 0xC5;
constexpr uint8_t Home = 0xC7, Up = 0xC8, Prior = 0xC9, Left = 0xCB, Right = 0xCD;
constexpr uint8_t End = 0xCF, Down = 0xD0, Next = 0xD1, Insert = 0xD2, Delete = 0xD3;
constexpr uint8_t LWin = 0xDB, RWin = 0xDC, Apps = 0xDD;
}  // namespace key

// The key code of an SDL scancode (0 when the key has none).
uint8_t KeyFromScancode(int sdlScancode);

// Buffered event offsets of the mouse (the extended eight-button format).
constexpr uint32_t MouseX = 0, MouseY = 4, MouseZ = 8;
constexpr uint32_t MouseButton0 = 12;  // button n is MouseButton0 + n
constexpr int MouseButtonCount = 8;
// Mouse buttons: 0 left, 1 right, 2 middle, 3 and 4 the side buttons.

// A device keeps at most this many unread events; later ones are lost and
// the next read reports BufferOverflow.
constexpr int MaxBufferedEvents = 32;

enum class Result {
    Ok,
    AlreadyAcquired,  // Acquire on an acquired device; counts as success
    BufferOverflow,   // the read succeeded, but events were lost before it
    NotAcquired,      // the device is not acquired (window not active)
    OtherAppHasPriority,  // Acquire while the window does not have the focus
    InvalidParam,
};
inline bool Succeeded(Result r) {
    return r == Result::Ok || r == Result::AlreadyAcquired || r == Result::BufferOverflow;
}

enum class DeviceKind { Keyboard, Mouse, Joystick };

struct DeviceInstance {
    DeviceKind kind;
    uint32_t type;     // low byte: 18 mouse, 19 keyboard, 20 joystick
    std::string name;  // instance name
    int index = 0;     // joystick index; 0 for the others
};

struct BufferedEvent {
    uint32_t offset;     // key code, or a mouse offset above
    uint32_t data;       // 0x80 press, 0 release; axis value; wheel delta
    uint32_t timeStamp;  // milliseconds
    uint32_t sequence;   // grows by one per event, across devices
    uintptr_t appData;
};

struct MouseState {
    int32_t axes[3];  // absolute x, y (client pixels) and wheel total
    uint8_t buttons[MouseButtonCount];  // high bit: held
};

struct Point {
    int x, y;
};
struct Rect {
    int left, top, right, bottom;
};

class Device {
public:
    ~Device();  // releases the device (and a joystick's handle)
    DeviceKind Kind() const { return kind_; }
    // Events beyond the size are lost; 0 (the start) buffers nothing.
    Result SetBufferSize(int events);
    Result Acquire();
    void Unacquire();
    // Keyboard only: 256 bytes, high bit = down.
    Result ReadKeyState(uint8_t keys[256]);
    // Mouse only.
    Result ReadMouseState(MouseState& state);
    // Takes up to count events, oldest first; count becomes the number taken.
    Result ReadEvents(BufferedEvent* events, int& count);

private:
    friend class System;
    Device(DeviceKind kind, int joystickIndex);
    DeviceKind kind_;
    void* joystick_ = nullptr;
};

// The input object; one at a time.
class System {
public:
    // windowId: the SDL window whose focus and cursor count (0: any).
    // Null when the event source cannot be started.
    static std::unique_ptr<System> Create(uint32_t windowId);
    ~System();
    System(const System&) = delete;
    System& operator=(const System&) = delete;

    std::vector<DeviceInstance> EnumDevices() const;
    // Null when the device is not attached (or a second one of a kind).
    std::unique_ptr<Device> CreateDevice(const DeviceInstance& instance);

private:
    System() = default;
};

// Where the program's frame shows in its window: the window pixels it
// covers (the frame may be scaled into a larger window, with bars) and the
// frame's own size.
struct FrameView {
    Rect shown;
    int width, height;
};
// From then on every position this layer reports or takes is in frame
// pixels: the window rectangle is the frame's size at the window's place,
// the cursor over a bar reads as the nearest frame edge, and a warp lands on
// the window pixel that shows the asked frame pixel. Asked for each time a
// position is converted. Without a view (an empty function) the window's
// client area is the frame.
void SetFrameView(uint32_t windowId, std::function<FrameView()> view);

// The system cursor and the window, in screen pixels (see SetFrameView).
Point GetCursorPos();
void SetCursorPos(int screenX, int screenY);  // warps the cursor
Rect GetWindowRect();
// The cursor relative to the window's client area.
Point GetClientCursorPos();
// Shows or hides the system's own cursor over the window (the game draws its own).
void ShowSystemCursor(bool shown);
bool SystemCursorShown();

// Injection seam for tests: with fake devices no SDL is used at all, the
// window is (0, 0, 1024, 768) and active, and events come only from here.
namespace test {
void UseFakeDevices(bool keyboard, bool mouse, bool joystick);  // before Create
void UseRealDevices();
void SetTime(uint32_t ms);  // time stamp of the following events
void PressKey(uint8_t code);
void ReleaseKey(uint8_t code);
void PressButton(int button);
void ReleaseButton(int button);
void MoveCursor(int screenX, int screenY);
void TurnWheel(int notches);
void SetFocus(bool active);
void SetWindowRect(const Rect& rect);
int WarpCount();  // SetCursorPos calls since UseFakeDevices
}  // namespace test

}  // namespace input
