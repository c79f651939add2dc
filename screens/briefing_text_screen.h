#pragma once
// BriefingTextScreen: the scenario editor's page for a battle's two
// briefing texts, side 0's above side 1's, each in a field of at most 512
// characters with scroll arrows, and two buttons: discard and accept.
//
// One static window that keeps the two texts between openings; the
// editor's battle-file code reads and writes them in place. The fields
// start with the stored texts; only accept stores the fields' texts, both
// of them, when the window closes at the update after the click. The
// fields refuse the double quote (a battle file's text cannot hold one)
// and Enter types no line break.
#include <cstdint>

#include "core/string.h"
#include "ui/popup_window.h"

class BriefingTextScreen : public PopupWindow {
public:
    enum Gadgets {
        DiscardButton = 0,
        AcceptButton = 1,
        Side0Text = 2,
        Side0Up = 3,
        Side0Down = 4,
        Side1Text = 5,
        Side1Up = 6,
        Side1Down = 7,
        GadgetCount = 8
    };
    static constexpr int32_t kMaxTextLength = 512;
    static constexpr int32_t kScreenId = 9;

    static BriefingTextScreen& Get();

    bool HandleInput(float seconds) override;
    // Without the popups' fade.
    void Render() override;
    void Close() override;

    // The stored text of side 0 or 1 (another side is taken as side 0).
    const QV_Util::String& GetText(int32_t side) const { return texts_[side == 1 ? 1 : 0]; }
    void SetText(int32_t side, const QV_Util::String& text) { texts_[side == 1 ? 1 : 0] = text; }
    // -1 while editing, 0 discard, 1 accept.
    int32_t GetResult() const { return answer_; }

private:
    BriefingTextScreen();
    void Build() override;
    void BuildField(int32_t id, int32_t top, const QV_Util::String& text);
    void Scroll(int32_t field, int32_t step);

    QV_Util::String texts_[2];
};
