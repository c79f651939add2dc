// The in-battle screen.
#include "battleui/in_game_screen.h"

namespace {
InGameScreen::Calls g_calls;
bool g_onStack = false;
}  // namespace

void InGameScreen::OnSurrender() {
    // stand-in: the screen is not built; the call is counted.
    ++g_calls.surrender;
}

void InGameScreen::OnStartInGameFade() {
    // stand-in: the screen is not built; the call is counted.
    ++g_calls.startFade;
}

void InGameScreen::OnEndBattle() {
    // stand-in: the screen is not built; the call is counted.
    ++g_calls.endBattle;
}

bool InGameScreen::IsOnWindowStack() {
    // stand-in: nothing pushes the screen yet; a test may say it is there.
    return g_onStack;
}

const InGameScreen::Calls& InGameScreen::GetCalls() { return g_calls; }
void InGameScreen::ResetCallsForTest() { g_calls = {}; }
void InGameScreen::SetOnWindowStackForTest(bool onStack) { g_onStack = onStack; }
