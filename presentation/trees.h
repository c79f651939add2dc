#pragma once
// The battlefield's trees.

namespace world { class Source; }

// Reads the tree chunk's payload (the world file then reads its end tag);
// false when the chunk is not valid.
bool LoadWorldTrees(world::Source& file);
// Destroys the tree renderer and every tree model (shutdown).
void UnloadTreeModels();
// Deletes the tree renderer and every tree of the loaded world (per battle).
void DestroyTrees();
