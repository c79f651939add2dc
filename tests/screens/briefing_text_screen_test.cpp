// The editor's briefing text page over the fake devices: discard keeps the
// stored texts, accept stores both fields, the fields' limits, the arrows.
#include "screens/briefing_text_screen.h"

#include <string>

#include <gtest/gtest.h>

#include "tests/screens/screens_rig.h"
#include "ui/text_edit.h"

namespace {

using QV_Util::String;

// Drives the briefing text page with clicks at fixed screen positions and with typed text, then
// compares the page's stored texts with its two edit fields. Opening the page copies the stored
// texts into the fields, and only accepting copies them back. The page is a single shared object
// that outlives each test, so the fixture stores known texts before opening it and empties them
// afterwards.
constexpr int kDiscardX = 593, kAcceptX = 708, kButtonY = 610;
constexpr int kSide1X = 500, kSide1Y = 490;

class BriefingTextTest : public ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        // The texts are stored before the page is pushed, because the fields take them when it
        // opens.
        Page().SetText(0, String("Hold the bridge."));
        Page().SetText(1, String("Take the bridge."));
        stack->PushWindow(&Page());
        Tick();
    }
    void TearDown() override {
        ScreensTest::TearDown();
        Page().SetText(0, String());
        Page().SetText(1, String());
    }
    static BriefingTextScreen& Page() { return BriefingTextScreen::Get(); }
    // The cast to a reference throws when the gadget is of another type, so a wrong id fails at
    // once.
    QV_UI::TextEdit& Field(int id) { return dynamic_cast<QV_UI::TextEdit&>(*Page().GetGadget(id)); }
    std::string Text(int id) { return Field(id).GetText().GetNarrow(); }
    // Clicks a button, then the update after which the page has gone.
    void Press(int x) {
        Click(x, kButtonY);
        Tick();
    }
};

TEST_F(BriefingTextTest, OpensAsPageNineWithTheStoredTextsAndTheFocusOnTheAlliedField) {
    EXPECT_EQ(CurrentScreenId, 9);
    EXPECT_EQ(Text(BriefingTextScreen::Side0Text), "Hold the bridge.");
    EXPECT_EQ(Text(BriefingTextScreen::Side1Text), "Take the bridge.");
    EXPECT_EQ(Page().GetFocus(), &Field(BriefingTextScreen::Side0Text));
    // "Hold the bridge." has 16 characters, so the caret stands at the end and typed text is
    // appended.
    EXPECT_EQ(Field(BriefingTextScreen::Side0Text).GetCaret(), 16);
}

TEST_F(BriefingTextTest, DiscardKeepsTheStoredTextsAndAcceptStoresBothFields) {
    // The stored texts are changed while the page is open, so that what
    // the close stores shows where it came from.
    struct {
        const char* what;
        int button;
        bool editSide1;
        const char* side0;
        const char* side1;
    } const cases[] = {
        {"discard after editing both", kDiscardX, true, "stored 0", "stored 1"},
        {"accept after editing the Allied text", kAcceptX, false, "Hold the bridge. At all costs.",
         "Take the bridge."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The case before left other texts stored, so they are set anew. The first case finds the
        // page still open from SetUp; the second has to push it again.
        Page().SetText(0, String("Hold the bridge."));
        Page().SetText(1, String("Take the bridge."));
        if (!Page().IsOnStack()) {
            stack->PushWindow(&Page());
            Tick();
        }
        Field(BriefingTextScreen::Side0Text).KeyInput(String(" At all costs."));
        if (c.editSide1) {
            // The click moves the focus to the Axis field before it is typed into.
            Click(kSide1X, kSide1Y);
            Field(BriefingTextScreen::Side1Text).KeyInput(String(" Now."));
        }
        // The fields do not follow this change while the page is open. Discard must therefore
        // leave "stored 0" and "stored 1", while accept overwrites both, even the side that was
        // not edited.
        Page().SetText(0, String("stored 0"));
        Page().SetText(1, String("stored 1"));
        Press(c.button);
        EXPECT_FALSE(Page().IsOnStack());
        EXPECT_FALSE(Page().IsOpen());
        EXPECT_EQ(Page().GetResult(), c.button == kAcceptX ? 1 : 0);
        EXPECT_EQ(std::string(Page().GetText(0).GetNarrow()), c.side0);
        EXPECT_EQ(std::string(Page().GetText(1).GetNarrow()), c.side1);
    }
}

TEST_F(BriefingTextTest, TheFieldsRefuseTheDoubleQuoteALineBreakAndThe513thCharacter) {
    QV_UI::TextEdit& field = Field(BriefingTextScreen::Side1Text);
    Click(kSide1X, kSide1Y);
    field.SetText(String(), true);
    field.KeyInput(String("say \"go\"\r"));
    // Only the refused characters are dropped; the rest of the same input still goes in.
    EXPECT_EQ(Text(BriefingTextScreen::Side1Text), "say go");
    field.SetText(String(std::string(511, 'a')), true);
    // The field holds 511 characters, so b becomes the 512th and c is refused: input that is too
    // long is cut, not rejected whole.
    field.KeyInput(String("bc"));
    EXPECT_EQ(field.GetText().Length(), 512);
    EXPECT_EQ(Text(BriefingTextScreen::Side1Text).back(), 'b');
    // Characters beyond plain ASCII are taken.
    field.SetText(String(), true);
    // The escape ends before t, which is no hex digit, so this is three characters.
    field.KeyInput(String("\xe9t\xe9"));
    EXPECT_EQ(field.GetText().Length(), 3);
}

TEST_F(BriefingTextTest, TheArrowsScrollOnlyWhenTheTextDoesNotFit) {
    QV_UI::TextEdit& field = Field(BriefingTextScreen::Side0Text);
    ASSERT_GT(field.GetVisibleLineCount(), 0);
    // The short text fits, so the arrow must leave the first line at 0.
    Click(233, 206);  // down
    EXPECT_EQ(field.GetFirstVisibleLine(), 0);

    std::string many;
    for (int i = 0; i < 40; ++i) many += "line of the briefing ";
    field.SetText(String(many), false);
    // Starts from the top, whatever line the new text left in view.
    field.SetFirstVisibleLine(0);
    ASSERT_GT(field.GetLineCount(), field.GetVisibleLineCount());
    // The greatest first line that still fills the field: 12 lines with 5 visible would give 7.
    const int last = field.GetLineCount() - field.GetVisibleLineCount();
    // Two clicks more than needed show that the scrolling stops at the last position.
    for (int i = 0; i < last + 2; ++i) Click(233, 206);
    EXPECT_EQ(field.GetFirstVisibleLine(), last);
    Click(233, 171);  // up
    EXPECT_EQ(field.GetFirstVisibleLine(), last - 1);
    // The Axis field's arrows move its own text only.
    Click(233, 434);
    EXPECT_EQ(Field(BriefingTextScreen::Side1Text).GetFirstVisibleLine(), 0);
    EXPECT_EQ(field.GetFirstVisibleLine(), last - 1);
}

}  // namespace
