#pragma once
// Small helpers the in-battle windows share.
#include "ui/game_window.h"

// Pushes the window when it is not on the window stack, else takes it off.
void ToggleOnWindowStack(GameWindowClass& window);
