// The 24-bit BMP reader: what it takes, and that damaged or hostile files
// are refused without reading past anything.
#include <gtest/gtest.h>

#include <vector>

#include "core/texture.h"
#include "picture_files.h"

namespace {

using QV_Util::String;
using QV_Util::Texture;
using namespace test_pictures;

// Checks the reader by writing bytes to a file in a temporary folder and reading it back into a
// pixel buffer. Valid pictures are built in memory, then cut short or patched, so each refusal
// comes from a known change to a file that is otherwise good. A read gives back success, the size
// and the pixels.
class BmpReaderTest : public ::testing::Test {
protected:
    bool Read(const std::vector<uint8_t>& bytes, int32_t& w, int32_t& h) {
        std::string path = folder_.File("pic.bmp");
        WriteFile(path, bytes);
        return Texture::ReadBmp(String(path.c_str()), w, h, buffer_.data());
    }
    bool Read(const std::vector<uint8_t>& bytes) {
        int32_t w, h;
        return Read(bytes, w, h);
    }
    TempFolder folder_;
    // Room for the largest picture the reader accepts, which it needs because it is not told the
    // buffer's size.
    std::vector<uint32_t> buffer_ = std::vector<uint32_t>(1024 * 768);
};

TEST_F(BmpReaderTest, ReadsRowsTopDownWithPaddedRows) {
    // Width 3: each row is 9 bytes of pixels and 3 of padding.
    auto bytes = BmpBytes(3, 2, [](int x, int y) { return uint32_t(0x10 * (x + 1)) << 16 | uint32_t(y); });
    ASSERT_EQ(bytes.size(), 54u + 2 * 12);
    int32_t w = 0, h = 0;
    ASSERT_TRUE(Read(bytes, w, h));
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    // The column is in the red byte and the row in the blue one, so swapped channels, flipped rows
    // or padding read as pixels would each change a value.
    const uint32_t want[] = {0x100000, 0x200000, 0x300000, 0x100001, 0x200001, 0x300001};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(buffer_[i], want[i]) << i;
}

TEST_F(BmpReaderTest, SizeLimits) {
    struct Case {
        int w, h;
        bool ok;
    } cases[] = {{1024, 768, true}, {1025, 10, false}, {10, 769, false}, {1, 1, true}};
    for (const Case& c : cases) EXPECT_EQ(Read(BmpBytes(c.w, c.h, Solid(0x123456))), c.ok) << c.w << "x" << c.h;
}

TEST_F(BmpReaderTest, RefusesHeadersItCannotRead) {
    auto valid = BmpBytes(4, 4, Solid(0xABCDEF));
    struct Case {
        const char* what;
        size_t at;
        uint32_t value;
        int bytes;
    } cases[] = {
        {"width 0", 18, 0, 4},          {"height 0", 22, 0, 4},
        {"negative width", 18, 0xFFFFFFFC, 4}, {"top-down height", 22, 0xFFFFFFFC, 4},
        {"huge width", 18, 0x7FFFFFFF, 4},     {"32 bits", 28, 32, 2},
        {"8 bits", 28, 8, 2},           {"run-length compressed", 30, 1, 4},
        {"bit fields", 30, 3, 4},       {"taller than the file", 22, 5, 4},
    };
    for (const Case& c : cases) {
        auto bytes = valid;
        // BMP header fields are little-endian, so the lowest byte goes first; 0xFFFFFFFC is -4 as
        // a signed size.
        for (int i = 0; i < c.bytes; ++i) bytes[c.at + i] = uint8_t(c.value >> (8 * i));
        EXPECT_FALSE(Read(bytes)) << c.what;
    }
    int32_t w = 0, h = 0;
    EXPECT_FALSE(Texture::ReadBmp(String(folder_.File("missing.bmp").c_str()), w, h, buffer_.data()));
}

TEST_F(BmpReaderTest, EveryTruncationIsRefused) {
    auto valid = BmpBytes(5, 3, Solid(0x808080));
    // The file is 54 + 3 * 16 = 102 bytes, each row having one byte of padding. Even the loss of
    // the last padding byte is refused.
    for (size_t n = 0; n < valid.size(); ++n)
        EXPECT_FALSE(Read(std::vector<uint8_t>(valid.begin(), valid.begin() + long(n)))) << n;
    EXPECT_TRUE(Read(valid));
}

TEST_F(BmpReaderTest, CorruptedHeadersNeverReadPastTheBuffer) {
    // Any header byte may be anything; whatever is accepted fits the buffer.
    auto valid = BmpBytes(6, 4, Solid(0x404040));
    // A fixed seed makes every run try the same files, so a failure can be repeated.
    uint32_t state = 12345;
    for (int round = 0; round < 2000; ++round) {
        auto bytes = valid;
        for (int k = 0; k < 3; ++k) {
            state = state * 1103515245u + 12345u;
            // Skips the generator's lowest bits, which repeat after few steps, and stays within
            // the 54 header bytes.
            size_t at = (state >> 8) % 54;
            state = state * 1103515245u + 12345u;
            bytes[at] = uint8_t(state >> 16);
        }
        int32_t w = 0, h = 0;
        if (Read(bytes, w, h)) {
            EXPECT_GT(w, 0);
            EXPECT_GT(h, 0);
            EXPECT_LE(w, 1024);
            EXPECT_LE(h, 768);
        }
    }
}

}  // namespace
