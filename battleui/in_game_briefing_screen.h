#pragma once
// The in-battle briefing popup as the game-flow events reach it.

class InGameBriefingScreen {
public:
    // Starts the popup's fade-in.
    static void OnStartInGameFade();
    static bool IsOnWindowStack();

    // How often the fade was started; a test starts it afresh.
    static int GetStartFadeCalls();
    static void ResetCallsForTest();
    static void SetOnWindowStackForTest(bool onStack);
};
