// The window base: the input pass over gadgets, focus, fades, the list.
#include <gtest/gtest.h>

#include <memory>

#include "core/bitmap.h"
#include "tests/shell/input_fixture.h"
#include "tests/ui/probe_window.h"
#include "ui/interface_controller.h"
#include "ui/text_edit.h"

namespace {

namespace inject = input::test;
using QV_UI::Gadget;

// Counts the focus changes it is told of.
class FocusProbe : public Gadget {
public:
    FocusProbe(int l, int t, int r, int b) { SetRectLTRB(l, t, r, b); }
    void GainFocus() override {
        ++gains;
        Gadget::GainFocus();
    }
    void LoseFocus() override {
        ++losses;
        Gadget::LoseFocus();
    }
    void KeyInput(const QV_Util::String& typed) override { text += typed; }
    int gains = 0, losses = 0;
    QV_Util::String text;
};

class Window : public InputFixture {
protected:
    void SetUp() override {
        InputFixture::SetUp();
        // Entries 1 and 2 stay empty: every pass skips them.
        window.AddGadget(first = new FocusProbe(10, 10, 50, 50));
        window.SetGadget(second = new FocusProbe(30, 30, 70, 70), 3);
    }
    // One tick of the window's input: devices polled, the pass, tables cleared.
    void Pass() {
        Poll();
        window.HandleInput(kTick);
        EndTick();
    }
    void ClickAt(int x, int y) {
        MoveTo(x, y);
        inject::PressButton(0);
        Pass();
        inject::ReleaseButton(0);
        Pass();
    }

    ProbeWindow window{"W", nullptr};
    FocusProbe* first = nullptr;
    FocusProbe* second = nullptr;
};

TEST_F(Window, OverlappingGadgetsAreBothClickedAndTheLaterTakesTheFocus) {
    ClickAt(40, 40);
    EXPECT_TRUE(first->WasLeftClicked());
    EXPECT_TRUE(second->WasLeftClicked());
    EXPECT_EQ(window.GetFocus(), second);
    EXPECT_EQ(second->gains, 1);

    // Clicking the focus gadget again sends no focus events.
    ClickAt(60, 60);
    EXPECT_TRUE(second->WasLeftClicked());
    EXPECT_EQ(second->gains, 1);
    EXPECT_EQ(second->losses, 0);

    // The next pass clears the flags.
    Pass();
    EXPECT_FALSE(second->WasLeftClicked());

    ClickAt(15, 15);
    EXPECT_EQ(window.GetFocus(), first);
    EXPECT_EQ(second->losses, 1);
    EXPECT_EQ(first->gains, 1);
}

TEST_F(Window, LockedFocusStaysWhileClicksStillCount) {
    window.SetFocus(first);
    window.LockFocus();
    ClickAt(60, 60);
    EXPECT_TRUE(second->WasLeftClicked());
    EXPECT_EQ(window.GetFocus(), first);
    EXPECT_EQ(second->gains, 0);
    window.SetBitmap(0, new QV_Util::Bitmap(QV_Util::String("backdrop.bmp")));
    EXPECT_NE(window.GetBitmap(0), nullptr);
    window.Close();
    EXPECT_EQ(window.GetBitmap(0), nullptr);
    EXPECT_FALSE(window.IsFocusLocked());
    EXPECT_EQ(window.GetFocus(), nullptr);
    EXPECT_EQ(window.GetGadgetCount(), 0);
}

TEST_F(Window, RightClickDoesNotMoveTheFocus) {
    MoveTo(40, 40);
    inject::PressButton(1);
    Pass();
    inject::ReleaseButton(1);
    Pass();
    EXPECT_TRUE(first->WasRightClicked());
    EXPECT_TRUE(second->WasRightClicked());
    EXPECT_EQ(window.GetFocus(), nullptr);
}

// A touchpad tap: press and release between two polls. The press goes out
// in that pass and the release in the next, so the gadgets see the click.
TEST_F(Window, PressAndReleaseInsideOneTickAreAClick) {
    for (int button : {0, 1}) {
        SCOPED_TRACE(button);
        MoveTo(60, 60);
        inject::PressButton(button);
        inject::ReleaseButton(button);
        Pass();
        EXPECT_FALSE(second->WasLeftClicked() || second->WasRightClicked());
        Pass();
        EXPECT_EQ(second->WasLeftClicked(), button == 0);
        EXPECT_EQ(second->WasRightClicked(), button == 1);
        EXPECT_FALSE(first->WasLeftClicked() || first->WasRightClicked());
        Pass();
        EXPECT_FALSE(second->WasLeftClicked() || second->WasRightClicked());
    }
    EXPECT_EQ(window.GetFocus(), second);
}

// Two taps in two ticks in a row, and a release and a new press inside one
// tick while the button was held: every click counts.
TEST_F(Window, EveryQuickClickCounts) {
    MoveTo(60, 60);
    int clicks = 0;
    auto pass = [&] {
        Pass();
        clicks += second->WasLeftClicked();
    };
    inject::PressButton(0);
    inject::ReleaseButton(0);
    pass();
    inject::PressButton(0);
    inject::ReleaseButton(0);
    pass();
    pass();
    pass();
    EXPECT_EQ(clicks, 2);

    inject::PressButton(0);
    pass();
    inject::ReleaseButton(0);
    inject::PressButton(0);
    pass();
    inject::ReleaseButton(0);
    pass();
    pass();
    EXPECT_EQ(clicks, 4);
}

TEST_F(Window, FirstPassSendsTheMousePositionEvenWithoutAMove) {
    MoveTo(20, 20);
    Poll();
    EndTick();
    window.Reset();
    Pass();
    EXPECT_TRUE(first->IsMouseOver());
}

TEST_F(Window, TypedTextGoesToTheFocusGadgetOnly) {
    window.SetFocus(second);
    inject::PressKey(input::key::A);
    inject::ReleaseKey(input::key::A);
    Pass();
    EXPECT_EQ(second->text, QV_Util::String("a"));
    EXPECT_TRUE(first->text.Empty());
    Pass();  // no key this tick: nothing sent
    EXPECT_EQ(second->text, QV_Util::String("a"));
}

TEST_F(Window, SetGadgetGrowsTheListWithEmptyEntries) {
    ProbeWindow w{"X", nullptr};
    Gadget* g = new Gadget;
    w.SetGadget(g, 7);
    EXPECT_EQ(w.GetGadgetCount(), 8);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(w.GetGadget(i), nullptr);
    EXPECT_EQ(w.GetGadget(7), g);
    EXPECT_EQ(w.GetGadget(8), nullptr);
    EXPECT_EQ(g->GetRefCount(), 1);
    w.AddGadget(nullptr);
    EXPECT_EQ(w.GetGadgetCount(), 8);
    w.SetGadget(nullptr, 7);
    EXPECT_EQ(w.GetGadget(7), nullptr);
}

class Fades : public ::testing::Test {
protected:
    InterfaceControllerClass stack;
    MouseCursorClass cursor;
    ProbeWindow window{"F", nullptr, QV_UI::WindowShowsCursor};
};

TEST_F(Fades, FadeFromBlackSkipsTheFirstUpdateThenFallsToZero) {
    stack.PushWindow(&window);
    EXPECT_FALSE(cursor.hidden);  // shown by the window's open
    window.StartFade(0, 0.5f);
    EXPECT_TRUE(cursor.hidden);
    EXPECT_FLOAT_EQ(window.GetFadeAlpha(), 1.0f);

    stack.Update(0.125f);  // the first update after the push
    EXPECT_FLOAT_EQ(window.GetFadeAlpha(), 1.0f);
    for (float alpha : {0.75f, 0.5f, 0.25f}) {
        stack.Update(0.125f);
        EXPECT_FLOAT_EQ(window.GetFadeAlpha(), alpha);
        EXPECT_TRUE(window.IsFading());
        EXPECT_TRUE(cursor.hidden);
    }
    stack.Update(0.125f);
    EXPECT_FLOAT_EQ(window.GetFadeAlpha(), 0.0f);
    EXPECT_FALSE(window.IsFading());
    EXPECT_FALSE(cursor.hidden);
    stack.Update(0.125f);
    EXPECT_FLOAT_EQ(window.GetFadeAlpha(), 0.0f);
}

TEST_F(Fades, FinishedFadeToBlackStaysBlack) {
    stack.PushWindow(&window);
    stack.Update(0.1f);
    window.StartFade(1, 0.25f);
    EXPECT_FLOAT_EQ(window.GetFadeAlpha(), 0.0f);
    stack.Update(0.2f);
    EXPECT_NEAR(window.GetFadeAlpha(), 0.8f, 1e-6);
    stack.Update(0.2f);  // overshoots: stops at exactly 0 left
    EXPECT_FLOAT_EQ(window.GetFadeAlpha(), 1.0f);
    stack.Update(0.2f);
    EXPECT_TRUE(window.IsFading());
    EXPECT_FLOAT_EQ(window.GetFadeAlpha(), 1.0f);
    EXPECT_TRUE(cursor.hidden);  // only a fade from black shows it again
}

}  // namespace
