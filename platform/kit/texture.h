#pragma once
// Images and textures. Images stay in memory as 32-bit RGBA; the drawing
// layer uploads them. Textures are found by name and mask name among the
// loaded ones, else read from the image search path.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kit/plugin.h"

namespace kit {

// The widest and tallest image any reader accepts.
constexpr int kMaxImageSide = 16384;

// 32-bit RGBA, rows from the top, 4 bytes per pixel (r, g, b, a).
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
    bool has_alpha = false;  // some pixel is not fully opaque

    static std::unique_ptr<Image> Create(int width, int height);
    uint8_t* Pixel(int x, int y) { return &pixels[(static_cast<size_t>(y) * width + x) * 4]; }
    const uint8_t* Pixel(int x, int y) const { return &pixels[(static_cast<size_t>(y) * width + x) * 4]; }
    void UpdateHasAlpha();
};

// Filter modes as the model files store them; 3 to 6 are mipmapped.
enum TextureFilter : uint8_t {
    kFilterNone = 0,
    kFilterNearest = 1,
    kFilterLinear = 2,
    kFilterMipNearest = 3,
    kFilterMipLinear = 4,
    kFilterLinearMipNearest = 5,
    kFilterLinearMipLinear = 6,
};

// Address modes as the model files store them.
enum TextureAddress : uint8_t {
    kAddressNone = 0,
    kAddressWrap = 1,
    kAddressMirror = 2,
    kAddressClamp = 3,
    kAddressBorder = 4,
};

// Image readers by file extension ("bmp", "png"); null on failure.
using ImageReader = std::unique_ptr<Image> (*)(const std::string& file_path);

// The file an image was read from and the reader that read it.
struct ImageSource {
    std::string path;
    ImageReader reader = nullptr;
};

class Texture {
public:
    static constexpr ObjectKind kKind = ObjectKind::Texture;

    // A texture over an image (may be null), reference count 1, not among
    // the loaded textures until AddToLoaded().
    static Texture* Create(std::unique_ptr<Image> image);

    std::string name;
    std::string mask;
    std::unique_ptr<Image> image;
    uint8_t filter = kFilterLinear;
    uint8_t address_u = kAddressWrap;
    uint8_t address_v = kAddressWrap;
    // The reading switches in force when the texture was made.
    bool mipmapped = false;
    bool auto_mipmap = false;
    int ref_count = 1;

    // For the drawing layer: its upload of the image, and a counter it
    // compares to know when to upload again.
    void* device_texture = nullptr;
    uint32_t revision = 0;

    PluginData plugin;

    // For the drawing layer once it holds its own copy: the pixels of an
    // image read from files go (size and alpha flag stay) and
    // RestorePixels reads the same files again. An image made in memory
    // keeps its pixels. Restore is false when the image has none.
    bool DropPixels();
    bool RestorePixels();

    void AddRef() { ++ref_count; }
    // The last release destroys the texture and takes it from the loaded set.
    void Release();

    void AddToLoaded();
    bool IsLoaded() const { return loaded_; }

private:
    Texture() = default;
    ~Texture();
    bool loaded_ = false;
    ImageSource file_, mask_file_;
    friend Texture* ReadTexture(std::string_view name, std::string_view mask);
};

// Called before any texture is destroyed (the drawing layer frees its copy).
using TextureReleaseHook = void (*)(Texture* texture);
void SetTextureReleaseHook(TextureReleaseHook hook);

// Called with the name of a texture whose image no search folder holds
// (not for a missing mask); null for none.
using TextureMissingHook = void (*)(std::string_view name);
void SetTextureMissingHook(TextureMissingHook hook);

// Loaded textures, matched by name and mask name, ignoring letter case.
// Returns the texture without taking a reference, or null.
Texture* FindLoadedTexture(std::string_view name, std::string_view mask);
int LoadedTextureCount();

// Reads a texture: a loaded one comes back with one more reference; else the
// image and its mask are read from the search path (every folder in order,
// every registered image format in registration order), the mask's grey
// level giving alpha, and the new texture (reference count 1) joins the
// loaded set with the current mipmap switches. Null when not found. Names
// may reach into subfolders of a search folder but not out of it (no "..",
// no absolute path).
Texture* ReadTexture(std::string_view name, std::string_view mask);

// Folders joined by ';', each ending with a separator or not. Windows
// separators are accepted.
void SetImagePath(std::string_view path);
const std::string& GetImagePath();

bool RegisterImageFormat(std::string_view extension, ImageReader reader);
void ClearImageFormats();

// Turns a Windows path into a host path; the shell installs the game's
// resolver. The default only turns backslashes into slashes.
using PathResolver = std::string (*)(std::string_view windows_path);
void SetPathResolver(PathResolver resolver);

// The built-in readers. BMP: uncompressed 24-bit (and 8-bit paletted)
// images; PNG through libpng.
std::unique_ptr<Image> ReadBmp(const std::string& file_path);
std::unique_ptr<Image> ReadPng(const std::string& file_path);
std::unique_ptr<Image> ReadBmpMemory(const uint8_t* data, size_t size);
std::unique_ptr<Image> ReadPngMemory(const uint8_t* data, size_t size);

// While on, a texture read from files keeps only its image's size and alpha
// flag: the drawing layer restores the pixels when it uploads them (the
// game's drawing turns it on; readers of pixels leave it off).
void SetPixelsOnDemand(bool on);

// Global switches read when a texture is made.
void SetMipmapping(bool on);
bool GetMipmapping();
void SetAutoMipmapping(bool on);
bool GetAutoMipmapping();

}  // namespace kit
