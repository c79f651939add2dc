// The message window over the fake devices: its pictures and buttons by
// mode, the one-box rule, the clicks and callbacks, the cursor, and the
// windows below it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/bitmap.h"
#include "core/util_library.h"
#include "screens/main_menu_screen.h"
#include "screens/message_box_screen.h"
#include "tests/screens/screens_rig.h"
#include "tests/ui/probe_window.h"
#include "ui/drawing.h"
#include "ui/text_edit.h"

namespace {

namespace inject = input::test;

// The button's spot, both buttons'.
constexpr int kButtonX = 512, kButtonY = 437;

// File-scope counters, because the box takes plain functions as its callbacks and these have
// nowhere else to leave a result; SetUp zeroes them so that no test sees another's clicks.
int g_ok = 0, g_cancel = 0;
bool g_openInCallback = false;
// Also notes whether the box still counts as open at the moment the callback runs, which can't be
// observed from outside once the click is over.
void CountOk() {
    ++g_ok;
    g_openInCallback = MessageBoxScreen::IsOpen();
}
void CountCancel() { ++g_cancel; }
// Counts in g_ok as CountOk does, then asks for a second box while the first is still up.
void ShowAnother() {
    ++g_ok;
    MessageBoxScreen::Show("from the callback", MessageBoxScreen::OkButton, nullptr, nullptr);
}

std::vector<QV_UI::DrawnText> g_texts;
void RecordText(const QV_UI::DrawnText& drawn) { g_texts.push_back(drawn); }

class MessageBoxTest : public ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        g_ok = g_cancel = 0;
        g_openInCallback = false;
        g_texts.clear();
    }
    void TearDown() override {
        // Detached before the rig is torn down, so that nothing drawn later lands in g_texts.
        QV_UI::SetTextRecorder(nullptr);
        ScreensTest::TearDown();
    }
    // Each request is shown by this one window object, so the tests can look at the same window
    // before, during and after a box.
    MessageBoxWindow& Box() { return MessageBoxWindow::Get(); }
};

// Runs each mode through show, click and close. Mode 3 is expected to look and act just like mode
// 1: the same picture, the OK button alone and one OK callback.
TEST_F(MessageBoxTest, EachModeShowsItsPictureAndButtonAndOnlyThatButtonsCallbackRuns) {
    struct Case {
        int mode;
        const char* picture;
        bool ok, cancel;   // the buttons there
        int oks, cancels;  // callbacks run by a click on the buttons' spot
    } cases[] = {
        {0, "Common\\Plain_Window_QOVA.bmp", false, false, 0, 0},
        {1, "Common\\OK_Window_QOVA.bmp", true, false, 1, 0},
        {2, "Common\\Cancel_Window_QOVA.bmp", false, true, 0, 1},
        {3, "Common\\OK_Window_QOVA.bmp", true, false, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // Reset for each case, so the expected counts are per click and not running totals.
        g_ok = g_cancel = 0;
        MessageBoxScreen::Show("Text", c.mode, CountOk, CountCancel);
        ASSERT_TRUE(MessageBoxScreen::IsOpen());
        EXPECT_EQ(Box().GetFlags() & 0x0F, 0x01u);
        QV_Util::Bitmap* panel = Box().GetBitmap(0);
        ASSERT_NE(panel, nullptr);
        EXPECT_TRUE(panel->loaded) << "the installation has the picture";
        EXPECT_EQ(panel->fileName, QV_Util::String(c.picture));
        EXPECT_EQ(panel->destRect.left, 387);
        EXPECT_EQ(panel->destRect.top, 309);
        // Gadget 1 is the OK button and gadget 2 the cancel button. Both exist in every mode, and
        // the mode only decides which is shown and enabled.
        for (int index : {1, 2}) {
            const bool there = index == 1 ? c.ok : c.cancel;
            QV_UI::Gadget* button = Box().GetGadget(index);
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->IsHidden(), !there) << index;
            EXPECT_EQ(button->IsEnabled(), there) << index;
            // The two buttons share one rectangle, and the click at 512, 437 falls inside it. One
            // click therefore tests both: the hidden button must not answer in place of the shown
            // one.
            EXPECT_EQ(button->GetRect(), (QV_UI::Rect{503, 428, 521, 447})) << index;
        }
        Click(kButtonX, kButtonY);
        EXPECT_EQ(g_ok, c.oks);
        EXPECT_EQ(g_cancel, c.cancels);
        // A button box has gone by now; a box without one stays.
        EXPECT_EQ(MessageBoxScreen::IsOpen(), c.mode == 0);
        // Needed for mode 0, whose box outlives the click; for the other modes it closes a box
        // that has already gone, which must do no harm.
        MessageBoxScreen::Close();
        EXPECT_FALSE(MessageBoxScreen::IsOpen());
    }
    EXPECT_EQ(Lines()[0], "message 0 Text");
    // At index 3 and not 1, since two other lines are logged between the first request and the
    // second.
    EXPECT_EQ(Lines()[3], "message 1 Text");
}

TEST_F(MessageBoxTest, ABoxWithoutAButtonHidesTheCursorUntilItLeavesHoweverItLeaves) {
    cursor->hidden = 0;
    MessageBoxScreen::Show("Wait", MessageBoxScreen::NoButton, nullptr, nullptr);
    EXPECT_EQ(cursor->hidden, 1);
    Tick();
    EXPECT_EQ(cursor->hidden, 1);
    MessageBoxScreen::Close();
    EXPECT_EQ(cursor->hidden, 0);

    MessageBoxScreen::Show("Wait", MessageBoxScreen::NoButton, nullptr, nullptr);
    EXPECT_EQ(cursor->hidden, 1);
    // The box is taken away by the stack here, without a call to Close, and the cursor must still
    // come back.
    stack->CloseAllWindows();
    EXPECT_FALSE(MessageBoxScreen::IsOpen());
    EXPECT_EQ(cursor->hidden, 0);

    // A box with a button shows it.
    cursor->hidden = 1;
    MessageBoxScreen::Show("Ok?", MessageBoxScreen::OkButton, nullptr, nullptr);
    EXPECT_EQ(cursor->hidden, 0);
}

TEST_F(MessageBoxTest, TheFirstOfTwoRequestsStaysAndACloseMakesRoomAtOnce) {
    MessageBoxScreen::Show("first", MessageBoxScreen::OkButton, CountOk, nullptr);
    MessageBoxScreen::Show("second", MessageBoxScreen::CancelButton, nullptr, CountCancel);
    EXPECT_EQ(MessageBoxScreen::GetText(), "first");
    EXPECT_EQ(MessageBoxScreen::GetMode(), MessageBoxScreen::OkButton);
    EXPECT_EQ(MessageBoxScreen::GetOnOk(), &CountOk);
    EXPECT_EQ(MessageBoxScreen::GetOnCancel(), nullptr);
    EXPECT_EQ(stack->GetWindowCount(), 1);

    MessageBoxScreen::Close();
    // No tick lies between the close and this request, so the room must be free as soon as Close
    // returns.
    MessageBoxScreen::Show("third", MessageBoxScreen::CancelButton, nullptr, CountCancel);
    EXPECT_TRUE(MessageBoxScreen::IsOpen());
    EXPECT_EQ(MessageBoxScreen::GetText(), "third");
    EXPECT_EQ(MessageBoxScreen::GetOnCancel(), &CountCancel);
    EXPECT_EQ(stack->GetWindowCount(), 1);
    // A dropped request is logged too, with its text but without its mode.
    EXPECT_EQ(Lines(), (std::vector<std::string>{"message 1 first", "message dropped second", "message 2 third"}));
}

TEST_F(MessageBoxTest, TheCallbackRunsOnceWhileTheBoxIsUpAndTheBoxLeavesWithinTwoUpdates) {
    MessageBoxScreen::Show("Go", MessageBoxScreen::OkButton, CountOk, nullptr);
    inject::MoveCursor(kButtonX, kButtonY);
    Tick();
    // The click's press and release, then a second click in the same
    // tick's input pass before any update.
    const auto inputPass = [&](void (*act)(int)) {
        act(0);
        devices->Update(kTick);
        // Only input is handled here and the stack is never updated, so the box stays up between
        // the two clicks. The result is kept until the tables have been updated as well.
        const bool taken = stack->HandleInput(kTick);
        tables->Update(kTick);
        return taken;
    };
    inputPass(inject::PressButton);
    EXPECT_TRUE(inputPass(inject::ReleaseButton));
    EXPECT_EQ(g_ok, 1);
    EXPECT_TRUE(g_openInCallback);
    // The index of the OK gadget, remembered after the release; the second click below finds the
    // box still up and must not run the callback again.
    EXPECT_EQ(Box().GetPressedButton(), 1);
    inputPass(inject::PressButton);
    inputPass(inject::ReleaseButton);
    EXPECT_EQ(g_ok, 1);

    int updates = 0;
    // The limit of 5 makes a box that never leaves fail the test instead of hanging it.
    while (MessageBoxScreen::IsOpen() && updates < 5) {
        stack->Update(kTick);
        ++updates;
    }
    EXPECT_LE(updates, 2);
    EXPECT_FALSE(MessageBoxScreen::IsOpen());
    // The callback is forgotten along with the box, so the next box can't inherit it.
    EXPECT_EQ(MessageBoxScreen::GetOnOk(), nullptr);
    Tick();
    EXPECT_EQ(g_ok, 1);
}

TEST_F(MessageBoxTest, AShowFromInsideACallbackIsDropped) {
    MessageBoxScreen::Show("Go", MessageBoxScreen::OkButton, ShowAnother, nullptr);
    Click(kButtonX, kButtonY);
    Tick();
    EXPECT_EQ(g_ok, 1);
    EXPECT_FALSE(MessageBoxScreen::IsOpen());
    // The first box is still open while its callback runs, so the one-box rule drops the new
    // request. It isn't kept for later either: no box is open after the tick.
    EXPECT_EQ(Lines(), (std::vector<std::string>{"message 1 Go", "message dropped from the callback"}));
}

TEST_F(MessageBoxTest, EnterAndEscapeDoNothingToABox) {
    MessageBoxScreen::Show("Keys", MessageBoxScreen::OkButton, CountOk, CountCancel);
    for (uint8_t key : {uint8_t(28), uint8_t(1), uint8_t(0x9C)}) {
        // Press and release fall in separate ticks, so the box gets the chance to react to either.
        inject::PressKey(key);
        Tick();
        inject::ReleaseKey(key);
        Tick();
    }
    EXPECT_TRUE(MessageBoxScreen::IsOpen());
    // -1 means that no button has been pressed.
    EXPECT_EQ(Box().GetPressedButton(), -1);
    EXPECT_EQ(g_ok + g_cancel, 0);
}

// The screen below: updated, never offered input while the box is up.
class CountingScreen : public MenuScreen {
public:
    CountingScreen() : MenuScreen("CountingScreen", 8, false, InSession) {}
    bool HandleInput(float seconds) override {
        // Counted before the base class decides anything, so every offer of input counts, taken or
        // not.
        ++inputs;
        return MenuScreen::HandleInput(seconds);
    }
    int inputs = 0;
};

TEST_F(MessageBoxTest, AScreenBelowKeepsCountingDownButGetsNoInput) {
    CountingScreen below;
    stack->PushWindow(&below);
    Tick();
    const int inputsBefore = below.inputs;
    const float countdown = below.GetExitCountdown();
    MessageBoxScreen::Show("Over it", MessageBoxScreen::OkButton, CountOk, nullptr);
    for (int i = 0; i < 5; ++i) Tick();
    // Five ticks must take five times kTick off the countdown; the tolerance only covers float
    // rounding.
    EXPECT_NEAR(below.GetExitCountdown(), countdown - 5 * kTick, 1e-4);
    EXPECT_EQ(below.inputs, inputsBefore);
    Click(kButtonX, kButtonY);
    Tick();
    EXPECT_FALSE(MessageBoxScreen::IsOpen());
    Tick();
    EXPECT_GT(below.inputs, inputsBefore);
    // The stack holds a pointer to the local screen, so it has to be emptied before the screen
    // goes out of scope.
    stack->CloseAllWindows();
}

TEST_F(MessageBoxTest, AWindowAboveMayCloseTheBoxDuringTheUpdatePass) {
    std::vector<std::string> log;
    // The on-top flag keeps this window above the box although the box is pushed later: bottom is
    // at 0, the box at 1 and top at 2.
    ProbeWindow top("top", &log, QV_UI::WindowOnTop);
    ProbeWindow bottom("bottom", &log);
    stack->PushWindow(&bottom);
    stack->PushWindow(&top);
    MessageBoxScreen::Show("Closed from above", MessageBoxScreen::NoButton, nullptr, nullptr);
    ASSERT_EQ(stack->GetWindow(1), &Box());
    top.onUpdate = [] { MessageBoxScreen::Close(); };
    log.clear();
    stack->Update(kTick);
    EXPECT_FALSE(MessageBoxScreen::IsOpen());
    // Closing the box in mid-pass moves top from index 2 to 1. The pass must neither update top a
    // second time nor skip bottom.
    EXPECT_EQ(log, (std::vector<std::string>{"top:update", "bottom:update"}));
    stack->CloseAllWindows();
}

TEST_F(MessageBoxTest, ALongTextWrapsInsideTheFieldAndDrawsNothingBelowIt) {
    std::string text;
    // Gives 550 characters, more than the field can show at once, as the line counts below
    // confirm.
    for (int i = 0; i < 80; ++i) text += "word" + std::to_string(i) + " ";
    MessageBoxScreen::Show(text.c_str(), MessageBoxScreen::OkButton, nullptr, nullptr);
    // Gadget 0 is the text field. The cast is unchecked, so this index must stay a TextEdit.
    auto* field = static_cast<QV_UI::TextEdit*>(Box().GetGadget(0));
    ASSERT_NE(field, nullptr);
    ASSERT_NE(DefaultFont20, nullptr);
    EXPECT_FALSE(field->IsEnabled());
    EXPECT_GT(field->GetLineCount(), field->GetVisibleLineCount());
    // Attached just before the one Render, so the list holds a single frame and its size can be
    // compared with the visible lines.
    QV_UI::SetTextRecorder(RecordText);
    stack->Render();
    ASSERT_FALSE(g_texts.empty());
    EXPECT_LE(int(g_texts.size()), field->GetVisibleLineCount());
    for (const QV_UI::DrawnText& t : g_texts) {
        // The text starts at least 19 pixels right of the panel's corner at 387, 309 and 20 below
        // it.
        EXPECT_GE(t.x, 406.0f);
        EXPECT_GE(t.y, 329.0f);
        // Each line of the 20-pixel font at scale 0.5 ends inside the field.
        EXPECT_LE(t.y + 10.0f, 414.0f + 1.0f);
        EXPECT_EQ(t.color, 0xFF000000u);
    }
}

}  // namespace
