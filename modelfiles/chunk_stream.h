#pragma once
// Byte streams under the chunked model and animation files: a file opened by
// name, a file the caller opened, a memory block or caller callbacks. Every
// number in a stream is little-endian.
//
// A reader of outside data also fences itself in: PushStreamLimit narrows the
// stream to the payload of the chunk being read, so nothing inside a chunk can
// read or skip past its parent's end, whatever sizes the data claims.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "win/file_writer.h"

namespace modelfiles {

enum StreamType : int {
    kStreamFileHandle = 1,  // a C file the caller opened; never closed here
    kStreamFileName = 2,
    kStreamMemory = 3,
    kStreamCallbacks = 4,
};

enum StreamAccess : int {
    kStreamRead = 1,
    kStreamWrite = 2,
    kStreamAppend = 3,
};

struct StreamMemoryBlock {
    uint8_t* buffer = nullptr;
    uint32_t size = 0;
};

struct StreamCallbacks {
    void (*close)(void* userData) = nullptr;
    uint32_t (*read)(void* userData, void* destination, uint32_t count) = nullptr;
    int (*write)(void* userData, const void* source, uint32_t count) = nullptr;
    int (*skip)(void* userData, uint32_t count) = nullptr;
    void* userData = nullptr;
};

struct ChunkStream {
    int type = 0;
    int access = 0;
    bool ownedByOpen = false;
    FILE* file = nullptr;
    // A file written by name goes beside its target until the close.
    std::unique_ptr<win::FileWriter> writer;
    // Memory: position, size (capacity while writing) and buffer.
    uint32_t position = 0;
    uint32_t size = 0;
    uint8_t* buffer = nullptr;
    // A regular file read by name is read whole at the open and then read
    // as memory: the readers take it a few bytes at a time.
    std::vector<uint8_t> whole;
    StreamCallbacks callbacks;
    // Bytes read or skipped since the open, and the ends readers fenced in.
    uint64_t consumed = 0;
    uint64_t fileSize = UINT64_MAX;  // known end of a seekable read file
    std::vector<uint64_t> limits;
};

// argument: FILE* (1), const char* name (2, a Windows path through the
// game's path resolver, or an absolute one), StreamMemoryBlock* (3),
// StreamCallbacks* (4). Returns null on failure. A file written or appended
// by name replaces its target only when it is closed with every write done.
ChunkStream* OpenChunkStream(int type, int access, const void* argument);
// Returns the bytes read (fewer at the end of the data or of a limit).
uint32_t ReadStreamBytes(ChunkStream* stream, void* destination, uint32_t n);
ChunkStream* WriteStreamBytes(ChunkStream* stream, const void* source, uint32_t n);
ChunkStream* SkipStreamBytes(ChunkStream* stream, uint32_t n);
// A written memory stream hands its buffer (owned by the caller from then
// on, free with std::free) and length to out.
bool CloseChunkStream(ChunkStream* stream, StreamMemoryBlock* out = nullptr);

// Typed blocks of 32-bit values; n is in bytes. A short read keeps what
// arrived and fails only when nothing arrived. Writers convert to
// little-endian and fail when the write fails.
ChunkStream* ReadStreamInt32s(ChunkStream* stream, void* destination, uint32_t n);
ChunkStream* ReadStreamReals(ChunkStream* stream, void* destination, uint32_t n);
ChunkStream* WriteStreamInt32s(ChunkStream* stream, const void* source, uint32_t n);
ChunkStream* WriteStreamReals(ChunkStream* stream, const void* source, uint32_t n);

// Fences the stream to the next n bytes; fails (and fences nothing) when n
// runs past the current fence or the known end of the data.
bool PushStreamLimit(ChunkStream* stream, uint32_t n);
void PopStreamLimit(ChunkStream* stream);
// Bytes left before the innermost fence or the known end of the data.
uint64_t StreamBytesLeft(const ChunkStream* stream);

// Pops the fence it pushed when it goes out of scope.
class StreamLimit {
public:
    StreamLimit(ChunkStream* stream, uint32_t n) : stream_(stream), ok_(PushStreamLimit(stream, n)) {}
    ~StreamLimit() {
        if (ok_) PopStreamLimit(stream_);
    }
    StreamLimit(const StreamLimit&) = delete;
    StreamLimit& operator=(const StreamLimit&) = delete;
    bool ok() const { return ok_; }

private:
    ChunkStream* stream_;
    bool ok_;
};

// Exact little-endian fields: all bytes or failure (recorded).
bool ReadU32(ChunkStream* stream, uint32_t& value);
bool ReadI32(ChunkStream* stream, int32_t& value);
bool ReadReal(ChunkStream* stream, float& value);
bool ReadExact(ChunkStream* stream, void* destination, uint32_t n);
bool ReadU32Array(ChunkStream* stream, uint32_t* values, uint32_t count);
bool ReadRealArray(ChunkStream* stream, float* values, uint32_t count);
bool WriteU32(ChunkStream* stream, uint32_t value);
bool WriteI32(ChunkStream* stream, int32_t value);
bool WriteReal(ChunkStream* stream, float value);
bool WriteRealArray(ChunkStream* stream, const float* values, uint32_t count);

}  // namespace modelfiles
