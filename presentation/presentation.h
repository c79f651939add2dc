#pragma once
// The battlefield presentation's entry points as the shell calls them.

// Destroys the tree renderer and every tree model (shutdown).
void UnloadTreeModels();
// Draws the translucent model parts deferred during the world, farthest first.
void AlphaSortRenderDeferred();
