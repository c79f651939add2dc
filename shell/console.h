#pragma once
// The debug console: typed commands and the text drawn over the frame.

class DebugConsole {
public:
    static bool Create();
    static void Destroy();
    // Draws the console over the frame when it is shown.
    static void Draw();
};

// The console is drawn while this is not 0; the cover computation sets it.
extern int ConsoleVisible;
// Formats into a 128-byte buffer and prints it on the console.
void ConsolePrintf(const char* format, ...);
