// The text field with a real font: wrapping, the caret in wrapped lines,
// scrolling to the caret, right alignment and drawing.
#include <gtest/gtest.h>

#include <memory>

#include "core/font.h"
#include "tests/core/window_fixture.h"
#include "ui/text_edit.h"

namespace {

using QV_UI::TextEdit;
using QV_Util::String;
using namespace test_pictures;

const String kText("Alpha bravo charlie delta echo foxtrot golf hotel india juliet kilo lima");

class TextFieldDrawn : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(install_->CopyFonts());
        font_ = QV_Util::Font2::GetFont(String("Tahoma"), 20, 0);
        ASSERT_TRUE(font_);
        field_ = new TextEdit;
        fieldRef_ = field_;
        field_->SetFont(font_.Get());
        field_->SetRectLTRB(100, 100, 300, 400);
        field_->SetMaxLength(200);
    }
    void TearDown() override {
        fieldRef_.Release();
        font_.Release();
        WindowTest::TearDown();
    }
    // Puts the caret at a character offset through SetText, keeping the text.
    void CaretAt(int32_t position) {
        field_->SetText(kText.Substring(0, position), true);
        field_->SetText(kText, false);
    }
    int Width(const String& s) {
        int32_t w = 0, h = 0;
        font_->MeasureText(s, w, h);
        return w;
    }

    QV_UI::Font2Ref font_;
    QV_UI::TextEditRef fieldRef_;
    TextEdit* field_ = nullptr;
};

TEST_F(TextFieldDrawn, LongTextWrapsToTheWidth) {
    field_->SetText(kText, true);
    ASSERT_GT(field_->GetLineCount(), 2);
    String joined;
    for (int i = 0; i < field_->GetLineCount(); ++i) {
        EXPECT_LE(Width(field_->GetLine(i)), 200) << i;
        joined += (i ? String(" ") : String()) + field_->GetLine(i);
    }
    EXPECT_EQ(joined, kText);
    // (400 - 100 + 1 - 20) / (20 x 1.75) + 1
    EXPECT_EQ(field_->GetVisibleLineCount(), 9);
}

TEST_F(TextFieldDrawn, CaretAtTheEndOfAWrappedLineStaysOnThatLine) {
    field_->SetAlignment(5);  // ignored: the field stays left-aligned
    field_->SetText(kText, true);
    const String first = field_->GetLine(0);
    const int32_t end = first.Length() + 1;  // the line consumed the space after it
    CaretAt(end);
    field_->GainFocus();
    EXPECT_EQ(field_->GetCaretLine(), 0);
    EXPECT_EQ(field_->GetCaretY(), 100);
    EXPECT_EQ(field_->GetCaretX(), 100 + Width(first));

    field_->LoseFocus();
    CaretAt(end + 1);
    field_->GainFocus();
    EXPECT_EQ(field_->GetCaretLine(), 1);
    EXPECT_EQ(field_->GetCaretColumn(), 1);
    EXPECT_EQ(field_->GetCaretY(), 100 + 35);
}

// The caret's height is lines x font height x scale x 1.75, truncated once;
// at scale 0.32 a product taken in another order falls a pixel short.
TEST_F(TextFieldDrawn, CaretHeightIsTheScaledLineStepTruncatedOnce) {
    String text = kText;
    for (int i = 0; i < 7; ++i) text += String(" ") + kText;
    field_->SetTextScale(0.32f);
    field_->SetText(text, true);
    ASSERT_GT(field_->GetLineCount(), 6);
    int32_t lineFive = 0;  // each line consumed the space after it
    for (int i = 0; i < 5; ++i) lineFive += field_->GetLine(i).Length() + 1;
    field_->SetText(text.Substring(0, lineFive + 1), true);
    field_->SetText(text, false);
    field_->GainFocus();
    ASSERT_EQ(field_->GetFirstVisibleLine(), 0);
    EXPECT_EQ(field_->GetCaretLine(), 5);
    EXPECT_EQ(field_->GetCaretY(), 100 + 56);
}

TEST_F(TextFieldDrawn, MovingTheCaretBelowTheLastVisibleLineScrollsJustEnough) {
    field_->SetRectLTRB(100, 100, 300, 159);  // (60 - 20) / 35 + 1 = 2 lines
    field_->SetText(kText, true);
    ASSERT_EQ(field_->GetVisibleLineCount(), 2);
    int32_t lines = field_->GetLineCount();
    ASSERT_GE(lines, 4);
    EXPECT_EQ(field_->GetFirstVisibleLine(), lines - 2);
    CaretAt(0);
    EXPECT_EQ(field_->GetFirstVisibleLine(), 0);
    CaretAt(field_->GetLine(0).Length() + 2);  // second line: visible, no scroll
    EXPECT_EQ(field_->GetFirstVisibleLine(), 0);
    CaretAt(field_->GetLine(0).Length() + field_->GetLine(1).Length() + 3);  // third line
    EXPECT_EQ(field_->GetCaretLine(), 2);
    EXPECT_EQ(field_->GetFirstVisibleLine(), 1);
}

TEST_F(TextFieldDrawn, RightAlignedCaretAtTheLineEndIsAtTheRightEdge) {
    field_->SetAlignment(1);
    field_->SetText(String("short"), true);
    field_->GainFocus();
    EXPECT_EQ(field_->GetCaretX(), 300);
    CaretAt(0);
    field_->SetText(String("short"), false);
    EXPECT_EQ(field_->GetCaretX(), 300 - Width(String("short")));
}

TEST_F(TextFieldDrawn, FieldLowerThanOneLineShowsNoLines) {
    field_->SetRectLTRB(100, 100, 300, 110);
    EXPECT_EQ(field_->GetVisibleLineCount(), 0);
    field_->SetTextScale(0.5f);  // 11 pixels hold a line of 10
    EXPECT_EQ(field_->GetVisibleLineCount(), 1);
    field_->SetTextScale(0.0f);  // ignored, as is any scale not above 0
    field_->SetTextScale(-2.0f);
    EXPECT_EQ(field_->GetVisibleLineCount(), 1);
}

TEST_F(TextFieldDrawn, NoFontMeansNoLines) {
    field_->SetText(kText, true);
    ASSERT_GE(field_->GetLineCount(), 3);
    EXPECT_EQ(field_->GetVisibleLineCount(), 9);  // (301 - 20) / (20 x 1.75) + 1
    field_->SetFont(nullptr);
    EXPECT_EQ(field_->GetVisibleLineCount(), 0);
    field_->SetText(kText, true);
    EXPECT_EQ(field_->GetLineCount(), 0);
    EXPECT_EQ(field_->GetText(), kText);  // the text itself is kept
    field_->GainFocus();
    Clear(0, 0, 0);
    field_->Draw();
    Read();
    int lit = 0;
    for (int y = 90; y < 410; ++y)
        for (int x = 90; x < 310; ++x) lit += At(x, y).g > 100;
    EXPECT_EQ(lit, 0);  // neither text nor caret

    field_->SetFont(font_.Get());
    EXPECT_EQ(field_->GetVisibleLineCount(), 9);
    field_->SetText(kText, true);
    EXPECT_GE(field_->GetLineCount(), 3);
}

TEST_F(TextFieldDrawn, DrawsTheVisibleLinesAndTheCaret) {
    auto draw = [&] {
        Clear(0, 0, 0);
        field_->Draw();
        Read();
    };
    auto litIn = [&](int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += At(x, y).g > 100;
        return n;
    };
    field_->SetRectLTRB(100, 100, 300, 159);  // two lines fit
    field_->SetText(String("one two"), true);
    field_->GainFocus();
    draw();
    int caretX = field_->GetCaretX();
    EXPECT_GT(litIn(100, 100, caretX - 2, 134), 50);  // the words
    EXPECT_GT(litIn(caretX, 100, caretX + 8, 134), 5);  // the caret after them
    field_->LoseFocus();  // the caret goes at once
    draw();
    EXPECT_EQ(litIn(caretX, 100, caretX + 8, 134), 0);

    field_->SetText(kText, false);
    ASSERT_GE(field_->GetLineCount(), 3);
    field_->SetFirstVisibleLine(0);
    draw();
    EXPECT_GT(litIn(100, 140, 300, 165), 50);  // the second line, 35 pixels down
    EXPECT_EQ(litIn(0, 175, 1024, 260), 0);    // the third does not fit
}

}  // namespace
