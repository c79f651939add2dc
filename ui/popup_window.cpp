// The popup base: panel, buttons, the answer and the leave after it.
#include "ui/popup_window.h"

#include "core/bitmap.h"
#include "core/util_library.h"
#include "services/audio.h"
#include "ui/text_edit.h"

// Runs a popup from opening to the leave after its answer. Open resets the answer and has the
// derived class build its panel and gadgets, Answer stores the choice and sets the countdown to
// zero, and Update then asks for the close. The constructor's flags give the window the cursor and
// stop input from passing further.
PopupWindow::PopupWindow(bool keepGadgets) : GameWindowClass(keepGadgets) {
    SetFlags(QV_UI::WindowShowsCursor | QV_UI::WindowStopsInput);
}

void PopupWindow::Open() {
    // Opening twice would wipe a given answer and build the gadgets a second time.
    if (IsOpen()) return;
    GameWindowClass::Open();
    ClearAnswer();
    Build();
    SetOpen(true);
}

void PopupWindow::Close() {
    if (IsOpen()) GameWindowClass::Close();
}

void PopupWindow::Update(float seconds) {
    const bool first = IsFirstUpdate();
    GameWindowClass::Update(seconds);
    keep_music_playing();
    // Without an answer the countdown stands still, and a popup off the stack has nothing left to
    // close.
    if (answer_ == -1 || !IsOnStack()) return;
    if (!first) closeCountdown_ -= seconds;
    if (closeCountdown_ <= 0.0f && !HoldsAfterAnswer()) RequestClose();
}

void PopupWindow::Render() {
    GameWindowClass::Render();
    RenderFade();
}

void PopupWindow::ClearAnswer() {
    answer_ = -1;
    closeCountdown_ = 1.0f;
}

void PopupWindow::Answer(int32_t answer) {
    answer_ = answer;
    closeCountdown_ = 0.0f;
}

void PopupWindow::SetPanel(const char* picture, const QV_UI::Rect& rect) {
    QV_UI::BitmapRef panel(QV_UI::LoadBitmap(picture, 0));
    QV_UI::PlaceBitmap(*panel, rect);
    SetBitmap(0, panel.Get());
}

QV_UI::Gadget* PopupWindow::MakeButton(const QV_UI::Rect& rect, const char* picture) {
    auto* button = new QV_UI::Button;
    button->SetRect(rect);
    button->SetImage(1, picture, 0);
    button->SetClickSound("ClickD.wav");
    return button;
}

QV_UI::TextEdit* PopupWindow::MakeTextField(const QV_UI::Rect& rect, float scale) {
    auto* field = new QV_UI::TextEdit;
    field->SetFont(DefaultFont20);
    field->SetTextScale(scale);
    field->SetColor(0, 0, 0, 255);
    field->SetRect(rect);
    return field;
}
