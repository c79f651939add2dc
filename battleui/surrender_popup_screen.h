#pragma once
// The surrender popup: "Surrender?" with No and Yes. Esc or No answers no;
// Yes enqueues the local player's surrender for the next frame turn, which
// ends the battle on both machines. It takes every input while it is up
// and leaves one update after the answer.
#include <cstdint>

#include "ui/game_window.h"

class SurrenderPopUpScreen : public GameWindowClass {
public:
    static SurrenderPopUpScreen& Get();

    bool HandleInput(float seconds) override;
    void Render() override;
    void Update(float seconds) override;
    void Open() override;
    void Close() override;

    int32_t GetChoice() const { return choice_; }

private:
    SurrenderPopUpScreen();
    void Answer(int32_t choice);

    int32_t choice_ = -1;  // -1 none, 0 no, 1 yes
    float closeDelay_ = 1.0f;
};
