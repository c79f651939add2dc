#pragma once
// The debug switches the console sets and the in-battle interface reads.
#include <cstdint>

// The console's "fps" and "lostest" switches.
extern int FrameRateDisplay;
extern int LineOfSightTest;
// The debug show-all byte: enemy groups always shown on the overlay and jump
// maps, during deployment too. Off; nothing in the game sets it, tests do.
extern uint8_t DebugShowAll;
// The shell's debug console is drawn while this is not 0, and the in-battle
// keys are ignored; the cover-map computation sets it while it prints its
// progress.
extern int ConsoleVisible;
