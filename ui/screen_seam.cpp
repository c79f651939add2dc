// The screens' seam in use, doing nothing until the shell installs the
// game's.
#include "ui/screen_seam.h"

namespace {

ScreenSeam g_none;
ScreenSeam* g_seam = &g_none;

}  // namespace

void SetScreenSeam(ScreenSeam* seam) { g_seam = seam ? seam : &g_none; }
ScreenSeam& Screens() { return *g_seam; }
