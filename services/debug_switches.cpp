/*
 * Holds the console's and the tests' debug switches, all starting off.
 */
#include "services/debug_switches.h"

int FrameRateDisplay = 0;
int LineOfSightTest = 0;
uint8_t DebugShowAll = 0;
int ConsoleVisible = 0;
