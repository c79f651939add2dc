// SDL as the event source: an event watch sees every event as it is queued,
// so the devices fill whoever pumps the queue. Runs on the game thread.
#include <algorithm>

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

// The frame's place in the window; without a view, the whole client area.
FrameView View(SDL_Window* window) {
    if (Get().frameView) return Get().frameView();
    int w = 0, h = 0;
    if (window) SDL_GetWindowSize(window, &w, &h);
    else w = Get().window.right - Get().window.left, h = Get().window.bottom - Get().window.top;
    return {{0, 0, w, h}, w, h};
}

int FloorDiv(int64_t a, int64_t b) { return int(a / b - (a % b != 0 && (a < 0) != (b < 0))); }

// Window pixel to frame pixel; bars and the outside clamp to the edge.
Point ToFrame(const FrameView& v, Point p) {
    int shownW = std::max(1, v.shown.right - v.shown.left);
    int shownH = std::max(1, v.shown.bottom - v.shown.top);
    int x = FloorDiv(int64_t(p.x - v.shown.left) * v.width, shownW);
    int y = FloorDiv(int64_t(p.y - v.shown.top) * v.height, shownH);
    return {std::clamp(x, 0, std::max(0, v.width - 1)), std::clamp(y, 0, std::max(0, v.height - 1))};
}

// Frame pixel to the window pixel at its centre, so that it maps back.
Point ToWindow(const FrameView& v, Point p) {
    int shownW = v.shown.right - v.shown.left, shownH = v.shown.bottom - v.shown.top;
    int x = v.shown.left + FloorDiv(int64_t(2 * p.x + 1) * shownW, 2 * int64_t(std::max(1, v.width)));
    int y = v.shown.top + FloorDiv(int64_t(2 * p.y + 1) * shownH, 2 * int64_t(std::max(1, v.height)));
    return {x, y};
}

void MoveTo(int clientX, int clientY, uint32_t time) {
    gClient = {clientX, clientY};
    Rect r = SdlWindowRect();
    Get().window = r;
    Point f = ToFrame(View(Window()), gClient);
    OnCursor(r.left + f.x, r.top + f.y, time);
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
    // Until SDL has seen the pointer over the window, it is where we last
    // put it (start-up centres it before the devices exist).
    Point p = gClient;
    if (window && SDL_GetMouseFocus() == window) SDL_GetMouseState(&p.x, &p.y);
    MoveTo(p.x, p.y, SDL_GetTicks());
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

Point WarpSdlCursor(int screenX, int screenY) {
    SDL_Window* window = Window();
    if (!window) return {screenX, screenY};
    Rect r = SdlWindowRect();
    FrameView view = View(window);
    gClient = ToWindow(view, {screenX - r.left, screenY - r.top});
    SDL_WarpMouseInWindow(window, gClient.x, gClient.y);
    Point f = ToFrame(view, gClient);
    return {r.left + f.x, r.top + f.y};
}

Rect SdlWindowRect() {
    SDL_Window* window = Window();
    if (!window) return Get().window;
    int x = 0, y = 0;
    SDL_GetWindowPosition(window, &x, &y);
    FrameView view = View(window);
    return {x, y, x + view.width, y + view.height};
}

}  // namespace input::detail
