#pragma once
// TextEdit: a block of text wrapped to the gadget's rectangle which, while
// it has its window's keyboard focus and is enabled, the player edits with
// a blinking caret (names, addresses, chat lines, save names), or which a
// screen scrolls read-only by its first visible line (briefings).
//
// Typed text arrives through KeyInput; the editing keys (Home, End, Left,
// Right, Delete) come from the keyboard table's press latches. Typing stops
// at the maximum length, which is 0 until a screen sets it; SetText is not
// limited. Images: 0 normal, 1 focused, 2 disabled.
#include <cstdint>
#include <vector>

#include "ui/gadget.h"

namespace QV_UI {

// Where a caret falls in wrapped text, given each line's end offset (the
// characters consumed up to and including that line): the first line whose
// end is not below the caret, so a caret at a line's end stays on that line.
struct CaretPlace {
    int32_t line = 0;
    int32_t column = 0;
};
CaretPlace PlaceCaret(const std::vector<int32_t>& lineEnds, int32_t caret);

class TextEdit : public Gadget {
    QV_DECLARE_CLASS(TextEdit)
public:
    TextEdit();
    ~TextEdit() override;

    void GainFocus() override;
    void LoseFocus() override;
    void Draw() override;
    void Update(float seconds) override;
    void KeyInput(const QV_Util::String& typed) override;
    // Also recompute how many lines fit.
    void SetRect(const Rect& rect) override;
    void SetRectLTRB(int32_t left, int32_t top, int32_t right, int32_t bottom) override;

    void SetFont(QV_Util::Font2* font);
    void SetAlignment(int32_t alignment);  // 0 left, 1 right; others ignored
    void SetMaxLength(int32_t length);     // negative ignored
    void SetTextScale(float scale);        // not above 0 ignored
    // Replaces the text; the caret goes to the end when asked or when it
    // lies past the new end.
    void SetText(const QV_Util::String& text, bool caretToEnd);
    const QV_Util::String& GetText() const { return text_; }
    void SetColor(int32_t red, int32_t green, int32_t blue, int32_t alpha);
    // Empty allows every character; otherwise only these (case-sensitive).
    void SetAllowedCharacters(const QV_Util::String& characters);

    int32_t GetLineCount() const { return static_cast<int32_t>(lines_.size()); }
    const QV_Util::String& GetLine(int32_t index) const { return lines_[static_cast<size_t>(index)]; }
    int32_t GetVisibleLineCount() const { return visibleLines_; }
    int32_t GetFirstVisibleLine() const { return firstVisible_; }
    // Any line from 0 on; drawing stops at the last line.
    void SetFirstVisibleLine(int32_t line);

    int32_t GetCaret() const { return caret_; }
    int32_t GetCaretLine() const { return caretLine_; }
    int32_t GetCaretColumn() const { return caretColumn_; }
    int32_t GetCaretX() const { return caretX_; }
    int32_t GetCaretY() const { return caretY_; }
    bool IsCaretShown() const { return caretShown_ != 0; }

private:
    void ComputeVisibleLines();
    void Rewrap();
    // Caret line and column, scrolling to the caret, caret position.
    void PlaceCaretOnScreen();
    bool CaretLineVisible() const;
    float LineStep() const;

    QV_Util::String text_;
    std::vector<QV_Util::String> lines_;
    std::vector<int32_t> lineEnds_;
    int32_t alignment_ = 0;
    int32_t maxLength_ = 0;
    int32_t caret_ = 0;
    int32_t caretColumn_ = 0;
    int32_t caretLine_ = 0;
    Font2Ref font_;
    float textScale_ = 1.0f;
    float blinkTimer_ = 0.0f;
    uint8_t caretShown_ = 0;
    int32_t caretX_ = 0;
    int32_t caretY_ = 0;
    float blinkPeriod_ = 0.5f;
    int32_t visibleLines_ = 0;
    int32_t firstVisible_ = 0;
    int32_t red_ = 255, green_ = 255, blue_ = 255, alpha_ = 255;
    QV_Util::String allowed_;
};

}  // namespace QV_UI
