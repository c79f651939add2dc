#pragma once
// The in-battle screen as the game-flow events reach it.

class InGameScreen {
public:
    // Marks that the surrender event has arrived.
    static void OnSurrender();
    // Starts the screen's fade-in.
    static void OnStartInGameFade();
    // Marks that the end-of-battle data has arrived.
    static void OnEndBattle();
    static bool IsOnWindowStack();

    // What has reached the screen so far; a test starts it afresh.
    struct Calls {
        int surrender = 0;
        int startFade = 0;
        int endBattle = 0;
    };
    static const Calls& GetCalls();
    static void ResetCallsForTest();
    static void SetOnWindowStackForTest(bool onStack);
};
