// PNG and BMP writers for screen-shots and test frames.
#include "gfx/image_file.h"

#include <png.h>

#include <cctype>
#include <cstdio>

#include "win/file_writer.h"

namespace gfx {

namespace {

// Checks that an RGBA buffer matches its dimensions, encodes it and passes it to
// win::WriteFileSafely. SaveImage picks the format from the path's ending. PNG rows go through
// libpng inside the writer's callback, while a BMP is built whole in memory first. Both refuse a
// mismatched buffer before the writer is called.
bool Valid(int width, int height, const std::vector<uint8_t>& rgba) {
    return width > 0 && height > 0 && rgba.size() == size_t(width) * height * 4;
}

bool WritePng(FILE* f, int width, int height, const std::vector<uint8_t>& rgba) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    // With no error handler given, libpng reports a failure in any later call by jumping back
    // here, so this branch frees its structures and returns false for all of them.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(&rgba[size_t(y) * width * 4]));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

void Put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

void Put32(std::vector<uint8_t>& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

}  // namespace

bool SavePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba) {
    if (!Valid(width, height, rgba)) return false;
    return win::WriteFileSafely(path, [&](FILE* f) { return WritePng(f, width, height, rgba); });
}

bool SaveBmp(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba) {
    if (!Valid(width, height, rgba)) return false;
    // BMP rows are padded to a multiple of four bytes: a width of 5 gives 15 bytes, rounded up to
    // 16.
    uint32_t row = (uint32_t(width) * 3 + 3) & ~3u;
    std::vector<uint8_t> b;
    b.push_back('B');
    b.push_back('M');
    Put32(b, 54 + row * uint32_t(height));
    Put32(b, 0);
    Put32(b, 54);
    Put32(b, 40);
    Put32(b, uint32_t(width));
    Put32(b, uint32_t(height));
    Put16(b, 1);
    Put16(b, 24);
    // These 24 zero bytes complete the 40-byte info header; the first four mean no compression.
    for (int i = 0; i < 6; ++i) Put32(b, 0);
    // A positive height in the header means the bottom row comes first, so the top-first picture
    // is walked backwards. Pixels go out as blue, green, red, and alpha is dropped.
    for (int y = height - 1; y >= 0; --y) {
        const uint8_t* p = &rgba[size_t(y) * width * 4];
        for (int x = 0; x < width; ++x, p += 4) {
            b.push_back(p[2]);
            b.push_back(p[1]);
            b.push_back(p[0]);
        }
        for (uint32_t pad = uint32_t(width) * 3; pad < row; ++pad) b.push_back(0);
    }
    return win::WriteFileSafely(path, b.data(), b.size());
}

bool SaveImage(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba) {
    // A path under four characters gets an empty ending and so becomes a BMP.
    std::string ext = path.size() >= 4 ? path.substr(path.size() - 4) : "";
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".png" ? SavePng(path, width, height, rgba) : SaveBmp(path, width, height, rgba);
}

}  // namespace gfx
