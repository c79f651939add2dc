// Translucent model parts drawn after the world, sorted by distance.
#include "presentation/translucent_parts.h"

void AlphaSortRenderDeferred() {
    // stand-in: no model defers a translucent part yet.
}
