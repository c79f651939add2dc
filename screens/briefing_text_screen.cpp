// The briefing text page of the scenario editor.
#include "screens/briefing_text_screen.h"

#include "ui/current_screen.h"
#include "ui/text_edit.h"

namespace {

// Every printable character of the code page but the double quote, which
// the battle file's parser could not read back.
const QV_Util::String& BriefingCharacters() {
    static const QV_Util::String characters = [] {
        QV_Util::String all;
        for (int c = 32; c < 256; ++c)
            if (c != '"' && c != 127) all += QV_Util::String(static_cast<char>(c));
        return all;
    }();
    return characters;
}

}  // namespace

BriefingTextScreen::BriefingTextScreen() : PopupWindow(false) {}

BriefingTextScreen& BriefingTextScreen::Get() {
    static BriefingTextScreen screen;
    return screen;
}

void BriefingTextScreen::BuildField(int32_t id, int32_t top, const QV_Util::String& text) {
    QV_UI::TextEdit* field = MakeTextField({262, top, 784, top + 159}, 0.5f);
    QV_UI::GadgetRef gadget(field);
    field->SetMaxLength(kMaxTextLength);
    field->SetAllowedCharacters(BriefingCharacters());
    field->SetText(text, true);
    SetGadget(gadget.Get(), id);
}

void BriefingTextScreen::Build() {
    CurrentScreenId = kScreenId;
    SetPanel("Common\\Briefing_Txt_QOVA.bmp", {199, 131, 824, 636});
    const auto button = [this](int32_t id, const QV_UI::Rect& rect, const char* picture) {
        SetGadget(QV_UI::GadgetRef(MakeButton(rect, picture)).Get(), id);
    };
    button(DiscardButton, {584, 601, 602, 620}, "Gizmos\\Editor_But_2.bmp");
    button(AcceptButton, {699, 601, 717, 620}, "Gizmos\\Editor_But_2.bmp");
    BuildField(Side0Text, 189, texts_[0]);
    button(Side0Up, {223, 154, 244, 189}, "Gizmos\\Scroll_Arrow_Up_2.bmp");
    button(Side0Down, {223, 189, 244, 224}, "Gizmos\\Scroll_Arrow_Down_2.bmp");
    BuildField(Side1Text, 417, texts_[1]);
    button(Side1Up, {223, 382, 244, 417}, "Gizmos\\Scroll_Arrow_Up_2.bmp");
    button(Side1Down, {223, 417, 244, 452}, "Gizmos\\Scroll_Arrow_Down_2.bmp");
    SetFocus(GetGadget(Side0Text));
}

void BriefingTextScreen::Scroll(int32_t field, int32_t step) {
    auto* text = dynamic_cast<QV_UI::TextEdit*>(GetGadget(field));
    if (!text) return;
    const int32_t first = text->GetFirstVisibleLine();
    if (step < 0 && first > 0) text->SetFirstVisibleLine(first - 1);
    if (step > 0 && first < text->GetLineCount() - text->GetVisibleLineCount()) text->SetFirstVisibleLine(first + 1);
}

bool BriefingTextScreen::HandleInput(float seconds) {
    if (answer_ != -1) return false;
    const bool result = GameWindowClass::HandleInput(seconds);
    for (int32_t id = 0; id < GadgetCount; ++id) {
        const QV_UI::Gadget* gadget = GetGadget(id);
        if (!gadget || !gadget->WasLeftClicked()) continue;
        switch (id) {
        case DiscardButton:
        case AcceptButton:
            Answer(id == AcceptButton ? 1 : 0);
            break;
        case Side0Up: Scroll(Side0Text, -1); break;
        case Side0Down: Scroll(Side0Text, 1); break;
        case Side1Up: Scroll(Side1Text, -1); break;
        case Side1Down: Scroll(Side1Text, 1); break;
        default: break;
        }
    }
    return result;
}

void BriefingTextScreen::Render() { GameWindowClass::Render(); }

void BriefingTextScreen::Close() {
    if (!IsOpen()) return;
    if (answer_ == 1) {
        for (int32_t side = 0; side < 2; ++side)
            if (auto* field = dynamic_cast<QV_UI::TextEdit*>(GetGadget(side == 0 ? Side0Text : Side1Text)))
                texts_[side] = field->GetText();
    }
    PopupWindow::Close();
}
