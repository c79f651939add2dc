/*
 * Checks the byte stream that model files are read and written through, then the chunk headers
 * carried on it. A stream is opened over a memory block, a named file, a caller's file handle or a
 * set of callbacks; bytes pass through it with plain or typed calls, and the close hands back any
 * memory written. Failures show twice: in the return value, and as a code held in a pending error
 * that outlives the stream. A test that looks at that code therefore clears it first, so that an
 * earlier failure cannot be mistaken for the expected one.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "modelfiles/chunk.h"
#include "modelfiles/chunk_stream.h"
#include "modelfiles/model_error.h"

using namespace modelfiles;

namespace {

std::string TempPath(const char* name) {
    return (testing::TempDir() + "/") + name;
}

// The block descriptor is a local and ends with this call, so the stream must not need it
// afterwards. The bytes stay in the caller's vector, which has to outlive the stream and keep its
// size until the close.
ChunkStream* OpenMemoryRead(std::vector<uint8_t>& bytes) {
    StreamMemoryBlock block{bytes.data(), static_cast<uint32_t>(bytes.size())};
    return OpenChunkStream(kStreamMemory, kStreamRead, &block);
}

}  // namespace

TEST(ChunkStream, MemoryReadStopsAtTheEndAndRecordsEndOfData) {
    ClearModelError();
    std::vector<uint8_t> bytes(10, 7);
    ChunkStream* s = OpenMemoryRead(bytes);
    uint8_t out[12] = {};
    // Asking for 12 of 10 bytes gives a short count, not a plain failure: the 10 are delivered and
    // the pending error tells why the rest are missing. The next read finds nothing and returns 0.
    EXPECT_EQ(ReadStreamBytes(s, out, 12), 10u);
    EXPECT_EQ(TakePendingModelError(), kErrEndOfData);
    EXPECT_EQ(ReadStreamBytes(s, out, 1), 0u);
    EXPECT_TRUE(CloseChunkStream(s));
}

TEST(ChunkStream, SkippingZeroSucceedsAndPastTheEndFailsAtTheEnd) {
    std::vector<uint8_t> bytes = {1, 2, 3, 4};
    ChunkStream* s = OpenMemoryRead(bytes);
    // Success is reported by returning the stream itself, so a skip of zero must give s and not
    // null, with the position unmoved.
    EXPECT_EQ(SkipStreamBytes(s, 0), s);
    EXPECT_EQ(s->position, 0u);
    EXPECT_EQ(SkipStreamBytes(s, 2), s);
    ClearModelError();
    // From position 2 this aims at 0xFFFFFFF2, far beyond the 4 bytes. The skip returns null, yet
    // the position moves to the end and does not stay at 2.
    EXPECT_EQ(SkipStreamBytes(s, 0xFFFFFFF0u), nullptr);  // a size near 2^32
    EXPECT_EQ(s->position, 4u);
    EXPECT_EQ(TakePendingModelError(), kErrEndOfData);
    CloseChunkStream(s);
}

TEST(ChunkStream, MemoryWriteHandsBackBufferAndLength) {
    // Closed without a write: no buffer, length 0.
    ChunkStream* s = OpenChunkStream(kStreamMemory, kStreamWrite, nullptr);
    // Filled with values no close would produce, so the checks below prove that both fields are
    // overwritten.
    StreamMemoryBlock out{reinterpret_cast<uint8_t*>(1), 99};
    EXPECT_TRUE(CloseChunkStream(s, &out));
    EXPECT_EQ(out.buffer, nullptr);
    EXPECT_EQ(out.size, 0u);

    // 512 bytes first, then doubled to 1,024 when 514 are needed.
    s = OpenChunkStream(kStreamMemory, kStreamWrite, nullptr);
    std::vector<uint8_t> data(513, 0x5a);
    ASSERT_EQ(WriteStreamBytes(s, data.data(), 1), s);
    EXPECT_EQ(s->size, 512u);
    ASSERT_EQ(WriteStreamBytes(s, data.data(), 513), s);
    EXPECT_EQ(s->size, 1024u);
    // The length handed back is the 514 bytes written, not the capacity of 1,024. From here the
    // buffer belongs to the test and is released with free.
    CloseChunkStream(s, &out);
    EXPECT_EQ(out.size, 514u);
    std::free(out.buffer);

    // A single write larger than the doubling takes exactly what it needs.
    s = OpenChunkStream(kStreamMemory, kStreamWrite, nullptr);
    std::vector<uint8_t> large(5000, 0x11);
    ASSERT_EQ(WriteStreamBytes(s, large.data(), 5000), s);
    EXPECT_EQ(s->size, 5000u);
    CloseChunkStream(s, &out);
    std::free(out.buffer);
}

TEST(ChunkStream, MemoryWriteGrowsGeometrically) {
    // 1 MB in 100-byte pieces: a fixed step would move the block thousands
    // of times, each move copying everything written so far.
    ChunkStream* s = OpenChunkStream(kStreamMemory, kStreamWrite, nullptr);
    std::vector<uint8_t> piece(100, 0x33);
    int grown = 0;
    uint32_t capacity = 0;
    // 10,486 pieces of 100 bytes make 1,048,600, just over the 1,048,576 of 1 MB, so the last
    // doubling to 2 MB takes place.
    for (int i = 0; i < 10486; ++i) {
        ASSERT_EQ(WriteStreamBytes(s, piece.data(), 100), s);
        if (s->size != capacity) ++grown;
        capacity = s->size;
        // Growth may not run ahead of the data either. After six pieces, 600 bytes are written and
        // the capacity is 1,024, under the bound of 2 * 600 + 512 = 1,712.
        ASSERT_LE(capacity, 2 * 100u * (i + 1) + 512) << i;
    }
    // The first allocation counts as a change because capacity starts at 0. Twelve doublings then
    // lead from 512 to 2,097,152, which makes 13.
    EXPECT_LE(grown, 13);  // 512 bytes doubled up to 2 MB
    StreamMemoryBlock out;
    CloseChunkStream(s, &out);
    EXPECT_EQ(out.size, 1048600u);
    EXPECT_EQ(out.buffer[1048599], 0x33);
    std::free(out.buffer);
}

TEST(ChunkStream, AppendContinuesAtTheEndOfTheBlock) {
    // Allocated with malloc because the append stream takes the block over and may move it to
    // grow. Only the buffer handed back at the close is freed; freeing this pointer as well would
    // be a double free.
    auto* buffer = static_cast<uint8_t*>(std::malloc(100));
    std::memset(buffer, 1, 100);
    StreamMemoryBlock block{buffer, 100};
    ChunkStream* s = OpenChunkStream(kStreamMemory, kStreamAppend, &block);
    uint8_t b = 9;
    ASSERT_EQ(WriteStreamBytes(s, &b, 1), s);
    StreamMemoryBlock out;
    CloseChunkStream(s, &out);
    ASSERT_EQ(out.size, 101u);
    EXPECT_EQ(out.buffer[99], 1);
    EXPECT_EQ(out.buffer[100], 9);
    std::free(out.buffer);
}

TEST(ChunkStream, BadTypeAndAccessFailToOpen) {
    struct Case {
        int type, access;
        uint32_t code;
    } cases[] = {{7, kStreamRead, kErrInvalidStreamType}, {kStreamMemory, 4, kErrInvalidAccess},
                 {kStreamFileName, 0, kErrInvalidAccess}};
    for (const Case& c : cases) {
        ClearModelError();
        StreamMemoryBlock block;
        // The source passed suits the stream type, a string for a file name and a block for
        // memory, so in the last two cases the access value is the one thing wrong.
        EXPECT_EQ(OpenChunkStream(c.type, c.access, c.type == kStreamFileName ? (const void*)"x" : &block), nullptr);
        EXPECT_EQ(TakePendingModelError(), c.code);
    }
    ClearModelError();
    EXPECT_EQ(OpenChunkStream(kStreamFileName, kStreamRead, "/nonexistent/file.dff"), nullptr);
    EXPECT_EQ(TakePendingModelError(), kErrFileOpen);
}

TEST(ChunkStream, FilesByNameAndCallerHandle) {
    std::string path = TempPath("stream_test.bin");
    ChunkStream* w = OpenChunkStream(kStreamFileName, kStreamWrite, path.c_str());
    ASSERT_NE(w, nullptr);
    const uint32_t words[3] = {1, 0x01020304, 0xFFFFFFFF};
    // The length is in bytes, not words: three words are 12.
    ASSERT_EQ(WriteStreamInt32s(w, words, 12), w);
    ASSERT_TRUE(CloseChunkStream(w));

    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // The file handle itself is the source here, and the caller keeps ownership of it through the
    // close.
    ChunkStream* r = OpenChunkStream(kStreamFileHandle, kStreamRead, f);
    uint32_t v = 0;
    ASSERT_TRUE(ReadU32(r, v));
    EXPECT_EQ(v, 1u);
    ASSERT_TRUE(ReadU32(r, v));
    EXPECT_EQ(v, 0x01020304u);
    // A skip past the end of a file fails instead of seeking beyond it.
    EXPECT_EQ(SkipStreamBytes(r, 100), nullptr);
    ASSERT_TRUE(CloseChunkStream(r));
    // The caller's handle stays open.
    EXPECT_EQ(std::fseek(f, 0, SEEK_SET), 0);
    // The first word written was 1, and its low byte comes first in the file: words are stored
    // little-endian.
    EXPECT_EQ(std::fgetc(f), 1);
    std::fclose(f);
}

TEST(ChunkStream, FilesWrittenByNameReplaceTheTargetOnlyWhenClosed) {
    std::string path = TempPath("stream_append.bin");
    // Shows the target as another reader would find it at this moment, up to 64 bytes. A file that
    // cannot be opened counts as empty.
    auto contents = [&] {
        std::vector<uint8_t> bytes(64);
        FILE* f = std::fopen(path.c_str(), "rb");
        bytes.resize(f ? std::fread(bytes.data(), 1, bytes.size(), f) : 0);
        if (f) std::fclose(f);
        return bytes;
    };
    ChunkStream* w = OpenChunkStream(kStreamFileName, kStreamWrite, path.c_str());
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(WriteStreamBytes(w, "ab", 2), w);
    EXPECT_TRUE(contents().empty());  // nothing at the target before the close
    ASSERT_TRUE(CloseChunkStream(w));
    EXPECT_EQ(contents(), (std::vector<uint8_t>{'a', 'b'}));

    // An append keeps the old bytes in front of the new.
    ChunkStream* a = OpenChunkStream(kStreamFileName, kStreamAppend, path.c_str());
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(WriteStreamBytes(a, "cd", 2), a);
    // Before the close the target still holds only the old "ab"; "cd" is not visible yet.
    EXPECT_EQ(contents().size(), 2u);
    ASSERT_TRUE(CloseChunkStream(a));
    EXPECT_EQ(contents(), (std::vector<uint8_t>{'a', 'b', 'c', 'd'}));
    std::remove(path.c_str());
}

TEST(ChunkStream, CallbacksCarryEveryOperation) {
    struct Sink {
        std::vector<uint8_t> bytes;
        size_t at = 0;
        bool closed = false;
    } sink;
    StreamCallbacks cb;
    cb.userData = &sink;
    // The return value is a success flag, not a byte count: 1 here, while a callback returning 0
    // makes the write fail.
    cb.write = [](void* u, const void* src, uint32_t n) {
        auto* k = static_cast<Sink*>(u);
        k->bytes.insert(k->bytes.end(), static_cast<const uint8_t*>(src), static_cast<const uint8_t*>(src) + n);
        return 1;
    };
    // Unlike write, this returns how many bytes were delivered, cut to what is left, so the end of
    // the data shows as a short count.
    cb.read = [](void* u, void* dst, uint32_t n) -> uint32_t {
        auto* k = static_cast<Sink*>(u);
        uint32_t got = static_cast<uint32_t>(std::min<size_t>(n, k->bytes.size() - k->at));
        std::memcpy(dst, k->bytes.data() + k->at, got);
        k->at += got;
        return got;
    };
    cb.skip = [](void* u, uint32_t n) {
        auto* k = static_cast<Sink*>(u);
        k->at += n;
        return 1;
    };
    cb.close = [](void* u) { static_cast<Sink*>(u)->closed = true; };
    ChunkStream* s = OpenChunkStream(kStreamCallbacks, kStreamWrite, &cb);
    const float reals[2] = {1.5f, -2.0f};
    ASSERT_EQ(WriteStreamReals(s, reals, 8), s);
    ASSERT_TRUE(CloseChunkStream(s));
    EXPECT_TRUE(sink.closed);
    EXPECT_EQ(sink.bytes.size(), 8u);

    // The same callbacks serve for reading. Writing appended to the vector without moving the read
    // offset, so it is still 0, and skipping 4 bytes lands on the second float.
    s = OpenChunkStream(kStreamCallbacks, kStreamRead, &cb);
    ASSERT_EQ(SkipStreamBytes(s, 4), s);
    float r = 0;
    ASSERT_TRUE(ReadReal(s, r));
    EXPECT_EQ(r, -2.0f);
    CloseChunkStream(s);
}

TEST(ChunkStream, FailedWriteIsReported) {
    StreamCallbacks cb;
    cb.write = [](void*, const void*, uint32_t) { return 0; };
    ChunkStream* s = OpenChunkStream(kStreamCallbacks, kStreamWrite, &cb);
    const uint32_t word = 5;
    EXPECT_EQ(WriteStreamInt32s(s, &word, 4), nullptr);
    EXPECT_FALSE(WriteU32(s, 5));
    CloseChunkStream(s);
}

TEST(ChunkStream, TypedReadKeepsAShortReadAndFailsOnNothing) {
    std::vector<uint8_t> bytes = {1, 0, 0, 0, 2, 0};
    ChunkStream* s = OpenMemoryRead(bytes);
    uint32_t words[2] = {0xAAAAAAAA, 0xAAAAAAAA};
    // Six bytes for two words count as success. The second word receives just its two low bytes,
    // 02 00, over the old 0xAAAAAAAA and becomes 0xAAAA0002, so a short read leaves the remaining
    // bytes as they were.
    EXPECT_EQ(ReadStreamInt32s(s, words, 8), s);
    EXPECT_EQ(words[0], 1u);
    EXPECT_EQ(words[1], 0xAAAA0002u);
    ClearModelError();
    EXPECT_EQ(ReadStreamInt32s(s, words, 4), nullptr);
    EXPECT_EQ(TakePendingModelError(), kErrEndOfData);  // the byte read came first
    CloseChunkStream(s);
}

TEST(ChunkStream, FenceKeepsReadsAndSkipsInsideIt) {
    std::vector<uint8_t> bytes(32, 3);
    ChunkStream* s = OpenMemoryRead(bytes);
    {
        StreamLimit outer(s, 16);
        ASSERT_TRUE(outer.ok());
        StreamLimit tooBig(s, 17);  // a child larger than its parent
        EXPECT_FALSE(tooBig.ok());
        uint8_t out[32];
        // The fence covers 16 of the 32 bytes, so a read of 20 stops at 16 although the block has
        // more. The refused fence above has not changed the limit.
        EXPECT_EQ(ReadStreamBytes(s, out, 20), 16u);
        EXPECT_EQ(SkipStreamBytes(s, 1), nullptr);
        EXPECT_EQ(StreamBytesLeft(s), 0u);
    }
    // Leaving the scope lifts the fence, and the other 16 bytes can be reached again.
    EXPECT_EQ(StreamBytesLeft(s), 16u);
    CloseChunkStream(s);
}

TEST(ChunkHeader, LibraryStampsDecodeAndEncode) {
    // Two stamp forms appear. In 0x0401FFFF the low half is the build, 0xFFFF. The short stamps
    // have an empty upper half and are the version shifted right by 8: 0x310 gives 0x31000 with
    // build 0. Starting b at 1 shows that the zero is really written.
    struct Case {
        uint32_t stamp, version, build;
    } cases[] = {{0x0401FFFF, 0x31001, 0xFFFF}, {0x310, 0x31000, 0}, {0x301, 0x30100, 0}, {0x303, 0x30300, 0}};
    for (const Case& c : cases) {
        uint32_t v = 0, b = 1;
        DecodeLibraryStamp(c.stamp, &v, &b);
        EXPECT_EQ(v, c.version) << std::hex << c.stamp;
        EXPECT_EQ(b, c.build);
    }
    EXPECT_EQ(EncodeLibraryStamp(0x31001, 0xFFFF), 0x0401FFFFu);
    for (uint32_t v : {0x30100u, 0x3033Fu, 0x30400u, 0x31001u}) {
        uint32_t back = 0;
        DecodeLibraryStamp(EncodeLibraryStamp(v, 7), &back, nullptr);
        EXPECT_EQ(back, v);
    }
}

TEST(ChunkHeader, VersionWindow) {
    EXPECT_TRUE(VersionInWindow(0x30100));
    // Both ends of the window are tested from each side: 0x30100 and 0x31001 are in, 0x30000 and
    // 0x31002 are out.
    EXPECT_FALSE(VersionInWindow(0x30000));  // old stamp 0x300
    EXPECT_TRUE(VersionInWindow(0x31001));
    EXPECT_FALSE(VersionInWindow(0x31002));
    EXPECT_TRUE(IsContainerChunkType(0x10));
    EXPECT_FALSE(IsContainerChunkType(0x13));
    EXPECT_FALSE(IsContainerChunkType(27));
}

TEST(ChunkHeader, SeekSkipsOtherChunksAndChecksTheVersion) {
    ChunkStream* w = OpenChunkStream(kStreamMemory, kStreamWrite, nullptr);
    // Builds three chunks in a row: an unrelated one with 40 bytes, a clump with 4, and an empty
    // animation whose version is one above the window.
    WriteChunkHeader(w, 0x77, 40);
    std::vector<uint8_t> pad(40, 0xEE);
    WriteStreamBytes(w, pad.data(), 40);
    WriteChunkHeader(w, kChunkClump, 4);
    WriteU32(w, 42);
    WriteChunkHeader(w, kChunkAnimation, 0, 0x31002, 0);
    StreamMemoryBlock out;
    CloseChunkStream(w, &out);

    StreamMemoryBlock in{out.buffer, out.size};
    ChunkStream* s = OpenChunkStream(kStreamMemory, kStreamRead, &in);
    uint32_t size = 0, version = 0, v = 0;
    // A successful search stops just behind the header, so the next read gives the payload, 42.
    // Both outputs describe the chunk found.
    ASSERT_TRUE(SeekChunkOfType(s, kChunkClump, &size, &version));
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(version, 0x31001u);
    ASSERT_TRUE(ReadU32(s, v));
    EXPECT_EQ(v, 42u);
    ClearModelError();
    // The animation chunk is there, but a match with a version outside the window ends the search
    // with an error.
    EXPECT_FALSE(SeekChunkOfType(s, kChunkAnimation, &size, &version));
    EXPECT_EQ(TakePendingModelError(), kErrBadVersion);
    CloseChunkStream(s);

    // An empty stream: the search fails without reading past the end.
    in = {out.buffer, 0};
    s = OpenChunkStream(kStreamMemory, kStreamRead, &in);
    EXPECT_FALSE(SeekChunkOfType(s, kChunkClump, nullptr, nullptr));
    EXPECT_EQ(s->position, 0u);
    CloseChunkStream(s);
    std::free(out.buffer);
}

TEST(ChunkHeader, SeekOverAWrappingSizeEnds) {
    // The size is 0xFFFFFFF4. Added to position 12 behind the header it makes exactly 2^32, which
    // wraps to 0 in 32 bits; the search would then read this same header forever. The skip has to
    // fail and leave the position at the end, 64.
    std::vector<uint8_t> bytes = {0x77, 0, 0, 0, 0xF4, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x04};
    bytes.resize(64, 0);
    ChunkStream* s = OpenMemoryRead(bytes);
    EXPECT_FALSE(SeekChunkOfType(s, kChunkClump, nullptr, nullptr));
    EXPECT_EQ(s->position, 64u);
    CloseChunkStream(s);
}
