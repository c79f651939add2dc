#pragma once
// Small 24-bit BMP files written by the tests, and a scratch installation
// (QOVA_INSTALL_PATH) with the drawing device the 2D code draws through.
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/picture.h"
#include "core/draw_device.h"
#include "temp_folder.h"
#include "win/paths.h"

namespace test_pictures {

// 0x00RRGGBB
using PixelFn = std::function<uint32_t(int x, int y)>;

inline void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

// The bytes of an uncompressed 24-bit BMP, bottom row first.
inline std::vector<uint8_t> BmpBytes(int w, int h, const PixelFn& pixel) {
    size_t row = (size_t(w) * 3 + 3) & ~size_t(3);
    std::vector<uint8_t> b(54 + row * size_t(h), 0);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 2, uint32_t(b.size()));
    Put32(b, 10, 54);
    Put32(b, 14, 40);
    Put32(b, 18, uint32_t(w));
    Put32(b, 22, uint32_t(h));
    b[26] = 1;
    b[28] = 24;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t p = pixel(x, y);
            size_t at = 54 + row * size_t(h - 1 - y) + size_t(x) * 3;
            b[at] = uint8_t(p);
            b[at + 1] = uint8_t(p >> 8);
            b[at + 2] = uint8_t(p >> 16);
        }
    return b;
}

inline void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

inline void WriteBmp(const std::string& path, int w, int h, const PixelFn& pixel) {
    WriteFile(path, BmpBytes(w, h, pixel));
}

inline PixelFn Solid(uint32_t colour) {
    return [colour](int, int) { return colour; };
}

// A fresh installation folder for one test, the device held for the 2D
// code, and the picture caches emptied (paths repeat between tests).
class ScratchInstall {
public:
    explicit ScratchInstall(gfx::Device* device) {
        setenv("QOVA_INSTALL_PATH", folder_.Path().c_str(), 1);
        win::ClearPathCache();
        QV_Util::ForgetPictures();
        QV_Util::SetDrawDevice(device);
    }
    ~ScratchInstall() {
        QV_Util::SetDrawDevice(nullptr);
        unsetenv("QOVA_INSTALL_PATH");
        win::ClearPathCache();
        QV_Util::ForgetPictures();
    }
    // Copies the font faces of the built installation into this one
    // (or, where the tests run without the build's environment, the
    // system's copies the build takes them from).
    bool CopyFonts() const {
        namespace fs = std::filesystem;
        const char* game = std::getenv("QOVA_GAME_DIR");
        fs::path from = game ? fs::path(game) / "fonts" : fs::path("/usr/share/fonts/truetype/dejavu");
        std::error_code ec;
        fs::create_directories(folder_.Path() / "fonts", ec);
        for (const char* face : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"})
            if (!fs::copy_file(from / face, folder_.Path() / "fonts" / face,
                               fs::copy_options::overwrite_existing, ec))
                return false;
        return true;
    }
    // A file of the installation by its relative path ("menus/a.bmp").
    std::string File(const std::string& relative) const { return folder_.File(relative); }

private:
    TempFolder folder_;
};

}  // namespace test_pictures
