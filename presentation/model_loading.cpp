// Model files into clumps.
#include "presentation/model_loading.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/missing_files.h"
#include "modelfiles/modelfiles.h"
#include "win/debug.h"

namespace {

// Reads a clump out of a chunk stream opened over a named file or over a memory image. Both entry
// points hand the open stream to ReadClumpChunkOf, which seeks the clump chunk and loads it, and
// close the stream whether or not a clump came out.
constexpr char kReadingText[] = "Attempting to read dff file: ";
constexpr int kLineBuffer = 300;

// The clump chunk found in the stream, fenced to its payload.
kit::Clump* ReadClumpChunkOf(modelfiles::ChunkStream* stream) {
    uint32_t size = 0;
    if (!modelfiles::SeekChunkOfType(stream, 0x10, &size, nullptr)) return nullptr;
    modelfiles::StreamLimit fence(stream, size);
    if (!fence.ok()) return nullptr;
    return modelfiles::LoadClumpFromStream(stream);
}

}  // namespace

kit::Clump* ReadDffClump(const char* name, uint32_t* size) {
    if (!name) return nullptr;
    // A long path shortens the line rather than overrunning it; the line
    // end always stays.
    char line[kLineBuffer];
    // sizeof already counts the text's closing zero, so the 1 is for the line end: 300 - 30 - 1
    // leaves 269 characters of name.
    const int room = kLineBuffer - static_cast<int>(sizeof kReadingText) - 1;
    std::snprintf(line, sizeof line, "%s%.*s\n", kReadingText, room, name);
    win::DebugOutput(line);

    modelfiles::ChunkStream* stream =
        modelfiles::OpenChunkStream(modelfiles::kStreamFileName, modelfiles::kStreamRead, name);
    if (!stream) {
        ReportMissingFile("model", name);
        return nullptr;
    }
    kit::Clump* clump = ReadClumpChunkOf(stream);
    if (clump && size) *size = modelfiles::MeasureClumpChunk(clump);
    modelfiles::CloseChunkStream(stream);
    return clump;
}

kit::Clump* ReadDffClumpFromMemory(modelfiles::StreamMemoryBlock* image, int keep) {
    if (!image) return nullptr;
    kit::Clump* clump = nullptr;
    modelfiles::ChunkStream* stream =
        modelfiles::OpenChunkStream(modelfiles::kStreamMemory, modelfiles::kStreamRead, image);
    if (stream) {
        clump = ReadClumpChunkOf(stream);
        modelfiles::CloseChunkStream(stream);
    }
    // Only the low byte counts: keep 0x100 frees the buffer, keep 1 leaves it. The free waits
    // until the stream reading from the buffer is closed.
    if ((keep & 0xFF) == 0) {
        std::free(image->buffer);
        image->buffer = nullptr;
    }
    return clump;
}
