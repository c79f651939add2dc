// Textures: locating pictures in the texture folders, sharing, the format
// choice and filling 16-bit surfaces from the picture buffers.
#include "core/texture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/draw_device.h"
#include "core/picture.h"
#include "gfx/device.h"
#include "win/paths.h"

namespace QV_Util {

// Turns pictures found by name into 16-bit device textures and shares those already made. A load
// locates the file, settles the flags and searches the linked list of live textures; on a miss it
// reads picture and mask into the process-wide buffers, chooses a format, creates a surface and
// fills it. Formats, the low-resolution switch and the list head sit in one global manager. The
// draw device must exist before a load can succeed. Since the buffers are shared, a surface must
// be filled before the next picture is read.
QV_DEFINE_CLASS(Texture, "Texture", Object)

namespace {

const char* const kTextureFolders[] = {
    "menus\\",             "menus\\Fonts\\",        "textures\\",
    "textures\\effects\\", "textures\\buildings\\", "textures\\Interface\\",
    "textures\\Models\\",  "textures\\Sky\\",       "textures\\Trees\\",
    "textures\\Water\\"};
const char* const kTextureFoldersLowRes[] = {
    "menus\\",               "menus\\Fonts\\",          "textureslr\\",
    "textureslr\\effects\\", "textureslr\\buildings\\", "textureslr\\Interface\\",
    "textureslr\\Models\\",  "textureslr\\Sky\\",       "textureslr\\Trees\\",
    "textureslr\\Water\\"};

// The has flags tell whether a format was found, since a zeroed format field cannot say so by
// itself. The head pointer starts the list that the Texture constructor and destructor maintain.
struct Manager {
    bool initialised = false;
    bool hasNoAlpha = false, hasOneBit = false, hasWide = false;
    bool lowResolution = false;
    gfx::PixelFormat noAlpha{}, oneBit{}, wide{};
    Texture* head = nullptr;
};
Manager g_manager;

bool Opens(const String& path) {
    FILE* f = win::FOpen(path.GetNarrow(), "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

// Tries the name as given, then each folder in table order, and the first hit wins. The name is
// rewritten only when a folder matches, so after a failure it still holds what the caller asked
// for. With low resolution on, the full-resolution folders are not tried as a fallback.
bool Locate(String& name, bool mayUseLowRes, bool (*found)(const String&) = Opens) {
    if (name.Empty()) return false;
    if (found(name)) return true;
    bool lowRes = mayUseLowRes && g_manager.lowResolution;
    for (const char* folder : lowRes ? kTextureFoldersLowRes : kTextureFolders) {
        String candidate = String(folder) + name;
        if (found(candidate)) {
            name = candidate;
            return true;
        }
    }
    return false;
}

bool IsThere(const String& path) { return win::FileExists(path.GetNarrow()); }

// The format a texture with these flags uses; false when the device has none.
bool ChooseFormat(int32_t flags, gfx::PixelFormat& format) {
    // The order of the tests matters: a colour key takes the one-bit format even when an alpha
    // flag is set as well.
    const Manager& m = g_manager;
    if (flags & TextureColourKey) {
        format = m.oneBit;
        return m.hasOneBit;
    }
    if (flags & (TextureMaskAlpha | TextureIntensityAlpha)) {
        format = m.wide;
        return m.hasWide;
    }
    format = m.noAlpha;
    return m.hasNoAlpha;
}

// Splits a channel mask into position and width, counting on the parameter so that the stored mask
// stays whole. Mask 0xF800 gives shift 11 and 5 bits.
struct Channel {
    uint32_t mask;
    int shift = 0, bits = 0;
    explicit Channel(uint32_t m) : mask(m) {
        for (; m && !(m & 1); m >>= 1) ++shift;
        for (; m & 1; m >>= 1) ++bits;
    }
    // An 8-bit value in this channel's place.
    uint32_t Put(uint32_t value) const {
        // Keeps the highest bits of the value: with mask 0xF800, 200 becomes 200 >> 3 = 25, then
        // 25 << 11 = 0xC800. A format without this channel has 0 bits and contributes nothing.
        return bits == 0 ? 0 : ((value & 255) >> (8 - std::min(bits, 8))) << shift & mask;
    }
};

// Fills one level of a 16-bit surface from the picture (and mask) buffer:
// texel (x, y) takes pixel (left + x, top + y) of a picture rowLength pixels
// wide when it lies inside the rectangle, else 0.
bool FillSurface(gfx::Texture& surface, int level, int32_t flags, const PixelRect& rect,
                 int32_t rowLength) {
    gfx::LockedRect locked = surface.Lock(level);
    if (!locked.bits) return false;
    const gfx::PixelFormatInfo& f = gfx::DescribePixelFormat(surface.Format());
    const Channel red(f.redMask), green(f.greenMask), blue(f.blueMask), alpha(f.alphaMask);
    const uint32_t white = f.redMask | f.greenMask | f.blueMask;
    const uint32_t* picture = ThePictureBuffer().Pixels();
    const uint32_t* mask = TheMaskBuffer().Pixels();
    const int32_t insideW = rect.right - rect.left, insideH = rect.bottom - rect.top;
    for (int y = 0; y < locked.height; ++y) {
        // Rows are stepped by the pitch the lock reports, not by width times 2, because a surface
        // row may be padded.
        auto* row = reinterpret_cast<uint8_t*>(locked.bits) + size_t(y) * size_t(locked.pitch);
        for (int x = 0; x < locked.width; ++x) {
            bool inside = x < insideW && y < insideH;
            // The same index serves picture and mask, so both are read with the picture's row
            // length. Outside the rectangle the index is computed but not used.
            size_t at = size_t(rect.top + y) * size_t(rowLength) + size_t(rect.left + x);
            uint32_t p = inside ? picture[at] : 0;
            uint32_t r = p >> 16 & 255, g = p >> 8 & 255, b = p & 255;
            uint32_t texel;
            if (flags & TextureIntensityAlpha) {
                // The colour is plain white and the picture's red byte becomes the alpha, so a
                // grey picture acts as an opacity map.
                texel = white | alpha.Put(r);
            } else if (flags & TextureMaskAlpha) {
                uint32_t m = inside ? mask[at] : 0;
                // Put keeps the low 8 bits, so shifting by 16 selects the mask's red byte.
                texel = red.Put(r) | green.Put(g) | blue.Put(b) | alpha.Put(m >> 16);
            } else {
                texel = red.Put(r) | green.Put(g) | blue.Put(b);
                // The test runs on the reduced texel, so black is transparent and so is
                // near-black: with 5-bit channels, 0x070707 becomes 7 >> 3 = 0 in each and gets no
                // alpha bit.
                if ((flags & TextureColourKey) && texel != 0) texel |= f.alphaMask;
            }
            uint16_t t16 = uint16_t(texel);
            std::memcpy(row + size_t(x) * 2, &t16, 2);
        }
    }
    surface.Unlock(level);
    return true;
}

// The mask step shared by Load and LoadTile: the mask's located path, or
// empty with flag 0x4 cleared when there is none.
String LocateMask(const String& name, int32_t& flags, const String& maskName) {
    if (!(flags & TextureMaskAlpha)) return String();
    // The default mask name comes from the name the caller gave, not from the located path, so the
    // mask goes through its own folder search.
    String mask = maskName.Empty() ? Texture::MaskFileName(name) : maskName;
    if (Texture::LocateFile(mask)) return mask;
    flags &= ~TextureMaskAlpha;
    return String();
}

// A mask that was located but cannot be read is treated like a missing one: the flag goes too, so
// the format choice and the fill that follow use no mask. It must therefore run before
// ChooseFormat.
void ReadMask(String& maskPath, int32_t& flags) {
    if ((flags & TextureMaskAlpha) && !ReadPicture(maskPath, TheMaskBuffer())) {
        maskPath = String();
        flags &= ~TextureMaskAlpha;
    }
}

}  // namespace

void Texture::InitManager() {
    Manager& m = g_manager;
    gfx::Device* device = DrawDevice();
    // Without a device the manager stays uninitialised, so a later load tries again; once it is
    // initialised, further calls change nothing.
    if (m.initialised || !device) return;
    // The last 16-bit RGB format of each kind, as the device lists them.
    for (gfx::PixelFormat format : device->TextureFormats()) {
        const gfx::PixelFormatInfo& info = gfx::DescribePixelFormat(format);
        if (info.bits != 16) continue;
        if (info.alphaMask == 0) {
            m.noAlpha = format;
            m.hasNoAlpha = true;
        }
        uint32_t a = info.alphaMask;
        // Clearing the lowest set bit leaves 0 only for a single-bit mask: 0x8000 & 0x7FFF is 0,
        // while 0xF000 & 0xEFFF is 0xE000.
        if (a != 0 && (a & (a - 1)) == 0) {
            m.oneBit = format;
            m.hasOneBit = true;
        } else {
            m.wide = format;
            m.hasWide = true;
        }
    }
    m.initialised = true;
}

void Texture::EvictManagedTextures() {
    if (gfx::Device* device = DrawDevice()) device->EvictManagedTextures();
}

void Texture::SetLowResolution(bool lowResolution) { g_manager.lowResolution = lowResolution; }

bool Texture::LocateFile(String& name) { return Locate(name, true); }
bool Texture::LocateFullResFile(String& name) { return Locate(name, false); }
bool Texture::FindFullResFile(String& name) { return Locate(name, false, IsThere); }

String Texture::MaskFileName(const String& name) {
    return name.RemoveExtension() + String("MASK.bmp");
}

// Level 2 of "a.bmp" is "a_MIP2.bmp".
String Texture::MipFileName(const String& path, int32_t level) {
    return path.RemoveExtension() + String("_MIP") + String(int(level)) + String(".bmp");
}

// Numbering starts at 2, as the picture itself is the first level, and counting stops at the first
// gap: files 2, 3 and 5 count as 2. The result is at most 32.
int32_t Texture::CountMipFiles(const String& path) {
    int32_t count = 0;
    while (count < 32 && Opens(MipFileName(path, count + 2))) ++count;
    return count;
}

Texture::Texture(const String& fileName, const String& maskFileName, int32_t width, int32_t height,
                 gfx::Texture* surface, int32_t flags)
    : fileName_(fileName),
      maskFileName_(maskFileName),
      width_(width),
      height_(height),
      surface_(surface),
      flags_(flags) {
    // New textures go to the front of the list, and the object takes over the surface, which its
    // destructor deletes.
    next_ = g_manager.head;
    if (next_) next_->prev_ = this;
    g_manager.head = this;
}

Texture::~Texture() {
    // No previous entry means this texture is the head, so the manager's pointer has to move on.
    if (prev_) prev_->next_ = next_;
    else g_manager.head = next_;
    if (next_) next_->prev_ = prev_;
    delete surface_;
}

Texture* Texture::First() { return g_manager.head; }

// All three values must match exactly. Paths compare case-sensitively, so another spelling of the
// same file does not match.
Texture* Texture::Find(const String& fileName, int32_t flags, const String& maskFileName) {
    for (Texture* t = g_manager.head; t; t = t->next_)
        if (t->fileName_ == fileName && t->flags_ == flags && t->maskFileName_ == maskFileName)
            return t;
    return nullptr;
}

Texture* Texture::Load(const String& name, int32_t flags, const String& maskName) {
    InitManager();
    gfx::Device* device = DrawDevice();
    String path = name;
    if (!g_manager.initialised || !device || !LocateFile(path)) return nullptr;
    String maskPath = LocateMask(name, flags, maskName);
    // Settle the mip flag before looking for a shared texture, so that a
    // picture without mip files is found again under the flags it was made with.
    int32_t mipFiles = 0;
    if (flags & TextureMipFiles) {
        mipFiles = CountMipFiles(path);
        if (mipFiles == 0) flags &= ~TextureMipFiles;
    }
    // The lookup uses the located paths and the adjusted flags, the values a new texture is stored
    // under. A hit reads no pixels.
    if (Texture* shared = Find(path, flags, maskPath)) return shared;

    PictureBuffer& picture = ThePictureBuffer();
    if (!ReadPicture(path, picture)) return nullptr;
    ReadMask(maskPath, flags);
    gfx::PixelFormat format;
    if (!ChooseFormat(flags, format)) return nullptr;
    // Copied now because the mip files below are read into this same buffer and replace its size
    // and pixels.
    int32_t width = picture.width, height = picture.height;
    auto surface = device->CreateTexture(width, height, format, 1 + mipFiles,
                                         (flags & TexturePlainSurface) ? uint32_t(gfx::TexturePlain) : 0u);
    if (!surface) return nullptr;
    auto* texture = new Texture(path, maskPath, width, height, surface.release(), flags);
    gfx::Texture& s = *texture->surface_;
    // Level 0 has to be filled here, while the buffer still holds the main picture.
    FillSurface(s, 0, flags, {0, 0, width, height}, width);
    // Each mip file fills the next level when it has that level's size; one
    // that cannot be read is skipped and the following files move up.
    int level = 1;
    for (int32_t n = 2; n < 2 + mipFiles && level < s.Levels(); ++n) {
        if (!ReadPicture(MipFileName(path, n), picture)) continue;
        if (picture.width != s.Width(level) || picture.height != s.Height(level)) continue;
        FillSurface(s, level, flags, {0, 0, picture.width, picture.height}, picture.width);
        ++level;
    }
    return texture;
}

Texture* Texture::LoadTile(const String& name, int32_t tileWidth, int32_t tileHeight,
                           const PixelRect& source, int32_t flags, const String& maskName) {
    InitManager();
    gfx::Device* device = DrawDevice();
    String path = name;
    if (!g_manager.initialised || !device || !LocateFullResFile(path)) return nullptr;
    String maskPath = LocateMask(name, flags, maskName);
    // Tiles share the list with whole pictures, so the rectangle becomes part of the name, as in
    // "a.bmp Tile(0,0,64,64)". It is the rectangle as requested, before any clamping.
    String key = path + String(" Tile(") + String(int(source.left)) + String(",") +
                 String(int(source.top)) + String(",") + String(int(source.right)) + String(",") +
                 String(int(source.bottom)) + String(")");
    flags &= ~TextureMipFiles;  // before the lookup, as for whole pictures
    if (Texture* shared = Find(key, flags, maskPath)) return shared;

    PictureBuffer& picture = ThePictureBuffer();
    if (!ReadPicture(path, picture)) return nullptr;
    ReadMask(maskPath, flags);
    gfx::PixelFormat format;
    if (!ChooseFormat(flags, format)) return nullptr;
    auto surface = device->CreateTexture(tileWidth, tileHeight, format, 1, 0);
    if (!surface) return nullptr;
    // Only the part of the rectangle that lies on the picture is read.
    PixelRect rect{std::clamp(source.left, 0, picture.width), std::clamp(source.top, 0, picture.height),
                   std::clamp(source.right, 0, picture.width),
                   std::clamp(source.bottom, 0, picture.height)};
    // A reversed rectangle becomes empty, so the whole tile is filled as lying outside the
    // picture. For a merely overhanging one, source columns 80 to 144 of a 100-pixel-wide picture
    // shrink to 80 to 100, and the tile's columns from 20 on count as outside.
    rect.right = std::max(rect.right, rect.left);
    rect.bottom = std::max(rect.bottom, rect.top);
    auto* texture = new Texture(key, maskPath, tileWidth, tileHeight, surface.release(), flags);
    FillSurface(*texture->surface_, 0, flags, rect, picture.width);
    return texture;
}

// Measures the full-resolution file even when low resolution is on. A cache miss reads the whole
// picture and so replaces what the shared picture buffer held; failures are not cached and are
// tried again on the next call.
bool Texture::GetImageSize(const String& name, int32_t& width, int32_t& height) {
    String path = name;
    if (!LocateFullResFile(path)) return false;
    if (FindCachedImageSize(path, width, height)) return true;
    PictureBuffer& picture = ThePictureBuffer();
    if (!ReadPicture(path, picture)) return false;
    width = picture.width;
    height = picture.height;
    CacheImageSize(path, width, height);
    return true;
}

}  // namespace QV_Util
