#pragma once
// The surrender popup: "Surrender?" with No and Yes. Esc or No answers no;
// Yes enqueues the local player's surrender for the next frame turn, which
// ends the battle on both machines. It takes every input while it is up
// and leaves one update after the answer.
#include <cstdint>

#include "ui/popup_window.h"

class SurrenderPopUpScreen : public PopupWindow {
public:
    static SurrenderPopUpScreen& Get();

    bool HandleInput(float seconds) override;

    // -1 none, 0 no, 1 yes.
    int32_t GetChoice() const { return answer_; }

private:
    SurrenderPopUpScreen();
    void Build() override;
    void Choose(int32_t choice);
};
