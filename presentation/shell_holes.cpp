// Shell holes.
#include "presentation/shell_holes.h"

ShellHole* TheShellHoles = nullptr;

int ShellHole::AddHole(const Vec3&, int, float, float, uint8_t) {
    // stand-in: no shell-hole decals are kept or drawn yet.
    return -1;
}
