#pragma once
// Model file bytes in memory, and loading them, for the model benchmarks.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "kit/clump.h"
#include "modelfiles/chunk.h"
#include "modelfiles/chunk_stream.h"
#include "modelfiles/modelfiles.h"

namespace bench {

// The clump chunk of the record, as a model file holds it.
inline std::vector<uint8_t> ClumpFileBytes(const modelfiles::ClumpRecord& clump) {
    using namespace modelfiles;
    ChunkStream* s = OpenChunkStream(kStreamMemory, kStreamWrite, nullptr);
    if (!WriteClumpChunk(s, clump, false)) std::abort();
    StreamMemoryBlock out;
    CloseChunkStream(s, &out);
    std::vector<uint8_t> bytes(out.buffer, out.buffer + out.size);
    std::free(out.buffer);
    return bytes;
}

// Opens a read stream over the bytes, positioned at the clump's payload.
inline modelfiles::ChunkStream* OpenAtClump(std::vector<uint8_t>& bytes) {
    using namespace modelfiles;
    StreamMemoryBlock block{bytes.data(), static_cast<uint32_t>(bytes.size())};
    ChunkStream* s = OpenChunkStream(kStreamMemory, kStreamRead, &block);
    uint32_t size = 0, version = 0;
    if (!SeekChunkOfType(s, kChunkClump, &size, &version)) std::abort();
    return s;
}

// Builds the clump's objects from the bytes and frees them again, once per
// iteration.
inline void LoadAndFree(benchmark::State& state, std::vector<uint8_t>& bytes) {
    for (auto _ : state) {
        modelfiles::ChunkStream* s = OpenAtClump(bytes);
        kit::Clump* clump = modelfiles::LoadClumpFromStream(s);
        modelfiles::CloseChunkStream(s);
        if (!clump) state.SkipWithError("load failed");
        kit::Clump::Destroy(clump);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
    state.counters["file_bytes"] = static_cast<double>(bytes.size());
}

}  // namespace bench
