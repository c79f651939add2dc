// Clump wrappers.
#include "environment/environment.h"

void CleanupAllClumps() {
    // stand-in: no clump wrappers are ever made, so none is left to free.
}
