// Struct records and count checks shared by the chunk readers.
#include "modelfiles/chunk_io.h"

#include <cstdarg>
#include <cstdio>

namespace modelfiles {

// Reads a struct chunk of any declared length into a fixed-size record, and gives the chunk
// readers their count check and formatted errors. Zeroing comes first, so fields missing from a
// short struct read as zero.
bool ReadStructRecord(ChunkStream* s, uint8_t* record, uint32_t recordSize, uint32_t* declared, uint32_t* version) {
    std::memset(record, 0, recordSize);
    FoundChunk chunk(s, kChunkStruct);
    if (!chunk.ok()) return false;
    uint32_t take = chunk.size() < recordSize ? chunk.size() : recordSize;
    if (!ReadExact(s, record, take) || !chunk.Finish()) return false;
    if (declared) *declared = chunk.size();
    if (version) *version = chunk.version();
    return true;
}

bool CountFits(ChunkStream* s, uint64_t count, uint64_t itemSize, const char* what) {
    uint64_t left = StreamBytesLeft(s);
    // Dividing avoids the overflow that count * itemSize could have. With 100 bytes left and
    // 36-byte items, 2 fit and 3 fail.
    if (itemSize == 0 || count <= left / itemSize) return true;
    RecordModelErrorf(kErrBadData, "%s: %llu items do not fit in the %llu bytes left", what,
                      static_cast<unsigned long long>(count), static_cast<unsigned long long>(left));
    return false;
}

bool BadData(const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    // Longer messages are cut to 255 characters.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    RecordModelError(kErrBadData, text);
    return false;
}

}  // namespace modelfiles
