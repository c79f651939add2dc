/*
 * Loads textures by name and mask through a folder search path and registered image readers, and
 * shares them by reference count. ReadTexture looks in the loaded list first, then probes the
 * folders, applies the mask and records the files used, so that DropPixels can free the pixels and
 * RestorePixels can read them again. The list holds plain pointers, which Release removes with the
 * last reference. Search path, formats and mipmap defaults are shared settings consulted at load
 * time, so changing them does not alter textures already made.
 */
#include "kit/texture.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace kit {
namespace {

// The static inside the function is built on first use, so it is ready even for calls made during
// start-up.
std::vector<Texture*>& Loaded() {
    static std::vector<Texture*> loaded;
    return loaded;
}

struct ImageFormat {
    std::string extension;
    ImageReader reader;
};

std::vector<ImageFormat>& Formats() {
    static std::vector<ImageFormat> formats;
    return formats;
}

std::string g_image_path;
bool g_mipmapping = false;
bool g_auto_mipmapping = false;
bool g_pixels_on_demand = false;
TextureReleaseHook g_release_hook = nullptr;
TextureMissingHook g_missing_hook = nullptr;

std::string DefaultResolver(std::string_view path) {
    std::string s(path);
    std::replace(s.begin(), s.end(), '\\', '/');
    return s;
}

PathResolver g_resolver = DefaultResolver;

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // The casts matter because tolower is undefined for negative char values.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Names come from model and world files: they may name a subfolder of a
// search folder but never leave it.
bool IsSafeImageName(std::string_view name) {
    if (name.empty() || name[0] == '/' || name[0] == '\\' || name.find(':') != std::string_view::npos) return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = name.size();
        // Whole path parts are compared, so "a..b" passes and "a/../b" does not. Both slash kinds
        // separate parts, as the default resolver turns one into the other.
        if (name.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

// Reads name.ext from the first folder of the search path that has it, for
// each registered format in turn; the file and its reader go to `from`.
std::unique_ptr<Image> ReadImageFromPath(std::string_view name, ImageSource* from = nullptr) {
    if (!IsSafeImageName(name)) return nullptr;
    std::string path = g_image_path.empty() ? std::string(";") : g_image_path;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find(';', start);
        if (end == std::string::npos) end = path.size();
        std::string folder = path.substr(start, end - start);
        start = end + 1;
        // An empty entry gets no prefix, so the name goes to the resolver as given; a trailing ';'
        // in the path makes such an entry too.
        if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
        for (const ImageFormat& f : Formats()) {
            std::string host = g_resolver(folder + std::string(name) + "." + f.extension);
            FILE* probe = std::fopen(host.c_str(), "rb");
            if (!probe) continue;
            std::fclose(probe);
            // A file that opens but that its reader rejects does not end the search; the next
            // format or folder is tried.
            if (auto image = f.reader(host)) {
                // Keeps the resolved path, so a later reload does not depend on the search path or
                // resolver of that time.
                if (from) *from = {host, f.reader};
                return image;
            }
        }
    }
    return nullptr;
}

// The mask's grey level becomes the image's alpha; a mask of another size
// is ignored.
void ApplyMask(Image& image, const Image& mask) {
    if (mask.width != image.width || mask.height != image.height) return;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const uint8_t* m = mask.Pixel(x, y);
            // Adding 1 rounds the mean to the nearest value: 10, 11, 11 gives 33 / 3 = 11. The
            // largest sum, 766 / 3, still fits at 255.
            image.Pixel(x, y)[3] = static_cast<uint8_t>((m[0] + m[1] + m[2] + 1) / 3);
        }
    image.UpdateHasAlpha();
}

}  // namespace

std::unique_ptr<Image> Image::Create(int width, int height) {
    if (width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide) return nullptr;
    auto image = std::make_unique<Image>();
    image->width = width;
    image->height = height;
    // The image starts opaque white. Casting width first makes the whole product size_t.
    image->pixels.assign(static_cast<size_t>(width) * height * 4, 255);
    return image;
}

void Image::UpdateHasAlpha() {
    has_alpha = false;
    for (size_t i = 3; i < pixels.size(); i += 4)
        if (pixels[i] != 255) {
            has_alpha = true;
            return;
        }
}

Texture* Texture::Create(std::unique_ptr<Image> image) {
    Texture* t = new Texture();
    t->image = std::move(image);
    t->mipmapped = g_mipmapping;
    t->auto_mipmap = g_auto_mipmapping;
    // Runs after the fields are set, so plug-in constructors see the image and the mipmap
    // settings.
    Registry(kKind).Construct(t, t->plugin);
    return t;
}

Texture::~Texture() = default;

void Texture::Release() {
    if (--ref_count > 0) return;
    // The hook comes before any teardown, while the image and plug-in data are still there.
    if (g_release_hook) g_release_hook(this);
    if (loaded_) {
        auto& l = Loaded();
        // Left in the list, the pointer would dangle and the next lookup would read freed memory.
        l.erase(std::remove(l.begin(), l.end(), this), l.end());
    }
    Registry(kKind).Destruct(this, plugin);
    delete this;
}

bool Texture::DropPixels() {
    // Pixels are dropped only when a reader is recorded to bring them back.
    if (!image || !file_.reader || image->pixels.empty()) return false;
    // Swapping with an empty vector gives the memory back, which clear() need not do. Width and
    // height stay for RestorePixels to check.
    std::vector<uint8_t>().swap(image->pixels);
    return true;
}

bool Texture::RestorePixels() {
    // Pixels already present count as success; a texture without an image does not.
    if (!image || !image->pixels.empty()) return image != nullptr;
    if (!file_.reader) return false;
    std::unique_ptr<Image> again = file_.reader(file_.path);
    // A file changed since leaves the image empty rather than another size.
    if (!again || again->width != image->width || again->height != image->height) return false;
    // The reader returns the file's own alpha, so the mask has to be applied again.
    if (mask_file_.reader) {
        if (std::unique_ptr<Image> m = mask_file_.reader(mask_file_.path)) ApplyMask(*again, *m);
    }
    // Only the contents move, so the Image object, and pointers to it, stay the same.
    image->pixels = std::move(again->pixels);
    image->has_alpha = again->has_alpha;
    return true;
}

void Texture::AddToLoaded() {
    if (loaded_) return;
    loaded_ = true;
    Loaded().push_back(this);
}

void SetTextureReleaseHook(TextureReleaseHook hook) { g_release_hook = hook; }
void SetTextureMissingHook(TextureMissingHook hook) { g_missing_hook = hook; }

Texture* FindLoadedTexture(std::string_view name, std::string_view mask) {
    for (Texture* t : Loaded())
        if (EqualNoCase(t->name, name) && EqualNoCase(t->mask, mask)) return t;
    return nullptr;
}

int LoadedTextureCount() { return static_cast<int>(Loaded().size()); }

Texture* ReadTexture(std::string_view name, std::string_view mask) {
    if (Texture* t = FindLoadedTexture(name, mask)) {
        // The caller gets its own reference, to be matched by a Release.
        t->AddRef();
        return t;
    }
    ImageSource file, maskFile;
    std::unique_ptr<Image> image = ReadImageFromPath(name, &file);
    if (!image) {
        if (g_missing_hook) g_missing_hook(name);
        return nullptr;
    }
    if (!mask.empty()) {
        // An unreadable mask leaves the image's alpha as it is; the load still succeeds and the
        // missing hook is not called.
        if (std::unique_ptr<Image> m = ReadImageFromPath(mask, &maskFile)) ApplyMask(*image, *m);
    }
    Texture* t = Texture::Create(std::move(image));
    t->name = std::string(name);
    t->mask = std::string(mask);
    t->file_ = file;
    t->mask_file_ = maskFile;
    // Has to follow the mask step, which needs the pixels; has_alpha keeps its result after they
    // are gone.
    if (g_pixels_on_demand) t->DropPixels();
    t->filter = t->mipmapped ? kFilterLinearMipLinear : kFilterLinear;
    t->AddToLoaded();
    return t;
}

void SetImagePath(std::string_view path) { g_image_path = std::string(path); }
const std::string& GetImagePath() { return g_image_path; }

bool RegisterImageFormat(std::string_view extension, ImageReader reader) {
    if (extension.empty() || !reader) return false;
    for (ImageFormat& f : Formats())
        if (EqualNoCase(f.extension, extension)) {
            // Replacing the reader in place keeps the format's position in the probing order.
            f.reader = reader;
            return true;
        }
    Formats().push_back(ImageFormat{std::string(extension), reader});
    return true;
}

void ClearImageFormats() { Formats().clear(); }

// Null restores the default, so g_resolver can be called without a check.
void SetPathResolver(PathResolver resolver) { g_resolver = resolver ? resolver : DefaultResolver; }

void SetPixelsOnDemand(bool on) { g_pixels_on_demand = on; }
void SetMipmapping(bool on) { g_mipmapping = on; }
bool GetMipmapping() { return g_mipmapping; }
void SetAutoMipmapping(bool on) { g_auto_mipmapping = on; }
bool GetAutoMipmapping() { return g_auto_mipmapping; }

}  // namespace kit
