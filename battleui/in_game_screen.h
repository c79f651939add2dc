#pragma once
// The in-battle screen: the bottom window of a running battle and the
// current screen while it runs (id 13). Its build starts the battle's
// interface (panels, ambience, the start-fade event; black until that
// event runs), its input reads the battle's hot keys and hands the mouse to
// order plotting, its render draws "PAUSED" and the victory countdown, and
// its update watches for the end of the battle and moves on to the
// debriefing; a lost connection leaves it for the multiplayer screen at its
// next update, as the window stack carries out every ended session. What it
// does without drawing lives in InGameFlow (in_game_flow.h), which the
// windowless battle runs share.
#include "ui/game_window.h"

class InGameScreen : public GameWindowClass {
public:
    static InGameScreen& Get();

    bool HandleInput(float seconds) override;
    void Render() override;
    void Update(float seconds) override;
    void Open() override;
    void Close() override;
    // Its close reports the battle; nothing more is undone.
    QV_UI::SessionExit EndSession() override { return QV_UI::SessionExit::AtOnce; }

    // The hooks of the network events.
    static void OnSurrender();
    static void OnStartInGameFade();
    static void OnEndBattle();
    // The surrender popup answered no; nothing follows.
    static void OnPopupClosed();
    static bool IsOnWindowStack();

private:
    InGameScreen();
    // The panel keys; true when Esc took the input.
    bool PanelKeys();
    void OrderKeys();
    void RenderCountdown();
};
