#pragma once
// Model files into clumps: the one road by which every placed model, unit
// and effect of the battlefield gets its clump.
#include <cstdint>

namespace kit { class Clump; }
namespace modelfiles { struct StreamMemoryBlock; }

// Reads the first clump chunk (0x10) of a ".dff" file (a game path); null
// when the file is missing, holds no clump or a damaged one. On success the
// clump chunk's payload size goes to *size (when given); otherwise *size is
// left as it was.
kit::Clump* ReadDffClump(const char* name, uint32_t* size);

// The same from the image of a ".dff" file in memory. Unless keep's low
// byte is set, the image's buffer (std::malloc'd) is freed and its pointer
// cleared afterwards, whether a clump was read or not.
kit::Clump* ReadDffClumpFromMemory(modelfiles::StreamMemoryBlock* image, int keep);
