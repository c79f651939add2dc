// Whole model and animation files by path, read through the chunk readers
// and written beside their target, then renamed over it.
#include "modelfiles/model_chunks.h"
#include "modelfiles/modelfiles.h"
#include "win/file_writer.h"

namespace modelfiles {
namespace {

// Opens a game path as a chunk stream, finds the root chunk of the wanted type and hands its
// payload to the matching chunk reader, or hands a chunk writer a stream on a file written beside
// the target. The public functions differ only in the chunk type and the callback they pass. An
// opened stream is closed whether or not the callback succeeds.
template <typename Read>
bool ReadRootChunk(const std::string& path, uint32_t type, Read read) {
    ChunkStream* s = OpenChunkStream(kStreamFileName, kStreamRead, path.c_str());
    if (!s) return false;
    bool ok = false;
    {
        // The lookup is built on the stream, so the inner scope ends it before the stream is
        // closed.
        FoundChunk root(s, type);
        ok = root.ok() && read(s);
    }
    CloseChunkStream(s);
    return ok;
}

template <typename Write>
bool WriteBesideAndRename(const std::string& path, Write write) {
    bool opened = false, wrote = false;
    bool ok = win::WriteFileSafely(path, [&](FILE* file) {
        opened = true;
        ChunkStream* s = OpenChunkStream(kStreamFileHandle, kStreamWrite, file);
        if (!s) return false;
        wrote = write(s);
        // Closing comes first in the expression, so a failed write still closes the stream, and a
        // failed close fails the save.
        return CloseChunkStream(s) && wrote;
    });
    // A callback that never ran means the file did not open.
    if (!opened) RecordModelErrorf(kErrFileOpen, "cannot open %s", path.c_str());
    else if (!ok && wrote) RecordModelErrorf(kErrWriteFailed, "cannot replace %s", path.c_str());
    return ok;
}

}  // namespace

bool ReadClumpFile(const std::string& path, ClumpRecord& clump) {
    return ReadRootChunk(path, kChunkClump, [&](ChunkStream* s) { return ReadClumpChunk(s, clump); });
}

bool ReadAnimationRecordFile(const std::string& path, AnimationRecord& animation) {
    return ReadRootChunk(path, kChunkAnimation, [&](ChunkStream* s) { return ReadAnimationChunk(s, animation); });
}

bool WriteClumpFile(const std::string& path, const ClumpRecord& clump, bool legacy) {
    return WriteBesideAndRename(path, [&](ChunkStream* s) { return WriteClumpChunk(s, clump, legacy); });
}

bool WriteAnimationRecordFile(const std::string& path, const AnimationRecord& animation) {
    return WriteBesideAndRename(path, [&](ChunkStream* s) { return WriteAnimationChunk(s, animation); });
}

}  // namespace modelfiles
