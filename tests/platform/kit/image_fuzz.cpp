// Feeds arbitrary bytes to the BMP and PNG readers.
#include <cstddef>
#include <cstdint>

#include "kit/texture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kit::ReadBmpMemory(data, size);
    kit::ReadPngMemory(data, size);
    return 0;
}
