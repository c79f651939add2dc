// The environment seam in use, doing nothing until the shell installs the
// game's.
#include "environment/environment_seam.h"

namespace {

EnvironmentSeam g_none;
EnvironmentSeam* g_seam = &g_none;

}  // namespace

void SetEnvironmentSeam(EnvironmentSeam* seam) { g_seam = seam ? seam : &g_none; }
EnvironmentSeam& EnvSeam() { return *g_seam; }
