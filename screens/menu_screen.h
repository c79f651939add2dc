#pragma once
// MenuScreen: what every menu and lobby screen has in common.
//
// Each screen is one static object. It builds its gadgets when it is
// pushed (once per stay on the stack; they go when it leaves), fades in
// over 0.4 s, ignores input while fading or once a choice is made, and
// leaves when the exit countdown set by the choice runs out: the 0.4 s
// fade-out is shorter than the countdown, so the screen is black when the
// next screen is pushed. The countdown is not lowered in the first update
// after the push. Every update keeps the music playing.
//
// A screen of the id table makes itself the current screen when it opens
// and leaves the id in place when it closes. Each screen says how it leaves
// when the session ends: those two-player play reaches fade out and the
// window stack leads them to the multiplayer screen, whatever they had
// chosen; the main menu and the options stay.
#include <cstdint>
#include <string>

#include "core/font.h"
#include "ui/counted_ref.h"
#include "ui/game_window.h"

namespace QV_AI {
class AIOptionsC;
}

// Saves the options as a screen leaves; a write that failed is said on the
// next screen. A second game on a held installation saves nothing and was
// told so at its start.
void SaveOptionsOnTheWayOut(const QV_AI::AIOptionsC& options);

class MenuScreen : public GameWindowClass {
public:
    // id: the screen's id for CurrentScreenId, or NoScreenId.
    static constexpr int32_t NoScreenId = -1;
    // How the screens that take part in a session leave when it ends, and
    // those that take no part.
    static constexpr QV_UI::SessionExit InSession = QV_UI::SessionExit::FadesOut;
    static constexpr QV_UI::SessionExit NotInSession = QV_UI::SessionExit::Stays;
    // A message for the next screen, shown once the screen that leaves has
    // gone (a save made on the way out that failed).
    static void SayAfterLeaving(const std::string& text);

    bool HandleInput(float seconds) override;
    void Render() override;
    void Update(float seconds) override;
    void Open() override;
    void Close() override;
    QV_UI::SessionExit EndSession() override;

    int32_t GetChoice() const { return choice_; }
    float GetExitCountdown() const { return exitCountdown_; }
    const char* GetClassName() const { return className_; }

protected:
    MenuScreen(const char* className, int32_t screenId, bool lobby, QV_UI::SessionExit sessionExit);

    // The screen's own part of the build and of the close.
    virtual void Build() {}
    virtual void Unbuild() {}
    // Acts on the gadgets clicked in this input pass; true takes the input.
    virtual bool OnInput() { return false; }
    // The screen's own part of every update, after the gadgets' and before
    // the exit countdown.
    virtual void UpdateScreen() {}
    // Draws the screen's own text over its gadgets; true when it drew.
    virtual bool RenderText() { return false; }
    // Where a choice leads; null stays on the stack.
    virtual GameWindowClass* NextScreen() { return nullptr; }
    // True leaves by removing only this screen, false by closing all.
    virtual bool LeavesAlone() const { return false; }

    // Records a choice that leaves the screen: the countdown (0.45 s for the
    // main menu and options, 0.5 s for the multiplayer screens) and the fade.
    void MakeChoice(int32_t choice, float countdown);
    // The default "Tahoma" 20 font in opaque black, held while open.
    QV_Util::Font2* TakeFont();
    QV_Util::Font2* GetFont() const { return font_.Get(); }

    int32_t choice_ = -1;
    float exitCountdown_ = 1.0f;

private:
    void Leave();

    const char* className_;
    int32_t screenId_;
    bool lobby_;
    QV_UI::SessionExit sessionExit_;
    QV_UI::Font2Ref font_;
};
