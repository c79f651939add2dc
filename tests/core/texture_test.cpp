// Textures: sharing, the folders searched, the alpha sources and mip files,
// through the recording device.
#include "core/texture.h"

#include <gtest/gtest.h>

#include "gfx/recording_device.h"
#include "picture_files.h"
#include "resident_pages.h"

namespace {

using QV_Util::String;
using QV_Util::PictureBuffer;
using QV_Util::Texture;
using QV_Util::TheMaskBuffer;
using QV_Util::ThePictureBuffer;
using namespace test_pictures;

// Holds one reference for the length of a test.
struct Ref {
    // Null is accepted, so the result of a failed Load can be wrapped first and checked
    // afterwards. Load adds no reference itself, which is why two of these on one texture give a
    // count of 2.
    explicit Ref(Texture* t) : p(t) {
        if (p) p->AddRef();
    }
    ~Ref() {
        if (p) p->Release();
    }
    Texture* p;
};

class TextureTest : public ::testing::Test {
protected:
    // Declared before install, which takes its address. Members are destroyed in reverse order, so
    // the device outlives the installation that uses it.
    gfx::RecordingDevice device;
    ScratchInstall install{&device};
};

TEST_F(TextureTest, SameFileAndFlagsShareATextureOtherFlagsMakeAnother) {
    WriteBmp(install.File("menus/pic.bmp"), 4, 4, Solid(0x808080));
    Ref a(Texture::Load(String("pic.bmp"), 0));
    Ref b(Texture::Load(String("pic.bmp"), 0));
    Ref keyed(Texture::Load(String("pic.bmp"), QV_Util::TextureColourKey));
    ASSERT_NE(a.p, nullptr);
    EXPECT_EQ(a.p, b.p);
    EXPECT_EQ(a.p->GetRefCount(), 2);
    ASSERT_NE(keyed.p, nullptr);
    EXPECT_NE(keyed.p, a.p);
    // Load was given a bare name. The texture keeps the path it was found under, folder included
    // and with a backslash.
    EXPECT_EQ(a.p->GetFileName(), String("menus\\pic.bmp"));
    EXPECT_EQ(a.p->GetWidth(), 4);
    EXPECT_EQ(a.p->GetSurface()->Format(), gfx::PixelFormat::R5G6B5);

    // Without mip files the mip flag is dropped before the lookup, so the
    // request is the plain texture again.
    Ref mip1(Texture::Load(String("pic.bmp"), QV_Util::TextureMipFiles));
    Ref mip2(Texture::Load(String("pic.bmp"), QV_Util::TextureMipFiles));
    EXPECT_EQ(mip1.p, a.p);
    EXPECT_EQ(mip2.p, a.p);
    EXPECT_EQ(a.p->GetFlags(), 0);
}

TEST_F(TextureTest, LastReleaseDeletesAndUnlinks) {
    WriteBmp(install.File("menus/gone.bmp"), 2, 2, Solid(0x102030));
    Texture* t = Texture::Load(String("gone.bmp"), 0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(Texture::First(), t);
    // Load left the count at 0, so this pair takes it to 1 and back, and it is the return to 0
    // that deletes the texture.
    t->AddRef();
    t->Release();
    // The object is gone by now: t serves only as an address to compare and must not be followed.
    for (Texture* it = Texture::First(); it; it = it->Next()) EXPECT_NE(it, t);
}

TEST_F(TextureTest, MissingFileOrNoDeviceGivesNull) {
    EXPECT_EQ(Texture::Load(String("absent.bmp"), 0), nullptr);
    EXPECT_EQ(Texture::Load(String(""), 0), nullptr);
    WriteBmp(install.File("menus/here.bmp"), 2, 2, Solid(0));
    // The file exists this time, so the null below comes from the missing device.
    QV_Util::SetDrawDevice(nullptr);
    EXPECT_EQ(Texture::Load(String("here.bmp"), 0), nullptr);
}

TEST_F(TextureTest, ColourKeyMakesNearBlackTransparentInFiveBitChannels) {
    // Five-bit channels drop the low three bits. 0x04 and 0x02 become 0, so the first pixel counts
    // as black and is keyed out, while 0x08 becomes 1 and keeps the second one opaque.
    WriteBmp(install.File("menus/key.bmp"), 2, 1, [](int x, int) {
        return x == 0 ? 0x040204u : 0x080808u;
    });
    Ref t(Texture::Load(String("key.bmp"), QV_Util::TextureColourKey));
    ASSERT_NE(t.p, nullptr);
    ASSERT_EQ(t.p->GetSurface()->Format(), gfx::PixelFormat::A1R5G5B5);
    EXPECT_EQ(t.p->GetSurface()->ReadTexel(0, 0, 0) >> 24, 0u);
    EXPECT_EQ(t.p->GetSurface()->ReadTexel(0, 1, 0) >> 24, 255u);
}

TEST_F(TextureTest, AlphaComesFromTheMaskPictureOrIntensity) {
    WriteBmp(install.File("menus/face.bmp"), 2, 1, Solid(0x20C040));
    // Only red is set in the mask, and its top four bits become the alpha: 0xF0 gives 15, read
    // back as 0xFF, and 0x30 gives 3, read back as 0x33.
    WriteBmp(install.File("menus/faceMASK.bmp"), 2, 1, [](int x, int) {
        return x == 0 ? 0xF00000u : 0x300000u;
    });
    Ref masked(Texture::Load(String("face.bmp"), QV_Util::TextureMaskAlpha));
    ASSERT_NE(masked.p, nullptr);
    EXPECT_EQ(masked.p->GetMaskFileName(), String("menus\\faceMASK.bmp"));
    gfx::Texture* s = masked.p->GetSurface();
    ASSERT_EQ(s->Format(), gfx::PixelFormat::A4R4G4B4);
    // A four-bit channel reads back with its digit doubled, so 0x20C040 turns into 0x22, 0xCC,
    // 0x44.
    EXPECT_EQ(s->ReadTexel(0, 0, 0), gfx::MakeColor(0x22, 0xCC, 0x44, 0xFF));
    EXPECT_EQ(s->ReadTexel(0, 1, 0), gfx::MakeColor(0x22, 0xCC, 0x44, 0x33));

    // A mask given by name.
    WriteBmp(install.File("menus/other.bmp"), 2, 1, Solid(0x100000));
    Ref named(Texture::Load(String("face.bmp"), QV_Util::TextureMaskAlpha, String("other.bmp")));
    ASSERT_NE(named.p, nullptr);
    // The mask is part of what tells textures apart: the same picture and flags with another mask
    // must not share.
    EXPECT_NE(named.p, masked.p);
    EXPECT_EQ(named.p->GetSurface()->ReadTexel(0, 0, 0) >> 24, 0x11u);

    Ref bright(Texture::Load(String("face.bmp"), QV_Util::TextureIntensityAlpha));
    ASSERT_NE(bright.p, nullptr);
    // The colour turns white and the alpha follows red: 0x20 keeps 2 and reads back as 0x22, where
    // green would have given 0xCC.
    EXPECT_EQ(bright.p->GetSurface()->ReadTexel(0, 0, 0), gfx::MakeColor(255, 255, 255, 0x22));
}

TEST_F(TextureTest, MaskFlagWithoutAMaskFileIsDropped) {
    WriteBmp(install.File("menus/plain.bmp"), 2, 2, Solid(0xFFFFFF));
    Ref t(Texture::Load(String("plain.bmp"), QV_Util::TextureMaskAlpha | QV_Util::TextureTile));
    ASSERT_NE(t.p, nullptr);
    // Only the mask bit is taken out. The tile bit that came with it stays, and the surface gets
    // the format without alpha.
    EXPECT_EQ(t.p->GetFlags(), QV_Util::TextureTile);
    EXPECT_TRUE(t.p->GetMaskFileName().Empty());
    EXPECT_EQ(t.p->GetSurface()->Format(), gfx::PixelFormat::R5G6B5);
}

TEST_F(TextureTest, LowTextureDetailSearchesTheLowResolutionFoldersButTilesDoNot) {
    WriteBmp(install.File("textures/full.bmp"), 2, 2, Solid(0xFF0000));
    WriteBmp(install.File("textureslr/Sky/low.bmp"), 2, 2, Solid(0x00FF00));
    // The setting is static and would leak into later tests. A failed ASSERT returns from the test
    // early, so a destructor puts it back.
    struct LowResolutionSet {
        LowResolutionSet() { Texture::SetLowResolution(true); }
        ~LowResolutionSet() { Texture::SetLowResolution(false); }
    } lowResolution;
    // full.bmp lies only in the full-size folder, which an ordinary load leaves out at low detail.
    EXPECT_EQ(Texture::Load(String("full.bmp"), 0), nullptr);
    Ref low(Texture::Load(String("low.bmp"), 0));
    ASSERT_NE(low.p, nullptr);
    EXPECT_EQ(low.p->GetFileName(), String("textureslr\\Sky\\low.bmp"));
    int32_t w = 0, h = 0;
    // Asking for the size and cutting a tile both still reach the full-size folder while low
    // detail is on.
    EXPECT_TRUE(Texture::GetImageSize(String("full.bmp"), w, h));
    Ref tile(Texture::LoadTile(String("full.bmp"), 2, 2, {0, 0, 2, 2}, QV_Util::TextureTile));
    EXPECT_NE(tile.p, nullptr);

    // The request that gave null above succeeds after this, so the failed search was not
    // remembered.
    Texture::SetLowResolution(false);
    Ref full(Texture::Load(String("full.bmp"), 0));
    ASSERT_NE(full.p, nullptr);
    EXPECT_EQ(full.p->GetFileName(), String("textures\\full.bmp"));
}

TEST_F(TextureTest, MipFilesFillTheLevelsOfTheirSizeAndAWrongSizeIsSkipped) {
    WriteBmp(install.File("menus/mip.bmp"), 8, 4, Solid(0xFF0000));
    WriteBmp(install.File("menus/mip_MIP2.bmp"), 4, 2, Solid(0x00FF00));
    WriteBmp(install.File("menus/mip_MIP3.bmp"), 3, 3, Solid(0x0000FF));  // not 2 x 1
    WriteBmp(install.File("menus/mip_MIP4.bmp"), 2, 1, Solid(0xFFFFFF));
    // All three files count here, even the 3 x 3 one that loading passes over for its size.
    EXPECT_EQ(Texture::CountMipFiles(String("menus\\mip.bmp")), 3);
    Ref t(Texture::Load(String("mip.bmp"), QV_Util::TextureMipFiles));
    ASSERT_NE(t.p, nullptr);
    EXPECT_EQ(t.p->GetFlags(), QV_Util::TextureMipFiles);
    gfx::Texture* s = t.p->GetSurface();
    // 8 x 4 halves to 4 x 2, 2 x 1 and 1 x 1, which makes four levels with the picture itself.
    ASSERT_EQ(s->Levels(), 4);
    EXPECT_EQ(s->ReadTexel(0, 7, 3), gfx::MakeColor(255, 0, 0));
    EXPECT_EQ(s->ReadTexel(1, 3, 1), gfx::MakeColor(0, 255, 0));
    // The next file that fits moves up into level 2; the last level stays empty.
    EXPECT_EQ(s->ReadTexel(2, 1, 0), gfx::MakeColor(255, 255, 255));
    EXPECT_EQ(s->ReadTexel(3, 0, 0), gfx::MakeColor(0, 0, 0));
}

TEST_F(TextureTest, TileTakesItsRectangleAndLeavesTheRestZero) {
    // 5 pixels a row: rows are padded to 16 bytes in the file.
    WriteBmp(install.File("menus/tiles.bmp"), 5, 3, [](int x, int y) {
        // Each pixel carries its own place, x in red and y in green, so a shifted or swapped copy
        // shows up as a wrong colour.
        return uint32_t(x * 40) << 16 | uint32_t(y * 80) << 8 | 0x10;
    });
    // Left, top, right, bottom, with the last two exclusive: 3 x 2 pixels, from (1, 1) to (3, 2).
    QV_Util::PixelRect rect{1, 1, 4, 3};
    Ref tile(Texture::LoadTile(String("tiles.bmp"), 8, 4, rect, QV_Util::TextureTile));
    ASSERT_NE(tile.p, nullptr);
    // The rectangle is written into the name, so two cuts of the same picture have different
    // names.
    EXPECT_EQ(tile.p->GetFileName(), String("menus\\tiles.bmp Tile(1,1,4,3)"));
    EXPECT_EQ(tile.p->GetWidth(), 8);
    gfx::Texture* s = tile.p->GetSurface();
    auto expected = [](int x, int y) {
        return gfx::MakeColor(x * 40 & 0xF8, y * 80 & 0xFC, 0x10);
    };
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
            // The cut lands in the top left corner: texel (0, 0) holds picture pixel (1, 1), and
            // from column 3 or row 2 on the tile is black.
            gfx::Color want = x < 3 && y < 2 ? expected(x + 1, y + 1) : gfx::MakeColor(0, 0, 0);
            // Five- and six-bit channels read back with their high bits repeated.
            EXPECT_EQ(s->ReadTexel(0, x, y) & 0xF8FCF8, want & 0xF8FCF8) << x << "," << y;
        }
    Ref again(Texture::LoadTile(String("tiles.bmp"), 8, 4, rect, QV_Util::TextureTile));
    EXPECT_EQ(again.p, tile.p);
    // A tile has no mip levels: asked with the mip flag, it is the same tile.
    Ref mipped(Texture::LoadTile(String("tiles.bmp"), 8, 4, rect, QV_Util::TextureTile | QV_Util::TextureMipFiles));
    EXPECT_EQ(mipped.p, tile.p);
    // A rectangle reaching past the picture reads only what is there, not
    // what a larger picture left in the buffer beyond it.
    WriteBmp(install.File("menus/large.bmp"), 16, 16, Solid(0xFFFFFF));
    Ref large(Texture::Load(String("large.bmp"), 0));
    ASSERT_NE(large.p, nullptr);
    // The picture is 5 x 3, so from (3, 2) only two pixels exist. Texel 1 is pixel (4, 2), and
    // texel 2 is already past the edge.
    Ref wide(Texture::LoadTile(String("tiles.bmp"), 8, 8, {3, 2, 900, 900}, QV_Util::TextureTile));
    ASSERT_NE(wide.p, nullptr);
    EXPECT_EQ(wide.p->GetSurface()->ReadTexel(0, 1, 0) & 0xF8FCF8, expected(4, 2) & 0xF8FCF8);
    EXPECT_EQ(wide.p->GetSurface()->ReadTexel(0, 2, 0), gfx::MakeColor(0, 0, 0));
}

TEST_F(TextureTest, ImageSizeIsCachedByPath) {
    WriteBmp(install.File("menus/size.bmp"), 7, 5, Solid(0));
    int32_t w = 0, h = 0;
    ASSERT_TRUE(Texture::GetImageSize(String("size.bmp"), w, h));
    EXPECT_EQ(w, 7);
    EXPECT_EQ(h, 5);
    // Answered from the cache even once the file is gone.
    std::filesystem::remove(install.File("menus/size.bmp"));
    // A picture of another size takes the old one's place, so an answer of 7 cannot come from the
    // disk.
    WriteBmp(install.File("menus/size.bmp"), 1, 1, Solid(0));
    ASSERT_TRUE(Texture::GetImageSize(String("size.bmp"), w, h));
    EXPECT_EQ(w, 7);
    EXPECT_FALSE(Texture::GetImageSize(String("nothing.bmp"), w, h));
}

// The two 1024 x 768 picture buffers take memory only for what pictures
// fill: a 16 x 16 picture leaves all but a page or two of each untouched.
TEST_F(TextureTest, PictureBuffersHoldMemoryOnlyForWhatPicturesFill) {
    WriteBmp(install.File("menus/small.bmp"), 16, 16, Solid(0x406080));
    WriteBmp(install.File("menus/smallMask.bmp"), 16, 16, Solid(0xFFFFFF));
    Ref t(Texture::Load(String("small.bmp"), QV_Util::TextureMaskAlpha, String("smallMask.bmp")));
    ASSERT_NE(t.p, nullptr);
    struct Case {
        PictureBuffer* buffer;
        uint32_t last;  // the picture's last pixel
    };
    for (const Case& c : {Case{&ThePictureBuffer(), 0x406080u}, Case{&TheMaskBuffer(), 0xFFFFFFu}}) {
        ASSERT_NE(c.buffer->Pixels(), nullptr);
        // Rows are packed at the picture's own width, not the buffer's, which puts the last of 256
        // pixels at index 255.
        EXPECT_EQ(c.buffer->Pixels()[16 * 16 - 1], c.last);
        // 256 pixels of 4 bytes are 1024 bytes. They can straddle one page border, hence 2, while
        // the whole buffer is 3145728 bytes.
        EXPECT_LE(ResidentPages(c.buffer->Pixels(), size_t(1024) * 768 * 4), 2);
    }
}

TEST_F(TextureTest, EvictingManagedTexturesGoesToTheDevice) {
    // Whatever the set-up logged has to go, as the whole log is compared with a single call below.
    device.ClearLog();
    Texture::EvictManagedTextures();
    EXPECT_EQ(device.Calls(), std::vector<std::string>{"EvictManagedTextures"});
    QV_Util::SetDrawDevice(nullptr);
    Texture::EvictManagedTextures();  // no device: nothing to ask
}

TEST(TextureNames, MaskAndMipNamesReplaceTheExtension) {
    EXPECT_EQ(Texture::MaskFileName(String("menus\\Cursor.bmp")), String("menus\\CursorMASK.bmp"));
    EXPECT_EQ(Texture::MipFileName(String("textures\\Grass.bmp"), 2),
              String("textures\\Grass_MIP2.bmp"));
}

}  // namespace
