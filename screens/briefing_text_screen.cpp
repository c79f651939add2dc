// The briefing text page of the scenario editor.
#include "screens/briefing_text_screen.h"

#include "core/bitmap.h"
#include "core/util_library.h"
#include "services/audio.h"
#include "ui/current_screen.h"
#include "ui/drawing.h"
#include "ui/interface_controller.h"
#include "ui/text_edit.h"

namespace {

constexpr const char* kClick = "ClickD.wav";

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

QV_UI::Gadget* MakeButton(int32_t left, int32_t top, int32_t right, int32_t bottom, const char* image) {
    auto* button = new QV_UI::Button;
    button->SetRectLTRB(left, top, right, bottom);
    button->SetImage(1, image, 0);
    button->SetClickSound(kClick);
    return button;
}

}  // namespace

BriefingTextScreen::BriefingTextScreen() : GameWindowClass(false) {
    SetFlags(QV_UI::WindowShowsCursor | QV_UI::WindowStopsInput);
}

BriefingTextScreen& BriefingTextScreen::Get() {
    static BriefingTextScreen screen;
    return screen;
}

void BriefingTextScreen::BuildField(int32_t id, int32_t top, const QV_Util::String& text) {
    QV_UI::GadgetRef gadget(new QV_UI::TextEdit);
    auto& field = static_cast<QV_UI::TextEdit&>(*gadget);
    field.SetFont(DefaultFont20);
    field.SetTextScale(0.5f);
    field.SetColor(0, 0, 0, 255);
    field.SetMaxLength(kMaxTextLength);
    field.SetAllowedCharacters(BriefingCharacters());
    field.SetRectLTRB(262, top, 784, top + 159);
    field.SetText(text, true);
    SetGadget(gadget.Get(), id);
}

void BriefingTextScreen::Open() {
    if (IsOpen()) return;
    GameWindowClass::Open();
    CurrentScreenId = kScreenId;
    result_ = -1;
    closeTimer_ = 1.0f;

    QV_UI::BitmapRef background(QV_UI::LoadBitmap("Common\\Briefing_Txt_QOVA.bmp", 0));
    QV_UI::PlaceBitmap(*background, {199, 131, 824, 636});
    SetBitmap(0, background.Get());
    SetGadget(QV_UI::GadgetRef(MakeButton(584, 601, 602, 620, "Gizmos\\Editor_But_2.bmp")).Get(), DiscardButton);
    SetGadget(QV_UI::GadgetRef(MakeButton(699, 601, 717, 620, "Gizmos\\Editor_But_2.bmp")).Get(), AcceptButton);
    BuildField(Side0Text, 189, texts_[0]);
    SetGadget(QV_UI::GadgetRef(MakeButton(223, 154, 244, 189, "Gizmos\\Scroll_Arrow_Up_2.bmp")).Get(), Side0Up);
    SetGadget(QV_UI::GadgetRef(MakeButton(223, 189, 244, 224, "Gizmos\\Scroll_Arrow_Down_2.bmp")).Get(), Side0Down);
    BuildField(Side1Text, 417, texts_[1]);
    SetGadget(QV_UI::GadgetRef(MakeButton(223, 382, 244, 417, "Gizmos\\Scroll_Arrow_Up_2.bmp")).Get(), Side1Up);
    SetGadget(QV_UI::GadgetRef(MakeButton(223, 417, 244, 452, "Gizmos\\Scroll_Arrow_Down_2.bmp")).Get(), Side1Down);
    SetFocus(GetGadget(Side0Text));
    SetOpen(true);
}

void BriefingTextScreen::Scroll(int32_t field, int32_t step) {
    auto* text = dynamic_cast<QV_UI::TextEdit*>(GetGadget(field));
    if (!text) return;
    const int32_t first = text->GetFirstVisibleLine();
    if (step < 0 && first > 0) text->SetFirstVisibleLine(first - 1);
    if (step > 0 && first < text->GetLineCount() - text->GetVisibleLineCount()) text->SetFirstVisibleLine(first + 1);
}

bool BriefingTextScreen::HandleInput(float seconds) {
    if (result_ != -1) return false;
    const bool result = GameWindowClass::HandleInput(seconds);
    for (int32_t id = 0; id < GadgetCount; ++id) {
        const QV_UI::Gadget* gadget = GetGadget(id);
        if (!gadget || !gadget->WasLeftClicked()) continue;
        switch (id) {
        case DiscardButton:
        case AcceptButton:
            result_ = id == AcceptButton ? 1 : 0;
            closeTimer_ = 0.0f;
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

void BriefingTextScreen::Update(float seconds) {
    GameWindowClass::Update(seconds);
    keep_music_playing();
    closeTimer_ -= seconds;
    if (closeTimer_ <= 0.0f && (result_ == 0 || result_ == 1) && TheInterfaceController)
        TheInterfaceController->RemoveWindow(this);
}

void BriefingTextScreen::Render() { GameWindowClass::Render(); }

void BriefingTextScreen::Close() {
    if (!IsOpen()) return;
    if (result_ == 1) {
        for (int32_t side = 0; side < 2; ++side)
            if (auto* field = dynamic_cast<QV_UI::TextEdit*>(GetGadget(side == 0 ? Side0Text : Side1Text)))
                texts_[side] = field->GetText();
    }
    GameWindowClass::Close();
}
