#pragma once
// What the in-battle interface and the menus ask of the folders above them:
// the screens they move on to, the battle set-up's console lines and the
// main loop's end. The shell's seam forwards to the menus, the editor, the
// console and the main loop; a test may leave the do-nothing default in
// place, which shows no screen.
class GameWindowClass;

class ScreenSeam {
public:
    virtual ~ScreenSeam() = default;

    // The window of the screen moved on to; null where there is none.
    virtual GameWindowClass* DebriefingScreen() { return nullptr; }
    virtual GameWindowClass* EditorScreen() { return nullptr; }
    // The console lines of the last battle built, run as lines from a data
    // file.
    virtual void RunBattleConsoleLines() {}
    // The main loop ends after its pass.
    virtual void EndMainLoop() {}
};

// Null puts the do-nothing default back.
void SetScreenSeam(ScreenSeam* seam);
ScreenSeam& Screens();
