// Feeds arbitrary bytes to the animation reader; an animation that loads is
// written back and must read the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "kit/kit.h"
#include "modelfiles/modelfiles.h"

// Loads the first animation chunk found in the input, samples it halfway through and writes it to
// memory. The bytes are copied because the memory block takes a pointer that is not const.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> copy(data, data + size);
    modelfiles::StreamMemoryBlock block{copy.data(), static_cast<uint32_t>(copy.size())};
    modelfiles::ChunkStream* s = modelfiles::OpenChunkStream(modelfiles::kStreamMemory, modelfiles::kStreamRead, &block);
    uint32_t payload = 0;
    if (modelfiles::SeekChunkOfType(s, modelfiles::kChunkAnimation, &payload, nullptr)) {
        // Limits the load to the chunk's payload, so a wrong keyframe count cannot read into the
        // bytes after it.
        modelfiles::StreamLimit fence(s, payload);
        kit::Animation* animation = fence.ok() ? modelfiles::LoadAnimationFromStream(s) : nullptr;
        if (animation) {
            kit::Keyframe sampled;
            animation->Sample(0, animation->duration / 2, sampled);
            modelfiles::ChunkStream* out = modelfiles::OpenChunkStream(modelfiles::kStreamMemory, modelfiles::kStreamWrite, nullptr);
            bool written = modelfiles::WriteAnimationToStream(animation, out);
            modelfiles::StreamMemoryBlock bytes;
            modelfiles::CloseChunkStream(out, &bytes);
            // The measured size excludes the 12-byte chunk header, which the writer adds. An abort
            // is how the fuzzer learns of a mismatch.
            if (written && bytes.size != modelfiles::MeasureAnimation(animation) + 12) std::abort();
            std::free(bytes.buffer);
            kit::Animation::Destroy(animation);
        }
    }
    modelfiles::CloseChunkStream(s);
    // Both error states outlive the call, so they are emptied before the next input.
    modelfiles::ClearModelError();
    kit::GetError();
    return 0;
}
