/*
 * Builds BMP and PNG files, reads them back through kit, and checks pixels, alpha, reference
 * counts and refusals. The TextureFiles tests go by name: the fixture registers the readers and
 * sets the search path, a test writes files into it, and ReadTexture finds them. The reader tests
 * hand bytes straight to ReadBmpMemory or ReadPngMemory, and two of them also bound the heap used.
 * The search path, formats, hooks and mipmap flags outlive a test, so whatever sets a hook or flag
 * must put it back.
 */
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "kit/texture.h"
#include "platform/kit/heap_peak.h"

namespace {

namespace fs = std::filesystem;

void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    b[at] = v & 0xFF;
    b[at + 1] = (v >> 8) & 0xFF;
}
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = (v >> (8 * i)) & 0xFF;
}

// A bottom-up 24-bit bitmap; colour(x, y) gives r, g, b with y from the top.
std::vector<uint8_t> Bmp24(int w, int h, const std::function<std::array<uint8_t, 3>(int, int)>& colour) {
    // Rows are padded to a multiple of 4 bytes, as BMP requires: 3 pixels take 9 bytes and get 12,
    // while 4 pixels take exactly 12.
    int stride = (w * 3 + 3) / 4 * 4;
    std::vector<uint8_t> b(54 + static_cast<size_t>(stride) * h, 0);
    b[0] = 'B';
    b[1] = 'M';
    // The header fields by offset: 2 file size, 10 start of the pixels, 14 info header size, 18
    // width, 22 height, 26 planes, 28 bits per pixel. Compression at 30 stays 0, meaning none.
    Put32(b, 2, static_cast<uint32_t>(b.size()));
    Put32(b, 10, 54);
    Put32(b, 14, 40);
    Put32(b, 18, w);
    Put32(b, 22, h);
    Put16(b, 26, 1);
    Put16(b, 28, 24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            auto c = colour(x, y);
            // The file holds the bottom row first, so for h = 2 the top row (y = 0) starts at 54 +
            // stride and y = 1 starts at 54.
            uint8_t* p = &b[54 + static_cast<size_t>(stride) * (h - 1 - y) + x * 3];
            p[0] = c[2], p[1] = c[1], p[2] = c[0];
        }
    return b;
}

class TextureFiles : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        dir = fs::temp_directory_path() / ("qova_kit_tex_" + std::to_string(getpid()));
        fs::create_directories(dir / "b");
        kit::ClearImageFormats();
        kit::RegisterImageFormat("bmp", kit::ReadBmp);
        kit::RegisterImageFormat("png", kit::ReadPng);
        // Folder a is never created and b ends in a backslash, so a texture found by name also
        // shows that the lookup passes over a missing folder and takes a trailing separator.
        kit::SetImagePath((dir / "a").string() + ";" + (dir / "b").string() + "\\");
    }
    void TearDown() override {
        kit::SetImagePath("");
        kit::SetMipmapping(false);
        kit::SetAutoMipmapping(false);
        fs::remove_all(dir);
    }
    void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        // The stream is a temporary, so the file is closed at the end of the statement and can be
        // read at once.
        std::ofstream(dir / "b" / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // A 3 x 2 picture NAME.bmp and its mask NAMEm.bmp.
    void WriteMasked(const std::string& name) {
        // Red tells the column and green the row, so pixel (2, 1) is 20, 101, 7; the mask's grey
        // is 100 per column, so alpha there is 200.
        Write(name + ".bmp", Bmp24(3, 2, [](int x, int y) { return std::array<uint8_t, 3>{uint8_t(10 * x), uint8_t(100 + y), 7}; }));
        Write(name + "m.bmp", Bmp24(3, 2, [](int x, int) { return std::array<uint8_t, 3>{uint8_t(x * 100), uint8_t(x * 100), uint8_t(x * 100)}; }));
    }
    // Checks a WriteMasked picture after loading. Pixel (2, 1) ends the bottom row, so a flipped
    // or shifted read shows; column 0 has mask 0 and is fully transparent.
    static void ExpectMaskedPixels(const kit::Image& image) {
        const uint8_t* p = image.Pixel(2, 1);
        EXPECT_EQ(p[0], 20);
        EXPECT_EQ(p[1], 101);
        EXPECT_EQ(p[2], 7);
        EXPECT_EQ(p[3], 200);
        EXPECT_EQ(image.Pixel(0, 0)[3], 0);
    }
};

TEST_F(TextureFiles, BmpWithMaskTakesTheMaskAsAlpha) {
    WriteMasked("wall");
    kit::SetMipmapping(true);
    kit::Texture* t = kit::ReadTexture("wall", "wallm");
    ASSERT_NE(t, nullptr);
    ASSERT_NE(t->image, nullptr);
    EXPECT_EQ(t->image->width, 3);
    EXPECT_EQ(t->image->height, 2);
    ExpectMaskedPixels(*t->image);
    EXPECT_TRUE(t->image->has_alpha);
    EXPECT_TRUE(t->mipmapped);
    EXPECT_FALSE(t->auto_mipmap);

    // Asked again (any letter case) it is the same texture with one more
    // reference; another mask makes another texture.
    kit::Texture* again = kit::ReadTexture("WALL", "WallM");
    EXPECT_EQ(again, t);
    EXPECT_EQ(t->ref_count, 2);
    kit::Texture* plain = kit::ReadTexture("wall", "");
    ASSERT_NE(plain, nullptr);
    EXPECT_NE(plain, t);
    EXPECT_FALSE(plain->image->has_alpha);
    // Counted while both textures are alive, so other loaded textures do not matter. plain holds
    // one reference and t two, hence three releases for a drop of two.
    int loaded = kit::LoadedTextureCount();
    plain->Release();
    t->Release();
    t->Release();
    EXPECT_EQ(kit::LoadedTextureCount(), loaded - 2);
    EXPECT_EQ(kit::FindLoadedTexture("wall", "wallm"), nullptr);
}

// The drawing layer's copy lets the pixels of a texture read from files go
// (or, pixels on demand, they go as it is read): size and alpha flag stay,
// and the same files give the pixels back, mask and all. An image made in
// memory has no file and keeps its pixels; a file changed to another size
// since leaves the image empty.
TEST_F(TextureFiles, PixelsReadFromFilesGoAndComeBackFromThem) {
    // Pixels on demand: a texture read keeps none until they are asked for.
    WriteMasked("barrel");
    kit::SetPixelsOnDemand(true);
    kit::Texture* onDemand = kit::ReadTexture("barrel", "barrelm");
    // Switched off before the first assertion that can end the test, since the flag would
    // otherwise stay on for later tests.
    kit::SetPixelsOnDemand(false);
    ASSERT_NE(onDemand, nullptr);
    EXPECT_TRUE(onDemand->image->pixels.empty());
    EXPECT_EQ(onDemand->image->width, 3);
    EXPECT_TRUE(onDemand->image->has_alpha);
    ASSERT_TRUE(onDemand->RestorePixels());
    ExpectMaskedPixels(*onDemand->image);
    onDemand->Release();

    WriteMasked("crate");
    kit::Texture* t = kit::ReadTexture("crate", "cratem");
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->DropPixels());
    EXPECT_TRUE(t->image->pixels.empty());
    EXPECT_EQ(t->image->width, 3);
    EXPECT_EQ(t->image->height, 2);
    EXPECT_TRUE(t->image->has_alpha);
    // The search path no longer matters: the files found are read again.
    kit::SetImagePath("");
    ASSERT_TRUE(t->RestorePixels());
    ASSERT_EQ(t->image->pixels.size(), size_t(3 * 2 * 4));
    ExpectMaskedPixels(*t->image);

    EXPECT_TRUE(t->DropPixels());
    // Now 4 x 2 where the texture is 3 x 2: the restore must fail rather than bring in pixels that
    // do not fit the kept size.
    Write("crate.bmp", Bmp24(4, 2, [](int, int) { return std::array<uint8_t, 3>{1, 2, 3}; }));
    EXPECT_FALSE(t->RestorePixels());
    EXPECT_TRUE(t->image->pixels.empty());
    t->Release();

    kit::Texture* made = kit::Texture::Create(kit::Image::Create(2, 2));
    EXPECT_FALSE(made->DropPixels());
    EXPECT_EQ(made->image->pixels.size(), size_t(2 * 2 * 4));
    EXPECT_TRUE(made->RestorePixels());
    made->Release();
}

TEST_F(TextureFiles, PngReadsThroughLibpng) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = 2;
    png.height = 2;
    png.format = PNG_FORMAT_RGBA;
    // Red, half-transparent green, fully transparent blue and opaque dark grey. The third pixel
    // shows that colour is kept under alpha 0.
    const uint8_t px[16] = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 9, 9, 9, 255};
    ASSERT_TRUE(png_image_write_to_file(&png, (dir / "b" / "flag.png").c_str(), 0, px, 0, nullptr));
    kit::Texture* t = kit::ReadTexture("flag", "");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(std::memcmp(t->image->pixels.data(), px, 16), 0);
    EXPECT_TRUE(t->image->has_alpha);
    t->Release();
}

// Outside the test because the hook's lambda captures nothing and so cannot reach a local vector.
std::vector<std::string> g_missing;

TEST_F(TextureFiles, MissingTextureIsNullAndTheHookHearsItsNameButNotAMissingMask) {
    g_missing.clear();
    kit::SetTextureMissingHook([](std::string_view name) { g_missing.emplace_back(name); });
    Write("wall.bmp", Bmp24(1, 1, [](int, int) { return std::array<uint8_t, 3>{1, 2, 3}; }));
    EXPECT_EQ(kit::ReadTexture("nothing", ""), nullptr);
    EXPECT_EQ(kit::ReadTexture("", ""), nullptr);
    // A mask that is not found does not fail the read: the picture loads without it.
    kit::Texture* t = kit::ReadTexture("wall", "nomask");
    ASSERT_NE(t, nullptr);
    t->Release();
    kit::SetTextureMissingHook(nullptr);
    EXPECT_EQ(kit::ReadTexture("gone", ""), nullptr);
    EXPECT_EQ(g_missing, (std::vector<std::string>{"nothing", ""}));
}

TEST_F(TextureFiles, NamesStayInsideTheSearchFolders) {
    auto bmp = Bmp24(1, 1, [](int, int) { return std::array<uint8_t, 3>{1, 2, 3}; });
    fs::create_directories(dir / "b" / "sky");
    Write("sky/cloud.bmp", bmp);
    // This file exists and is a good bitmap, so the nulls below come from the names being refused,
    // not from a missing file.
    Write("../outside.bmp", bmp);  // beside the search folders
    kit::Texture* t = kit::ReadTexture("sky\\cloud", "");
    ASSERT_NE(t, nullptr);
    t->Release();
    EXPECT_EQ(kit::ReadTexture("..\\outside", ""), nullptr);
    // Starts in a real subfolder and climbs out of it: b/sky/../../outside is the file beside b.
    EXPECT_EQ(kit::ReadTexture("sky\\..\\..\\outside", ""), nullptr);
    std::string absolute = (dir / "outside").string();
    EXPECT_EQ(kit::ReadTexture(absolute, ""), nullptr);
}

TEST(BmpReader, PalettedAndTopDown) {
    // 2 x 2, 8 bits, two palette entries, stored top-down (height -2).
    std::vector<uint8_t> b(54 + 8 + 8, 0);
    b[0] = 'B', b[1] = 'M';
    Put32(b, 10, 62);
    Put32(b, 14, 40);
    Put32(b, 18, 2);
    Put32(b, 22, static_cast<uint32_t>(-2));
    Put16(b, 28, 8);
    Put32(b, 46, 2);
    b[54] = 1, b[55] = 2, b[56] = 3;        // entry 0: b g r
    b[58] = 40, b[59] = 50, b[60] = 60;     // entry 1
    // Two one-byte indices are padded to a row of 4 bytes, so the next row starts at 62 + 4 = 66.
    b[62] = 1, b[63] = 0;                   // top row
    b[66] = 0, b[67] = 5;                   // bottom row, index 5 out of range
    auto img = kit::ReadBmpMemory(b.data(), b.size());
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->Pixel(0, 0)[0], 60);
    EXPECT_EQ(img->Pixel(1, 0)[2], 1);
    EXPECT_EQ(img->Pixel(1, 1)[0], 3);  // out of range reads as entry 0
}

TEST(BmpReader, DamagedFilesFailCleanly) {
    std::vector<uint8_t> good = Bmp24(4, 4, [](int, int) { return std::array<uint8_t, 3>{1, 2, 3}; });
    ASSERT_NE(kit::ReadBmpMemory(good.data(), good.size()), nullptr);
    // The whole file is 54 + 4 rows of 12 = 102 bytes: 53 stops one byte short of the full headers
    // and 101 one byte short of the last row.
    for (size_t len : {size_t(0), size_t(2), size_t(53), good.size() - 1})
        EXPECT_EQ(kit::ReadBmpMemory(good.data(), len), nullptr) << len;
    struct Patch {
        size_t at;
        uint32_t value;
    } patches[] = {{18, 0}, {18, 100000}, {22, 1000}, {28, 16}, {30, 1}, {10, 0xFFFFFFF0u}, {14, 0xFFFFFFF0u}};
    // In turn: width 0 and a width far too large, more rows than the file holds, 16 bits per
    // pixel, a compression, then a pixel offset and a header size near the 32-bit limit. Such an
    // offset wraps when added in 32 bits: 0xFFFFFFF0 + 48 bytes of rows gives 32, which would seem
    // to lie inside the file.
    for (const Patch& p : patches) {
        std::vector<uint8_t> bad = good;
        if (p.at == 28)
            Put16(bad, p.at, p.value);
        else
            Put32(bad, p.at, p.value);
        EXPECT_EQ(kit::ReadBmpMemory(bad.data(), bad.size()), nullptr) << p.at;
    }
    std::vector<uint8_t> junk(100, 0x42);
    EXPECT_EQ(kit::ReadPngMemory(junk.data(), junk.size()), nullptr);
}

TEST(Texture, ReleaseHookSeesTheLastRelease) {
    static kit::Texture* seen = nullptr;
    kit::SetTextureReleaseHook([](kit::Texture* t) { seen = t; });
    kit::Texture* t = kit::Texture::Create(kit::Image::Create(1, 1));
    // Create gives one reference and this makes two, so the first Release must not call the hook
    // and the second must.
    t->AddRef();
    t->Release();
    EXPECT_EQ(seen, nullptr);
    t->Release();
    EXPECT_EQ(seen, t);
    kit::SetTextureReleaseHook(nullptr);
}

}  // namespace

namespace {

// A PNG written with libpng's own writer, interlaced or not.
std::vector<uint8_t> WritePng(int width, int height, int colorType, bool interlaced,
                              const std::vector<uint8_t>& pixels) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back here; the writer is then freed and the empty result
    // tells the caller.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, size_t n) {
            auto* v = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
            v->insert(v->end(), data, data + n);
        },
        nullptr);
    png_set_IHDR(png, info, width, height, 8, colorType, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    size_t stride = pixels.size() / height;
    std::vector<png_bytep> rows;
    for (int y = 0; y < height; ++y) rows.push_back(const_cast<uint8_t*>(pixels.data()) + y * stride);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

}  // namespace

TEST(PngReader, HeaderDeclaringTheLargestImageFailsWithoutHoldingIt) {
    // 41 bytes: the signature, a header for 16384 x 16384 RGBA, and the
    // start of a data chunk that never comes.
    std::vector<uint8_t> b = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a,
                              0, 0, 0, 13, 'I', 'H', 'D', 'R',
                              0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x40, 0x00, 0x08, 0x06, 0x00, 0x00, 0x00,
                              0xa9, 0xc8, 0x10, 0x84,
                              0, 1, 0, 0, 'I', 'D', 'A', 'T'};
    // 8 bytes of signature, 25 of header chunk and 8 that open the data chunk, which claims 65536
    // bytes though none follow.
    ASSERT_EQ(b.size(), 41u);
    heap_peak::HeapPeak::Start();
    EXPECT_EQ(kit::ReadPngMemory(b.data(), b.size()), nullptr);
    int64_t peak = heap_peak::HeapPeak::Stop();
    // The declared image would take 16384 x 16384 x 4 bytes, 1 GiB; a peak under 1 MiB shows it
    // was not allocated on the header's word.
    if (heap_peak::HeapPeak::Available()) { EXPECT_LT(peak, 1 << 20); }

    // One pixel wider than allowed fails on its header alone.
    std::vector<uint8_t> wide = b;
    wide[18] = 0x40, wide[19] = 0x01;  // 16385
    EXPECT_EQ(kit::ReadPngMemory(wide.data(), wide.size()), nullptr);
}

TEST(PngReader, DataThatStopsCostsOnlyTheRowsItCarried) {
    const int side = 2048;
    std::vector<uint8_t> pixels(size_t(side) * side * 4);
    // A row is 8192 bytes, a multiple of 256, so i * 7 alone would make all rows alike. Adding i /
    // 8191 makes row y start with y modulo 256, so a row in its neighbour's place shows.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7 + i / 8191);
    std::vector<uint8_t> whole = WritePng(side, side, PNG_COLOR_TYPE_RGBA, false, pixels);
    ASSERT_FALSE(whole.empty());
    auto read = kit::ReadPngMemory(whole.data(), whole.size());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->pixels, pixels);

    std::vector<uint8_t> cut(whole.begin(), whole.begin() + whole.size() / 10);
    heap_peak::HeapPeak::Start();
    EXPECT_EQ(kit::ReadPngMemory(cut.data(), cut.size()), nullptr);
    int64_t peak = heap_peak::HeapPeak::Stop();
    // A tenth of the data, well under half of the 16 MB image.
    if (heap_peak::HeapPeak::Available()) { EXPECT_LT(peak, int64_t(pixels.size()) / 2); }
}

TEST(PngReader, EveryLayoutBecomesRgba) {
    // 3 x 3, interlaced and not, in RGB (alpha added), grey and grey with
    // alpha: every pixel lands where it belongs.
    struct Case {
        int colorType;
        int channels;
    } cases[] = {{PNG_COLOR_TYPE_RGB, 3}, {PNG_COLOR_TYPE_GRAY, 1}, {PNG_COLOR_TYPE_GRAY_ALPHA, 2},
                 {PNG_COLOR_TYPE_RGBA, 4}};
    for (const Case& c : cases) {
        for (bool interlaced : {false, true}) {
            std::vector<uint8_t> in(9 * size_t(c.channels));
            // 10, 30, 50 and so on, modulo 256. Even the 36 bytes of the RGBA case all differ, so
            // swapped bytes show.
            for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<uint8_t>(10 + 20 * i);
            // At 3 x 3 the second and third Adam7 passes hold no pixels, so the interlaced runs
            // also cover empty passes.
            std::vector<uint8_t> bytes = WritePng(3, 3, c.colorType, interlaced, in);
            auto image = kit::ReadPngMemory(bytes.data(), bytes.size());
            ASSERT_NE(image, nullptr) << c.colorType << " " << interlaced;
            for (int p = 0; p < 9; ++p) {
                const uint8_t* px = image->Pixel(p % 3, p / 3);
                const uint8_t* src = &in[size_t(p) * c.channels];
                bool grey = c.channels < 3;
                uint8_t alpha = c.channels == 2 ? src[1] : c.channels == 4 ? src[3] : 255;
                // Grey is repeated in r, g and b. In grey with alpha, pixel 4 has in[8] = 170 and
                // in[9] = 190, so 170, 170, 170, 190 is expected.
                uint8_t expect[4] = {src[0], grey ? src[0] : src[1], grey ? src[0] : src[2], alpha};
                EXPECT_EQ(std::memcmp(px, expect, 4), 0) << c.colorType << " " << interlaced << " pixel " << p;
            }
            EXPECT_EQ(image->has_alpha, c.channels == 2 || c.channels == 4);
        }
    }
}
