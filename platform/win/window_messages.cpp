/*
 * Turns SDL events into window messages for a caller that polls. PeekWindowMessage takes events
 * off the queue until Translate accepts one, WaitWindowEvent sleeps without taking the event off,
 * and PostMiddleButton queues an event that comes back through the same path. All three do nothing
 * unless SDL's video subsystem is running.
 */
#include "win/window_messages.h"

#include <SDL.h>

namespace win {
namespace {

bool Translate(const SDL_Event& e, WindowMessage* m) {
    switch (e.type) {
        case SDL_QUIT:
            m->kind = WindowMessageKind::Close;
            return true;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_CLOSE: m->kind = WindowMessageKind::Close; return true;
                case SDL_WINDOWEVENT_FOCUS_GAINED: m->kind = WindowMessageKind::FocusGained; return true;
                case SDL_WINDOWEVENT_FOCUS_LOST: m->kind = WindowMessageKind::FocusLost; return true;
                case SDL_WINDOWEVENT_MINIMIZED: m->kind = WindowMessageKind::Minimised; return true;
                case SDL_WINDOWEVENT_RESTORED: m->kind = WindowMessageKind::Restored; return true;
                default: return false;
            }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.button != SDL_BUTTON_MIDDLE) return false;
            m->kind = e.type == SDL_MOUSEBUTTONDOWN ? WindowMessageKind::MiddleButtonDown
                                                    : WindowMessageKind::MiddleButtonUp;
            return true;
        case SDL_MOUSEWHEEL: {
            int notches = e.wheel.y;
            // SDL reverses the sign for a flipped wheel, so it is turned back: a flipped y of -2
            // becomes 2 notches and a wheelDelta of 240.
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
            m->kind = WindowMessageKind::MouseWheel;
            m->wheelDelta = notches * 120;
            // Read when the event is translated, not when the wheel turned, as the wheel event
            // carries no button state.
            m->middleHeld = (SDL_GetMouseState(nullptr, nullptr) & SDL_BUTTON_MMASK) != 0;
            return true;
        }
        default:
            return false;
    }
}

}  // namespace

bool PeekWindowMessage(WindowMessage* message) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        *message = WindowMessage{};
        // A rejected event still leaves the message reset, so its contents mean something only
        // when the result is true.
        if (Translate(e, message)) return true;
    }
    return false;
}

void WaitWindowEvent(int timeoutMs) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    SDL_WaitEventTimeout(nullptr, timeoutMs);
}

void PostMiddleButton(bool down) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.type = e.type;
    e.button.button = SDL_BUTTON_MIDDLE;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    SDL_PushEvent(&e);
}

}  // namespace win
