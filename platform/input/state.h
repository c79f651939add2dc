#pragma once
// The layer's one state: what the devices have seen and buffered. The SDL
// source and the test seam both feed it through the functions below.
#include "input/input.h"

namespace input::detail {

struct EventBuffer {
    BufferedEvent events[MaxBufferedEvents];
    int count = 0;
    int capacity = 0;
    bool overflow = false;
    // Index of the first mouse axis event that later moves may merge into.
    int mergeFrom = 0;
};

struct DeviceSlot {
    bool created = false;
    bool acquired = false;
    EventBuffer buffer;
};

struct State {
    bool open = false;
    bool fake = false;
    bool fakeDevices[3] = {false, false, false};
    uint32_t windowId = 0;
    std::function<FrameView()> frameView;
    bool focused = false;
    uint32_t time = 0;
    uint32_t sequence = 0;
    int warps = 0;
    bool systemCursorShown = true;
    uint8_t keys[256] = {};
    MouseState mouse = {};
    Point cursor = {0, 0};  // screen pixels
    Rect window = {0, 0, 1024, 768};
    DeviceSlot devices[3];
};

State& Get();
DeviceSlot& Slot(DeviceKind kind);

void OnKey(uint8_t code, bool down, uint32_t time);
void OnButton(int button, bool down, uint32_t time);
void OnCursor(int screenX, int screenY, uint32_t time);
void OnWheel(int delta, uint32_t time);
void OnFocus(bool focused);

// The SDL side (sdl_source.cpp).
bool StartSdl(uint32_t windowId);
void StopSdl();
void AddSdlDevices(std::vector<DeviceInstance>& out);
void* OpenSdlJoystick(int index);
void CloseSdlJoystick(void* joystick);
// Returns where the cursor now reads.
Point WarpSdlCursor(int screenX, int screenY);
void ShowSdlCursor(bool shown);
Rect SdlWindowRect();

}  // namespace input::detail
