// The loaded world's extents.
#include "environment/environment.h"

WorldExtent GetWorldExtent() {
    // stand-in: no world file is ever loaded; the extents are empty.
    return {};
}
