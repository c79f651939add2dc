// The "bmp" and "png" image readers.
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <fstream>

#include "kit/texture.h"

namespace kit {
namespace {

uint32_t U16(const uint8_t* p) { return p[0] | (p[1] << 8); }
uint32_t U32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out) {
    // One read of the known size: a byte-at-a-time copy was a tenth of the
    // game's start-up.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return false;
    const std::streamoff size = in.tellg();
    if (size < 0) return false;
    out.resize(static_cast<size_t>(size));
    in.seekg(0);
    return in.read(reinterpret_cast<char*>(out.data()), size) || size == 0;
}

}  // namespace

// Uncompressed Windows bitmaps of 8, 24 or 32 bits per pixel, bottom-up or
// top-down. Anything else, or sizes that do not fit the data, fails.
std::unique_ptr<Image> ReadBmpMemory(const uint8_t* data, size_t size) {
    if (!data || size < 54 || data[0] != 'B' || data[1] != 'M') return nullptr;
    uint32_t pixel_offset = U32(data + 10);
    uint32_t header_size = U32(data + 14);
    if (header_size < 40 || 14 + static_cast<uint64_t>(header_size) > size) return nullptr;
    int32_t width = static_cast<int32_t>(U32(data + 18));
    int32_t height = static_cast<int32_t>(U32(data + 22));
    uint32_t bits = U16(data + 28);
    uint32_t compression = U32(data + 30);
    uint32_t colors_used = U32(data + 46);
    bool top_down = height < 0;
    if (top_down) height = height == INT32_MIN ? 0 : -height;
    if (width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide) return nullptr;
    if (compression != 0 && !(compression == 3 && bits == 32)) return nullptr;
    if (bits != 8 && bits != 24 && bits != 32) return nullptr;

    const uint8_t* palette = nullptr;
    uint32_t palette_count = 0;
    if (bits == 8) {
        palette_count = colors_used ? colors_used : 256;
        if (palette_count > 256) return nullptr;
        uint64_t pal_start = 14 + static_cast<uint64_t>(header_size);
        if (pal_start + palette_count * 4ull > size) return nullptr;
        palette = data + pal_start;
    }
    uint64_t stride = (static_cast<uint64_t>(width) * bits + 31) / 32 * 4;
    if (pixel_offset > size || stride * height > size - pixel_offset) return nullptr;

    auto image = Image::Create(width, height);
    if (!image) return nullptr;
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = data + pixel_offset + stride * (top_down ? y : height - 1 - y);
        for (int x = 0; x < width; ++x) {
            uint8_t* out = image->Pixel(x, y);
            if (bits == 8) {
                uint32_t i = row[x];
                if (i >= palette_count) i = 0;
                const uint8_t* c = palette + i * 4;
                out[0] = c[2], out[1] = c[1], out[2] = c[0], out[3] = 255;
            } else {
                const uint8_t* c = row + x * (bits / 8);
                out[0] = c[2], out[1] = c[1], out[2] = c[0], out[3] = 255;
            }
        }
    }
    image->has_alpha = false;
    return image;
}

namespace {

// The bytes libpng asks for, from memory; running out is an error.
struct PngSource {
    const uint8_t* data;
    size_t size;
    size_t at;
};

void ReadPngBytes(png_structp png, png_bytep out, size_t count) {
    auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
    if (count > src->size - src->at) png_error(png, "data ends early");
    std::memcpy(out, src->data + src->at, count);
    src->at += count;
}

void IgnorePngWarning(png_structp, png_const_charp) {}

// Rows come in one at a time (all of them once per interlace pass); the
// image grows to hold each as it arrives, so data that stops early costs
// no more than the rows it carried.
struct PngRows {
    std::unique_ptr<Image> image;
    size_t stride = 0;

    uint8_t* Row(uint32_t y) {
        size_t need = (static_cast<size_t>(y) + 1) * stride;
        std::vector<uint8_t>& p = image->pixels;
        if (p.size() < need) {
            size_t whole = static_cast<size_t>(image->height) * stride;
            if (p.capacity() < need) p.reserve(std::min(whole, std::max(need, 2 * p.capacity())));
            p.resize(need, 255);
        }
        return p.data() + static_cast<size_t>(y) * stride;
    }
};

}  // namespace

std::unique_ptr<Image> ReadPngMemory(const uint8_t* data, size_t size) {
    if (!data || size < 8 || png_sig_cmp(data, 0, 8) != 0) return nullptr;
    // Set up before the jump point and only reached through pointers after
    // it, so a jump back finds them as they are.
    PngSource source{data, size, 0};
    const auto rows = std::make_unique<PngRows>();
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, IgnorePngWarning);
    if (!png) return nullptr;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return nullptr;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return nullptr;
    }
    png_set_read_fn(png, &source, ReadPngBytes);
    png_read_info(png, info);
    uint32_t width = png_get_image_width(png, info);
    uint32_t height = png_get_image_height(png, info);
    // The size is weighed before a single pixel is held.
    const auto largest = static_cast<uint32_t>(kMaxImageSide);
    if (width == 0 || height == 0 || width > largest || height > largest) png_error(png, "image too large");
    // Eight bits of red, green, blue and alpha, whatever the file holds.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<size_t>(width) * 4) png_error(png, "unexpected row layout");
    rows->image = std::make_unique<Image>();
    rows->image->width = static_cast<int>(width);
    rows->image->height = static_cast<int>(height);
    rows->stride = static_cast<size_t>(width) * 4;
    for (int pass = 0; pass < passes; ++pass)
        for (uint32_t y = 0; y < height; ++y) png_read_row(png, rows->Row(y), nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    rows->image->UpdateHasAlpha();
    return std::move(rows->image);
}

std::unique_ptr<Image> ReadBmp(const std::string& file_path) {
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(file_path, bytes)) return nullptr;
    return ReadBmpMemory(bytes.data(), bytes.size());
}

std::unique_ptr<Image> ReadPng(const std::string& file_path) {
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(file_path, bytes)) return nullptr;
    return ReadPngMemory(bytes.data(), bytes.size());
}

}  // namespace kit
