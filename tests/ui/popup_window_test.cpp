// The popup base: built at each opening, all input taken, and the leave at
// the update pass after the answer (or once a hold ends).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/bitmap.h"
#include "tests/ui/probe_window.h"
#include "ui/interface_controller.h"
#include "ui/popup_window.h"

namespace {

class ProbePopup : public PopupWindow {
public:
    ProbePopup() : PopupWindow(false) {}
    using PopupWindow::Answer;
    int32_t GetAnswer() const { return answer_; }

    int builds = 0;
    bool hold = false;

private:
    void Build() override {
        ++builds;
        // The rectangle runs left, top, right, bottom: the opening test reads 10 back as left and
        // 70 as bottom.
        SetPanel("Common\\Probe.bmp", {10, 20, 110, 70});
        SetGadget(MakeButton({30, 40, 48, 59}), 0);
    }
    // Read through a plain field, so a test can end the hold between two update passes.
    bool HoldsAfterAnswer() const override { return hold; }
};

class Popup : public ::testing::Test {
public:
    bool OnStack(const GameWindowClass& window) const {
        // Compares addresses, so only this very window counts, not another of the same type.
        for (int i = 0; i < stack.GetWindowCount(); ++i)
            if (stack.GetWindow(i) == &window) return true;
        return false;
    }

    std::vector<std::string> log;
    InterfaceControllerClass stack;
    // Keeps a pointer to log, which is therefore declared first and destroyed later.
    ProbeWindow below{"below", &log};
    ProbePopup popup;
};

TEST_F(Popup, ItShowsTheCursorTakesAllInputAndIsBuiltOnceEachOpening) {
    EXPECT_EQ(popup.GetFlags(), 0x11u);
    stack.PushWindow(&below, 0);
    stack.PushWindow(&popup, 0);
    EXPECT_EQ(popup.builds, 1);
    ASSERT_NE(popup.GetBitmap(0), nullptr);
    EXPECT_EQ(popup.GetBitmap(0)->destRect.left, 10);
    EXPECT_EQ(popup.GetBitmap(0)->destRect.bottom, 70);
    ASSERT_NE(popup.GetGadget(0), nullptr);
    EXPECT_EQ(popup.GetGadget(0)->GetClickSound(), QV_Util::String("ClickD.wav"));
    // A second Open on a window already open must not build again, so the count stays 1.
    popup.Open();
    EXPECT_EQ(popup.builds, 1);

    // Drops what the pushes logged; after this, a "below:input" entry would mean the popup let
    // input through to the window under it.
    log.clear();
    stack.HandleInput(0.1f);
    EXPECT_EQ(log, std::vector<std::string>{});

    // The window stack closes it on the way off; the next push builds anew
    // with no answer.
    popup.Answer(0);
    stack.RemoveWindow(&popup);
    EXPECT_FALSE(popup.IsOpen());
    EXPECT_EQ(popup.GetBitmap(0), nullptr);
    stack.PushWindow(&popup, 0);
    EXPECT_EQ(popup.builds, 2);
    EXPECT_EQ(popup.GetAnswer(), -1);
}

TEST_F(Popup, AnAnswerLeavesAtTheNextUpdatePassAndAHeldAnswerWhenTheHoldEnds) {
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "held" : "not held");
        stack.PushWindow(&below, 0);
        stack.PushWindow(&popup, 0);
        // Two passes with no answer given show that updating alone does not make the popup leave.
        stack.Update(0.05f);
        stack.Update(0.05f);
        EXPECT_TRUE(OnStack(popup));
        popup.hold = held;
        popup.Answer(1);
        EXPECT_TRUE(OnStack(popup));
        stack.Update(0.05f);
        // The held round has already had one pass since the answer; a further 2 seconds must not
        // release it either, so elapsed time does not end a hold. Once hold is false, the next
        // pass takes the popup off.
        if (held) {
            stack.Update(2.0f);
            EXPECT_TRUE(OnStack(popup));
            popup.hold = false;
            stack.Update(0.05f);
        }
        EXPECT_FALSE(OnStack(popup));
        EXPECT_TRUE(OnStack(below));
        // Both rounds share one fixture, so the stack is emptied before the next round pushes the
        // same windows again.
        stack.CloseAllWindows();
    }
}

}  // namespace
