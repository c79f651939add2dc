#pragma once
// The battlefield's trees.

// Destroys the tree renderer and every tree model (shutdown).
void UnloadTreeModels();
