#pragma once
// The debug console: typed commands and the text drawn over the frame.

class DebugConsole {
public:
    static bool Create();
    static void Destroy();
    // Draws the console over the frame when it is shown.
    static void Draw();
};
