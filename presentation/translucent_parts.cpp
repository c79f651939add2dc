// Translucent model parts drawn after the world, sorted by distance.
#include "presentation/translucent_parts.h"

void AlphaSortRenderDeferred() {
    // stand-in: no model defers a translucent part yet.
}

void AlphaSortAddTranslucentAtomics(kit::Clump*) {
    // stand-in: no translucent list exists; every part draws with its model.
}

void AlphaSortSetRenderCallback(kit::Clump*, bool) {
    // stand-in: there is no sorting drawing yet; every atomic keeps the
    // drawing it has.
}
