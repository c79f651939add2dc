// Fuzz target: the BMP reader on any bytes never reads or writes out of
// bounds and accepts only sizes its buffer holds.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/texture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/qova_bmp_fuzz_" + std::to_string(getpid()) + ".bmp";
    static std::vector<uint32_t> buffer(size_t(QV_Util::kMaxPictureWidth) * QV_Util::kMaxPictureHeight);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    int32_t w = 0, h = 0;
    if (QV_Util::Texture::ReadBmp(QV_Util::String(path.c_str()), w, h, buffer.data()) &&
        (w <= 0 || h <= 0 || w > QV_Util::kMaxPictureWidth || h > QV_Util::kMaxPictureHeight))
        std::abort();
    std::remove(path.c_str());
    return 0;
}
