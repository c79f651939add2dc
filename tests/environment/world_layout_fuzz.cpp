// Fuzz target: one input is read as a world file through the layout, with
// the land textures laid out by either version.
#include <cstddef>
#include <cstdint>

#include "environment/world_layout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const int32_t version = data[0] & 1 ? world::kOldTextureVersion : -1;
    world::MemorySource in(data + 1, size - 1);
    world::Contents contents;
    world::ReadContents(in, contents, version);
    return 0;
}
