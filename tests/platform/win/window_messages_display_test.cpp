// Window events from the system queue become the game's window messages.
#include <gtest/gtest.h>

#include <SDL.h>

#include "win/window_messages.h"

namespace {

// The event starts zeroed, so its window id and data fields are 0 and only the kind differs
// between calls. The queue keeps its own copy, so the local may go.
void PushWindowEvent(uint8_t which) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = which;
    SDL_PushEvent(&e);
}

TEST(WindowMessages, TranslatesTheEventsTheShellHandlesAndDropsTheRest) {
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    win::WindowMessage m;
    // Starting the video system may queue events of its own, so the queue is emptied before the
    // first push.
    while (win::PeekWindowMessage(&m)) {
    }

    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    PushWindowEvent(SDL_WINDOWEVENT_MOVED);  // not a message of ours
    PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    PushWindowEvent(SDL_WINDOWEVENT_RESTORED);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;  // not ours either
    SDL_PushEvent(&e);
    e.button.button = SDL_BUTTON_MIDDLE;
    SDL_PushEvent(&e);
    e.type = SDL_MOUSEBUTTONUP;
    SDL_PushEvent(&e);
    // SDL_Event is a union: without the reset, the button's bytes would be read as wheel fields.
    e = SDL_Event{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = -2;
    SDL_PushEvent(&e);
    e = SDL_Event{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);

    using K = win::WindowMessageKind;
    // Ten events went in; the move and the left button yield nothing, so eight come out, in queue
    // order.
    const K want[] = {K::FocusLost,        K::Minimised,      K::Restored,   K::FocusGained,
                      K::MiddleButtonDown, K::MiddleButtonUp, K::MouseWheel, K::Close};
    for (K kind : want) {
        ASSERT_TRUE(win::PeekWindowMessage(&m));
        EXPECT_EQ(m.kind, kind);
        if (kind == K::MouseWheel) {
            // One notch counts 120, so y = -2 gives -240.
            EXPECT_EQ(m.wheelDelta, -240);
        }
    }
    EXPECT_FALSE(win::PeekWindowMessage(&m));
    SDL_Quit();
    EXPECT_FALSE(win::PeekWindowMessage(&m)) << "no window system, no messages";
}

}  // namespace
