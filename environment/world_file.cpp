// The world file and the loaded world's extents.
#include "environment/world_file.h"

#include "environment/environment.h"

bool WorldFileReader::Read() {
    // stand-in: world files are not read yet, so no world is ever loaded.
    (void)file_;
    (void)settings_;
    return false;
}

WorldExtent GetWorldExtent() {
    // stand-in: no world file is ever loaded; the extents are empty.
    return {};
}
