#pragma once
// The in-battle briefing popup: the local side's briefing of the current
// battle on a paper panel with an OK button. It opens on top of the
// battle's windows at the start (dark until the start-fade event fades it
// in with the in-battle screen) and whenever the HUD's pause-and-briefing
// button is pressed; OK sends an unpause and the popup leaves once the game
// runs again, so a game the other player keeps paused keeps it up.
#include <cstdint>

#include "ui/popup_window.h"

class InGameBriefingScreen : public PopupWindow {
public:
    static InGameBriefingScreen& Get();

    bool HandleInput(float seconds) override;
    void Reset() override;

    // Starts the popup's fade-in (the start-fade event's execution).
    static void OnStartInGameFade();
    static bool IsOnWindowStack();
    // Pushes the popup unless it is up: the orders menu is asked to close
    // and a running plot is cancelled first.
    static void Show();

    // -1 none, 1 OK.
    int32_t GetChoice() const { return answer_; }

private:
    InGameBriefingScreen();
    void Build() override;
    bool HoldsAfterAnswer() const override;
};
