#pragma once
// Translucent model parts drawn after the world, sorted by distance.

// Draws the translucent model parts deferred during the world, farthest first.
void AlphaSortRenderDeferred();
