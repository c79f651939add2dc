// Chunk headers, library stamps and the search for a chunk by type.
#include "modelfiles/chunk.h"

#include "modelfiles/model_error.h"

namespace modelfiles {

// Packs and unpacks 12-byte chunk headers and walks from one chunk to the next until a wanted type
// turns up. ReadChunkHeader passes the third header word to DecodeLibraryStamp, and
// WriteChunkHeader builds that word with EncodeLibraryStamp. SeekChunkOfType repeats the header
// read, skipping payloads between, and ends with the stream at the payload it found.
void DecodeLibraryStamp(uint32_t stamp, uint32_t* version, uint32_t* build) {
    uint32_t v, b;
    if (stamp > 0xFFFF) {
        // Stamp 0x0401FFFF gives 0x1000 from the first mask and 1 from the second, so version
        // 0x31001 with build 0xFFFF.
        v = 0x30000 + (((stamp >> 14) & 0x3FF00) | ((stamp >> 16) & 0x3F));
        b = stamp & 0xFFFF;
    } else {
        // The short form holds a version only: 0x310 becomes 0x31000.
        v = stamp << 8;
        b = 0;
    }
    if (version) *version = v;
    if (build) *build = b;
}

uint32_t EncodeLibraryStamp(uint32_t version, uint32_t build) {
    // Bits 6 and 7 of the version have no place in the stamp and are dropped.
    return (((version - 0x30000) & 0x3FF00) << 14) | ((version & 0x3F) << 16) | (build & 0xFFFF);
}

bool VersionInWindow(uint32_t version) { return version >= kOldestVersion && version <= kNewestVersion; }

bool IsContainerChunkType(uint32_t type) {
    return (type >= 5 && type <= 11) || type == 14 || type == 15 || type == 16 || type == 18 || type == 20 ||
           type == 26;
}

bool ReadChunkHeader(ChunkStream* s, uint32_t* type, uint32_t* size, uint32_t* version, uint32_t* build) {
    uint8_t raw[kHeaderSize];
    if (ReadStreamBytes(s, raw, kHeaderSize) != kHeaderSize) {
        RecordModelError(kErrReadFailed, "the data ends inside a chunk header");
        return false;
    }
    auto word = [&](int at) {
        return uint32_t(raw[at]) | uint32_t(raw[at + 1]) << 8 | uint32_t(raw[at + 2]) << 16 |
               uint32_t(raw[at + 3]) << 24;
    };
    if (type) *type = word(0);
    if (size) *size = word(4);
    DecodeLibraryStamp(word(8), version, build);
    return true;
}

ChunkStream* WriteChunkHeader(ChunkStream* s, uint32_t type, uint32_t size, uint32_t version, uint32_t build) {
    // The size counts the payload without these 12 bytes and must be known before the payload is
    // written.
    if (!WriteU32(s, type) || !WriteU32(s, size) || !WriteU32(s, EncodeLibraryStamp(version, build))) return nullptr;
    return s;
}

bool SeekChunkOfType(ChunkStream* s, uint32_t wanted, uint32_t* size, uint32_t* version) {
    uint32_t type, sz, ver;
    if (!ReadChunkHeader(s, &type, &sz, &ver, nullptr)) return false;
    while (type != wanted) {
        // Every skip moves forward by the header and its payload, and a skip
        // past the end or a fence fails, so this ends.
        if (!SkipStreamBytes(s, sz) || !ReadChunkHeader(s, &type, &sz, &ver, nullptr)) return false;
    }
    // Only the wanted chunk has its version checked; skipped ones may carry any.
    if (!VersionInWindow(ver)) {
        RecordModelErrorf(kErrBadVersion, "chunk 0x%x has version 0x%x outside 0x30100-0x31001", wanted, ver);
        return false;
    }
    if (size) *size = sz;
    if (version) *version = ver;
    return true;
}

bool ReadChunkHeaderInfo(ChunkStream* s, ChunkHeaderInfo* info) {
    ChunkHeaderInfo h;
    if (!ReadChunkHeader(s, &h.type, &h.size, &h.version, &h.build)) return false;
    h.isContainer = IsContainerChunkType(h.type);
    if (info) *info = h;
    return true;
}

}  // namespace modelfiles
