// Byte streams over files, caller files, memory blocks and callbacks.
#include "modelfiles/chunk_stream.h"

#include <sys/stat.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "modelfiles/model_error.h"
#include "win/paths.h"

namespace modelfiles {
namespace {

// Gives the chunk code one byte stream over four backings: a caller's FILE, a named file, a memory
// block or callbacks. OpenChunkStream picks the backing, and reading, writing, skipping and
// closing switch on the stream's type. Reads and skips advance a count of consumed bytes; data
// ends and the stack of fences are measured in that count, which keeps a nested chunk inside its
// parent. Writes advance only the memory position. A regular file opened by name for reading is,
// up to a size limit, loaded whole and from then on treated as memory.
constexpr uint32_t kMemoryGrowth = 512;
// Longer files are read from the file as they go, not held whole.
constexpr uint64_t kWholeFileLimit = uint64_t(64) << 20;

// The remaining bytes of a seekable file from where the stream starts, so a
// skip can never run past the end unnoticed (a seek past the end succeeds).
uint64_t RemainingFileBytes(FILE* file) {
    struct stat st;
    // UINT64_MAX stands for an unknown end. It switches off the end checks and makes SkipFile read
    // instead of seek.
    if (fstat(fileno(file), &st) != 0 || !S_ISREG(st.st_mode)) return UINT64_MAX;
    long at = std::ftell(file);
    if (at < 0 || static_cast<uint64_t>(at) > static_cast<uint64_t>(st.st_size)) return UINT64_MAX;
    // Counted from the current position, since a caller may hand over a file partly read: 1000
    // bytes at position 200 leave 800.
    return static_cast<uint64_t>(st.st_size) - static_cast<uint64_t>(at);
}

// Where the data or the innermost fence ends, in consumed bytes.
uint64_t StreamEnd(const ChunkStream* s) {
    uint64_t end = UINT64_MAX;
    if (s->access == kStreamRead) {
        // Adding the unread rest to consumed expresses the end in the same count the fences use.
        if (s->type == kStreamMemory) end = s->consumed + (s->size - s->position);
        else if (s->type == kStreamFileHandle || s->type == kStreamFileName) end = s->fileSize;
    }
    // Looking at the last fence is enough, because PushStreamLimit refuses one that reaches past
    // those around it.
    if (!s->limits.empty() && s->limits.back() < end) end = s->limits.back();
    return end;
}

// The fence alone, without the data's own end: ReadStreamBytes finds that end by reading.
uint64_t FenceEnd(const ChunkStream* s) { return s->limits.empty() ? UINT64_MAX : s->limits.back(); }

// An append writes the whole file anew: the old bytes, then the new ones.
bool CopyOldBytes(const char* name, FILE* to) {
    FILE* from = win::FOpen(name, "rb");
    if (!from) return true;  // nothing to keep
    char piece[4096];
    size_t got = 0;
    bool ok = true;
    while (ok && (got = std::fread(piece, 1, sizeof piece, from)) > 0) ok = std::fwrite(piece, 1, got, to) == got;
    // fread gives 0 both at the end and on an error. Without this test a failed read would pass
    // for a complete copy and lose the rest of the old file.
    ok = ok && !std::ferror(from);
    std::fclose(from);
    return ok;
}

bool OpenFileByName(ChunkStream* s, int access, const char* name) {
    // For write and append the mode string only shows that the access is valid; FileWriter does
    // the opening.
    const char* mode = access == kStreamRead ? "rb" : access == kStreamWrite ? "wb" : access == kStreamAppend ? "ab" : nullptr;
    if (!mode) {
        RecordModelError(kErrInvalidAccess);
        return false;
    }
    if (name && access == kStreamRead) {
        s->file = win::FOpen(name, mode);
    } else if (name) {
        s->writer = std::make_unique<win::FileWriter>(name);
        s->file = s->writer->File();
        // Clearing the file sends a failed copy into the open error below, and the writer is then
        // destroyed without a Commit.
        if (s->file && access == kStreamAppend && !CopyOldBytes(name, s->file)) s->file = nullptr;
    }
    if (!s->file) {
        RecordModelError(kErrFileOpen, std::string("cannot open ") + (name ? name : "(no name)"));
        return false;
    }
    return true;
}

bool OpenMemory(ChunkStream* s, int access, const StreamMemoryBlock* block) {
    switch (access) {
    case kStreamRead:
        if (!block) return false;
        // The block is borrowed, not copied, so it must outlive the stream.
        s->buffer = block->buffer;
        s->size = block->buffer ? block->size : 0;
        s->position = 0;
        return true;
    case kStreamWrite:
        // No buffer yet: the first write allocates it, and a stream closed without a write hands
        // back null and size 0.
        s->buffer = nullptr;
        s->size = 0;
        s->position = 0;
        return true;
    case kStreamAppend:
        if (!block) return false;
        s->buffer = block->buffer;
        s->size = block->buffer ? block->size : 0;
        // Writing starts behind the old bytes. The first write that needs room reallocates the
        // caller's block, so it must come from malloc, and the caller's old pointer may then be
        // stale.
        s->position = s->size;
        return true;
    default:
        RecordModelError(kErrInvalidAccess);
        return false;
    }
}

bool GrowMemory(ChunkStream* s, uint32_t n) {
    if (!s->buffer) {
        s->buffer = static_cast<uint8_t*>(std::malloc(kMemoryGrowth));
        if (!s->buffer) {
            RecordModelError(kErrOutOfMemory);
            return false;
        }
        s->size = kMemoryGrowth;
    }
    // Cannot wrap, as position stays at or below size.
    if (s->size - s->position >= n) return true;
    // Doubling, so writing a large model copies each byte a bounded number
    // of times however often realloc has to move the block.
    uint64_t need = uint64_t(s->position) + n;
    if (need > UINT32_MAX) {
        RecordModelError(kErrOutOfMemory);
        return false;
    }
    // At position 500 of 512, writing 20 bytes needs 520 and gets 1024; writing 5000 needs 5500
    // and gets just that. The cap keeps the size in 32 bits and cannot fall below need, which was
    // checked above.
    uint64_t capacity = std::min<uint64_t>(std::max<uint64_t>(need, 2 * uint64_t(s->size)), UINT32_MAX);
    // Kept in its own pointer, because a failed realloc leaves the old block alive and the stream
    // still has to own it.
    auto* grown = static_cast<uint8_t*>(std::realloc(s->buffer, capacity));
    if (!grown) {
        RecordModelError(kErrOutOfMemory);
        return false;
    }
    s->buffer = grown;
    s->size = static_cast<uint32_t>(capacity);
    return true;
}

bool SkipFile(ChunkStream* s, uint32_t n) {
    if (s->fileSize != UINT64_MAX) {
        // SkipStreamBytes has already held n against the end, so this seek stays inside the file.
        if (std::fseek(s->file, static_cast<long>(n), SEEK_CUR) != 0) return false;
        s->consumed += n;
        return true;
    }
    // Not seekable (a pipe): read and drop.
    uint8_t scrap[256];
    while (n > 0) {
        uint32_t piece = n < sizeof scrap ? n : sizeof scrap;
        size_t got = std::fread(scrap, 1, piece, s->file);
        // Counted even when the piece came up short, so consumed keeps matching the file's real
        // position.
        s->consumed += got;
        if (got < piece) {
            RecordModelError(kErrEndOfData);
            return false;
        }
        n -= piece;
    }
    return true;
}

// Turns a stream opened on a regular file by name into a memory stream over
// the file's bytes. Errors and ends read the same either way; a file that
// cannot be read whole stays a file stream, read from its start.
void ReadWholeFile(ChunkStream* s) {
    // This also turns away an unknown size, which is UINT64_MAX.
    if (s->fileSize > kWholeFileLimit) return;
    s->whole.resize(static_cast<size_t>(s->fileSize));
    if (std::fread(s->whole.data(), 1, s->whole.size(), s->file) != s->whole.size()) {
        s->whole = {};
        std::clearerr(s->file);
        std::rewind(s->file);
        return;
    }
    // From here on the stream has no file, and the changed type sends later reads, skips and the
    // close down the memory path.
    std::fclose(s->file);
    s->file = nullptr;
    s->type = kStreamMemory;
    // The buffer points into whole, so that vector must not be resized while the stream lives.
    s->buffer = s->whole.data();
    s->size = static_cast<uint32_t>(s->whole.size());
    s->position = 0;
}

}  // namespace

ChunkStream* OpenChunkStream(int type, int access, const void* argument) {
    auto* s = new ChunkStream;
    s->type = type;
    s->access = access;
    // Tells CloseChunkStream that it has to delete the object.
    s->ownedByOpen = true;
    bool ok = false;
    switch (type) {
    case kStreamFileHandle:
        // The handle stays the caller's: closing the stream does not close it.
        s->file = static_cast<FILE*>(const_cast<void*>(argument));
        ok = s->file != nullptr;
        break;
    case kStreamFileName:
        ok = OpenFileByName(s, access, static_cast<const char*>(argument));
        break;
    case kStreamMemory:
        ok = OpenMemory(s, access, static_cast<const StreamMemoryBlock*>(argument));
        break;
    case kStreamCallbacks:
        // The table is copied, so the caller's struct may go away after the open; what userData
        // points to may not.
        if (argument) s->callbacks = *static_cast<const StreamCallbacks*>(argument);
        ok = argument != nullptr;
        break;
    default:
        RecordModelError(kErrInvalidStreamType);
        break;
    }
    if (!ok) {
        delete s;
        return nullptr;
    }
    if ((type == kStreamFileHandle || type == kStreamFileName) && access == kStreamRead)
        s->fileSize = RemainingFileBytes(s->file);
    // Must follow the size measurement, which decides whether and how much to read.
    if (type == kStreamFileName && access == kStreamRead) ReadWholeFile(s);
    return s;
}

uint32_t ReadStreamBytes(ChunkStream* s, void* destination, uint32_t n) {
    uint64_t fence = FenceEnd(s);
    uint32_t want = n;
    // With 10 bytes left before the fence, a read of 16 is cut to 10 and comes back short instead
    // of taking bytes of the next chunk.
    if (fence - s->consumed < want) want = static_cast<uint32_t>(fence - s->consumed);
    uint32_t got = 0;
    switch (s->type) {
    case kStreamFileHandle:
    case kStreamFileName:
        got = static_cast<uint32_t>(std::fread(destination, 1, want, s->file));
        // A short count is a read failure only if the file stopped before want without reaching
        // its end; a fence or the file's end counts as end of data.
        if (got < n) RecordModelError(got < want && !std::feof(s->file) ? kErrReadFailed : kErrEndOfData);
        break;
    case kStreamMemory:
        if (want > s->size - s->position) want = s->size - s->position;
        if (want > 0) std::memcpy(destination, s->buffer + s->position, want);
        s->position += want;
        got = want;
        if (got < n) RecordModelError(kErrEndOfData);
        break;
    case kStreamCallbacks:
        got = s->callbacks.read ? s->callbacks.read(s->callbacks.userData, destination, want) : 0;
        // A callback claiming more than it was asked for would push consumed past the fence, and
        // the unsigned distances would wrap.
        if (got > want) got = want;
        break;
    default:
        RecordModelError(kErrInvalidStreamType);
        return 0;
    }
    s->consumed += got;
    return got;
}

ChunkStream* WriteStreamBytes(ChunkStream* s, const void* source, uint32_t n) {
    switch (s->type) {
    case kStreamFileHandle:
    case kStreamFileName:
        if (std::fwrite(source, 1, n, s->file) != n) {
            RecordModelError(kErrWriteFailed);
            return nullptr;
        }
        return s;
    case kStreamMemory:
        // GrowMemory makes the room first and may move the buffer, so the address is formed only
        // afterwards.
        if (s->access == kStreamRead || !GrowMemory(s, n)) return nullptr;
        if (n > 0) std::memcpy(s->buffer + s->position, source, n);
        s->position += n;
        return s;
    case kStreamCallbacks:
        return s->callbacks.write && s->callbacks.write(s->callbacks.userData, source, n) ? s : nullptr;
    default:
        RecordModelError(kErrInvalidStreamType);
        return nullptr;
    }
}

ChunkStream* SkipStreamBytes(ChunkStream* s, uint32_t n) {
    // An empty skip succeeds even at the very end, or on callbacks without a skip function.
    if (n == 0) return s;
    uint64_t end = StreamEnd(s);
    if (end - s->consumed < n) {
        // Past the data or a fence: stop at the end, never beyond or behind.
        uint64_t rest = end - s->consumed;
        // This recurses once, since rest fits exactly. With the end at 100 and 90 consumed, a skip
        // of 30 moves 10 and then fails.
        if (rest > 0 && end != UINT64_MAX) SkipStreamBytes(s, static_cast<uint32_t>(rest));
        RecordModelError(kErrEndOfData);
        return nullptr;
    }
    switch (s->type) {
    case kStreamFileHandle:
    case kStreamFileName:
        return SkipFile(s, n) ? s : nullptr;
    case kStreamMemory:
        s->position += n;
        s->consumed += n;
        return s;
    case kStreamCallbacks:
        if (!s->callbacks.skip || !s->callbacks.skip(s->callbacks.userData, n)) return nullptr;
        s->consumed += n;
        return s;
    default:
        RecordModelError(kErrInvalidStreamType);
        return nullptr;
    }
}

bool CloseChunkStream(ChunkStream* s, StreamMemoryBlock* out) {
    if (!s) return false;
    bool ok = true;
    switch (s->type) {
    case kStreamFileHandle:
        break;
    case kStreamFileName:
        // For a written file the result is that of Commit, so a writer has to check what the close
        // returns.
        ok = s->writer ? s->writer->Commit() : std::fclose(s->file) == 0;
        break;
    case kStreamMemory:
        if (s->access != kStreamRead) {
            if (out) {
                out->buffer = s->buffer;
                // The caller now owns the buffer and frees it. The size is the bytes written, not
                // the capacity: 92 bytes in a 512-byte block give 92.
                out->size = s->position;
            } else {
                // With no one to take it the buffer is freed, including a block the caller
                // supplied for appending.
                std::free(s->buffer);
            }
        }
        break;
    case kStreamCallbacks:
        if (s->callbacks.close) s->callbacks.close(s->callbacks.userData);
        break;
    default:
        RecordModelError(kErrInvalidStreamType);
        return false;
    }
    if (s->ownedByOpen) delete s;
    return ok;
}

namespace {

void SwapWords(void* data, uint32_t n) {
    if constexpr (std::endian::native == std::endian::big) {
        auto* b = static_cast<uint8_t*>(data);
        // Reverses each whole word in place; one to three bytes left at the end stay as they are.
        for (uint32_t i = 0; i + 4 <= n; i += 4) {
            std::swap(b[i], b[i + 3]);
            std::swap(b[i + 1], b[i + 2]);
        }
    } else {
        (void)data;
        (void)n;
    }
}

ChunkStream* ReadWords(ChunkStream* s, void* destination, uint32_t n) {
    uint32_t got = ReadStreamBytes(s, destination, n);
    // Only a read that brings nothing fails here; a partial one succeeds, unlike in ReadExact.
    if (got == 0 && n > 0) {
        RecordModelError(kErrReadFailed);
        return nullptr;
    }
    SwapWords(destination, got);
    return s;
}

ChunkStream* WriteWords(ChunkStream* s, const void* source, uint32_t n) {
    // Swapping happens in a copy, so the caller's data stays unchanged. 256 is a multiple of 4, so
    // no word is split: 600 bytes go out as 256, 256 and 88.
    uint8_t work[256];
    auto* from = static_cast<const uint8_t*>(source);
    while (n > 0) {
        uint32_t piece = n < sizeof work ? n : sizeof work;
        std::memcpy(work, from, piece);
        SwapWords(work, piece);
        if (!WriteStreamBytes(s, work, piece)) return nullptr;
        from += piece;
        n -= piece;
    }
    return s;
}

}  // namespace

// In these four n counts bytes, whereas the array functions further down count items.
ChunkStream* ReadStreamInt32s(ChunkStream* s, void* d, uint32_t n) { return ReadWords(s, d, n); }
ChunkStream* ReadStreamReals(ChunkStream* s, void* d, uint32_t n) { return ReadWords(s, d, n); }
ChunkStream* WriteStreamInt32s(ChunkStream* s, const void* src, uint32_t n) { return WriteWords(s, src, n); }
ChunkStream* WriteStreamReals(ChunkStream* s, const void* src, uint32_t n) { return WriteWords(s, src, n); }

bool PushStreamLimit(ChunkStream* s, uint32_t n) {
    uint64_t end = StreamEnd(s);
    // A chunk may not outgrow the one around it or the known data. Where the end is unknown, any
    // size passes.
    if (end - s->consumed < n) {
        RecordModelError(kErrBadData, "a chunk runs past the data that holds it");
        return false;
    }
    // Stored as an absolute count, so reading needs no update of it: 40 bytes pushed at 24 end at
    // 64.
    s->limits.push_back(s->consumed + n);
    return true;
}

void PopStreamLimit(ChunkStream* s) {
    // Lifting the fence does not move the stream; unread payload has to be skipped before, as
    // FoundChunk::Finish does.
    if (!s->limits.empty()) s->limits.pop_back();
}

uint64_t StreamBytesLeft(const ChunkStream* s) {
    uint64_t end = StreamEnd(s);
    // The unknown end is passed on unreduced so that callers such as CountFits see no limit.
    return end == UINT64_MAX ? UINT64_MAX : end - s->consumed;
}

bool ReadExact(ChunkStream* s, void* destination, uint32_t n) {
    // On failure the bytes that did arrive stay consumed; the stream is not moved back.
    if (ReadStreamBytes(s, destination, n) == n) return true;
    RecordModelError(kErrReadFailed, "the data ends early");
    return false;
}

bool ReadU32(ChunkStream* s, uint32_t& value) {
    uint8_t b[4];
    if (!ReadExact(s, b, 4)) return false;
    value = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    return true;
}

bool ReadI32(ChunkStream* s, int32_t& value) {
    uint32_t u;
    if (!ReadU32(s, u)) return false;
    value = static_cast<int32_t>(u);
    return true;
}

bool ReadReal(ChunkStream* s, float& value) {
    uint32_t u;
    if (!ReadU32(s, u)) return false;
    // Copies the bits unchanged, so NaN and infinity get through and readers that mind must test
    // for them.
    std::memcpy(&value, &u, 4);
    return true;
}

namespace {
// Reads count little-endian words straight into destination; all or nothing.
bool ReadWordArray(ChunkStream* s, void* destination, uint32_t count) {
    auto* to = static_cast<uint8_t*>(destination);
    while (count > 0) {
        // Pieces whose byte count fits the stream's 32-bit sizes.
        uint32_t words = count < (1u << 28) ? count : (1u << 28);
        if (!ReadExact(s, to, words * 4)) return false;
        // Each piece is swapped as soon as it is in, before the pointer moves on.
        SwapWords(to, words * 4);
        to += size_t(words) * 4;
        count -= words;
    }
    return true;
}
}  // namespace

bool ReadU32Array(ChunkStream* s, uint32_t* values, uint32_t count) { return ReadWordArray(s, values, count); }

bool ReadRealArray(ChunkStream* s, float* values, uint32_t count) {
    static_assert(sizeof(float) == 4);
    // A float array is read as words and reinterpreted byte for byte.
    return ReadWordArray(s, values, count);
}

bool WriteU32(ChunkStream* s, uint32_t value) {
    // Low byte first on any host: 0x1B goes out as 1B 00 00 00.
    uint8_t b[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    return WriteStreamBytes(s, b, 4) != nullptr;
}

bool WriteI32(ChunkStream* s, int32_t value) { return WriteU32(s, static_cast<uint32_t>(value)); }

bool WriteReal(ChunkStream* s, float value) {
    uint32_t u;
    std::memcpy(&u, &value, 4);
    return WriteU32(s, u);
}

bool WriteRealArray(ChunkStream* s, const float* values, uint32_t count) {
    // Stops at the first failure; values already written stay in the stream.
    for (uint32_t i = 0; i < count; ++i)
        if (!WriteReal(s, values[i])) return false;
    return true;
}

}  // namespace modelfiles
