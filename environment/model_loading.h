#pragma once
// Model files into clumps: the one road by which every placed model, unit
// and effect of the battlefield gets its clump.
#include <cstdint>

namespace kit { class Clump; }
namespace modelfiles {
struct ClumpTemplate;
struct StreamMemoryBlock;
}  // namespace modelfiles

// Reads the first clump chunk (0x10) of a ".dff" file (a game path); null
// when the file is missing, holds no clump or a damaged one. On success the
// clump chunk's payload size goes to *size (when given); otherwise *size is
// left as it was.
kit::Clump* ReadDffClump(const char* name, uint32_t* size);

// The same from the image of a ".dff" file in memory. Unless keep's low
// byte is set, the image's buffer (std::malloc'd) is freed and its pointer
// cleared afterwards, whether a clump was read or not.
kit::Clump* ReadDffClumpFromMemory(modelfiles::StreamMemoryBlock* image, int keep);

// The same read into a template, built again for every clump wanted
// alike; false when the image holds no clump or a damaged one. The
// image's buffer is freed.
bool ReadDffTemplateFromMemory(modelfiles::StreamMemoryBlock* image, modelfiles::ClumpTemplate& out);

namespace kit { class Atomic; class Geometry; }

// The atomic walk's callback that appends each atomic to a caller's list.
struct AtomicCollection {
    kit::Atomic** atomics = nullptr;
    int capacity = 0;
    int count = 0;
};
// data is an AtomicCollection; an atomic past its capacity is counted out
// (the walk goes on, nothing is written).
kit::Atomic* CollectAtomics(kit::Atomic* atomic, void* data);

// The geometry of the first atomic the clump's walk reaches; null for none.
kit::Geometry* FirstAtomicGeometry(kit::Clump* clump);

// Reads the three variants BASE0.dff, BASE1.dff and BASE2.dff of a tree
// model (base name without its extension); with tag 1 every atomic's
// geometry gets the user data "tree" holding 22000 + the variant. The
// models are then let go. False at the first variant that is missing.
bool LoadTreeModelVariants(const char* base, int tag);

// Writes the clump of an atomic to a model file, beside the target first;
// tells how it went in the warning box.
void ExportAtomicClump(kit::Atomic* atomic, const char* name);
