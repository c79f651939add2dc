// SDL as the event source: an event watch sees every event as it is queued,
// so the devices fill whoever pumps the queue. Runs on the game thread.
#include "input/sdl.h"
#include "input/state.h"

namespace input::detail {

namespace {

bool gStarted = false;
bool gJoystickSystem = false;
Point gClient = {0, 0};  // last cursor position inside the window

SDL_Window* Window() {
    uint32_t id = Get().windowId;
    if (id) return SDL_GetWindowFromID(id);
    return SDL_GetKeyboardFocus();
}

bool Ours(uint32_t windowId) {
    uint32_t id = Get().windowId;
    return id == 0 || windowId == 0 || windowId == id;
}

void MoveTo(int clientX, int clientY, uint32_t time) {
    gClient = {clientX, clientY};
    Rect r = SdlWindowRect();
    Get().window = r;
    OnCursor(r.left + clientX, r.top + clientY, time);
}

int ButtonIndex(uint8_t sdlButton) {
    switch (sdlButton) {
        case SDL_BUTTON_LEFT: return 0;
        case SDL_BUTTON_RIGHT: return 1;
        case SDL_BUTTON_MIDDLE: return 2;
        case SDL_BUTTON_X1: return 3;
        case SDL_BUTTON_X2: return 4;
        default: return -1;
    }
}

int SDLCALL Watch(void*, SDL_Event* e) {
    switch (e->type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            if (e->key.repeat || !Ours(e->key.windowID)) break;
            OnKey(KeyFromScancode(e->key.keysym.scancode), e->type == SDL_KEYDOWN, e->key.timestamp);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (!Ours(e->button.windowID)) break;
            MoveTo(e->button.x, e->button.y, e->button.timestamp);
            OnButton(ButtonIndex(e->button.button), e->type == SDL_MOUSEBUTTONDOWN, e->button.timestamp);
            break;
        case SDL_MOUSEMOTION:
            if (Ours(e->motion.windowID)) MoveTo(e->motion.x, e->motion.y, e->motion.timestamp);
            break;
        case SDL_MOUSEWHEEL: {
            if (!Ours(e->wheel.windowID)) break;
            int y = e->wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e->wheel.y : e->wheel.y;
            OnWheel(y * 120, e->wheel.timestamp);
            break;
        }
        case SDL_WINDOWEVENT:
            if (!Ours(e->window.windowID)) break;
            if (e->window.event == SDL_WINDOWEVENT_FOCUS_GAINED) OnFocus(true);
            if (e->window.event == SDL_WINDOWEVENT_FOCUS_LOST) OnFocus(false);
            if (e->window.event == SDL_WINDOWEVENT_MOVED) MoveTo(gClient.x, gClient.y, e->window.timestamp);
            break;
        default:
            break;
    }
    return 1;
}

}  // namespace

bool StartSdl(uint32_t windowId) {
    if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) return false;
    gJoystickSystem = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
    gStarted = true;
    Get().windowId = windowId;
    SDL_Window* window = Window();
    // A window just shown is the active one, but SDL learns of its focus only
    // when its events are pumped, after start-up has opened the devices. So a
    // shown window counts as active until SDL reports the focus lost.
    uint32_t flags = window ? SDL_GetWindowFlags(window) : 0;
    bool shown = (flags & SDL_WINDOW_SHOWN) && !(flags & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED));
    Get().focused = (flags & SDL_WINDOW_INPUT_FOCUS) || shown;
    int x = 0, y = 0;
    if (window && SDL_GetMouseFocus() == window) SDL_GetMouseState(&x, &y);
    MoveTo(x, y, SDL_GetTicks());
    SDL_AddEventWatch(Watch, nullptr);
    return true;
}

void StopSdl() {
    if (!gStarted) return;
    SDL_DelEventWatch(Watch, nullptr);
    if (gJoystickSystem) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
    gStarted = gJoystickSystem = false;
}

void AddSdlDevices(std::vector<DeviceInstance>& out) {
    out.push_back({DeviceKind::Keyboard, 19, "Keyboard", 0});
    out.push_back({DeviceKind::Mouse, 18, "Mouse", 0});
    if (!gJoystickSystem) return;
    int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i) {
        const char* name = SDL_JoystickNameForIndex(i);
        out.push_back({DeviceKind::Joystick, 20, name ? name : "Joystick", i});
    }
}

void* OpenSdlJoystick(int index) {
    return gJoystickSystem ? SDL_JoystickOpen(index) : nullptr;
}

void CloseSdlJoystick(void* joystick) {
    if (gJoystickSystem) SDL_JoystickClose(static_cast<SDL_Joystick*>(joystick));
}

void ShowSdlCursor(bool shown) {
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
}

void WarpSdlCursor(int screenX, int screenY) {
    SDL_Window* window = Window();
    if (!window) return;
    Rect r = SdlWindowRect();
    gClient = {screenX - r.left, screenY - r.top};
    SDL_WarpMouseInWindow(window, gClient.x, gClient.y);
}

Rect SdlWindowRect() {
    SDL_Window* window = Window();
    if (!window) return Get().window;
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(window, &x, &y);
    SDL_GetWindowSize(window, &w, &h);
    return {x, y, x + w, y + h};
}

}  // namespace input::detail
