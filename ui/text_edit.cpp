// The text field: wrapping, caret placement, editing and drawing.
#include "ui/text_edit.h"

#include "core/font.h"
#include "services/input_tables.h"

namespace QV_UI {

namespace {
// Editing keys by key code.
constexpr uint8_t kHome = 199, kEnd = 207, kLeft = 203, kRight = 205, kDelete = 211;
constexpr char16_t kBackspace = 8;
constexpr int32_t kFilterLinear = 8, kAlignRight = 2;
}  // namespace

QV_DEFINE_CLASS(TextEdit, "TextEdit", Gadget)

CaretPlace PlaceCaret(const std::vector<int32_t>& lineEnds, int32_t caret) {
    CaretPlace place;
    size_t line = 0;
    while (line < lineEnds.size() && lineEnds[line] < caret) ++line;
    if (line == lineEnds.size() && line > 0) --line;  // past every end: the last line
    place.line = static_cast<int32_t>(line);
    place.column = line == 0 ? caret : caret - lineEnds[line - 1];
    return place;
}

TextEdit::TextEdit() = default;
TextEdit::~TextEdit() = default;

// The distance between line tops, 1.75 scaled font heights. The font must be set, as Draw checks
// before calling.
float TextEdit::LineStep() const {
    return static_cast<float>(FontHeight(*font_)) * textScale_ * 1.75f;
}

// Counts the lines that fit: the first needs the font height, each further one a full line step. A
// height of 100 with a font of 20 at scale 1 gives 80 / 35, cut to 2, plus 1, so 3 lines.
void TextEdit::ComputeVisibleLines() {
    visibleLines_ = 0;
    if (!font_) return;
    int32_t h = FontHeight(*font_);
    int32_t height = rect_.bottom - rect_.top + 1;
    int32_t scaled = static_cast<int32_t>(static_cast<float>(h) * textScale_);
    // A tiny scale can truncate to 0, which would divide by zero below.
    if (scaled <= 0 || height < scaled) return;
    int32_t count = static_cast<int32_t>(static_cast<float>(height - h) / (static_cast<float>(scaled) * 1.75f)) + 1;
    visibleLines_ = count > 0 ? count : 0;
}

// A font that cannot fit even one character of the rest makes no progress;
// the wrap stops there rather than loop for ever.
void TextEdit::Rewrap() {
    lines_.clear();
    lineEnds_.clear();
    if (!font_) return;
    QV_Util::String rest = text_;
    while (!rest.Empty()) {
        QV_Util::String line, after;
        SplitTextLine(*font_, rest, textScale_, rect_.right - rect_.left, line, after);
        if (after.Length() >= rest.Length()) break;
        lines_.push_back(line);
        // The end is counted from what is left over, so characters the split drops between lines
        // are included. With 11 characters in all and 5 remaining, the line ends at 6.
        lineEnds_.push_back(text_.Length() - after.Length());
        rest = after;
    }
}

bool TextEdit::CaretLineVisible() const {
    return caretLine_ >= firstVisible_ && caretLine_ < firstVisible_ + visibleLines_;
}

// Needs line ends that match the text, so Rewrap comes first whenever the text has changed.
void TextEdit::PlaceCaretOnScreen() {
    CaretPlace place = PlaceCaret(lineEnds_, caret_);
    caretLine_ = place.line;
    caretColumn_ = place.column;

    int32_t lineCount = GetLineCount();
    // The last useful scroll position: 10 lines with 3 visible give 7, so deleting text doesn't
    // leave blank rows below the end.
    int32_t highest = lineCount - visibleLines_ > 0 ? lineCount - visibleLines_ : 0;
    if (firstVisible_ > highest) firstVisible_ = highest;
    if (caretLine_ < firstVisible_) firstVisible_ = caretLine_;
    else if (caretLine_ > firstVisible_ + visibleLines_ - 1) firstVisible_ = caretLine_ - visibleLines_ + 1;
    if (firstVisible_ < 0) firstVisible_ = 0;

    if (!font_ || !CaretLineVisible()) return;
    // Multiplied in this order (lines, height, scale, spacing): at some
    // scales another order truncates to the pixel above.
    caretY_ = rect_.top + static_cast<int32_t>(static_cast<float>(caretLine_ - firstVisible_) *
                                               static_cast<float>(FontHeight(*font_)) * textScale_ * 1.75f);
    const QV_Util::String* line = caretLine_ < lineCount ? &lines_[static_cast<size_t>(caretLine_)] : nullptr;
    int32_t column = caretColumn_;
    if (alignment_ == 0) {
        caretX_ = rect_.left;
        if (line && column > 0) {
            // A line's span of characters can be longer than the line kept for drawing, so the
            // column may lie past its end.
            if (column > line->Length()) column = line->Length();
            caretX_ += static_cast<int32_t>(static_cast<float>(TextWidth(*font_, line->Substring(0, column))) * textScale_);
        }
    } else {
        // Right-aligned text ends at the right edge, so the caret is found by measuring the text
        // after it and going back from there.
        caretX_ = rect_.right;
        if (line && column < line->Length()) {
            QV_Util::String tail = line->Substring(column, line->Length() - column);
            caretX_ -= static_cast<int32_t>(static_cast<float>(TextWidth(*font_, tail)) * textScale_);
        }
    }
}

void TextEdit::GainFocus() {
    if (!focused_) {
        // The caret shows at once on gaining focus instead of waiting for the next blink.
        caretShown_ = 1;
        PlaceCaretOnScreen();
    }
    Gadget::GainFocus();
}

void TextEdit::LoseFocus() {
    if (focused_) caretShown_ = 0;
    Gadget::LoseFocus();
}

void TextEdit::Update(float seconds) {
    Gadget::Update(seconds);
    if (!imageLocked_) imageIndex_ = !enabled_ ? 2 : focused_ ? 1 : 0;
    blinkTimer_ += seconds;
    if (blinkTimer_ >= blinkPeriod_) {
        caretShown_ = caretShown_ ? 0 : 1;
        // Subtracting the period keeps the overshoot, so the blink rate holds at uneven frame
        // times: 0.53 seconds leave 0.03.
        blinkTimer_ -= blinkPeriod_;
    }
}

// Applies the editing keys first and the typed characters after them, so typing in the same pass
// lands where the keys put the caret.
void TextEdit::KeyInput(const QV_Util::String& typed) {
    if (!focused_ || !enabled_) return;
    if (KeyboardState* keys = TheInput ? TheInput->Keyboard() : nullptr) {
        if (keys->WasPressed(kHome)) caret_ = 0;
        if (keys->WasPressed(kEnd)) caret_ = text_.Length();
        if (keys->WasPressed(kLeft) && caret_ > 0) --caret_;
        if (keys->WasPressed(kRight) && caret_ < text_.Length()) ++caret_;
        if (keys->WasPressed(kDelete) && caret_ < text_.Length()) text_.Erase(caret_, 1);
    }
    for (int32_t i = 0; i < typed.Length(); ++i) {
        char16_t c = typed[i];
        if (c == kBackspace) {
            // Backspace arrives as a typed character, not from the key table. The caret steps back
            // first, so the character before it goes.
            if (caret_ > 0) text_.Erase(--caret_, 1);
        } else if (c >= 32 && text_.Length() < maxLength_) {
            int32_t at = 0;
            if (!allowed_.Empty() && !allowed_.Find(at, QV_Util::String(c), true)) continue;
            text_.Insert(QV_Util::String(c), caret_++);
        }
    }
    Rewrap();
    PlaceCaretOnScreen();
}

void TextEdit::Draw() {
    if (hidden_) return;
    Gadget::Draw();
    if (!font_) return;
    SetFontColor(*font_, red_, green_, blue_, alpha_);
    bool right = alignment_ == 1;
    int32_t flags = right ? (kAlignRight | kFilterLinear) : kFilterLinear;
    float x = static_cast<float>(right ? rect_.right : rect_.left);
    if (!text_.Empty()) {
        float y = static_cast<float>(rect_.top);
        float step = LineStep();
        int32_t last = firstVisible_ + visibleLines_;
        if (last > GetLineCount()) last = GetLineCount();
        for (int32_t i = firstVisible_; i < last; ++i) {
            DrawFontText(*font_, lines_[static_cast<size_t>(i)], x, y, textScale_, flags);
            // Cut to a whole pixel at each line, so every row of text starts on a pixel boundary.
            y = static_cast<float>(static_cast<int32_t>(y + step));
        }
    }
    if (focused_ && caretShown_ && CaretLineVisible())
        DrawFontText(*font_, QV_Util::String(u'|'), static_cast<float>(caretX_),
                     static_cast<float>(caretY_), textScale_, flags);
}

// Only the count of fitting lines is renewed here, as in SetFont and SetTextScale. The wrap is
// redone by SetText or KeyInput, so set the rectangle, font and scale before the text.
void TextEdit::SetRect(const Rect& rect) {
    Gadget::SetRect(rect);
    ComputeVisibleLines();
}

void TextEdit::SetRectLTRB(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    SetRect(Rect{left, top, right, bottom});
}

void TextEdit::SetFont(QV_Util::Font2* font) {
    font_ = font;
    ComputeVisibleLines();
}

void TextEdit::SetAlignment(int32_t alignment) {
    if (alignment == 0 || alignment == 1) alignment_ = alignment;
}

void TextEdit::SetMaxLength(int32_t length) {
    // Text already longer than the new limit stays; the limit is checked when a character is
    // typed.
    if (length >= 0) maxLength_ = length;
}

void TextEdit::SetTextScale(float scale) {
    if (scale <= 0.0f) return;
    textScale_ = scale;
    ComputeVisibleLines();
}

void TextEdit::SetText(const QV_Util::String& text, bool caretToEnd) {
    text_ = text;
    if (caretToEnd || caret_ > text_.Length()) caret_ = text_.Length();
    Rewrap();
    PlaceCaretOnScreen();
}

void TextEdit::SetColor(int32_t red, int32_t green, int32_t blue, int32_t alpha) {
    red_ = red, green_ = green, blue_ = blue, alpha_ = alpha;
}

void TextEdit::SetAllowedCharacters(const QV_Util::String& characters) { allowed_ = characters; }

// A negative line would draw before the first; it counts as line 0.
void TextEdit::SetFirstVisibleLine(int32_t line) { firstVisible_ = line > 0 ? line : 0; }

}  // namespace QV_UI
