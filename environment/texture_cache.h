#pragma once
// TextureManager: the environment library's cache of the 16-bit textures
// drawn straight through the device (land tiles, sprites). Textures are
// shared by file name without regard to case and counted; the totals of
// textures and bytes are kept. It also owns the texture folders the kit's
// image reader searches, switched between the full and the low-resolution
// sets. A different cache from QV_Util::Texture.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "gfx/device.h"

class EnvFile;

enum TextureLoadFlags : uint32_t {
    TexLoadSeveralAlphaBits = 0x4,  // a mask file, when named, is read and dropped
    TexLoadOneAlphaBit = 0x8,       // every pixel that is not black gets the alpha bit
    TexLoadNoShare = 0x10,          // always a new texture
    TexLoadKeepPixels = 0x20,       // keep a copy of the pixels in memory
    TexLoadMipFiles = 0x40,         // levels from "_MIP2.bmp", "_MIP3.bmp", ...
    TexLoadStage1 = 0x80,
    TexLoadStage2 = 0x100,
    TexLoadPlainSurface = 0x400,    // a plain surface, never on a stage
    TexLoadIntensityAlpha = 0x1000, // with 0x4: white, alpha from the red channel
};

struct ManagedTexture {
    static constexpr int kNameSize = 300;

    ManagedTexture* next = nullptr;
    ManagedTexture* prev = nullptr;
    int pitch = 0;  // pixels a row at the last lock
    std::unique_ptr<gfx::Texture> surface;
    int32_t refCount = 0;
    int width = 0, height = 0;
    char name[kNameSize] = {};
    uint32_t flags = 0;
    int redBits = 0, redShift = 0, greenBits = 0, greenShift = 0, blueBits = 0, blueShift = 0;
    std::vector<uint32_t> pixels;  // 0x00RRGGBB, only with TexLoadKeepPixels
};

class TextureManager {
public:
    static constexpr int kSearchSlots = 32;
    static constexpr int kSearchSlotSize = 192;
    // The largest texture a world file may hold (128 x 128 is the largest
    // the land uses).
    static constexpr int kMaxGeneratedPixels = 32768;

    TextureManager();
    // Warns about and releases every texture still held.
    ~TextureManager();
    TextureManager(const TextureManager&) = delete;
    TextureManager& operator=(const TextureManager&) = delete;

    // Takes the device's 16-bit RGB formats: without alpha, one alpha bit,
    // several alpha bits (a later format of a kind replaces an earlier one).
    void InitFormats(gfx::Device* device);

    // 0 the low-resolution folders, 1 the full set, any other value keeps
    // them; the kit's image path is set again in every case.
    static void SetQuality(int quality);

    // A shared texture (one more reference) or a new one with count 1; the
    // existing record, when given, is reused and keeps its place. Null when
    // the file is not found (the existing record then) or the surface cannot
    // be made.
    ManagedTexture* Load(const char* name, const char* maskName, uint32_t flags,
                         ManagedTexture* existing = nullptr);
    // One texture of a world file: width, height, then 16-bit 5-6-5 pixels.
    // Null for a size of 0 or less, more than kMaxGeneratedPixels or more
    // pixels than the file still holds.
    ManagedTexture* Load16GeneratedTexture(EnvFile& file);
    // Drops one reference, freeing the texture at the last; false for null.
    bool Release(ManagedTexture* texture);
    // A 24-bit bitmap of the surface's top-left corner, at most 640 x 480.
    bool SaveScreenBitmap(gfx::Texture* surface, const char* path);

    int TextureCount() const { return textureCount_; }
    int64_t ByteTotal() const { return byteTotal_; }
    ManagedTexture* First() const { return head_; }

private:
    bool ChooseFormat(uint32_t flags, gfx::PixelFormat& format) const;
    ManagedTexture* Find(const char* name, const ManagedTexture* skip) const;
    void Link(ManagedTexture* texture);
    void Unlink(ManagedTexture* texture);
    void Fill(ManagedTexture& texture, int level, const uint32_t* pixels, int width, int height);

    ManagedTexture* head_ = nullptr;
    gfx::Device* device_ = nullptr;
    gfx::PixelFormat severalAlpha_{}, oneAlpha_{}, noAlpha_{};
    bool hasSeveralAlpha_ = false, hasOneAlpha_ = false, hasNoAlpha_ = false;
    bool formatsTaken_ = false;
    int textureCount_ = 0;
    int64_t byteTotal_ = 0;
    std::vector<uint32_t> picture_;  // the decoder's buffer, made on first use
};

// The kit's image search path: the first slots joined by ";".
void ApplyTextureSearchPaths();
int TextureSearchPathCount();
// The first folder of the search slots under which the file opens ("rb");
// null when none. The caller closes it.
FILE* OpenInSearchPaths(const char* name);
// True when a picture the kit reads by this name (without extension, in any
// of its formats) lies under one of the slot folders.
bool KitImageInSearchPaths(const std::string& name);
// True when the file opens as named, else under the first slot folder where
// it does; the path that opened goes to path.
bool FindInSearchPaths(const char* name, std::string& path);
