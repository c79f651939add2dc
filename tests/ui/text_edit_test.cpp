// The text field without a font: typing, filters, editing keys, caret
// placement in wrapped lines, focus and blinking. Wrapping with a real font,
// and what taking the font away does, is in text_edit_display_test.cpp.
#include <gtest/gtest.h>

#include <memory>

#include "services/input_tables.h"
#include "ui/text_edit.h"

namespace {

using QV_UI::TextEdit;
using QV_Util::String;

class TextField : public ::testing::Test {
protected:
    void SetUp() override {
        tables = std::make_unique<InputClass>();
        tables->Initialize();
        field.GainFocus();
    }
    // One tick's typing: keys pressed this tick, then the typed text.
    void Type(const char* text, std::initializer_list<uint8_t> keys = {}) {
        for (uint8_t k : keys) tables->Keyboard()->Press(k);
        field.KeyInput(String(text));
        tables->Update(0.1f);
    }
    std::unique_ptr<InputClass> tables;
    TextEdit field;
};

TEST_F(TextField, NewFieldTakesNoTypingButTakesSetText) {
    Type("abc");
    EXPECT_TRUE(field.GetText().Empty());
    field.SetText(String("Hello"), true);
    EXPECT_EQ(field.GetText(), String("Hello"));
    EXPECT_EQ(field.GetCaret(), 5);
    Type("!");
    EXPECT_EQ(field.GetText(), String("Hello"));
}

TEST_F(TextField, TypingStopsAtTheMaximumLength) {
    field.SetMaxLength(3);
    Type("abcdef");
    EXPECT_EQ(field.GetText(), String("abc"));
    field.SetMaxLength(-1);  // ignored
    Type("x");
    EXPECT_EQ(field.GetText(), String("abc"));
}

TEST_F(TextField, AllowedCharactersFilterTyping) {
    field.SetMaxLength(20);
    field.SetAllowedCharacters(String("0123456789."));
    Type("1a2B.3 x");
    EXPECT_EQ(field.GetText(), String("12.3"));
    Type("9", {199});  // Home, then the digit at the caret
    EXPECT_EQ(field.GetText(), String("912.3"));
    EXPECT_EQ(field.GetCaret(), 1);
}

TEST_F(TextField, EditingKeysAndControlCharacters) {
    field.SetMaxLength(20);
    field.SetText(String("abcd"), true);
    struct Step {
        std::initializer_list<uint8_t> keys;
        const char* typed;
        const char* text;
        int caret;
    } steps[] = {
        {{211}, "", "abcd", 4},          // Delete at the end: nothing
        {{203}, "", "abcd", 3},          // Left
        {{211}, "", "abc", 3},           // Delete before the end
        {{199}, "\b", "abc", 0},         // Home, Backspace at 0: nothing
        {{205}, "\b", "bc", 0},          // Right, Backspace
        {{207}, "\n\x01x", "bcx", 3},    // End; line feed and code 1 ignored
        {{203}, "", "bcx", 2},
        {{205, 205}, "", "bcx", 3},      // Right at the end stays
    };
    for (const Step& s : steps) {
        Type(s.typed, s.keys);
        EXPECT_EQ(field.GetText(), String(s.text)) << s.typed;
        EXPECT_EQ(field.GetCaret(), s.caret) << s.typed;
    }
}

TEST_F(TextField, TypingNeedsFocusAndEnabled) {
    field.SetMaxLength(10);
    field.Disable();
    Type("a");
    field.Enable();
    field.LoseFocus();
    Type("b");
    EXPECT_TRUE(field.GetText().Empty());
    field.GainFocus();
    Type("c");
    EXPECT_EQ(field.GetText(), String("c"));
}

TEST_F(TextField, SetTextKeepsTheCaretUnlessPastTheEnd) {
    field.SetText(String("abcdef"), true);
    field.SetText(String("abcdefgh"), false);
    EXPECT_EQ(field.GetCaret(), 6);
    field.SetText(String("ab"), false);
    EXPECT_EQ(field.GetCaret(), 2);
}

// Line ends (characters consumed up to each line's end) -> caret place.
TEST(CaretPlacement, CaretAtTheEndOfAWrappedLineStaysOnThatLine) {
    // "Hello big " | "world" : the first line consumed its trailing space.
    const std::vector<int32_t> ends = {10, 15};
    struct Row {
        int caret, line, column;
    } rows[] = {{0, 0, 0}, {5, 0, 5}, {10, 0, 10}, {11, 1, 1}, {15, 1, 5}};
    for (const Row& r : rows) {
        QV_UI::CaretPlace p = QV_UI::PlaceCaret(ends, r.caret);
        EXPECT_EQ(p.line, r.line) << r.caret;
        EXPECT_EQ(p.column, r.column) << r.caret;
    }
    QV_UI::CaretPlace none = QV_UI::PlaceCaret({}, 3);
    EXPECT_EQ(none.line, 0);
    EXPECT_EQ(none.column, 3);
}

TEST_F(TextField, FocusShowsAndHidesTheCaretAndItBlinks) {
    EXPECT_TRUE(field.IsCaretShown());
    field.Update(0.3f);
    EXPECT_TRUE(field.IsCaretShown());
    EXPECT_EQ(field.GetImageIndex(), 1);
    field.Update(0.3f);  // 0.6 >= 0.5: flips once, 0.1 kept
    EXPECT_FALSE(field.IsCaretShown());
    field.LoseFocus();
    EXPECT_FALSE(field.IsCaretShown());
    field.Update(0.0f);
    EXPECT_EQ(field.GetImageIndex(), 0);
    field.GainFocus();
    EXPECT_TRUE(field.IsCaretShown());
    field.Update(0.4f);  // the timer carried 0.1: it flips now
    EXPECT_FALSE(field.IsCaretShown());
    field.Disable();
    field.Update(0.0f);
    EXPECT_EQ(field.GetImageIndex(), 2);
}

TEST_F(TextField, IsAGadgetWhoseFirstVisibleLineIsNeverNegative) {
    field.SetFirstVisibleLine(-3);
    EXPECT_EQ(field.GetFirstVisibleLine(), 0);
    field.SetFirstVisibleLine(7);  // past the last line: drawing stops there
    EXPECT_EQ(field.GetFirstVisibleLine(), 7);
    EXPECT_EQ(TextEdit::StaticClassInfo().GetParent()->GetClassName(), String("Gadget"));
    EXPECT_EQ(TextEdit::StaticClassInfo().GetClassName(), String("TextEdit"));
}

}  // namespace
