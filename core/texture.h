#pragma once
// QV_Util::Texture, the utility library's own 16-bit textures, filled from
// 24-bit ".bmp" pictures by our reader, with alpha from a companion mask
// picture, from the picture's intensity or from a black colour key, and
// optionally mipmap levels from companion files.
//
// Textures are shared: a request for a located file with the same final
// flags and mask gives the texture already made. Load and LoadTile return
// it without a reference; the holder adds one when it stores it. Screen
// bitmaps cut their pictures into tiles that are textures of their own.
// This cache is separate from the 3D world's texture cache.
#include <cstdint>

#include "core/object.h"

namespace gfx { class Texture; }

namespace QV_Util {

enum TextureFlags : int32_t {
    TextureTile = 0x2,            // no effect on loading; part of the identity
    TextureMaskAlpha = 0x4,       // alpha from "<name>MASK.bmp" or the mask given
    TextureColourKey = 0x8,       // one-bit alpha: black is transparent
    TextureMipFiles = 0x40,       // levels from "<path>_MIP2.bmp", "_MIP3", ...
    TextureStage1 = 0x80,
    TextureStage2 = 0x100,
    TexturePlainSurface = 0x400,  // never set on a texture stage
    TextureIntensityAlpha = 0x1000,  // white, alpha from the picture's red
};

// The largest picture the reader takes.
constexpr int32_t kMaxPictureWidth = 1024;
constexpr int32_t kMaxPictureHeight = 768;

struct PixelRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const PixelRect&) const = default;
};

class Texture : public Object {
    QV_DECLARE_CLASS(Texture)

public:
    ~Texture() override;

    // A shared texture of the whole picture; null when the file is not
    // found, cannot be read or the device cannot make the surface.
    static Texture* Load(const String& name, int32_t flags, const String& maskName = String());
    // A shared texture of one rectangle of a picture found in the
    // full-resolution folders, in a surface of the tile size; texels beyond
    // the rectangle are 0.
    static Texture* LoadTile(const String& name, int32_t tileWidth, int32_t tileHeight,
                             const PixelRect& source, int32_t flags,
                             const String& maskName = String());
    // The size of a picture in the full-resolution folders, cached.
    static bool GetImageSize(const String& name, int32_t& width, int32_t& height);
    // Asks the device to drop the video-memory copies of managed textures.
    static void EvictManagedTextures();
    // Picks the texture formats from the device; runs once, on the first load.
    static void InitManager();

    // Whoever owns the options hands their texture detail over: true makes
    // LocateFile search the low-resolution folders. False until then.
    static void SetLowResolution(bool lowResolution);

    // The name as given when it opens, else the first folder of the list
    // (low resolution when set so) where it opens; the name becomes the
    // path found.
    static bool LocateFile(String& name);
    static bool LocateFullResFile(String& name);
    // As LocateFullResFile, but finds a file that is there whether it opens
    // or not (to tell an unreadable picture from a missing one).
    static bool FindFullResFile(String& name);
    // "<name without extension>MASK.bmp"
    static String MaskFileName(const String& name);
    // "<path without extension>_MIP<level>.bmp"
    static String MipFileName(const String& path, int32_t level);
    // Mip files present from level 2 on, up to the first missing one.
    static int32_t CountMipFiles(const String& path);

    // Reads an uncompressed 24-bit picture of at most 1024 x 768 pixels into
    // buffer as 0x00RRGGBB, rows top-down, width pixels a row. Refuses any
    // other depth, compression, a size of 0 or less and a short file.
    static bool ReadBmp(const String& path, int32_t& width, int32_t& height, uint32_t* buffer);

    const String& GetFileName() const { return fileName_; }
    const String& GetMaskFileName() const { return maskFileName_; }
    int32_t GetWidth() const { return width_; }
    int32_t GetHeight() const { return height_; }
    int32_t GetFlags() const { return flags_; }
    gfx::Texture* GetSurface() const { return surface_; }

    // The list of live textures, newest first.
    static Texture* First();
    Texture* Next() const { return next_; }

private:
    Texture(const String& fileName, const String& maskFileName, int32_t width, int32_t height,
            gfx::Texture* surface, int32_t flags);
    static Texture* Find(const String& fileName, int32_t flags, const String& maskFileName);

    String fileName_;
    String maskFileName_;
    int32_t width_ = 0, height_ = 0;
    gfx::Texture* surface_ = nullptr;  // owned
    int32_t flags_ = 0;
    Texture* prev_ = nullptr;
    Texture* next_ = nullptr;
};

}  // namespace QV_Util
