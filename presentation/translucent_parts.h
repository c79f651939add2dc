#pragma once
// Translucent model parts drawn after the world, sorted by distance.
//
// Atomics with transparency are kept in a registry when their model goes
// into the world. Each atomic of such a model gets a drawing handler that
// either draws it at once or, when it is registered, defers it to a list
// sorted by squared distance to the camera; the frame draws that list,
// farthest first, right after the world. Level-of-detail parts (user data
// 22xxx) are drawn only inside their distance band. The whole mechanism
// follows the tree data's TreeAlphaSort switch. Display only: nothing here
// is read by lock-step code.
#include <cstdint>

namespace kit {
class Atomic;
class Clump;
}  // namespace kit

// Registers one atomic (newest first).
void AlphaSortAddAtomic(kit::Atomic* atomic);
// Registers every atomic of the clump.
void AlphaSortAddAllAtomics(kit::Clump* clump);
// Registers the clump's atomics with transparency: prelit vertex alpha,
// material alpha or a texel alpha below 255. Atomics without geometry are
// skipped.
void AlphaSortAddTranslucentAtomics(kit::Clump* clump);
// Every atomic of the clump gets the sorting drawing when deferred is set,
// the pass-through drawing (the kit's default) otherwise.
void AlphaSortSetRenderCallback(kit::Clump* clump, bool deferred);
// Draws and empties the parts deferred during the world, farthest first.
void AlphaSortRenderDeferred();
// Frees the registry.
void AlphaSortFreeRegistry();

// The registry's size and membership.
int AlphaSortRegisteredCount();
bool AlphaSortIsRegistered(const kit::Atomic* atomic);
// Parts waiting in the deferred list.
int AlphaSortDeferredCount();
// Per-frame tallies, never reset here: level-of-detail parts culled outside
// their band, and atomics drawn at once by the sorting drawing.
extern uint32_t AlphaSortCulledCount;
extern uint32_t AlphaSortDrawnAtOnceCount;
