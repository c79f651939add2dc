// Whole model and animation files by path, read through the chunk readers
// and written beside their target, then renamed over it.
#include "modelfiles/model_chunks.h"
#include "modelfiles/modelfiles.h"
#include "win/paths.h"

namespace modelfiles {
namespace {

template <typename Read>
bool ReadRootChunk(const std::string& path, uint32_t type, Read read) {
    ChunkStream* s = OpenChunkStream(kStreamFileName, kStreamRead, path.c_str());
    if (!s) return false;
    bool ok = false;
    {
        FoundChunk root(s, type);
        ok = root.ok() && read(s);
    }
    CloseChunkStream(s);
    return ok;
}

template <typename Write>
bool WriteBesideAndRename(const std::string& path, Write write) {
    std::string temporary = path + ".tmp";
    ChunkStream* s = OpenChunkStream(kStreamFileName, kStreamWrite, temporary.c_str());
    if (!s) return false;
    bool ok = write(s);
    ok = CloseChunkStream(s) && ok;
    if (ok && win::RenameFile(temporary, path)) return true;
    win::RemoveFile(temporary);
    if (ok) RecordModelErrorf(kErrWriteFailed, "cannot replace %s", path.c_str());
    return false;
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
