#pragma once
// Translucent model parts drawn after the world, sorted by distance.
namespace kit { class Clump; }

// Draws the translucent model parts deferred during the world, farthest first.
void AlphaSortRenderDeferred();
// Puts the clump's atomics with vertex or texel alpha below 255 on the list
// drawn after the scene.
void AlphaSortAddTranslucentAtomics(kit::Clump* clump);
// Every atomic of the clump gets the sorting drawing when deferred is set,
// the kit's default drawing otherwise.
void AlphaSortSetRenderCallback(kit::Clump* clump, bool deferred);
