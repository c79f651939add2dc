#pragma once
// PopupWindow: the base of the small windows that stand over a screen and
// wait for one answer (save, surrender, message, briefings).
//
// While up it shows the cursor, takes all input from the windows below,
// draws its panel picture, keeps the music going and darkens with its fade.
// Open builds it once (Build, between the window's Open and the open flag)
// with the answer cleared; a click the popup's HandleInput reads calls
// Answer, and the popup leaves the stack at the update after it, or later
// while HoldsAfterAnswer says so.
#include <cstdint>

#include "ui/drawing.h"
#include "ui/game_window.h"

namespace QV_UI {
class TextEdit;
}

class PopupWindow : public GameWindowClass {
public:
    void Open() override;
    // Once, while open.
    void Close() override;
    // The window's update and the music; then the leave after an answer.
    void Update(float seconds) override;
    // The window, then its fade over it.
    void Render() override;

protected:
    explicit PopupWindow(bool keepGadgets);

    // The panel and the gadgets, each time the popup opens.
    virtual void Build() = 0;
    // True while an answered popup must stay up.
    virtual bool HoldsAfterAnswer() const { return false; }

    void ClearAnswer();
    // Takes the answer (not -1); the popup leaves at its next update.
    void Answer(int32_t answer);

    // The picture in the background slot, placed on rect.
    void SetPanel(const char* picture, const QV_UI::Rect& rect);
    // A button with the pressed look only (the panel's picture shows it at
    // rest) and the popups' click.
    static QV_UI::Gadget* MakeButton(const QV_UI::Rect& rect, const char* picture = "Gizmos\\Editor_But_2.bmp");
    // An empty field of black text in the default font.
    static QV_UI::TextEdit* MakeTextField(const QV_UI::Rect& rect, float scale);

    int32_t answer_ = -1;          // -1 none yet
    float closeCountdown_ = 1.0f;  // 0 once answered
};
