// Damaged and hostile model files: each fails with a clear error, never a
// crash, an endless loop or a read outside the data.
#include <gtest/gtest.h>

#include <functional>

#include "kit/kit.h"
#include "model_fixtures.h"

using namespace modelfiles;
using fixtures::FindHeader;
using fixtures::GetWord;
using fixtures::PutWord;

namespace {

// Offsets inside the figure's bytes, found from its chunk headers.
size_t FirstGeometry(const std::vector<uint8_t>& b) { return FindHeader(b, kChunkGeometry); }
// The first atomic's header. Its struct's size word is at +16, its frame index at +24 and its
// geometry index at +28.
size_t FirstAtomic(const std::vector<uint8_t>& b) { return FindHeader(b, kChunkAtomic); }
// The 28 bytes are the list header, the struct header and the frame count. A frame takes 56:
// twelve floats, then the parent at +48 and a flags word. Frame 2 thus starts 140 bytes in.
size_t FrameRecordAt(const std::vector<uint8_t>& b, int i) { return FindHeader(b, kChunkFrameList) + 28 + 56 * i; }
// Behind the 28-byte struct and one set of 8 texture coordinates.
size_t FirstTriangle(const std::vector<uint8_t>& b) { return FirstGeometry(b) + 24 + 28 + 64; }

// Clears the pending error first, so that after a failure the text belongs to this load. A clump
// that did load is destroyed at once, as callers need just the result.
bool Loads(std::vector<uint8_t>& bytes) {
    ClearModelError();
    kit::Clump* clump = nullptr;
    bool ok = fixtures::ReadFromMemory(bytes, kChunkClump, [&](ChunkStream* s) {
        clump = LoadClumpFromStream(s);
        return clump != nullptr;
    });
    if (clump) kit::Clump::Destroy(clump);
    return ok;
}

// One way to break a good file: apply edits the bytes in place, and may also shorten them.
struct Damage {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> apply;
    const char* error;  // part of the expected error text
};

}  // namespace

TEST(HostileClump, EachDamageFailsWithAClearError) {
    // Values are chosen to break one rule each. Geometry 3 is the first index past the figure's
    // three, and 0x00630001 puts 99 (0x63) in the triangle's first vertex.
    const Damage cases[] = {
        {"geometry size near 2^32", [](auto& b) { PutWord(b, FirstGeometry(b) + 4, 0xFFFFFFF0u); }, "runs past"},
        {"atomic struct larger than its atomic",
         [](auto& b) { PutWord(b, FirstAtomic(b) + 16, 0xFFFFu); }, "runs past"},
        {"atomic frame out of range", [](auto& b) { PutWord(b, FirstAtomic(b) + 24, 99); }, "atomic frame 99"},
        {"atomic geometry out of range", [](auto& b) { PutWord(b, FirstAtomic(b) + 28, 3); }, "atomic geometry 3"},
        {"parent after its child", [](auto& b) { PutWord(b, FrameRecordAt(b, 2) + 48, 4); }, "frame 2 has parent 4"},
        {"a second root frame", [](auto& b) { PutWord(b, FrameRecordAt(b, 3) + 48, 0xFFFFFFFFu); }, "frame 3 has parent -1"},
        {"triangle vertex out of range", [](auto& b) { PutWord(b, FirstTriangle(b), 0x00630001u); }, "triangle vertex 99"},
        {"triangle material out of range", [](auto& b) { PutWord(b, FirstTriangle(b) + 4, 0x00030007u); },
         "triangle material 7"},
        {"vertex count beyond the data", [](auto& b) { PutWord(b, FirstGeometry(b) + 24 + 8, 0x8000); }, "do not fit"},
        {"truncated triangle array", [](auto& b) { b.resize(FirstTriangle(b) + 20); }, "runs past"},
        {"texture name with a path",
         [](auto& b) {
             // Both strings are seven characters long, so the name is replaced without disturbing
             // a size.
             std::string from = "uniform", to = "..\\unif";
             auto at = std::search(b.begin(), b.end(), from.begin(), from.end());
             std::copy(to.begin(), to.end(), at);
         },
         "not a plain file name"},
        {"clump struct below the window", [](auto& b) { PutWord(b, 20, 0x300); }, "outside"},
    };
    for (const Damage& d : cases) {
        std::vector<uint8_t> bytes = fixtures::ClumpBytes(fixtures::Figure());
        // Proves that the undamaged figure loads, so the failure below comes from the damage.
        ASSERT_TRUE(Loads(bytes));
        d.apply(bytes);
        EXPECT_FALSE(Loads(bytes)) << d.what;
        // Checking the text makes sure that the file was refused for the intended reason and not
        // by some other check.
        EXPECT_NE(PendingModelErrorText().find(d.error), std::string::npos)
            << d.what << ": \"" << PendingModelErrorText() << "\"";
    }
}

TEST(HostileClump, OversizedStructIsReadUpToItsRecord) {
    // The clump struct declares 12 bytes; only the first 4 are the count.
    std::vector<uint8_t> bytes = fixtures::ClumpBytes(fixtures::Figure());
    // Offset 28 is just behind the count: 12 bytes of clump header, 12 of struct header and the
    // 4-byte count.
    bytes.insert(bytes.begin() + 28, 8, 0xAB);
    // The clump must grow by the same 8 bytes, or its last child would run past its end.
    PutWord(bytes, 4, GetWord(bytes, 4) + 8);
    PutWord(bytes, 16, 12);
    EXPECT_TRUE(Loads(bytes)) << PendingModelErrorText();
}

TEST(HostileClump, EveryTruncationFails) {
    std::vector<uint8_t> whole = fixtures::ClumpBytes(fixtures::Figure());
    // A step of 13 moves the cut by one byte within a 4-byte word each time, so cuts fall inside
    // words as well as between them. Length 0 tries empty data, and the whole file is left out
    // because it loads.
    for (size_t length = 0; length < whole.size(); length += 13) {
        std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(length));
        EXPECT_FALSE(Loads(cut)) << length;
    }
}

TEST(HostileClump, ChildChunkStaysInsideItsParent) {
    // A string chunk that claims more than its texture holds.
    std::vector<uint8_t> bytes = fixtures::ClumpBytes(fixtures::Figure());
    size_t texture = FindHeader(bytes, kChunkTexture);
    size_t name = FindHeader(bytes, kChunkString, texture);
    // The file goes on with more geometries and atomics, so 100 bytes are there to be read; the
    // limit that must refuse them is the enclosing texture's, not the end of the data.
    PutWord(bytes, name + 4, 100);
    EXPECT_FALSE(Loads(bytes));
}
