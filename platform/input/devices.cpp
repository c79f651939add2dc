// The devices: acquisition, key and mouse state, the 32-event buffers.
#include <algorithm>
#include <cstring>
#include <utility>

#include "input/state.h"

namespace input::detail {

// Keeps all input state in one process-wide State and turns key, button, cursor and wheel reports
// into held state and queued events. Held state changes only while the window has the focus, and
// an event is queued only if the matching device is also created and acquired. Device objects hold
// no input themselves: they work on the slot of their kind, so one must be acquired before its
// reads return anything. ReadEvents drains the slot's buffer, while the state reads copy a
// snapshot. The test functions call the same handlers.
State& Get() {
    static State state;
    return state;
}

DeviceSlot& Slot(DeviceKind kind) { return Get().devices[static_cast<int>(kind)]; }

namespace {

// A full buffer keeps its older events and drops the new one; the flag lets ReadEvents report the
// loss. A dropped event uses up no sequence number.
void Push(EventBuffer& buffer, uint32_t offset, uint32_t data, uint32_t time) {
    if (buffer.count >= buffer.capacity) {
        buffer.overflow = true;
        return;
    }
    buffer.events[buffer.count++] = {offset, data, time, ++Get().sequence, 0};
}

bool Listening(DeviceKind kind) {
    const DeviceSlot& slot = Slot(kind);
    return slot.created && slot.acquired;
}

// Mouse moves come far more often than clicks: a move replaces the pending
// event of its axis instead of filling the buffer, so clicks are not lost.
void PushAxis(uint32_t axis, int32_t value, uint32_t time) {
    // mergeFrom is the index just past the last click or wheel event. Only moves from there on may
    // be overwritten, so a click keeps the position queued before it. With X=10, a press and X=20
    // queued, mergeFrom is 2, and a move to 30 rewrites the 20, not the 10.
    EventBuffer& buffer = Slot(DeviceKind::Mouse).buffer;
    for (int i = buffer.mergeFrom; i < buffer.count; ++i) {
        if (buffer.events[i].offset == axis) {
            buffer.events[i].data = static_cast<uint32_t>(value);
            // The event keeps its place and sequence number but takes the newer time, so its time
            // stamp can be later than that of the event after it.
            buffer.events[i].timeStamp = time;
            return;
        }
    }
    Push(buffer, axis, static_cast<uint32_t>(value), time);
}

}  // namespace

void OnKey(uint8_t code, bool down, uint32_t time) {
    State& s = Get();
    if (code == 0 || !s.focused) return;
    uint8_t now = down ? 0x80 : 0;
    if (s.keys[code] == now) return;  // repeats and stray releases
    // Kept up even while no keyboard is acquired, so that a key pressed before Acquire reads as
    // held after it.
    s.keys[code] = now;
    if (Listening(DeviceKind::Keyboard)) Push(Slot(DeviceKind::Keyboard).buffer, code, now, time);
}

void OnButton(int button, bool down, uint32_t time) {
    State& s = Get();
    if (button < 0 || button >= MouseButtonCount || !s.focused) return;
    uint8_t now = down ? 0x80 : 0;
    if (s.mouse.buttons[button] == now) return;
    s.mouse.buttons[button] = now;
    if (Listening(DeviceKind::Mouse)) {
        EventBuffer& buffer = Slot(DeviceKind::Mouse).buffer;
        Push(buffer, MouseButton0 + button, now, time);
        buffer.mergeFrom = buffer.count;
    }
}

void OnCursor(int screenX, int screenY, uint32_t time) {
    State& s = Get();
    // Stored before the focus test, so GetCursorPos follows the cursor even while the mouse state
    // stands still.
    s.cursor = {screenX, screenY};
    if (!s.focused) return;
    int32_t x = screenX - s.window.left, y = screenY - s.window.top;
    bool listening = Listening(DeviceKind::Mouse);
    // Each axis is compared with its old value before that is overwritten below, so a purely
    // horizontal move queues one event.
    if (x != s.mouse.axes[0] && listening) PushAxis(MouseX, x, time);
    if (y != s.mouse.axes[1] && listening) PushAxis(MouseY, y, time);
    s.mouse.axes[0] = x;
    s.mouse.axes[1] = y;
}

void OnWheel(int delta, uint32_t time) {
    State& s = Get();
    if (delta == 0 || !s.focused) return;
    // The state adds up the wheel while the event carries the single step: two steps of 120 add
    // 240 here and queue two events of 120. They are not merged, since a replaced step would be
    // lost.
    s.mouse.axes[2] += delta;
    if (Listening(DeviceKind::Mouse)) {
        EventBuffer& buffer = Slot(DeviceKind::Mouse).buffer;
        Push(buffer, MouseZ, static_cast<uint32_t>(delta), time);
        buffer.mergeFrom = buffer.count;
    }
}

void OnFocus(bool focused) {
    State& s = Get();
    s.focused = focused;
    if (focused) return;
    // A foreground device loses everything with the focus; nothing is
    // released by events while we are away, so forget the held state.
    for (DeviceSlot& slot : s.devices) {
        // The capacity and the created flag stay, so once the focus returns Acquire alone brings
        // the device back with the same buffer size.
        slot.acquired = false;
        slot.buffer.count = slot.buffer.mergeFrom = 0;
        slot.buffer.overflow = false;
    }
    // A key left marked as held would make OnKey take its next press for a repeat and drop it.
    std::memset(s.keys, 0, sizeof s.keys);
    std::memset(s.mouse.buttons, 0, sizeof s.mouse.buttons);
}

}  // namespace input::detail

namespace input {

using namespace detail;

Device::Device(DeviceKind kind, int joystickIndex) : kind_(kind) {
    DeviceSlot& slot = Slot(kind);
    slot = DeviceSlot{};
    slot.created = true;
    if (kind == DeviceKind::Joystick && !Get().fake) joystick_ = OpenSdlJoystick(joystickIndex);
}

Device::~Device() {
    if (joystick_) CloseSdlJoystick(joystick_);
    Slot(kind_) = DeviceSlot{};
}

Result Device::SetBufferSize(int events) {
    if (events < 0) return Result::InvalidParam;
    EventBuffer& buffer = Slot(kind_).buffer;
    buffer.capacity = std::min(events, MaxBufferedEvents);
    // Shrinking keeps the oldest events and does not count as overflow: 10 queued and a new size
    // of 4 leave the first 4. mergeFrom must not pass count, or PushAxis would miss moves it could
    // merge.
    buffer.count = std::min(buffer.count, buffer.capacity);
    buffer.mergeFrom = std::min(buffer.mergeFrom, buffer.count);
    return Result::Ok;
}

Result Device::Acquire() {
    DeviceSlot& slot = Slot(kind_);
    if (slot.acquired) return Result::AlreadyAcquired;
    if (!Get().focused) return Result::OtherAppHasPriority;
    slot.acquired = true;
    return Result::Ok;
}

void Device::Unacquire() {
    DeviceSlot& slot = Slot(kind_);
    slot.acquired = false;
    slot.buffer.count = slot.buffer.mergeFrom = 0;
    slot.buffer.overflow = false;
}

Result Device::ReadKeyState(uint8_t keys[256]) {
    if (kind_ != DeviceKind::Keyboard) return Result::InvalidParam;
    if (!Slot(kind_).acquired) return Result::NotAcquired;
    std::memcpy(keys, Get().keys, 256);
    return Result::Ok;
}

Result Device::ReadMouseState(MouseState& state) {
    if (kind_ != DeviceKind::Mouse) return Result::InvalidParam;
    if (!Slot(kind_).acquired) return Result::NotAcquired;
    state = Get().mouse;
    return Result::Ok;
}

Result Device::ReadEvents(BufferedEvent* events, int& count) {
    DeviceSlot& slot = Slot(kind_);
    int wanted = count;
    // Zeroed before the checks, so a failed call reports no events taken.
    count = 0;
    if (wanted < 0 || (wanted > 0 && !events)) return Result::InvalidParam;
    if (!slot.acquired) return Result::NotAcquired;
    EventBuffer& buffer = slot.buffer;
    count = std::min(wanted, buffer.count);
    std::copy(buffer.events, buffer.events + count, events);
    std::copy(buffer.events + count, buffer.events + buffer.count, buffer.events);
    buffer.count -= count;
    // The index shifts with the events: with 5 queued, mergeFrom 4 and 3 taken, 2 remain and
    // mergeFrom becomes 1. Taking all 5 would give -1, hence the floor of 0.
    buffer.mergeFrom = std::max(0, buffer.mergeFrom - count);
    if (buffer.overflow) {
        buffer.overflow = false;
        return Result::BufferOverflow;
    }
    return Result::Ok;
}

std::unique_ptr<System> System::Create(uint32_t windowId) {
    State& s = Get();
    if (s.open) return nullptr;
    if (!s.fake && !StartSdl(windowId)) return nullptr;
    // Set only after a good start, so a failed Create can be tried again.
    s.open = true;
    s.windowId = windowId;
    return std::unique_ptr<System>(new System());
}

System::~System() {
    State& s = Get();
    if (!s.fake) StopSdl();
    s.open = false;
}

std::vector<DeviceInstance> System::EnumDevices() const {
    std::vector<DeviceInstance> out;
    State& s = Get();
    if (!s.fake) {
        AddSdlDevices(out);
        return out;
    }
    if (s.fakeDevices[0]) out.push_back({DeviceKind::Keyboard, 19, "Test Keyboard", 0});
    if (s.fakeDevices[1]) out.push_back({DeviceKind::Mouse, 18, "Test Mouse", 0});
    if (s.fakeDevices[2]) out.push_back({DeviceKind::Joystick, 20, "Test Joystick", 0});
    return out;
}

std::unique_ptr<Device> System::CreateDevice(const DeviceInstance& instance) {
    bool attached = false;
    for (const DeviceInstance& d : EnumDevices()) {
        attached = attached || (d.kind == instance.kind && d.index == instance.index);
    }
    // Slots are per kind, so a second joystick is refused even when its index differs.
    if (!attached || Slot(instance.kind).created) return nullptr;
    return std::unique_ptr<Device>(new Device(instance.kind, instance.index));
}

Point GetCursorPos() { return Get().cursor; }

void SetCursorPos(int screenX, int screenY) {
    State& s = Get();
    ++s.warps;
    Point p = s.fake ? Point{screenX, screenY} : WarpSdlCursor(screenX, screenY);
    // Fed in at once, so GetCursorPos is right on return; a later report of the same place then
    // queues nothing.
    OnCursor(p.x, p.y, s.time);
}

void SetFrameView(uint32_t windowId, std::function<FrameView()> view) {
    State& s = Get();
    s.windowId = windowId;
    s.frameView = std::move(view);
}

void ShowSystemCursor(bool shown) {
    State& s = Get();
    s.systemCursorShown = shown;
    if (!s.fake) ShowSdlCursor(shown);
}

bool SystemCursorShown() { return Get().systemCursorShown; }

Rect GetWindowRect() {
    State& s = Get();
    // Also refreshes the rectangle that OnCursor subtracts to get client positions.
    if (!s.fake && (s.open || s.windowId)) s.window = SdlWindowRect();
    return s.window;
}

Point GetClientCursorPos() {
    Rect r = GetWindowRect();
    Point p = Get().cursor;
    return {p.x - r.left, p.y - r.top};
}

namespace test {

void UseFakeDevices(bool keyboard, bool mouse, bool joystick) {
    State& s = Get();
    // Resets the device slots and the open flag too, so it has to precede the settings below.
    s = State{};
    s.fake = true;
    s.focused = true;
    s.fakeDevices[0] = keyboard;
    s.fakeDevices[1] = mouse;
    s.fakeDevices[2] = joystick;
}

void UseRealDevices() { Get() = State{}; }
void SetTime(uint32_t ms) { Get().time = ms; }
void PressKey(uint8_t code) { OnKey(code, true, Get().time); }
void ReleaseKey(uint8_t code) { OnKey(code, false, Get().time); }
void PressButton(int button) { OnButton(button, true, Get().time); }
void ReleaseButton(int button) { OnButton(button, false, Get().time); }
void MoveCursor(int screenX, int screenY) { OnCursor(screenX, screenY, Get().time); }
void TurnWheel(int notches) { OnWheel(notches * 120, Get().time); }
void SetFocus(bool active) { OnFocus(active); }
void SetWindowRect(const Rect& rect) { Get().window = rect; }
int WarpCount() { return Get().warps; }

}  // namespace test

}  // namespace input
