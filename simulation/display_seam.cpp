// The display seam in use, silent until the shell installs the game's.
#include "simulation/display_seam.h"

#include <string>

#include "win/debug.h"

namespace {

DisplaySeam g_silent;
DisplaySeam* g_display = &g_silent;

}  // namespace

void SetDisplaySeam(DisplaySeam* seam) { g_display = seam ? seam : &g_silent; }
DisplaySeam& BattleDisplay() { return *g_display; }

void DisplaySeam::ShowModelError(const char* text) { win::DebugOutput(std::string("Load Anim Error: ") + text + "\n"); }
