// The battlefield's trees.
#include "presentation/trees.h"

void UnloadTreeModels() {
    // stand-in: no tree models are ever loaded.
}

void DestroyTrees() {
    // stand-in: no world plants trees yet.
}
