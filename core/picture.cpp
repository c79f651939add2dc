// The 24-bit BMP reader, the picture buffers and the picture-size cache.
#include "core/picture.h"

#include <cstdio>
#include <memory>
#include <new>

#include "core/texture.h"
#include "win/paths.h"

namespace QV_Util {

namespace {

// Reads uncompressed 24-bit BMP files into two lazily allocated process-wide buffers, one for the
// picture and one for its mask. ReadPicture skips the file when the buffer already carries its
// path; otherwise ReadBmp checks the headers and file size, then unpacks the rows. The size cache
// is separate and holds just what callers put in it. ForgetPictures drops all of this state.
constexpr int kFileHeaderSize = 14;
constexpr int kInfoHeaderSize = 40;
constexpr int kPixelsAt = kFileHeaderSize + kInfoHeaderSize;

// Little-endian, so bytes 36 00 00 00 (hex) give 54. The top byte is cast first because shifting a
// value of 128 or more by 24 would not fit a signed int.
uint32_t U32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

struct SizeEntry {
    String path;
    int32_t width, height;
};
std::vector<SizeEntry>& SizeCache() {
    static std::vector<SizeEntry> cache;
    return cache;
}

// Allocates on first use and again after ForgetPictures has dropped the pages. The size is the
// largest picture ReadBmp accepts, so its row writes stay inside.
PictureBuffer& MakeBuffer(PictureBuffer& b) {
    if (!b.pages) {
        b.pages = win::ZeroedPages(size_t(kMaxPictureWidth) * kMaxPictureHeight * 4);
        if (!b.pages) throw std::bad_alloc();
    }
    return b;
}

}  // namespace

bool Texture::ReadBmp(const String& path, int32_t& width, int32_t& height, uint32_t* buffer) {
    std::unique_ptr<FILE, FileCloser> file(win::FOpen(path.GetNarrow(), "rb"));
    if (!file) return false;
    uint8_t header[kPixelsAt];
    if (std::fread(header, 1, sizeof header, file.get()) != sizeof header) return false;
    int32_t w = int32_t(U32(header + 18)), h = int32_t(U32(header + 22));
    // Pictures can come with another player's battle files: take nothing
    // but what the rows below can be read as.
    if (w <= 0 || h <= 0 || w > kMaxPictureWidth || h > kMaxPictureHeight) return false;
    if (U16(header + 28) != 24 || U32(header + 30) != 0) return false;
    // File rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and takes (15 +
    // 3) & ~3 = 16.
    size_t rowBytes = (size_t(w) * 3 + 3) & ~size_t(3);
    if (std::fseek(file.get(), 0, SEEK_END) != 0) return false;
    long size = std::ftell(file.get());
    if (size < 0 || size_t(size) < kPixelsAt + rowBytes * size_t(h)) return false;
    if (std::fseek(file.get(), kPixelsAt, SEEK_SET) != 0) return false;
    uint8_t row[kMaxPictureWidth * 3 + 3];
    for (int32_t r = 0; r < h; ++r) {
        if (std::fread(row, 1, rowBytes, file.get()) != rowBytes) return false;
        uint32_t* out = buffer + size_t(h - 1 - r) * size_t(w);  // bottom row first in the file
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t* p = row + x * 3;
            out[x] = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
        }
    }
    // The size is handed out after the last row, but a read that fails midway has already
    // overwritten part of the buffer.
    width = w;
    height = h;
    return true;
}

PictureBuffer& ThePictureBuffer() {
    static PictureBuffer buffer;
    return MakeBuffer(buffer);
}

PictureBuffer& TheMaskBuffer() {
    static PictureBuffer buffer;
    return MakeBuffer(buffer);
}

bool ReadPicture(const String& path, PictureBuffer& buffer) {
    if (!path.Empty() && buffer.path == path) return true;
    // Cleared before reading, because a failed read can leave a mix of two pictures that must not
    // be taken for the old one.
    buffer.path = String();
    int32_t w = 0, h = 0;
    if (!Texture::ReadBmp(path, w, h, buffer.Pixels())) return false;
    buffer.path = path;
    buffer.width = w;
    buffer.height = h;
    return true;
}

bool FindCachedImageSize(const String& path, int32_t& width, int32_t& height) {
    for (const SizeEntry& e : SizeCache())
        if (e.path == path) {
            width = e.width;
            height = e.height;
            return true;
        }
    return false;
}

// Adds without looking for an existing entry, so callers try FindCachedImageSize first.
void CacheImageSize(const String& path, int32_t width, int32_t height) {
    SizeCache().push_back({path, width, height});
}

}  // namespace QV_Util

namespace QV_Util {
void ForgetPictures() {
    // The pixels go too, so the next picture reads into untouched memory.
    for (PictureBuffer* b : {&ThePictureBuffer(), &TheMaskBuffer()}) *b = PictureBuffer{};
    SizeCache().clear();
}
}  // namespace QV_Util
