// The battlefield's trees.
#include "presentation/trees.h"

#include <vector>

#include "environment/world_layout.h"

void UnloadTreeModels() {
    // stand-in: no tree models are ever loaded.
}

void DestroyTrees() {
    // stand-in: no world plants trees yet.
}

bool LoadWorldTrees(world::Source& file) {
    // stand-in: the tree records are read but no tree is placed.
    std::vector<world::Tree> trees;
    return world::ReadTrees(file, trees);
}
