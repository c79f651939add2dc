// Dividers.
#include "environment/dividers.h"

#include "environment/world_layout.h"

bool CreateDivider(world::Source& file) {
    // stand-in: the divider is read and checked but not built.
    world::Divider divider;
    return world::ReadDivider(file, divider);
}

void DestroyAllDividers() {
    // stand-in: no dividers are built from world files yet.
}
