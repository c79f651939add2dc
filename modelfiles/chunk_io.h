#pragma once
// Helpers shared by the chunk readers and writers of this folder: a found
// chunk fenced to its payload, fixed struct records read up to their size,
// and little-endian field access inside such records.
#include <cstdint>
#include <cstring>

#include "modelfiles/chunk.h"
#include "modelfiles/chunk_stream.h"
#include "modelfiles/model_error.h"

namespace modelfiles {

// Finds the next chunk of a type (version-checked) and fences the stream to
// its payload until Finish or destruction.
class FoundChunk {
public:
    FoundChunk(ChunkStream* stream, uint32_t type) : stream_(stream) {
        ok_ = SeekChunkOfType(stream, type, &size_, &version_);
        if (ok_) {
            ok_ = fenced_ = PushStreamLimit(stream, size_);
        }
    }
    ~FoundChunk() {
        if (fenced_) PopStreamLimit(stream_);
    }
    FoundChunk(const FoundChunk&) = delete;
    FoundChunk& operator=(const FoundChunk&) = delete;

    bool ok() const { return ok_; }
    uint32_t size() const { return size_; }
    uint32_t version() const { return version_; }
    uint64_t Left() const { return StreamBytesLeft(stream_); }
    // Skips what the reader left of the payload and lifts the fence.
    bool Finish() {
        uint64_t left = Left();
        bool ok = left == 0 || SkipStreamBytes(stream_, static_cast<uint32_t>(left));
        if (fenced_) PopStreamLimit(stream_);
        fenced_ = false;
        return ok;
    }

private:
    ChunkStream* stream_;
    uint32_t size_ = 0;
    uint32_t version_ = 0;
    bool ok_ = false;
    bool fenced_ = false;
};

// Reads the next struct chunk into a zeroed record of recordSize bytes: a
// shorter struct leaves the rest zero, a longer one is read up to the record
// and the rest skipped. Returns the declared size through declared.
bool ReadStructRecord(ChunkStream* stream, uint8_t* record, uint32_t recordSize, uint32_t* declared = nullptr,
                      uint32_t* version = nullptr);

inline uint32_t LeU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline int32_t LeI32(const uint8_t* p) { return static_cast<int32_t>(LeU32(p)); }
inline float LeReal(const uint8_t* p) {
    uint32_t u = LeU32(p);
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}
inline void PutU32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
inline void PutReal(uint8_t* p, float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    PutU32(p, u);
}

// True when count items of itemSize bytes can still be in the fenced data;
// records a bad-data error naming what otherwise.
bool CountFits(ChunkStream* stream, uint64_t count, uint64_t itemSize, const char* what);

// Fails with a bad-data error naming the check.
bool BadData(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace modelfiles
