// The texture cache: loading and sharing 16-bit textures, world-file
// textures, screen bitmaps, and the texture folders of the kit's images.
#include "environment/texture_cache.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <strings.h>

#include "core/missing_files.h"
#include "core/texture.h"
#include "environment/env_file.h"
#include "gfx/image_file.h"
#include "kit/texture.h"
#include "win/debug.h"
#include "win/paths.h"

namespace {

using Slot = char[TextureManager::kSearchSlotSize];

// Finds pictures through an ordered list of folders, loads them into 16-bit surfaces shared by
// name, and writes surfaces out as bitmaps. The folder list is one static object used by the free
// functions and the manager alike; building a manager or calling SetQuality rewrites it.
// InitFormats must come before loading, since no surface is made without a device and a format of
// the wanted kind. Loaded records sit in a linked list with reference counts, and the totals of
// textures and bytes rise and fall with their surfaces.
constexpr const char* kFullSet[] = {
    "textures\\",           "textures\\effects\\", "menus\\",
    "textures\\buildings\\", "textures\\Interface\\", "textures\\Models\\",
    "textures\\Sky\\",      "textures\\Trees\\",   "textures\\Water\\"};
// Must have as many entries as kFullSet: FillSet takes an array of exactly kSetSize, so another
// length does not compile.
constexpr const char* kLowResolutionSet[] = {
    "textureslr\\",           "textureslr\\effects\\", "menus\\",
    "textureslr\\buildings\\", "textureslr\\Interface\\", "textureslr\\Models\\",
    "textureslr\\Sky\\",      "textureslr\\Trees\\",   "textureslr\\Water\\"};
constexpr int kSetSize = int(std::size(kFullSet));

// Folders are searched in slot order, and only the first count slots are read.
struct SearchPaths {
    Slot slots[TextureManager::kSearchSlots] = {};
    int count = 0;
};

// Copies at most size - 1 characters into a zeroed field, so the result is terminated even when
// cut: "cloud" in a field of 4 becomes "clo". Null gives an empty string.
void CopyBounded(char* dst, size_t size, const char* src) {
    std::memset(dst, 0, size);
    if (src) std::memcpy(dst, src, strnlen(src, size - 1));
}

void FillSet(SearchPaths& paths, const char* const (&set)[kSetSize]) {
    for (int i = 0; i < kSetSize; ++i) CopyBounded(paths.slots[i], sizeof(Slot), set[i]);
}

// The full set until a texture manager says otherwise.
SearchPaths& Paths() {
    static SearchPaths paths = [] {
        SearchPaths p;
        FillSet(p, kFullSet);
        p.count = kSetSize;
        return p;
    }();
    return paths;
}

void Log(const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    win::DebugOutput(text);
}

bool Opens(const std::string& path) {
    FILE* f = win::FOpen(path, "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

// The place of the lowest set bit: 0x07E0 gives 5. The test of mask itself ends the loop for an
// empty mask, which gives 0.
int LowBit(uint32_t mask) {
    int s = 0;
    for (; mask && !(mask & 1); mask >>= 1) ++s;
    return s;
}

int BitCount(uint32_t mask) {
    int n = 0;
    // Each step clears the lowest set bit, so the loop runs once per bit: five times for 0xF800.
    for (; mask; mask &= mask - 1) ++n;
    return n;
}

// An 8-bit value in the place of a surface channel.
uint32_t Place(uint32_t value, uint32_t mask) {
    int bits = BitCount(mask);
    if (bits == 0) return 0;
    // Keeps the value's highest bits and moves them under the mask: 200 for the six bits of 0x07E0
    // is 200 >> 2 = 50, then 50 << 5 = 0x640.
    return ((value & 255) >> (8 - std::min(bits, 8))) << LowBit(mask) & mask;
}

// A surface channel widened back to 8 bits.
uint8_t Take(uint32_t texel, uint32_t mask) {
    int bits = BitCount(mask);
    if (bits == 0) return 0;
    uint32_t v = (texel & mask) >> LowBit(mask);
    // The missing low bits become zero, so a full five-bit channel, 31, comes back as 248 and not
    // 255.
    return uint8_t(bits >= 8 ? v >> (bits - 8) : v << (8 - bits));
}

// "sky.bmp" with n = 2 gives "sky_MIP2.bmp". The last four characters are cut whatever they are,
// so the path must have at least four; Load tests this first.
std::string MipPath(const std::string& path, int n) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "_MIP%d.bmp", n);
    return path.substr(0, path.size() - 4) + suffix;
}

// Enough for a surface of any depth the device offers.
uint32_t ReadTexel(const uint8_t* at, int bytes) {
    // Zeroed first because a two-byte texel fills only part of the value.
    uint32_t v = 0;
    std::memcpy(&v, at, size_t(bytes));
    return v;
}

void WriteTexel(uint8_t* at, int bytes, uint32_t v) { std::memcpy(at, &v, size_t(bytes)); }

}  // namespace

// The kit receives the folders as one joined string, so a change to the slots reaches it only
// through another call of this.
void ApplyTextureSearchPaths() {
    std::string joined;
    const SearchPaths& p = Paths();
    for (int i = 0; i < p.count; ++i) {
        if (i > 0) joined += ';';
        joined += p.slots[i];
    }
    kit::SetImagePath(joined);
}

int TextureSearchPathCount() { return Paths().count; }

// The first folder that holds the file wins, and the caller closes the result. The bare name is
// not tried, unlike in FindInSearchPaths.
FILE* OpenInSearchPaths(const char* name) {
    if (!name) return nullptr;
    const SearchPaths& p = Paths();
    for (int i = 0; i < p.count; ++i)
        if (FILE* f = win::FOpen(std::string(p.slots[i]) + name, "rb")) return f;
    return nullptr;
}

bool KitImageInSearchPaths(const std::string& name) {
    for (const char* extension : {".bmp", ".png"}) {
        if (FILE* f = OpenInSearchPaths((name + extension).c_str())) {
            std::fclose(f);
            return true;
        }
    }
    return false;
}

// The name as given comes before the folders, so a file reachable from the current folder wins
// over one of the same name in a slot. On failure path is left untouched.
bool FindInSearchPaths(const char* name, std::string& path) {
    if (!name || !*name) return false;
    if (Opens(name)) {
        path = name;
        return true;
    }
    const SearchPaths& p = Paths();
    for (int i = 0; i < p.count; ++i) {
        std::string candidate = std::string(p.slots[i]) + name;
        if (Opens(candidate)) {
            path = candidate;
            return true;
        }
    }
    return false;
}

TextureManager::TextureManager() {
    SearchPaths& p = Paths();
    for (Slot& slot : p.slots) std::memset(slot, 0, sizeof slot);
    // Set before SetQuality, which ends by joining this many slots for the kit.
    p.count = kSetSize;
    SetQuality(1);
}

TextureManager::~TextureManager() {
    // A texture held several times is named once per reference.
    while (head_) {
        Log("TextureManager Destructor: Warning, cleaning up unreleased texture: %s\n", head_->name);
        Release(head_);
    }
}

// Any value but 0 and 1 leaves the folders alone and merely hands them to the kit again. Textures
// already loaded keep their surfaces; the change affects later searches.
void TextureManager::SetQuality(int quality) {
    if (quality == 0) FillSet(Paths(), kLowResolutionSet);
    else if (quality == 1) FillSet(Paths(), kFullSet);
    ApplyTextureSearchPaths();
}

// Sorts the device's 16-bit formats by alpha mask. a & (a - 1) is zero for a single bit, so 0x8000
// counts as one alpha bit and 0xF000 as several. When two formats are of the same kind, the later
// in the list is taken.
void TextureManager::InitFormats(gfx::Device* device) {
    device_ = device;
    if (!device) return;
    for (gfx::PixelFormat format : device->TextureFormats()) {
        const gfx::PixelFormatInfo& info = gfx::DescribePixelFormat(format);
        if (info.bits != 16) continue;
        uint32_t a = info.alphaMask;
        if (a == 0) {
            noAlpha_ = format, hasNoAlpha_ = true;
        } else if ((a & (a - 1)) == 0) {
            oneAlpha_ = format, hasOneAlpha_ = true;
        } else {
            severalAlpha_ = format, hasSeveralAlpha_ = true;
        }
    }
    formatsTaken_ = true;
}

// The flag for several alpha bits outranks the one for a single bit. format is written even when
// the result is false, so the result must be tested before it is used.
bool TextureManager::ChooseFormat(uint32_t flags, gfx::PixelFormat& format) const {
    if (flags & TexLoadSeveralAlphaBits) {
        format = severalAlpha_;
        return hasSeveralAlpha_;
    }
    if (flags & TexLoadOneAlphaBit) {
        format = oneAlpha_;
        return hasOneAlpha_;
    }
    format = noAlpha_;
    return hasNoAlpha_;
}

// Names match without regard to case. skip lets Load pass over the record it is refilling, which
// still carries its old name.
ManagedTexture* TextureManager::Find(const char* name, const ManagedTexture* skip) const {
    for (ManagedTexture* t = head_; t; t = t->next)
        if (t != skip && strcasecmp(t->name, name) == 0) return t;
    return nullptr;
}

void TextureManager::Link(ManagedTexture* texture) {
    texture->prev = nullptr;
    texture->next = head_;
    if (head_) head_->prev = texture;
    head_ = texture;
}

void TextureManager::Unlink(ManagedTexture* texture) {
    if (texture->prev) texture->prev->next = texture->next;
    else if (head_ == texture) head_ = texture->next;
    if (texture->next) texture->next->prev = texture->prev;
    texture->next = texture->prev = nullptr;
}

// Texel (x, y) takes pixel (x, y) of a picture `width` pixels a row; texels
// beyond the picture stay as they are.
void TextureManager::Fill(ManagedTexture& texture, int level, const uint32_t* pixels, int width,
                          int height) {
    gfx::Texture& surface = *texture.surface;
    gfx::LockedRect locked = surface.Lock(level);
    if (!locked.bits) {
        Log("TextureManager::Load() - Lock() failed on bitmap file: %s (w,h = %d,%d)\n", texture.name,
            texture.width, texture.height);
        return;
    }
    const gfx::PixelFormatInfo& f = gfx::DescribePixelFormat(surface.Format());
    const int bytes = f.bits / 8;
    texture.pitch = locked.pitch / bytes;
    const uint32_t white = f.redMask | f.greenMask | f.blueMask;
    // Both flags are needed: the alpha mask must have several bits to hold a range of intensities.
    const bool intensity = (texture.flags & TexLoadIntensityAlpha) && (texture.flags & TexLoadSeveralAlphaBits);
    const bool colourKey = (texture.flags & TexLoadOneAlphaBit) != 0;
    const int rows = std::min(locked.height, height), columns = std::min(locked.width, width);
    for (int y = 0; y < rows; ++y) {
        auto* row = static_cast<uint8_t*>(locked.bits) + size_t(y) * size_t(locked.pitch);
        for (int x = 0; x < columns; ++x) {
            uint32_t p = pixels[size_t(y) * size_t(width) + size_t(x)];
            uint32_t r = p >> 16 & 255, g = p >> 8 & 255, b = p & 255;
            uint32_t texel;
            if (intensity) {
                // White everywhere, with red alone as alpha: a red of 128 under the mask 0xF000
                // becomes 0x8000.
                texel = white | Place(r, f.alphaMask);
            } else {
                texel = Place(r, f.redMask) | Place(g, f.greenMask) | Place(b, f.blueMask);
                // Black stays transparent. The test is on the packed texel, so with five-bit
                // channels a pixel whose channels are all below 8 also packs to 0 and vanishes.
                if (colourKey && texel != 0) texel |= f.alphaMask;
            }
            WriteTexel(row + size_t(x) * size_t(bytes), bytes, texel);
        }
    }
    surface.Unlock(level);
}

// Refills existing when one is given, otherwise makes a new record with one reference. Unless
// TexLoadNoShare is set, a name already loaded is shared first, without a look at the disk; the
// match is by name alone, so the surface and flags are those of the earlier load. The caller must
// go on with the returned pointer, which can differ from existing.
ManagedTexture* TextureManager::Load(const char* name, const char* maskName, uint32_t flags,
                                     ManagedTexture* existing) {
    if (existing && existing->surface) {
        // The reused record's old surface leaves the totals with it.
        existing->surface.reset();
        --textureCount_;
        // Two bytes a texel for the top level only. The old width and height must still be in the
        // record here, or the total would drift.
        byteTotal_ -= int64_t(existing->width) * existing->height * 2;
    }
    if (!name) return existing;
    if (!(flags & TexLoadNoShare)) {
        if (ManagedTexture* shared = Find(name, existing)) {
            ++shared->refCount;
            return shared;
        }
    }
    std::string path;
    if (!FindInSearchPaths(name, path)) {
        Log("TextureManager::Load() - File not found: %s\n", name);
        ReportMissingFile("texture", name);
        return existing;
    }
    // Mip files are numbered from 2, and counting stops at the first gap: with MIP2 and MIP4 but
    // no MIP3, one is counted.
    int mipFiles = 0;
    if (flags & TexLoadMipFiles) {
        // Only a found path long enough to lose its ".bmp" names mip files.
        if (path.size() >= 4)
            while (mipFiles < 30 && Opens(MipPath(path, mipFiles + 2))) ++mipFiles;
        if (mipFiles == 0) flags &= ~uint32_t(TexLoadMipFiles);
    }
    // One scratch buffer of the largest picture size serves all loads. Each further ReadBmp writes
    // into it, so the kept pixels and level 0 must be taken before the mask or a mip file is read.
    if (picture_.empty()) picture_.assign(size_t(QV_Util::kMaxPictureWidth) * QV_Util::kMaxPictureHeight, 0);
    int32_t width = 0, height = 0;
    if (!QV_Util::Texture::ReadBmp(path.c_str(), width, height, picture_.data())) {
        Log("TextureManager::Load() - Could not read bitmap file: %s\n", path.c_str());
        return existing;
    }

    gfx::PixelFormat format;
    std::unique_ptr<gfx::Texture> surface;
    if (device_ && ChooseFormat(flags, format)) {
        uint32_t create = (flags & TexLoadPlainSurface) ? uint32_t(gfx::TexturePlain) : 0u;
        surface = device_->CreateTexture(width, height, format, 1 + mipFiles, create);
    }
    if (!surface) {
        Log("TextureManager::Load() - failed on bitmap file: %s (w,h = %d,%d)\n", path.c_str(), width, height);
        return nullptr;
    }

    // Counted only now that a surface exists, so failed loads leave the totals alone.
    ++textureCount_;
    byteTotal_ += int64_t(width) * height * 2;
    ManagedTexture* texture = existing;
    if (!texture) {
        texture = new ManagedTexture;
        texture->refCount = 1;
        Link(texture);
    }
    CopyBounded(texture->name, sizeof texture->name, name);
    texture->width = width;
    texture->height = height;
    texture->flags = flags;
    texture->surface = std::move(surface);
    const gfx::PixelFormatInfo& f = gfx::DescribePixelFormat(texture->surface->Format());
    texture->redBits = BitCount(f.redMask), texture->redShift = LowBit(f.redMask);
    texture->greenBits = BitCount(f.greenMask), texture->greenShift = LowBit(f.greenMask);
    texture->blueBits = BitCount(f.blueMask), texture->blueShift = LowBit(f.blueMask);
    if (flags & TexLoadKeepPixels) texture->pixels.assign(picture_.begin(), picture_.begin() + size_t(width) * height);
    else texture->pixels.clear();

    Fill(*texture, 0, picture_.data(), width, height);
    if ((flags & TexLoadSeveralAlphaBits) && maskName) {
        // Read as the old loader did; its alpha is not used.
        std::string maskPath;
        int32_t mw = 0, mh = 0;
        if (FindInSearchPaths(maskName, maskPath)) QV_Util::Texture::ReadBmp(maskPath.c_str(), mw, mh, picture_.data());
    }
    // File n fills level n - 1, as the main picture is level 0. The loop ends early if the surface
    // has fewer levels than were asked for.
    for (int n = 2; n < 2 + mipFiles; ++n) {
        int level = n - 1;
        if (level >= texture->surface->Levels()) break;
        int32_t mw = 0, mh = 0;
        if (QV_Util::Texture::ReadBmp(MipPath(path, n).c_str(), mw, mh, picture_.data()))
            Fill(*texture, level, picture_.data(), mw, mh);
    }
    return texture;
}

// Reads two 32-bit sizes and then one 16-bit texel per pixel. A size of zero or less returns null
// with only the eight size bytes consumed.
ManagedTexture* TextureManager::Load16GeneratedTexture(EnvFile& file) {
    uint8_t size[8];
    if (!file.Read(size, sizeof size)) return nullptr;
    // Joins the bytes lowest first, whatever the machine's own order: 0, 1, 0, 0 gives 256.
    auto i32 = [](const uint8_t* p) { return int32_t(uint32_t(p[0]) | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24); };
    const int32_t width = i32(size), height = i32(size + 4);
    if (width <= 0 || height <= 0) return nullptr;
    // Taken in 64 bits, since 65536 x 65536 would not fit in 32 and could slip past the limits
    // below.
    const int64_t count = int64_t(width) * height;
    if (count * 2 > file.Remaining()) {
        // The file is too short for the texels it promises, so the position goes to the end
        // instead of staying among them.
        file.Seek(0, SEEK_END);
        return nullptr;
    }
    if (count > kMaxGeneratedPixels) {
        // Stepped over, so the reader stays in step with the file.
        file.Seek(long(count * 2), SEEK_CUR);
        return nullptr;
    }
    std::vector<uint8_t> raw(size_t(count) * 2);
    if (!file.Read(raw.data(), raw.size())) return nullptr;
    std::vector<uint32_t> pixels(static_cast<size_t>(count));
    for (size_t i = 0; i < pixels.size(); ++i) {
        uint32_t p = raw[2 * i] | uint32_t(raw[2 * i + 1]) << 8;
        // Widens the 5-6-5 fields to 8 bits: 0xF81F gives red 248, green 0 and blue 248. The low
        // bits are zero, and Fill drops them again for a surface of the same layout.
        uint32_t r = (p >> 11) << 3, g = ((p >> 5) & 63) << 2, b = (p & 31) << 3;
        pixels[i] = r << 16 | g << 8 | b;
    }
    std::unique_ptr<gfx::Texture> surface;
    // The texels have been read by now, so a failure here still leaves the file positioned after
    // them.
    if (device_ && hasNoAlpha_) surface = device_->CreateTexture(width, height, noAlpha_, 1, 0);
    if (!surface) return nullptr;

    auto* texture = new ManagedTexture;
    CopyBounded(texture->name, sizeof texture->name, "Load16GeneratedTexture");
    texture->width = width;
    texture->height = height;
    texture->surface = std::move(surface);
    texture->refCount = 1;
    ++textureCount_;
    byteTotal_ += count * 2;
    Link(texture);
    Fill(*texture, 0, pixels.data(), width, height);
    return texture;
}

// Only the last reference unlinks and deletes the record; false means a null argument. A record
// without a surface is not taken off the totals, as Load did that when it dropped the surface.
bool TextureManager::Release(ManagedTexture* texture) {
    if (!texture) return false;
    if (--texture->refCount > 0) return true;
    Unlink(texture);
    if (texture->surface) {
        --textureCount_;
        byteTotal_ -= int64_t(texture->width) * texture->height * 2;
    }
    delete texture;
    return true;
}

bool TextureManager::SaveScreenBitmap(gfx::Texture* surface, const char* path) {
    if (!surface || !path) return false;
    gfx::LockedRect locked = surface->Lock(0);
    if (!locked.bits) return false;
    const gfx::PixelFormatInfo& f = gfx::DescribePixelFormat(surface->Format());
    const int bytes = f.bits / 8;
    // A larger surface is cut to its top left 640 x 480, while a smaller one keeps its size.
    const int width = std::min(locked.width, 640), height = std::min(locked.height, 480);
    std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4);
    for (int y = 0; y < height; ++y) {
        const auto* src = static_cast<const uint8_t*>(locked.bits) + size_t(y) * size_t(locked.pitch);
        uint8_t* dst = rgba.data() + size_t(y) * size_t(width) * 4;
        for (int x = 0; x < width; ++x, dst += 4) {
            uint32_t v = ReadTexel(src + size_t(x) * size_t(bytes), bytes);
            dst[0] = Take(v, f.redMask);
            dst[1] = Take(v, f.greenMask);
            dst[2] = Take(v, f.blueMask);
            dst[3] = 255;
        }
    }
    surface->Unlock(0);
    // The writer pads each row to whole 4-byte words, as every reader of
    // the format expects.
    return gfx::SaveBmp(path, width, height, rgba);
}
