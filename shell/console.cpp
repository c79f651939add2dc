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
