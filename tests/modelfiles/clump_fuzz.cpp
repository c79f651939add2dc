// Feeds arbitrary bytes to the clump reader, as a model file from the other
// player would arrive; a clump that loads is written back and measured.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "kit/kit.h"
#include "modelfiles/modelfiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A static initializer runs once per process, so the plugin is registered before the first
    // clump is read and not again for each input.
    static const int32_t attached = modelfiles::RegisterAtomicNamePlugin();
    (void)attached;
    std::vector<uint8_t> copy(data, data + size);
    modelfiles::StreamMemoryBlock block{copy.data(), static_cast<uint32_t>(copy.size())};
    modelfiles::ChunkStream* s = modelfiles::OpenChunkStream(modelfiles::kStreamMemory, modelfiles::kStreamRead, &block);
    uint32_t payload = 0;
    if (modelfiles::SeekChunkOfType(s, modelfiles::kChunkClump, &payload, nullptr)) {
        // Holds the reader to the size the chunk header claims. If that size exceeds what the
        // input has left, the fence is refused and nothing is loaded.
        modelfiles::StreamLimit fence(s, payload);
        kit::Clump* clump = fence.ok() ? modelfiles::LoadClumpFromStream(s) : nullptr;
        if (clump) {
            modelfiles::ChunkStream* out = modelfiles::OpenChunkStream(modelfiles::kStreamMemory, modelfiles::kStreamWrite, nullptr);
            bool written = modelfiles::SaveClumpToStream(clump, out) != nullptr;
            modelfiles::StreamMemoryBlock bytes;
            modelfiles::CloseChunkStream(out, &bytes);
            // The measured size leaves out the clump's own 12-byte header, which the written bytes
            // include. A mismatch aborts so that the fuzzer records the input.
            if (written && bytes.size != modelfiles::MeasureClumpChunk(clump) + 12) std::abort();
            std::free(bytes.buffer);
            kit::Clump::Destroy(clump);
        }
    }
    modelfiles::CloseChunkStream(s);
    // The process runs many inputs, so an error from this one must not stay pending for the next.
    modelfiles::ClearModelError();
    kit::GetError();
    return 0;
}
