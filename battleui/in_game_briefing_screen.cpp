// The in-battle briefing popup.
#include "battleui/in_game_briefing_screen.h"

namespace {
int g_startFadeCalls = 0;
bool g_onStack = false;
}  // namespace

void InGameBriefingScreen::OnStartInGameFade() {
    // stand-in: the popup is not built; the call is counted.
    ++g_startFadeCalls;
}

bool InGameBriefingScreen::IsOnWindowStack() {
    // stand-in: nothing pushes the popup yet; a test may say it is there.
    return g_onStack;
}

int InGameBriefingScreen::GetStartFadeCalls() { return g_startFadeCalls; }
void InGameBriefingScreen::ResetCallsForTest() { g_startFadeCalls = 0; }
void InGameBriefingScreen::SetOnWindowStackForTest(bool onStack) { g_onStack = onStack; }
