// The debug console.
#include "shell/console.h"

bool DebugConsole::Create() {
    // stand-in: the console is not built; nothing to create.
    return true;
}

void DebugConsole::Destroy() {
    // stand-in: the console is not built; nothing to destroy.
}

void DebugConsole::Draw() {
    // stand-in: the console is not built and never shown.
}

int ConsoleVisible = 0;

void ConsolePrintf(const char*, ...) {
    // stand-in: the console keeps no text yet, so nothing is printed.
}
