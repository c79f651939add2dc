// The "bmp" and "png" image readers.
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "kit/texture.h"

namespace kit {
namespace {

uint32_t U16(const uint8_t* p) { return p[0] | (p[1] << 8); }
uint32_t U32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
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
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return nullptr;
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

std::unique_ptr<Image> ReadPngMemory(const uint8_t* data, size_t size) {
    if (!data || size < 8) return nullptr;
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, data, size)) return nullptr;
    png.format = PNG_FORMAT_RGBA;
    auto image = Image::Create(static_cast<int>(png.width), static_cast<int>(png.height));
    if (!image || png.width > 16384 || png.height > 16384) {
        png_image_free(&png);
        return nullptr;
    }
    if (!png_image_finish_read(&png, nullptr, image->pixels.data(), 0, nullptr)) {
        png_image_free(&png);
        return nullptr;
    }
    image->UpdateHasAlpha();
    return image;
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
