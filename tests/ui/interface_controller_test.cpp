// The window stack: push order, removal, the render, update and input passes.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/bitmap.h"
#include "core/picture_files.h"
#include "gfx/recording_device.h"
#include "input/input.h"
#include "tests/ui/probe_window.h"
#include "ui/drawing.h"
#include "ui/interface_controller.h"

namespace {

using Log = std::vector<std::string>;

// Four windows that write their calls to one log as "name:call", and the stack under test. The
// members are public because the cases of a later test reach them through a WindowStack reference,
// which protected access would not allow from the derived test class.
class WindowStack : public ::testing::Test {
public:
    // Names of the stack from the top down.
    std::vector<GameWindowClass*> Stack() const {
        // Index 0 is the top of the stack. The result holds the window pointers themselves, so
        // tests compare identity.
        std::vector<GameWindowClass*> out;
        for (int i = 0; i < stack.GetWindowCount(); ++i) out.push_back(stack.GetWindow(i));
        return out;
    }
    // Hands over the log and leaves it empty, so the next check sees only what happens after this
    // call.
    Log Take() {
        Log out;
        out.swap(log);
        return out;
    }
    // Window names of the entries that end in the given call, in order: "A:update" with "update"
    // gives "A". The size check keeps the subtraction from running below zero. It takes the whole
    // log, so entries of other calls are lost too.
    Log Only(const std::string& what) {
        Log out;
        for (const std::string& s : Take())
            if (s.size() > what.size() && s.compare(s.size() - what.size(), what.size(), what) == 0)
                out.push_back(s.substr(0, s.size() - what.size() - 1));
        return out;
    }

    // Declared first and so destroyed last: the windows below hold a pointer to it. The stack in
    // turn outlives the windows, which leave it when they are destroyed.
    Log log;
    InterfaceControllerClass stack;
    ProbeWindow a{"A", &log}, b{"B", &log}, c{"C", &log}, d{"D", &log};
};

TEST_F(WindowStack, ControllerIsTheSingletonInBothLists) {
    EXPECT_EQ(TheInterfaceController, &stack);
    // Both base classes have a Priority and a Name, so each call must say which one it means. The
    // cursor's render priority is one higher, 10001, which puts it after the windows.
    EXPECT_EQ(stack.Renderable::Priority(), 10000);
    EXPECT_STREQ(stack.Renderable::Name(), "InterfaceController");
    EXPECT_EQ(stack.Updateable::Priority(), 0);
    EXPECT_EQ(stack.Query(), 0);
}

TEST_F(WindowStack, CursorHidesTheSystemCursorForItsLifetime) {
    {
        MouseCursorClass cursor;
        EXPECT_FALSE(input::SystemCursorShown());
    }
    EXPECT_TRUE(input::SystemCursorShown());
}

TEST_F(WindowStack, CursorWithoutItsPictureIsNeitherMovedNorDrawn) {
    MouseCursorClass cursor;
    EXPECT_EQ(TheMouseCursor, &cursor);
    EXPECT_EQ(cursor.Renderable::Priority(), 10001);
    EXPECT_STREQ(cursor.Updateable::Name(), "MouseCursorClass");
    EXPECT_TRUE(cursor.hidden);
    EXPECT_EQ(cursor.Width(), 0);  // no picture in this installation
    EXPECT_EQ(cursor.Height(), 0);
    // Clears the hidden flag, so that the absent picture is the only thing left to stop Update and
    // Render.
    cursor.hidden = 0;
    cursor.Update(0.1f);
    cursor.Render();
}

TEST_F(WindowStack, PushOpensUnlessOpenThenResetsAndMarksOnStack) {
    stack.PushWindow(&a, 0);
    EXPECT_EQ(Take(), (Log{"A:open", "A:reset", "A:push"}));
    EXPECT_TRUE(a.IsOnStack());
    stack.PopWindow();
    // The window leaves the stack before it is closed, so its pop handler still runs on an open
    // window.
    EXPECT_EQ(Take(), (Log{"A:pop", "A:close"}));
    EXPECT_FALSE(a.IsOnStack());
    EXPECT_FALSE(a.IsOpen());

    // Already open, so the push skips the open call but still resets the window.
    b.SetOpen(true);
    stack.PushWindow(&b, 7);
    EXPECT_EQ(Take(), (Log{"B:reset", "B:push"}));
    // The second argument of PushWindow stays with the window as its tag until the window is
    // removed, which sets it back to 0.
    EXPECT_EQ(b.GetTag(), 7);
    EXPECT_TRUE(stack.RemoveWindow(&b));
    EXPECT_EQ(b.GetTag(), 0);
    EXPECT_FALSE(stack.RemoveWindow(&b));
    stack.PushWindow(nullptr, 0);
    stack.PopWindow();  // empty: nothing
    EXPECT_EQ(stack.GetWindowCount(), 0);
}

TEST_F(WindowStack, WindowWithoutOnTopFlagGoesBelowTheOnTopRun) {
    b.SetFlags(QV_UI::WindowOnTop);
    c.SetFlags(QV_UI::WindowOnTop);
    stack.PushWindow(&a);
    stack.PushWindow(&b);
    stack.PushWindow(&c);
    // The stack is c, b, a from the top. Without the flag, d passes the run of c and b and lands
    // right above a, at index 2.
    stack.PushWindow(&d);
    EXPECT_EQ(Stack(), (std::vector<GameWindowClass*>{&c, &b, &d, &a}));
    Take();
    stack.Render();
    // Drawing runs from the bottom up, so that upper windows cover lower ones: the reverse of the
    // stack order.
    EXPECT_EQ(Only("render"), (Log{"A", "D", "B", "C"}));
    // An on-top window goes to the very top.
    ProbeWindow e{"E", &log, QV_UI::WindowOnTop};
    // e is local to the test and dies while it is on the stack; its destructor takes it off.
    stack.PushWindow(&e);
    EXPECT_EQ(stack.GetWindow(0), &e);
}

TEST_F(WindowStack, WindowsBelowAModalWindowAreDrawnButNotUpdated) {
    b.SetFlags(QV_UI::WindowModal);
    stack.PushWindow(&a);
    stack.PushWindow(&b);
    stack.PushWindow(&c);
    Take();
    stack.Update(0.1f);
    // The modal window itself is still updated; the pass ends after it, so only a is left out.
    EXPECT_EQ(Only("update"), (Log{"C", "B"}));
    stack.Render();
    EXPECT_EQ(Only("render"), (Log{"A", "B", "C"}));
    // Frozen: a close request of the window below is not acted on.
    a.RequestClose();
    stack.Update(0.1f);
    EXPECT_EQ(stack.GetWindowCount(), 3);
}

TEST_F(WindowStack, CloseRequestedOutsideThePassWaitsForTheNextUpdate) {
    stack.PushWindow(&a);
    // Outside an update pass this only marks the window; the stack acts on the mark when its next
    // update reaches the window.
    a.RequestClose();
    EXPECT_TRUE(a.IsOnStack());
    stack.Update(0.1f);
    EXPECT_FALSE(a.IsOnStack());
    EXPECT_EQ(stack.GetWindowCount(), 0);
}

TEST_F(WindowStack, WindowClosingItselfInTheUpdatePassLeavesAtOnce) {
    stack.PushWindow(&a);
    stack.PushWindow(&b);
    stack.PushWindow(&c);
    b.onUpdate = [&] { b.RequestClose(); };
    Take();
    stack.Update(0.1f);
    // The pop and close come between B's update and A's: the stack acts on the request as soon as
    // the window's own update returns, then goes on with the window below.
    EXPECT_EQ(Take(), (Log{"C:update", "B:update", "B:pop", "B:close", "A:update"}));
    EXPECT_EQ(Stack(), (std::vector<GameWindowClass*>{&c, &a}));
}

// Every way a window can change the stack from its own update: the pass
// visits each window still on the stack that it has not reached yet, once,
// and never touches a freed entry (the sanitizers watch this test).
TEST_F(WindowStack, RemovalsDuringTheUpdatePassLeaveThePassSound) {
    struct Case {
        const char* what;
        std::function<void(WindowStack&)> act;  // run from B's update
        Log updated;
        // Windows on the stack after the pass. A window popped and pushed again counts here, so
        // "pop then push" leaves 4.
        int left;
    } cases[] = {
        {"next below", [](WindowStack& t) { t.stack.RemoveWindow(&t.a); }, {"C", "B", "D"}, 3},
        {"two below", [](WindowStack& t) { t.stack.RemoveWindow(&t.a); t.stack.RemoveWindow(&t.d); }, {"C", "B"}, 2},
        {"above", [](WindowStack& t) { t.stack.RemoveWindow(&t.c); }, {"C", "B", "A", "D"}, 3},
        {"itself", [](WindowStack& t) { t.stack.RemoveWindow(&t.b); }, {"C", "B", "A", "D"}, 3},
        {"itself and next", [](WindowStack& t) { t.stack.RemoveWindow(&t.b); t.stack.RemoveWindow(&t.a); }, {"C", "B", "D"}, 2},
        {"everything", [](WindowStack& t) { t.stack.CloseAllWindows(); }, {"C", "B"}, 0},
        {"pop then push", [](WindowStack& t) { t.stack.PopWindow(); t.stack.PushWindow(&t.c); }, {"C", "B", "A", "D"}, 4},
        {"itself, pushed again", [](WindowStack& t) { t.b.RequestClose(); t.stack.PushWindow(&t.b); }, {"C", "B", "A", "D"}, 4},
    };
    for (Case& k : cases) {
        SCOPED_TRACE(k.what);
        stack.CloseAllWindows();
        // The callback left on b refers to a local of the previous loop pass, so it is dropped
        // before the stack is used again.
        for (ProbeWindow* w : {&a, &b, &c, &d}) w->onUpdate = nullptr;
        // From the top the stack becomes c, b, a, d. When b acts, c has been visited and a and d
        // have not. Removing a therefore gives C, B, D with 3 windows left, while c popped and
        // pushed again is above the pass and is not updated twice.
        stack.PushWindow(&d);
        stack.PushWindow(&a);
        stack.PushWindow(&b);
        stack.PushWindow(&c);
        bool once = false;
        b.onUpdate = [&] {
            // The action runs a single time. Should the pass wrongly visit b again, this shows as
            // a second B in the log and not as a second change to the stack.
            if (!once) k.act(*this);
            once = true;
        };
        Take();
        stack.Update(0.1f);
        EXPECT_EQ(Only("update"), k.updated);
        EXPECT_EQ(stack.GetWindowCount(), k.left);
    }
}

TEST_F(WindowStack, RemovalsDuringTheInputPassLeaveItSound) {
    stack.PushWindow(&a);
    stack.PushWindow(&b);
    stack.PushWindow(&c);
    // Returning false means the input was not taken, so the pass goes on. It must skip b, which
    // was removed before its turn, and still reach a.
    c.onInput = [&] {
        stack.RemoveWindow(&b);
        return false;
    };
    Take();
    EXPECT_FALSE(stack.HandleInput(0.1f));
    EXPECT_EQ(Only("input"), (Log{"C", "A"}));
}

TEST_F(WindowStack, InputGoesDownUntilAWindowTakesOrStopsIt) {
    stack.PushWindow(&a);
    stack.PushWindow(&b);
    Take();
    EXPECT_FALSE(stack.HandleInput(0.1f));
    EXPECT_EQ(Only("input"), (Log{"B", "A"}));

    // The flag ends the pass after b, but the result stays false: true is returned only when a
    // window took the input. A modal window below behaves the same way.
    b.SetFlags(QV_UI::WindowStopsInput);
    EXPECT_FALSE(stack.HandleInput(0.1f));
    EXPECT_EQ(Only("input"), (Log{"B"}));

    b.SetFlags(QV_UI::WindowModal);
    EXPECT_FALSE(stack.HandleInput(0.1f));
    EXPECT_EQ(Only("input"), (Log{"B"}));

    // With no flags set, the return value of b's handler alone ends the pass.
    b.SetFlags(0);
    b.onInput = [] { return true; };
    EXPECT_TRUE(stack.HandleInput(0.1f));
    EXPECT_EQ(Only("input"), (Log{"B"}));

    stack.CloseAllWindows();
    EXPECT_FALSE(stack.HandleInput(0.1f));
}

// The session ends, told once, under a modal window (the box that said so):
// the windows that leave with it are held until that window goes, then get
// no input and no update of their own (only the base's: their fade) until
// every window is closed and the next screen pushed, at their first update
// or half a second after their fade-out began. Without a window that
// leaves, nothing happens.
TEST_F(WindowStack, AnEndedSessionLeadsItsWindowsToTheNextScreenAtOnceOrAfterTheirFadeOut) {
    using Exit = QV_UI::SessionExit;
    struct Case {
        Exit exit;
        // A fade-out needs four: three updates make 0.45 s, short of the half second, and four
        // make 0.60 s. The updates made under the modal window do not count towards it.
        int updates;  // of 0.15 s once the modal window has gone
    } cases[] = {{Exit::Stays, 0}, {Exit::AtOnce, 1}, {Exit::FadesOut, 4}};
    for (const Case& k : cases) {
        SCOPED_TRACE(static_cast<int>(k.exit));
        const bool leaves = k.exit != Exit::Stays;
        a.sessionExit = k.exit;
        stack.PushWindow(&a);
        stack.PushWindow(&b);
        // Gets a and b past their first update after the push, which a fade does not count, before
        // the modal window freezes them.
        stack.Update(0.15f);
        c.SetFlags(QV_UI::WindowModal);
        stack.PushWindow(&c);
        Take();
        stack.EndSession(&d);
        // All three windows are told, from the top down, also those below the modal one.
        EXPECT_EQ(Only("end"), (Log{"C", "B", "A"}));
        // Told again: the same end.
        stack.EndSession(&a);
        // Once a window is leaving, a second call is ignored, so d and not a remains the next
        // screen. If no window leaves, no end is kept and the three windows are told again.
        EXPECT_EQ(Only("end").size(), leaves ? 0u : 3u);
        EXPECT_EQ(a.IsFading(), k.exit == Exit::FadesOut);
        EXPECT_EQ(stack.LeavesWithSession(&a), leaves);
        EXPECT_FALSE(stack.LeavesWithSession(&b));
        // 1.5 s, well past the half second, and still the stack must not change while the modal
        // window is there.
        for (int i = 0; i < 10; ++i) stack.Update(0.15f);
        EXPECT_EQ(Stack(), (std::vector<GameWindowClass*>{&c, &b, &a}));
        stack.RemoveWindow(&c);
        Take();
        stack.HandleInput(0.15f);
        // Only the leaving window loses its input. b stays in use until the next screen replaces
        // the whole stack.
        EXPECT_EQ(Only("input"), leaves ? (Log{"B"}) : (Log{"B", "A"}));
        int updates = 0;
        while (updates < 10 && !d.IsOnStack()) ++updates, stack.Update(0.15f);
        const Log updated = Only("update");
        // If a stays, d is not pushed, so the loop runs to its limit of 10 and a is updated each
        // time.
        EXPECT_EQ(std::count(updated.begin(), updated.end(), "A"), leaves ? 0 : 10);
        if (leaves) {
            EXPECT_EQ(updates, k.updates);
            EXPECT_EQ(Stack(), (std::vector<GameWindowClass*>{&d}));
            EXPECT_FALSE(stack.LeavesWithSession(&a));
        } else {
            EXPECT_EQ(Stack(), (std::vector<GameWindowClass*>{&b, &a}));
        }
        stack.CloseAllWindows();
    }
}

TEST_F(WindowStack, KeepGadgetsWindowSurvivesLeavingTheStack) {
    // The last argument makes the window keep its gadgets: removal leaves it open with them, and
    // the next push finds it open and only resets it.
    ProbeWindow keep{"K", &log, 0, true};
    stack.PushWindow(&keep);
    keep.AddGadget(new QV_UI::Gadget);
    stack.RemoveWindow(&keep);
    EXPECT_TRUE(keep.IsOpen());
    EXPECT_NE(keep.GetGadget(0), nullptr);
    Take();
    stack.PushWindow(&keep);
    EXPECT_EQ(Take(), (Log{"K:reset", "K:push"}));
}

TEST_F(WindowStack, DestroyedWindowLeavesTheStack) {
    {
        // Destroyed at the end of the block while it lies on top of a. The stack must not keep a
        // pointer to it.
        ProbeWindow temporary{"T", nullptr};
        stack.PushWindow(&a);
        stack.PushWindow(&temporary);
    }
    EXPECT_EQ(Stack(), (std::vector<GameWindowClass*>{&a}));
}

// The frame's rows left open by the windows: an opaque background across
// the whole width along the top or bottom edge hides its rows, nothing
// else does.
TEST_F(WindowStack, OpenRowsAreThoseNoOpaqueEdgeBandHides) {
    using namespace test_pictures;
    // Declared before the installation that points to it, so it is destroyed after it.
    gfx::RecordingDevice device;
    ScratchInstall install{&device};
    WriteBmp(install.File("menus/band.bmp"), 1024, 150, Solid(0x336699));
    struct Case {
        const char* what;
        int32_t flags;
        QV_Util::PixelRect where;
        // The rows expected to stay open out of 0 to 768. A band from 619 to the bottom edge moves
        // bottom up to 619, and one from the top edge to 150 moves top down to 150. A band from
        // 300 to 450 touches neither edge, so both stay.
        int32_t top, bottom;
    } cases[] = {
        {"a strip along the bottom", 0, {0, 619, 1024, 768}, 0, 619},
        {"a band along the top", 0, {0, 0, 1024, 150}, 150, 768},
        {"narrower than the frame", 0, {1, 619, 1024, 768}, 0, 768},
        {"black see-through", QV_Util::TextureColourKey, {0, 619, 1024, 768}, 0, 768},
        {"away from the edges", 0, {0, 300, 1024, 450}, 0, 768},
    };
    for (const Case& c : cases) {
        QV_Util::Bitmap* band = QV_UI::LoadBitmap("band.bmp", c.flags);
        ASSERT_NE(band, nullptr) << c.what;
        // The rectangle set here decides the rows, not the size of the picture, which is the same
        // for all cases.
        QV_UI::PlaceBitmap(*band, QV_UI::Rect{c.where.left, c.where.top, c.where.right, c.where.bottom});
        b.SetBitmap(0, band);
        stack.PushWindow(&a);
        stack.PushWindow(&b);
        // OpenRows narrows the range it is given, so each case starts again from the full frame.
        int32_t top = 0, bottom = 768;
        stack.OpenRows(top, bottom);
        EXPECT_EQ(top, c.top) << c.what;
        EXPECT_EQ(bottom, c.bottom) << c.what;
        stack.CloseAllWindows();
        // b belongs to the fixture and outlives the local device and installation, so the band is
        // dropped while both still exist.
        b.SetBitmap(0, nullptr);
    }
}

TEST_F(WindowStack, ShutdownClosesEveryWindow) {
    stack.PushWindow(&a);
    stack.PushWindow(&b);
    stack.ShowFirstScreen(&c);
    // The fade bitmap is reached through a static call, so it belongs to no single window. It
    // exists once the first screen is shown, and Shutdown lets it go along with the windows.
    EXPECT_NE(GameWindowClass::GetFadeBitmap(), nullptr);
    EXPECT_EQ(stack.GetWindow(0), &c);
    stack.Shutdown();
    EXPECT_EQ(stack.GetWindowCount(), 0);
    EXPECT_EQ(GameWindowClass::GetFadeBitmap(), nullptr);
    EXPECT_FALSE(a.IsOpen());
}

}  // namespace
