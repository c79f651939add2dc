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
    int stride = (w * 3 + 3) / 4 * 4;
    std::vector<uint8_t> b(54 + static_cast<size_t>(stride) * h, 0);
    b[0] = 'B';
    b[1] = 'M';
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
        kit::SetImagePath((dir / "a").string() + ";" + (dir / "b").string() + "\\");
    }
    void TearDown() override {
        kit::SetImagePath("");
        kit::SetMipmapping(false);
        kit::SetAutoMipmapping(false);
        fs::remove_all(dir);
    }
    void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::ofstream(dir / "b" / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
};

TEST_F(TextureFiles, BmpWithMaskTakesTheMaskAsAlpha) {
    Write("wall.bmp", Bmp24(3, 2, [](int x, int y) { return std::array<uint8_t, 3>{uint8_t(10 * x), uint8_t(100 + y), 7}; }));
    Write("wallm.bmp", Bmp24(3, 2, [](int x, int) { return std::array<uint8_t, 3>{uint8_t(x * 100), uint8_t(x * 100), uint8_t(x * 100)}; }));
    kit::SetMipmapping(true);
    kit::Texture* t = kit::ReadTexture("wall", "wallm");
    ASSERT_NE(t, nullptr);
    ASSERT_NE(t->image, nullptr);
    EXPECT_EQ(t->image->width, 3);
    EXPECT_EQ(t->image->height, 2);
    const uint8_t* p = t->image->Pixel(2, 1);
    EXPECT_EQ(p[0], 20);
    EXPECT_EQ(p[1], 101);
    EXPECT_EQ(p[2], 7);
    EXPECT_EQ(p[3], 200);
    EXPECT_EQ(t->image->Pixel(0, 0)[3], 0);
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
    int loaded = kit::LoadedTextureCount();
    plain->Release();
    t->Release();
    t->Release();
    EXPECT_EQ(kit::LoadedTextureCount(), loaded - 2);
    EXPECT_EQ(kit::FindLoadedTexture("wall", "wallm"), nullptr);
}

TEST_F(TextureFiles, PngReadsThroughLibpng) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = 2;
    png.height = 2;
    png.format = PNG_FORMAT_RGBA;
    const uint8_t px[16] = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 9, 9, 9, 255};
    ASSERT_TRUE(png_image_write_to_file(&png, (dir / "b" / "flag.png").c_str(), 0, px, 0, nullptr));
    kit::Texture* t = kit::ReadTexture("flag", "");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(std::memcmp(t->image->pixels.data(), px, 16), 0);
    EXPECT_TRUE(t->image->has_alpha);
    t->Release();
}

TEST_F(TextureFiles, MissingTextureIsNull) {
    EXPECT_EQ(kit::ReadTexture("nothing", ""), nullptr);
    EXPECT_EQ(kit::ReadTexture("", ""), nullptr);
}

TEST_F(TextureFiles, NamesStayInsideTheSearchFolders) {
    auto bmp = Bmp24(1, 1, [](int, int) { return std::array<uint8_t, 3>{1, 2, 3}; });
    fs::create_directories(dir / "b" / "sky");
    Write("sky/cloud.bmp", bmp);
    Write("../outside.bmp", bmp);  // beside the search folders
    kit::Texture* t = kit::ReadTexture("sky\\cloud", "");
    ASSERT_NE(t, nullptr);
    t->Release();
    EXPECT_EQ(kit::ReadTexture("..\\outside", ""), nullptr);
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
    for (size_t len : {size_t(0), size_t(2), size_t(53), good.size() - 1})
        EXPECT_EQ(kit::ReadBmpMemory(good.data(), len), nullptr) << len;
    struct Patch {
        size_t at;
        uint32_t value;
    } patches[] = {{18, 0}, {18, 100000}, {22, 1000}, {28, 16}, {30, 1}, {10, 0xFFFFFFF0u}, {14, 0xFFFFFFF0u}};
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
    t->AddRef();
    t->Release();
    EXPECT_EQ(seen, nullptr);
    t->Release();
    EXPECT_EQ(seen, t);
    kit::SetTextureReleaseHook(nullptr);
}

}  // namespace
