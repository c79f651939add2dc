// The in-battle interface's seam in use, doing nothing until the shell
// installs the game's.
#include "presentation/interface_seam.h"

namespace {

InterfaceSeam g_none;
InterfaceSeam* g_seam = &g_none;

}  // namespace

void SetInterfaceSeam(InterfaceSeam* seam) { g_seam = seam ? seam : &g_none; }
InterfaceSeam& BattleInterface() { return *g_seam; }
