#pragma once
// The battlefield's trees.

// Destroys the tree renderer and every tree model (shutdown).
void UnloadTreeModels();
// Deletes the tree renderer and every tree of the loaded world (per battle).
void DestroyTrees();
