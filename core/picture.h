#pragma once
// The two process-wide picture buffers the texture loader reads into (the
// picture and its mask) and the cache of picture sizes. Private to the
// texture code.
#include <cstdint>

#include "core/string.h"
#include "win/memory.h"

namespace QV_Util {

// 1024 x 768 pixels of 0x00RRGGBB; remembers the file it holds. The pixels
// are zeroed pages of their own, so only the part pictures fill takes
// memory.
struct PictureBuffer {
    win::ZeroedPages pages;
    uint32_t* Pixels() const { return static_cast<uint32_t*>(pages.Data()); }
    String path;  // empty when it holds no whole picture
    int32_t width = 0, height = 0;
};

PictureBuffer& ThePictureBuffer();
PictureBuffer& TheMaskBuffer();

// Reads path into the buffer unless the buffer already holds it.
bool ReadPicture(const String& path, PictureBuffer& buffer);

// Sizes of pictures read for GetImageSize.
bool FindCachedImageSize(const String& path, int32_t& width, int32_t& height);
void CacheImageSize(const String& path, int32_t width, int32_t height);

}  // namespace QV_Util

namespace QV_Util {
// Frees both buffers and empties the size cache (for tests that reuse paths).
void ForgetPictures();
}  // namespace QV_Util
