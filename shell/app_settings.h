#pragma once
// The program's window settings and the window-side state the main loop
// reads.
#include <cstdint>
#include <string>

// One global record of the program's window settings.
struct AppSettingsRecord {
    std::string title = "QOVA";
    int32_t width = 1024;
    int32_t height = 768;
    int32_t quit = 0;  // non-zero ends the main loop at its next test
};
inline AppSettingsRecord AppSettings;

// The window-side state the main loop reads.
struct ShellStateRecord {
    bool fullScreen = false;
    bool windowActive = true;
    bool loopActive = true;
    bool minimised = false;
    bool skipNextActivateApp = true;
    int previousPassTime = 0;
    int passDelta = 0;
};
inline ShellStateRecord ShellState;
